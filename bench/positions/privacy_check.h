#pragma once

// Whether the program draws anything inside an excluded area.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "excluded_area.h"

#include "simulated_survey.h"

namespace positions {

struct PrivacyCount {
    std::int32_t Areas = 0;
    std::int32_t Runs = 0;             // opens and exports made
    std::int32_t FailedRuns = 0;       // the open or the export failed
    std::int64_t Points = 0;           // placemark points written
    std::int64_t PointsInside = 0;     // of those, inside an area
    std::int64_t RingPoints = 0;       // points of the "Estimated areas" rings
    std::int64_t RingPointsInside = 0;

    void Add(const PrivacyCount& other);
};

// Lays `areas` random excluded areas on the survey, one at a time (around an
// access point's true place or anywhere on the route's ground, 20 to 300 m),
// opens the survey's text with each as the program does (OpenSurveys with the
// area among the load options' exclusions), writes KML with the point
// selection Estimated and counts the coordinates of its points and rings
// that lie inside the area.
PrivacyCount CheckPrivacy(const SimulatedSurvey& survey, const std::string& surveyText, std::int32_t areas,
                          std::uint64_t seed);

// Adds to `count` the "lon,lat[,alt]" tuples of every coordinates element of
// the KML and those inside an area: the rings' (after the folder "Estimated
// areas" begins) apart from the points'.
void CountInside(std::string_view kml, const std::vector<brisolde::ExcludedArea>& areas, PrivacyCount& count);

}  // namespace positions
