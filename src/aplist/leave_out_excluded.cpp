#include "leave_out_excluded.h"

#include <cmath>
#include <cstring>

#include "coordinate.h"
#include "field_text.h"
#include "folded_words.h"
#include "ssid_rules.h"

namespace brisolde {

namespace {

// The position read roughly (within 10^-9 degrees, a tenth of a millimetre,
// well within AreaSet::kPlaceTolerance) decides unless it lies at an edge of an area,
// or is no fix as far as it tells (the exact reading has the last word on
// the limits); the latitude alone passes over most observations.
bool InArea(const TSurveyPoint& point, const AreaSet& areas)
{
    double latitude = 0;
    double longitude = 0;
    if (ApproximateDegrees(FieldText(point.Latitude), latitude)) {
        if (!areas.NearSomeArea(latitude))
            return false;
        if (ApproximateDegrees(FieldText(point.Longitude), longitude) && std::fabs(latitude) < 90
            && std::fabs(longitude) < 180 && (latitude != 0 || longitude != 0)) {
            const AreaPlace place = areas.Place(latitude, longitude);
            if (place != AreaPlace::Near)
                return place == AreaPlace::Inside;
        }
    }
    return ReadFix(FieldText(point.Latitude), FieldText(point.Longitude), latitude, longitude)
           && areas.Contains(latitude, longitude);
}

}  // namespace

void LeaveOutExcluded(SurveyData& survey, const ReadExclusions& exclusions)
{
    const AreaSet areas(exclusions.Areas);
    const SsidRules names(exclusions.SsidPatterns, exclusions.KeepNoMap);
    if (areas.empty() && names.empty())
        return;
    TSurveyPoint* const table = survey.PointTable.get();
    SurveySummary& summary = survey.Summary;
    // The SSID and MAC of the access point before, copied: its slot may be
    // overwritten by then. The rules by name ignore the case of a to z as
    // the ordering does, so one verdict holds for a run of SSIDs equal so.
    TSurveyPoint previous{};
    SsidVerdict verdict = SsidVerdict::Keep;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < survey.PointCount; ++i) {
        const TSurveyPoint& point = table[i];
        // Equal bytes first: most records repeat the ones before.
        const bool newSsid = i == 0
                             || (std::memcmp(point.SSID, previous.SSID, sizeof point.SSID) != 0
                                 && !SameTextNoCase(point.SSID, previous.SSID));
        const bool newAccessPoint = newSsid
                                    || (std::memcmp(point.MAC, previous.MAC, sizeof point.MAC) != 0
                                        && !SameTextNoCase(point.MAC, previous.MAC));
        if (newSsid)
            verdict = names.Judge(FieldText(point.SSID));
        if (newAccessPoint) {
            std::memcpy(previous.SSID, point.SSID, sizeof point.SSID);
            std::memcpy(previous.MAC, point.MAC, sizeof point.MAC);
            if (verdict == SsidVerdict::AsksNotToBeMapped)
                ++summary.NoMapLeftOut;
            else if (verdict == SsidVerdict::ExcludedByName)
                ++summary.NameLeftOut;
        }
        if (verdict != SsidVerdict::Keep)
            continue;
        if (!areas.empty() && InArea(point, areas)) {
            ++summary.AreaLeftOut;
            continue;
        }
        if (kept != i)
            table[kept] = point;
        ++kept;
    }
    survey.PointCount = kept;
    summary.Observations = static_cast<std::uint64_t>(kept);
}

}  // namespace brisolde
