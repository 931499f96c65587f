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

// `value` rounded to the nearest whole number, halves away from zero, as
// std::llround rounds it, for a finite value below 2^52 in magnitude. Inline
// and without the library call: the rings of estimated areas round millions
// of coordinates. The fraction value - trunc(value) of a double is exact, so
// comparing it with 0.5 decides the half exactly.
inline std::int64_t RoundHalfAwayFromZero(double value)
{
    const double magnitude = value < 0 ? -value : value;
    const auto whole = static_cast<std::int64_t>(magnitude);
    const std::int64_t rounded = whole + (magnitude - static_cast<double>(whole) >= 0.5 ? 1 : 0);
    return value < 0 ? -rounded : rounded;
}

// Degrees with 7 decimals, rounded half away from zero ("-0.0000001",
// "12.5000000"), for degrees from -180 to 180; at most 12 characters.
// Returns the position after them.
char* PutSevenDecimals(char* p, double degrees);

// RegionAt(estimate, confidence) for an estimate that HasRadius(); the
// same again for the same uncertainty is not worked out again. Valid until
// the thread's next call.
const EstimateRegion& RegionOf(const PositionEstimate& estimate, EstimateConfidence confidence);

// The region around an estimate at a level as the files write it: whole
// metres and whole degrees, rounded half away from zero. The bearing of the
// major axis runs from 0 to 179 (an axis at 180 degrees is the one at 0).
// All 0 for an estimate without a radius.
struct WrittenRegion {
    std::int32_t RadiusMetres = 0;
    std::int32_t SemiMajorMetres = 0;
    std::int32_t SemiMinorMetres = 0;
    std::int32_t BearingDegrees = 0;
    bool Elliptic = false;
};
WrittenRegion WrittenRegionAt(const PositionEstimate& estimate, EstimateConfidence confidence);

// The greatest distance between the places of a moving access point in
// tenths of a kilometre, rounded half away from zero (at most 200000).
std::int32_t SpanTenthsOfKilometre(const PositionEstimate& estimate);

}  // namespace brisolde
