#pragma once

// Where each way of placing access points puts them, for one survey.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "position_estimate.h"

namespace brisolde {
struct SurveyData;
}

namespace positions {

enum class Method { First, Strongest, BestSnr, Average, WigleWeighted, Estimated };

struct MethodInfo {
    Method Id;
    const char* Name;
    // The converter's --points value for a method it has; null for the
    // methods only this program computes.
    const char* ConverterPoints;
};

// In the table's column order.
const std::vector<MethodInfo>& Methods();

struct Placement {
    double Latitude = 0;
    double Longitude = 0;
    std::int32_t Observations = 0;  // Estimated only: observations the estimate rests on
    double RadiusMetres = 0;        // Estimated only: the 68 % radius, 0 without a radius
    brisolde::PositionEstimate Estimate;  // Estimated only
};

// By MAC address, in lower case.
using Placements = std::unordered_map<std::string, Placement>;

// Every method's placements (indexed by Method) for the survey `text`, read
// through the core's reading path as the converter reads it: the reader
// chosen by the file's first bytes, the table ordered for each point
// selection and its groups' first records taken, as the export walk takes
// them; the averages and the estimate over each group's observations.
std::vector<Placements> PlaceByCore(std::string_view text);
// The same for a survey loaded (its table is ordered again).
std::vector<Placements> PlaceByCore(brisolde::SurveyData& survey);

// Opens the files as the converter opens them (ReadSurveyFiles and the
// load); false when one cannot be read.
bool OpenAsConverter(const std::vector<std::string>& paths, brisolde::SurveyData& survey);

// The converter's own placements for one of its point selections: it writes
// the survey at `surveyPath` as GPX (labels: the MAC alone) to `gpxPath`,
// whose waypoints are read back. Nothing when the converter fails.
std::optional<Placements> PlaceByConverter(const std::string& converter, const std::string& surveyPath,
                                           const char* points, const std::string& gpxPath);

}  // namespace positions
