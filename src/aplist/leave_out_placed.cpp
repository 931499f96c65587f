#include "leave_out_placed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

#include "region_in_area.h"
#include "run_parts.h"
#include "selector_list.h"

namespace brisolde {

namespace {

// Metres along a meridian per degree, on the sphere SphereDistance measures on.
constexpr double kMetresPerDegree = 6371008.8 * std::numbers::pi / 180;

}  // namespace

PlacedAreas::PlacedAreas(const std::vector<ExcludedArea>& areas) : areas_(areas)
{
    for (ExcludedArea& area : areas_) {
        area.Radius += kRoundingMetres;
        widest_ = std::max(widest_, area.Radius);
    }
    std::sort(areas_.begin(), areas_.end(),
              [](const ExcludedArea& a, const ExcludedArea& b) { return a.Latitude < b.Latitude; });
}

bool PlacedAreas::Reaches(const PositionEstimate& estimate) const
{
    if (areas_.empty() || !estimate.Exists())
        return false;
    const EstimateRegion region = RegionAt(estimate, EstimateConfidence::Percent95);
    // A region that is not a number is no region: the place alone is tested.
    double reach = std::max(region.RadiusMetres, region.SemiMajorMetres);
    if (std::isnan(reach))
        reach = 0;
    // An area farther north or south than this, along the meridian alone,
    // is farther than any test below looks (RegionReachesArea's own margin
    // included).
    const double degrees = ((widest_ + reach) * 1.1 + 1) / kMetresPerDegree * (1 + 1e-9) + 1e-9;
    const auto first = std::lower_bound(areas_.begin(), areas_.end(), estimate.Latitude - degrees,
                                        [](const ExcludedArea& area, double south) { return area.Latitude < south; });
    for (auto area = first; area != areas_.end() && area->Latitude <= estimate.Latitude + degrees; ++area) {
        if (RegionReachesArea(estimate.Latitude, estimate.Longitude, region, *area))
            return true;
    }
    return false;
}

void LeaveOutPlacedInAreas(SurveyData& survey, const std::vector<ExcludedArea>& areas, unsigned threads,
                           std::size_t minRecords)
{
    const PlacedAreas placed(areas);
    TSurveyPoint* const table = survey.PointTable.get();
    const std::int32_t count = table ? survey.PointCount : 0;
    if (placed.empty() || count <= 0)
        return;

    // Where each access point's run starts, and one past the last.
    std::vector<std::int32_t> starts;
    for (std::int32_t i = 0; i < count; ++i) {
        if (starts.empty() || !SameItem(table[i], table[starts.back()]))
            starts.push_back(i);
    }
    const std::size_t runs = starts.size();
    starts.push_back(count);

    // The threads share the records about evenly, each taking whole runs.
    std::vector<char> leaveOut(runs, 0);
    const std::size_t parts = ThreadsFor(static_cast<std::size_t>(count), minRecords, threads);
    const auto partBegin = [&](std::size_t part) {
        const auto record = static_cast<std::int32_t>(static_cast<std::size_t>(count) * part / parts);
        return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end() - 1, record) - starts.begin());
    };
    RunParts(parts, [&](std::size_t part) {
        PositionEstimator estimator;
        const std::size_t end = part + 1 == parts ? runs : partBegin(part + 1);
        for (std::size_t run = partBegin(part); run < end; ++run) {
            const std::span<const TSurveyPoint> records(table + starts[run],
                                                        static_cast<std::size_t>(starts[run + 1] - starts[run]));
            leaveOut[run] = placed.Reaches(estimator.Estimate(records));
        }
    });

    std::int32_t kept = 0;
    for (std::size_t run = 0; run < runs; ++run) {
        if (leaveOut[run]) {
            ++survey.Summary.PlacedInAreaLeftOut;
            continue;
        }
        for (std::int32_t i = starts[run]; i < starts[run + 1]; ++i) {
            if (kept != i)
                table[kept] = table[i];
            ++kept;
        }
    }
    survey.PointCount = kept;
    survey.Summary.Observations = static_cast<std::uint64_t>(kept);
}

}  // namespace brisolde
