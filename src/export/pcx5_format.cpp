#include "pcx5_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "ascii.h"
#include "exact_decimal.h"
#include "map_writer.h"
#include "text_writer.h"

namespace brisolde {

using namespace textout;

namespace {

// The waypoint description is a field of 41 characters; the MAC address is
// only added as far as the description stays within 40.
constexpr std::size_t kDescriptionField = 41;
constexpr std::size_t kDescriptionMacLimit = 40;
// Channel and its space, SSID and its space, MAC: the fields without their
// terminating zeros.
constexpr std::size_t kDescriptionBufferSize = 11 + 1 + sizeof(TSurveyPoint::SSID) + sizeof(TSurveyPoint::MAC);

// Degrees of more than six digits give a coordinate text longer than the
// format's 15 characters; no real coordinate has them, so such values are
// held at the largest six-digit value.
constexpr float kMaxDegrees = 999999.0f;
// Hemisphere, six degree digits, two minute digits, point, five decimals.
static_assert(1 + 6 + 2 + 1 + 5 <= kDegMinMaxSize);
// "W  ", identifier (a sign and ten digits at most), the coordinates with a
// space before each, date, time and altitude, description, proximity, symbol.
static_assert(3 + 11 + 1 + kDegMinMaxSize + 1 + kDegMinMaxSize + 26 + 41 + 19 + 1 <= kWaypointLineMaxSize);

// For a number that from_chars found out of a double's range: true when it
// is too large, false when it is too small. Decided by the decimal exponent
// of its first non-zero digit.
bool IsTooLarge(const char* first, const char* last)
{
    long long integerDigits = 0;
    long long zerosAfterPoint = 0;
    bool inFraction = false;
    bool seenNonZero = false;
    const char* p = first;
    for (; p != last; ++p) {
        if (*p == '.') {
            inFraction = true;
            continue;
        }
        if (!IsDigit(*p))
            break;
        if (seenNonZero || *p != '0') {
            seenNonZero = true;
            if (!inFraction)
                ++integerDigits;
        } else if (inFraction) {
            ++zerosAfterPoint;
        }
    }
    long long magnitude = integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1);
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != last && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        long long exponent = 0;
        for (; p != last && IsDigit(*p); ++p) {
            if (exponent < 1000000)
                exponent = exponent * 10 + (*p - '0');
        }
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude >= 0;
}

// The number at the start of `text`, read as strtod reads a decimal number
// in the "C" locale: white space skipped, an optional sign, digits with an
// optional point and exponent; 0 when there is no number. The result is the
// double nearest to the decimal value.
double ReadDecimal(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !(IsDigit(*p) || (*p == '.' && p + 1 != end && IsDigit(p[1]))))
        return 0.0;

    // Survey coordinates have few digits and no exponent: then the digits as
    // an integer divided by a power of ten give the double at once.
    std::uint64_t mantissa = 0;
    int digits = 0;
    const char* q = p;
    for (; q != end && IsDigit(*q); ++q, ++digits)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
    int fractionDigits = 0;
    if (q != end && *q == '.') {
        for (++q; q != end && IsDigit(*q); ++q, ++fractionDigits)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
    }
    digits += fractionDigits;
    const bool exponentMayFollow = q != end && (*q == 'e' || *q == 'E');
    double value;
    if (exponentMayFollow || !ExactDecimal(mantissa, digits, fractionDigits, value)) {
        value = 0.0;
        const auto [last, error] = std::from_chars(p, end, value, std::chars_format::general);
        if (error == std::errc::result_out_of_range)
            value = IsTooLarge(p, last) ? HUGE_VAL : 0.0;
        else if (error != std::errc())
            value = 0.0;
    }
    return negative ? -value : value;
}

}  // namespace

