/*
 * Tests whether map output puts coordinates inside an excluded area, using random circles laid on
 * a simulated survey. For each circle CheckPrivacy opens the survey text with that circle
 * excluded, exports KML into a string through an in-memory sink and hands the string to
 * CountInside. CountInside parses the coordinates back out and tests them against the same circle
 * list the open was given. Tallies gather in one PrivacyCount across the circles, and a run that
 * fails to open or export is counted as failed and adds no points.
 */
#include "privacy_check.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "excluded_area.h"
#include "map_export.h"
#include "open_survey.h"

namespace positions {

namespace {

// Has to match the exporter's text exactly: when it is not found, CountInside files the ring
// vertices under the ordinary points.
constexpr std::string_view kAreasFolder = "<name>Estimated areas</name>";
constexpr double kSmallestArea = 20.0;
constexpr double kLargestArea = 300.0;
constexpr double kAroundAccessPoint = 50.0;  // an area's centre at most this far from the access point

// Gathers the export in a string it only refers to, so the string must outlive the sink. Put
// appends, so output may arrive in several pieces.
class KmlSink : public brisolde::ByteSink {
public:
    explicit KmlSink(std::string& text) : text_(text) {}
    bool Put(std::string_view bytes) override
    {
        text_.append(bytes);
        return true;
    }

private:
    std::string& text_;
};

brisolde::ExcludedArea RandomArea(const SimulatedSurvey& survey, std::mt19937_64& random)
{
    std::uniform_real_distribution<double> share(0.0, 1.0);
    GroundPoint centre{};
    if (share(random) < 0.5) {
        // Needs at least one access point, since the upper bound is size() - 1.
        std::uniform_int_distribution<std::size_t> pick(0, survey.AccessPoints.size() - 1);
        const GroundPoint ap = survey.AccessPoints[pick(random)].Place;
        const double angle = 2.0 * 3.141592653589793 * share(random);
        // The distance, not the surface, is drawn evenly, so centres crowd towards the access
        // point.
        const double off = kAroundAccessPoint * share(random);
        centre = {ap.X + off * std::sin(angle), ap.Y + off * std::cos(angle)};
    } else {
        GroundPoint low = survey.Route.front();
        GroundPoint high = low;
        for (const GroundPoint& p : survey.Route) {
            low = {std::min(low.X, p.X), std::min(low.Y, p.Y)};
            high = {std::max(high.X, p.X), std::max(high.Y, p.Y)};
        }
        // The route's Y range is widened by 60 on both sides: a route along Y = 0 gives centres
        // from -60 to 60. X keeps to the route's ends.
        centre = {low.X + (high.X - low.X) * share(random), low.Y - 60.0 + (high.Y - low.Y + 120.0) * share(random)};
    }
    brisolde::ExcludedArea area;
    area.Latitude = LatitudeOf(centre);
    area.Longitude = LongitudeOf(centre);
    // Even on a logarithmic scale, so small circles come up as often as large ones: a share of 0
    // gives 20, 0.5 gives about 77 and 1 gives 300.
    area.Radius = kSmallestArea * std::pow(kLargestArea / kSmallestArea, share(random));
    return area;
}

}  // namespace

void CountInside(std::string_view kml, const std::vector<brisolde::ExcludedArea>& excluded, PrivacyCount& count)
{
    const brisolde::AreaSet areas(excluded);
    const std::size_t ringsFrom = kml.find(kAreasFolder);
    constexpr std::string_view kOpen = "<coordinates>";
    constexpr std::string_view kClose = "</coordinates>";
    for (std::size_t at = kml.find(kOpen); at != std::string_view::npos; at = kml.find(kOpen, at)) {
        const std::size_t begin = at + kOpen.size();
        const std::size_t end = kml.find(kClose, begin);
        if (end == std::string_view::npos)
            break;
        const bool ring = ringsFrom != std::string_view::npos && at > ringsFrom;
        // strtod needs a terminating null, which a slice of the view lacks.
        const std::string text(kml.substr(begin, end - begin));
        const char* p = text.c_str();
        for (;;) {
            char* next = nullptr;
            const double longitude = std::strtod(p, &next);
            // Ends the element: strtod skips the blanks between tuples and converts nothing at the
            // end of the text.
            if (next == p || *next != ',')
                break;
            p = next + 1;
            const double latitude = std::strtod(p, &next);
            if (next == p)
                break;
            p = next;
            while (*p && *p != ' ' && *p != '\n')
                ++p;  // an altitude
            // KML writes longitude first, while Contains takes latitude first.
            const bool inside = areas.Contains(latitude, longitude);
            (ring ? count.RingPoints : count.Points) += 1;
            (ring ? count.RingPointsInside : count.PointsInside) += inside ? 1 : 0;
        }
        at = end;
    }
}

void PrivacyCount::Add(const PrivacyCount& other)
{
    Areas += other.Areas;
    Runs += other.Runs;
    FailedRuns += other.FailedRuns;
    Points += other.Points;
    PointsInside += other.PointsInside;
    RingPoints += other.RingPoints;
    RingPointsInside += other.RingPointsInside;
}

PrivacyCount CheckPrivacy(const SimulatedSurvey& survey, const std::string& surveyText, std::int32_t areas,
                          std::uint64_t seed)
{
    PrivacyCount count;
    // seed_seq keeps 32 bits of each value, so the seed goes in as two halves.
    std::seed_seq seeds{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32), 0x5052u};
    std::mt19937_64 random(seeds);
    for (std::int32_t i = 0; i < areas; ++i) {
        const brisolde::ExcludedArea area = RandomArea(survey, random);
        ++count.Areas;
        ++count.Runs;
        brisolde::LoadOptions options;
        options.Exclusions.Areas = {area};
        brisolde::SurveyData data;
        brisolde::SelectorList list;
        std::vector<brisolde::SurveyInput> inputs;
        inputs.emplace_back("simulated.txt", brisolde::ByteBuffer(std::string_view(surveyText)));
        const brisolde::SurveyOpenResult opened =
            brisolde::OpenSurveys(data, list, std::move(inputs), brisolde::PointSelection::Estimated, options);
        if (opened.Status != brisolde::OpenStatus::Opened) {
            ++count.FailedRuns;
            continue;
        }
        brisolde::ExportOptions exportOptions;
        exportOptions.OutputFormat = brisolde::OutputFormat::Kml;
        exportOptions.PointSelection = brisolde::PointSelection::Estimated;
        // On this thread alone: the surveys are run side by side already.
        std::string kml;
        KmlSink sink(kml);
        const brisolde::MapFileResult result = brisolde::WriteMapFile(data, list, exportOptions, sink, 1);
        // An empty export holds no point inside the area and would otherwise pass as a success.
        if (result.SinkFailed || kml.empty()) {
            ++count.FailedRuns;
            continue;
        }
        CountInside(kml, options.Exclusions.Areas, count);
    }
    return count;
}

}  // namespace positions
