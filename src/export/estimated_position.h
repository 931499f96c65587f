#pragma once

#include <cstdint>

#include "position_estimate.h"
#include "survey_point.h"

namespace brisolde {

// The record written for an access point placed at its estimate: its own
// labels, date, time, signal codes and details, with the estimated position
// as decimal degrees with 7 decimals, rounded half away from zero as the
// scanner writes coordinates. Every format then writes it as it writes any
// record.
TSurveyPoint PlacedAtEstimate(const TSurveyPoint& point, const PositionEstimate& estimate);

// Degrees with 7 decimals, rounded half away from zero ("-0.0000001",
// "12.5000000"); at most 12 characters. Returns the position after them.
char* PutSevenDecimals(char* p, double degrees);

// The estimate's radius in whole metres, rounded half away from zero.
std::int32_t RadiusWholeMetres(const PositionEstimate& estimate);

}  // namespace brisolde
