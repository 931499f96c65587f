#pragma once

#include <cstddef>
#include <string_view>

namespace brisolde {

// A coordinate written as a decimal number: "-?digits[.digits]" or
// "-?.digits". "1.", "1.2.3", "+1", "1e-4" and the empty text are not.
// The readers take the same texts apart in one pass (ClassifyPosition); this
// is the check for those who only need the answer, cheap enough to call per
// coordinate of an export.
inline bool IsDecimalNumber(std::string_view text)
{
    std::size_t i = !text.empty() && text.front() == '-' ? 1 : 0;
    const std::size_t wholeBegin = i;
    while (i < text.size() && static_cast<unsigned char>(text[i] - '0') < 10)
        ++i;
    if (i == text.size())
        return i > wholeBegin;
    if (text[i] != '.')
        return false;
    const std::size_t fractionBegin = ++i;
    while (i < text.size() && static_cast<unsigned char>(text[i] - '0') < 10)
        ++i;
    return i == text.size() && i > fractionBegin;
}

// Whether an observation's position is a GPS fix: both texts are decimal
// numbers, not both zero, the latitude at most 90 and the longitude at most
// 180 degrees either side.
bool HasFix(std::string_view latitude, std::string_view longitude);

// Both of the above in one pass over the texts.
enum class PositionKind { NotNumbers, NoFix, Fix };
PositionKind ClassifyPosition(std::string_view latitude, std::string_view longitude);

// The same for a position held as numbers (a database's columns): not
// numbers when either is not finite.
PositionKind ClassifyPosition(double latitude, double longitude);

// The position in degrees of an observation with a fix (as HasFix tells);
// false, and the numbers untouched, without one.
bool ReadFix(std::string_view latitude, std::string_view longitude, double& latitudeDegrees,
             double& longitudeDegrees);

// A decimal number's value within a billionth of a degree, much faster
// than exactly: for checks that only need to know roughly where a position
// is. False for a text that is not a decimal number or has more than 18
// digits.
bool ApproximateDegrees(std::string_view text, double& degrees);

}  // namespace brisolde
