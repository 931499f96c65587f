#include "coordinate.h"

#include "ascii.h"

namespace brisolde {

namespace {

struct Parts {
    std::string_view Whole;     // digits before the point, leading zeros dropped
    std::string_view Fraction;  // digits after it
};

// Splits a text that IsDecimalNumber accepted.
Parts Split(std::string_view text)
{
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    Parts parts{text.substr(0, point), point == std::string_view::npos ? std::string_view() : text.substr(point + 1)};
    while (!parts.Whole.empty() && parts.Whole[0] == '0')
        parts.Whole.remove_prefix(1);
    return parts;
}

bool AllZero(std::string_view digits)
{
    return digits.find_first_not_of('0') == std::string_view::npos;
}

// The number is larger than `limit` (two or three digits) degrees.
bool Beyond(const Parts& parts, std::string_view limit)
{
    if (parts.Whole.size() != limit.size())
        return parts.Whole.size() > limit.size();
    const int order = parts.Whole.compare(limit);
    return order > 0 || (order == 0 && !AllZero(parts.Fraction));
}

}  // namespace

bool IsDecimalNumber(std::string_view text)
{
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    std::size_t i = 0;
    while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i])))
        ++i;
    const std::size_t whole = i;
    if (i == text.size())
        return whole > 0;
    if (text[i] != '.')
        return false;
    ++i;
    const std::size_t fractionStart = i;
    while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i])))
        ++i;
    return i == text.size() && i > fractionStart;
}

bool HasFix(std::string_view latitude, std::string_view longitude)
{
    if (!IsDecimalNumber(latitude) || !IsDecimalNumber(longitude))
        return false;
    const Parts lat = Split(latitude);
    const Parts lon = Split(longitude);
    if (lat.Whole.empty() && AllZero(lat.Fraction) && lon.Whole.empty() && AllZero(lon.Fraction))
        return false;
    return !Beyond(lat, "90") && !Beyond(lon, "180");
}

}  // namespace brisolde
