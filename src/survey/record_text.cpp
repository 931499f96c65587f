#include "record_text.h"

#include <charconv>
#include <cmath>

namespace brisolde {

bool WriteDegrees(char (&field)[20], double degrees)
{
    std::memset(field, 0, sizeof field);
    if (!std::isfinite(degrees))
        return false;
    if (degrees == 0)
        degrees = 0;  // no "-0"
    char* const last = field + sizeof field - 1;
    std::to_chars_result written = std::to_chars(field, last, degrees, std::chars_format::fixed);
    // Where the shortest text is too long ("-0.11999000000000001"), the most
    // decimals that fit, trailing zeros dropped.
    if (written.ec != std::errc() && std::fabs(degrees) < 1e15) {
        int whole = 1;
        for (double magnitude = std::fabs(degrees); magnitude >= 10; magnitude /= 10)
            ++whole;
        const int decimals = static_cast<int>(sizeof field) - 2 - whole - (degrees < 0 ? 1 : 0);
        if (decimals > 0)
            written = std::to_chars(field, last, degrees, std::chars_format::fixed, decimals);
    }
    char* end = written.ptr;
    if (written.ec != std::errc()) {
        std::memset(field, 0, sizeof field);
        return false;
    }
    if (std::memchr(field, '.', static_cast<std::size_t>(end - field))) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    std::memset(end, 0, static_cast<std::size_t>(field + sizeof field - end));
    return true;
}

namespace {

// The text WriteDegrees left is "0" or "-0": a number too small for the
// decimals that fit.
bool WrittenAsZero(const char (&field)[20])
{
    const char* digits = field[0] == '-' ? field + 1 : field;
    return digits[0] == '0' && digits[1] == '\0';
}

}  // namespace

PositionKind WritePosition(char (&latitudeField)[20], char (&longitudeField)[20], double latitude,
                           double longitude)
{
    const bool latitudeWritten = WriteDegrees(latitudeField, latitude);
    if (!WriteDegrees(longitudeField, longitude) || !latitudeWritten)
        return PositionKind::NotNumbers;
    // Near 90 and 180 the shortest text is written, which compares with them
    // as its number does; only the tiniest numbers are written rounded to zero.
    return ClassifyPosition(WrittenAsZero(latitudeField) ? 0.0 : latitude,
                            WrittenAsZero(longitudeField) ? 0.0 : longitude);
}

PositionKind ClassifyAsWritten(double latitude, double longitude)
{
    // From 1e-6 to below 1e15 degrees a text is always written and never
    // reads as zero, so the numbers answer as their texts would.
    const auto plain = [](double degrees) {
        const double magnitude = std::fabs(degrees);
        return degrees == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    };
    if (plain(latitude) && plain(longitude))
        return ClassifyPosition(latitude, longitude);
    char latitudeField[20];
    char longitudeField[20];
    return WritePosition(latitudeField, longitudeField, latitude, longitude);
}

void WriteHundredThousandths(char (&field)[20], std::int64_t value)
{
    char text[24];
    char* p = text;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (value < 0)
        *p++ = '-';
    p = std::to_chars(p, text + sizeof text, magnitude / 100000).ptr;
    std::uint64_t fraction = magnitude % 100000;
    if (fraction != 0) {
        *p++ = '.';
        char digits[5];
        for (int i = 4; i >= 0; --i, fraction /= 10)
            digits[i] = static_cast<char>('0' + fraction % 10);
        int last = 4;
        while (digits[last] == '0')
            --last;
        for (int i = 0; i <= last; ++i)
            *p++ = digits[i];
    }
    CopyText(field, std::string_view(text, static_cast<std::size_t>(p - text)));
}

}  // namespace brisolde
