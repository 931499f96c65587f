#include "estimated_position.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace brisolde {

namespace {

constexpr std::uint32_t kUnitsPerDegree = 10000000;  // 7 decimals

// No written figure goes past this: about half the earth's circumference in
// metres.
constexpr double kLongestWrittenMetres = 2.0e7;

// `value` within 0 to `most`; one that is not a number is 0.
double Bounded(double value, double most)
{
    return value > 0 ? (value < most ? value : most) : 0;
}

// The eight decimal digits of `value` (below 10^8, with leading zeros), the
// first in the lowest byte: the value is split into two halves of four
// digits, each into two pairs and each pair into two digits, in all lanes
// of a word at once.
std::uint64_t EightDigits(std::uint32_t value)
{
    const std::uint64_t halves = value / 10000 | std::uint64_t{value % 10000} << 32;
    // x / 100 as x * 10486 >> 20, exact below 10^4 (and within a lane).
    const std::uint64_t hundreds = (halves * 10486) >> 20 & 0x0000007F0000007Full;
    const std::uint64_t pairs = hundreds | (halves - 100 * hundreds) << 16;
    // x / 10 as x * 103 >> 10, exact below 100.
    const std::uint64_t tens = (pairs * 103) >> 10 & 0x000F000F000F000Full;
    const std::uint64_t digits = tens | (pairs - 10 * tens) << 8;
    return digits + 0x3030303030303030ull;
}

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
    // The rings of estimated areas write millions of these: no library
    // call, and the last digit of the degrees with the seven decimals made
    // as eight digits at once.
    const std::int64_t units = RoundHalfAwayFromZero(degrees * static_cast<double>(kUnitsPerDegree));
    if (units < 0)
        *p++ = '-';
    const auto magnitude = static_cast<std::uint32_t>(units < 0 ? -units : units);  // at most 1.8e9
    const std::uint32_t tens = magnitude / 100000000;  // tens of degrees, at most 18
    if (tens >= 10)
        *p++ = '1';
    if (tens > 0)
        *p++ = static_cast<char>('0' + tens % 10);
    const std::uint64_t digits = EightDigits(magnitude - tens * 100000000);
    *p++ = static_cast<char>(digits);
    // The point in place of that digit, then the seven decimals, lowest
    // byte first.
    const std::uint64_t decimals = (digits & ~std::uint64_t{0xFF}) | '.';
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &decimals, sizeof decimals);
    } else {
        for (std::size_t i = 0; i < sizeof decimals; ++i)
            p[i] = static_cast<char>(decimals >> (8 * i));
    }
    return p + sizeof decimals;
}

TSurveyPoint PlacedAtEstimate(const TSurveyPoint& point, const PositionEstimate& estimate)
{
    TSurveyPoint placed = point;
    SetDegrees(placed.Latitude, estimate.Latitude);
    SetDegrees(placed.Longitude, estimate.Longitude);
    return placed;
}

const EstimateRegion& RegionOf(const PositionEstimate& estimate, EstimateConfidence confidence)
{
    // An entry's description, fields and ring each ask for the same region,
    // which for an ellipse is found by bisection: the last one is kept, per
    // thread, as the writers run on several.
    struct Kept {
        double Major = -1;
        double Minor = -1;
        double Bearing = -1;
        EstimateConfidence Confidence = EstimateConfidence::Percent68;
        EstimateRegion Region;
    };
    thread_local Kept kept;
    if (kept.Major != estimate.SigmaMajorMetres || kept.Minor != estimate.SigmaMinorMetres ||
        kept.Bearing != estimate.BearingDegrees || kept.Confidence != confidence) {
        kept.Region = RegionAt(estimate, confidence);
        kept.Major = estimate.SigmaMajorMetres;
        kept.Minor = estimate.SigmaMinorMetres;
        kept.Bearing = estimate.BearingDegrees;
        kept.Confidence = confidence;
    }
    return kept.Region;
}

WrittenRegion WrittenRegionAt(const PositionEstimate& estimate, EstimateConfidence confidence)
{
    WrittenRegion written;
    if (!estimate.HasRadius())
        return written;
    const EstimateRegion& region = RegionOf(estimate, confidence);
    const auto whole = [](double value) {
        return static_cast<std::int32_t>(RoundHalfAwayFromZero(Bounded(value, kLongestWrittenMetres)));
    };
    written.RadiusMetres = whole(region.RadiusMetres);
    written.Elliptic = region.Elliptic;
    if (region.Elliptic) {
        written.SemiMajorMetres = whole(region.SemiMajorMetres);
        written.SemiMinorMetres = whole(region.SemiMinorMetres);
        const std::int64_t bearing = RoundHalfAwayFromZero(Bounded(region.BearingDegrees, 180.0));
        written.BearingDegrees = static_cast<std::int32_t>(bearing % 180);
    }
    return written;
}

std::int32_t SpanTenthsOfKilometre(const PositionEstimate& estimate)
{
    return static_cast<std::int32_t>(
        RoundHalfAwayFromZero(Bounded(estimate.SpanMetres / 100.0, kLongestWrittenMetres / 100.0)));
}

}  // namespace brisolde
