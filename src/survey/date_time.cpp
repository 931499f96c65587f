/*
 * Checks a time of day in two steps, its form first and then its ranges.
 */
#include "date_time.h"

#include "ascii.h"

namespace brisolde {

bool IsTimeOfDay(std::string_view time)
{
    if (time.size() != 7 && time.size() != 8)
        return false;
    // One for "H:MM:SS" and two for "HH:MM:SS", so the same offsets serve both.
    const std::size_t h = time.size() - 6;  // digits of the hour
    const auto digit = [&](std::size_t i) { return IsDigit(static_cast<unsigned char>(time[i])); };
    // Must come before value(), which takes every character for a digit.
    if (!digit(0) || !digit(h - 1) || time[h] != ':' || !digit(h + 1) || !digit(h + 2) || time[h + 3] != ':'
        || !digit(h + 4) || !digit(h + 5))
        return false;
    const auto value = [&](std::size_t from, std::size_t to) {
        int v = 0;
        for (std::size_t i = from; i < to; ++i)
            v = v * 10 + (time[i] - '0');
        return v;
    };
    return value(0, h) < 24 && value(h + 1, h + 3) < 60 && value(h + 4, h + 6) < 60;
}

}  // namespace brisolde
