#include "coordinate.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ascii.h"
#include "exact_decimal.h"
#include "word_bits.h"

namespace brisolde {

namespace {

// A text that reads -?digits[.digits] or -?.digits, taken apart in one pass.
struct Decimal {
    bool Valid = false;
    std::string_view Whole;     // digits before the point, leading zeros dropped
    std::string_view Fraction;  // digits after the point
    bool FractionZero = true;   // every digit after the point is 0
};

constexpr std::uint64_t kZeros = '0' * kOnes;

// The value of eight digits in a word, the first in the lowest byte: pairs,
// then fours, then all eight, each step in all lanes at once.
std::uint64_t EightDigitsValue(std::uint64_t word)
{
    word = ((word & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    word = ((word & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((word & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// The same for four digits in the low half.
std::uint64_t FourDigitsValue(std::uint64_t word)
{
    word = ((word & 0x0F0F0F0Full) * 2561) >> 8;
    return ((word & 0x00FF00FFull) * 6553601) >> 16 & 0xFFFF;
}

// With `WithValue` the digits are also read on the way into `allDigits`
// (as one integer, mod 2^64), for the value of a number that is known to be
// wanted; the readers, which only check the texts, take them apart without.
template <bool WithValue>
Decimal ReadDecimal(std::string_view text, std::uint64_t& allDigits)
{
    // The word steps read the first digit from the lowest byte.
    constexpr bool kWordValues = WithValue && std::endian::native == std::endian::little;
    Decimal number;
    std::uint64_t mantissa = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p < end && *p == '-')
        ++p;
    const char* const digits = p;
    while (p < end && *p == '0')
        ++p;
    const char* const significant = p;
    while (p < end && IsDigit(static_cast<unsigned char>(*p))) {
        if constexpr (WithValue)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    number.Whole = std::string_view(significant, static_cast<std::size_t>(p - significant));
    if (p == end) {
        number.Valid = p > digits;
        if constexpr (WithValue)
            allDigits = mantissa;
        return number;
    }
    if (*p != '.')
        return number;
    const char* const fraction = ++p;
    std::uint64_t nonZero = 0;
    // Eight digits at a time while eight bytes are left, then four.
    for (; end - p >= 8; p += 8) {
        const std::uint64_t word = LoadWord<8>(p);
        if (!AllDigits(word))
            break;
        nonZero |= word ^ kZeros;
        if constexpr (kWordValues)
            mantissa = mantissa * 100000000 + EightDigitsValue(word);
    }
    // The last one to seven digits at once, from the word that ends the
    // text, its bytes before them taken as zero digits.
    if constexpr (kWordValues) {
        const auto left = end - p;
        if (left > 0 && left < 8 && end - text.data() >= 8) {
            const std::uint64_t theirs = ~std::uint64_t{0} << (8 * (8 - left));
            const std::uint64_t word = (LoadWord<8>(end - 8) & theirs) | (kZeros & ~theirs);
            if (AllDigits(word)) {
                static constexpr std::uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
                nonZero |= word ^ kZeros;
                mantissa = mantissa * kTens[left] + EightDigitsValue(word);
                p = end;
            }
        }
    }
    if (end - p >= 4) {
        std::uint32_t half;
        std::memcpy(&half, p, 4);
        // The upper half of a word of zero digits: only the lower four count.
        const std::uint64_t word = half | (kZeros & 0xFFFFFFFF00000000ull);
        if (AllDigits(word)) {
            nonZero |= word ^ kZeros;
            if constexpr (kWordValues)
                mantissa = mantissa * 10000 + FourDigitsValue(word);
            p += 4;
        }
    }
    if constexpr (WithValue && !kWordValues) {
        for (const char* q = fraction; q < p; ++q)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
    }
    for (; p < end && IsDigit(static_cast<unsigned char>(*p)); ++p) {
        nonZero |= static_cast<unsigned>(*p - '0');
        if constexpr (WithValue)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    number.Valid = p == end && p > fraction;
    number.Fraction = std::string_view(fraction, static_cast<std::size_t>(p - fraction));
    number.FractionZero = nonZero == 0;
    if constexpr (WithValue)
        allDigits = mantissa;
    return number;
}

// The value of a valid number read from `text` with its mantissa.
double ValueOf(const Decimal& number, std::uint64_t mantissa, std::string_view text)
{
    const auto fractionDigits = static_cast<int>(number.Fraction.size());
    double value = 0;
    const bool negative = !text.empty() && text.front() == '-';
    // The sign is put on below, also on a value read by from_chars.
    if (!ExactDecimal(mantissa, static_cast<int>(number.Whole.size()) + fractionDigits, fractionDigits,
                      value))
        std::from_chars(text.data() + (negative ? 1 : 0), text.data() + text.size(), value);
    return negative ? -value : value;
}

// The number is larger than `limit` (two or three digits) degrees.
bool Beyond(const Decimal& number, std::string_view limit)
{
    if (number.Whole.size() != limit.size())
        return number.Whole.size() > limit.size();
    for (std::size_t i = 0; i < limit.size(); ++i)
        if (number.Whole[i] != limit[i])
            return number.Whole[i] > limit[i];
    return !number.FractionZero;
}

}  // namespace

bool HasFix(std::string_view latitude, std::string_view longitude)
{
    return ClassifyPosition(latitude, longitude) == PositionKind::Fix;
}

namespace {

PositionKind Classify(const Decimal& lat, const Decimal& lon)
{
    if (!lat.Valid || !lon.Valid)
        return PositionKind::NotNumbers;
    if (lat.Whole.empty() && lat.FractionZero && lon.Whole.empty() && lon.FractionZero)
        return PositionKind::NoFix;
    return Beyond(lat, "90") || Beyond(lon, "180") ? PositionKind::NoFix : PositionKind::Fix;
}

}  // namespace

PositionKind ClassifyPosition(std::string_view latitude, std::string_view longitude)
{
    std::uint64_t unused = 0;
    return Classify(ReadDecimal<false>(latitude, unused), ReadDecimal<false>(longitude, unused));
}

bool ReadFix(std::string_view latitude, std::string_view longitude, double& latitudeDegrees,
             double& longitudeDegrees)
{
    std::uint64_t latMantissa = 0;
    std::uint64_t lonMantissa = 0;
    const Decimal lat = ReadDecimal<true>(latitude, latMantissa);
    const Decimal lon = ReadDecimal<true>(longitude, lonMantissa);
    if (Classify(lat, lon) != PositionKind::Fix)
        return false;
    latitudeDegrees = ValueOf(lat, latMantissa, latitude);
    longitudeDegrees = ValueOf(lon, lonMantissa, longitude);
    return true;
}

PositionKind ClassifyPosition(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return PositionKind::NotNumbers;
    if ((latitude == 0 && longitude == 0) || std::fabs(latitude) > 90 || std::fabs(longitude) > 180)
        return PositionKind::NoFix;
    return PositionKind::Fix;
}

bool ApproximateDegrees(std::string_view text, double& degrees)
{
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    const char* const start = p;
    const char* point = nullptr;
    // Up to 18 digits fit the integer; beyond 2^53 its double is still
    // within a part in 10^15. One pass, the point found on the way.
    std::uint64_t mantissa = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
        if (digit < 10) {
            mantissa = mantissa * 10 + digit;
            continue;
        }
        if (*p != '.' || point)
            return false;
        point = p;
    }
    const auto digits = (end - start) - (point ? 1 : 0);
    // "1." and "." are not numbers, nor is "-".
    if (digits == 0 || digits > 18 || point == end - 1)
        return false;
    const double value = static_cast<double>(mantissa) / kTens[point ? end - point - 1 : 0];
    degrees = negative ? -value : value;
    return true;
}

}  // namespace brisolde