char* WriteDegMin(char* out, std::string_view text, bool isLatitude)
{
    // Every step after the conversion works in single precision, so the last
    // digits of the minutes follow the float value, not the decimal text.
    float value = static_cast<float>(ReadDecimal(text));
    if (!(std::fabs(value) <= kMaxDegrees))
        value = std::copysign(kMaxDegrees, value);
    const std::int32_t degrees = static_cast<std::int32_t>(value);
    const float degreeFraction = std::fabs(value) - std::fabs(static_cast<float>(degrees));
    const float minutes = degreeFraction * 60.0f;
    const std::int32_t wholeMinutes = static_cast<std::int32_t>(minutes);
    const float minuteFraction = minutes - static_cast<float>(wholeMinutes);
    // Truncated, never rounded: 59.999995 minutes stays 59.99999.
    const std::int32_t decimals =
        static_cast<std::int32_t>(static_cast<double>(minuteFraction) * 100000.0);

    char hemisphere;
    if (isLatitude)
        hemisphere = value < 0 ? 'S' : 'N';
    else
        hemisphere = value < 0 ? 'W' : 'E';
    const std::uint32_t absDegrees =
        static_cast<std::uint32_t>(degrees < 0 ? -degrees : degrees);

    char* p = Put(out, hemisphere);
    if (!isLatitude && absDegrees < 1000) {
        p = Put(p, static_cast<char>('0' + absDegrees / 100));
        p = PutTwoDigits(p, absDegrees % 100);
    } else if (isLatitude && absDegrees < 100) {
        p = PutTwoDigits(p, absDegrees);
    } else {
        p = PutUnsigned(p, absDegrees);
    }
    p = PutTwoDigits(p, static_cast<std::uint32_t>(wholeMinutes));
    p = Put(p, '.');
    const auto fraction = static_cast<std::uint32_t>(decimals);
    p = Put(p, static_cast<char>('0' + fraction / 10000));
    p = PutTwoDigits(p, fraction / 100 % 100);
    return PutTwoDigits(p, fraction % 100);
}

std::string FormatDegMin(std::string_view text, bool isLatitude)
{
    char buffer[kDegMinMaxSize];
    const char* end = WriteDegMin(buffer, text, isLatitude);
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

char* WriteWaypointLine(char* out, const TSurveyPoint& point, std::int32_t identifier,
                        const WaypointOptions& options)
{
    char description[kDescriptionBufferSize];
    char* d = description;
    if (options.IncludeChannel) {
        d = PutInt(d, point.Channel);
        d = Put(d, ' ');
    }
    if (options.IncludeSSID) {
        d = Put(d, FieldText(point.SSID));
        d = Put(d, ' ');
    }
    if (options.IncludeMAC) {
        const auto used = static_cast<std::size_t>(d - description);
        if (used < kDescriptionMacLimit)
            d = Put(d, FieldText(point.MAC).substr(0, kDescriptionMacLimit - used));
    }
    const std::size_t descriptionSize =
        std::min(static_cast<std::size_t>(d - description), kDescriptionField);

    char* p = Put(out, "W  ");
    // "%-6.6d": at least six digits, so the width of six never pads.
    p = PutInt(p, identifier, 6);
    p = Put(p, ' ');
    p = WriteDegMin(p, FieldText(point.Latitude), true);
    p = Put(p, ' ');
    p = WriteDegMin(p, FieldText(point.Longitude), false);
    p = Put(p, " 27-OCT-04 00:00:00 -9999 ");
    p = Put(p, std::string_view(description, descriptionSize));
    std::memset(p, ' ', kDescriptionField - descriptionSize);
    p += kDescriptionField - descriptionSize;
    p = Put(p, "0.00000e+00        ");
    return Put(p, (options.WEPCode && (point.Flags & kWepFlag) != 0) ? '3' : '2');
}

std::string FormatWaypointLine(const TSurveyPoint& point, std::int32_t identifier,
                               const WaypointOptions& options)
{
    char buffer[kWaypointLineMaxSize];
    const char* end = WriteWaypointLine(buffer, point, identifier, options);
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

namespace {

constexpr std::string_view kLineEnd = "\r\n";

class Pcx5Writer final : public MapWriter {
public:
    explicit Pcx5Writer(const ExportContext& context)
    {
        options_.IncludeChannel = context.LabelChannel;
        options_.IncludeSSID = context.Options.IncludeSSID;
        options_.IncludeMAC = context.Options.IncludeMAC;
        options_.WEPCode = context.WepSymbol;
    }

    void WriteHeader(ChunkWriter& out) override
    {
        out.Put(kPcx5Header);
        out.Put(kLineEnd);
    }

    bool WriteEntry(ChunkWriter& out, const MapEntry& entry) const override
    {
        char* p = out.Room(kWaypointLineMaxSize + kLineEnd.size());
        p = WriteWaypointLine(p, entry.Point, entry.Position, options_);
        out.Commit(Put(p, kLineEnd));
        return true;
    }

    void WriteFooter(OrderedOutput&, std::size_t) override {}

private:
    WaypointOptions options_;
};

}  // namespace

std::unique_ptr<MapWriter> MakePcx5Writer(const ExportContext& context)
{
    return std::make_unique<Pcx5Writer>(context);
}

}  // namespace brisolde
