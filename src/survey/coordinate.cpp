#include "coordinate.h"

#include "ascii.h"

namespace brisolde {

namespace {

// A text that reads -?digits[.digits] or -?.digits, taken apart in one pass.
struct Decimal {
    bool Valid = false;
    std::string_view Whole;     // digits before the point, leading zeros dropped
    bool FractionZero = true;   // every digit after the point is 0
};

Decimal ReadDecimal(std::string_view text)
{
    Decimal number;
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    while (i < text.size() && text[i] == '0')
        ++i;
    const std::size_t significant = i;
    while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i])))
        ++i;
    const bool anyWhole = i > (!text.empty() && text[0] == '-' ? 1u : 0u);
    number.Whole = text.substr(significant, i - significant);
    if (i == text.size()) {
        number.Valid = anyWhole;
        return number;
    }
    if (text[i] != '.')
        return number;
    const std::size_t fractionStart = ++i;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsDigit(c))
            return number;
        if (c != '0')
            number.FractionZero = false;
    }
    number.Valid = i > fractionStart;
    return number;
}

// The number is larger than `limit` (two or three digits) degrees.
bool Beyond(const Decimal& number, std::string_view limit)
{
    if (number.Whole.size() != limit.size())
        return number.Whole.size() > limit.size();
    const int order = number.Whole.compare(limit);
    return order > 0 || (order == 0 && !number.FractionZero);
}

}  // namespace

bool IsDecimalNumber(std::string_view text)
{
    return ReadDecimal(text).Valid;
}

bool HasFix(std::string_view latitude, std::string_view longitude)
{
    return ClassifyPosition(latitude, longitude) == PositionKind::Fix;
}

PositionKind ClassifyPosition(std::string_view latitude, std::string_view longitude)
{
    const Decimal lat = ReadDecimal(latitude);
    const Decimal lon = ReadDecimal(longitude);
    if (!lat.Valid || !lon.Valid)
        return PositionKind::NotNumbers;
    if (lat.Whole.empty() && lat.FractionZero && lon.Whole.empty() && lon.FractionZero)
        return PositionKind::NoFix;
    return Beyond(lat, "90") || Beyond(lon, "180") ? PositionKind::NoFix : PositionKind::Fix;
}

}  // namespace brisolde
