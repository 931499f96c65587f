#include "estimated_position.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "text_writer.h"

namespace brisolde {

using namespace textout;

namespace {

constexpr std::int64_t kUnitsPerDegree = 10000000;  // 7 decimals

template <std::size_t N>
void SetDegrees(char (&field)[N], double degrees)
{
    static_assert(N > 12, "room for -180.0000000 and its terminating zero");
    char* const end = PutSevenDecimals(field, degrees);
    std::memset(end, 0, static_cast<std::size_t>(field + N - end));
}

}  // namespace

char* PutSevenDecimals(char* p, double degrees)
{
    // llround rounds halves away from zero. The rings of estimated areas
    // write many of these, so the seven decimals go out in pairs.
    const long long units = std::llround(degrees * static_cast<double>(kUnitsPerDegree));
    const auto magnitude = static_cast<std::uint64_t>(units < 0 ? -units : units);
    if (units < 0)
        p = Put(p, '-');
    p = PutUnsigned(p, static_cast<std::uint32_t>(magnitude / kUnitsPerDegree));
    p = Put(p, '.');
    const auto fraction = static_cast<std::uint32_t>(magnitude % kUnitsPerDegree);
    p = Put(p, static_cast<char>('0' + fraction / 1000000));
    const std::uint32_t six = fraction % 1000000;
    p = PutTwoDigits(p, six / 10000);
    p = PutTwoDigits(p, six / 100 % 100);
    return PutTwoDigits(p, six % 100);
}

TSurveyPoint PlacedAtEstimate(const TSurveyPoint& point, const PositionEstimate& estimate)
{
    TSurveyPoint placed = point;
    SetDegrees(placed.Latitude, estimate.Latitude);
    SetDegrees(placed.Longitude, estimate.Longitude);
    return placed;
}

std::int32_t RadiusWholeMetres(const PositionEstimate& estimate)
{
    return static_cast<std::int32_t>(std::lround(estimate.RadiusMetres));
}

}  // namespace brisolde
