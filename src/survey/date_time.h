#pragma once

#include <cstdint>
#include <string_view>

namespace brisolde {

// When an observation was made: a date yyyymmdd (0 when unknown) and a time
// text "H:MM:SS" or "HH:MM:SS". A date that is not a real day and a time
// outside 00:00:00..23:59:59 are as unknown as missing ones: descriptions
// leave them out, GPX writes no time, and the ordering counts such a date
// as none (it compares time texts as they stand).

// A real day of the Gregorian calendar, in the years 1 to 9999.
bool IsRealDay(std::uint32_t date);

// The date, or 0 when it is not a real day.
inline std::uint32_t KnownDate(std::uint32_t date)
{
    return IsRealDay(date) ? date : 0;
}

// "H:MM:SS" or "HH:MM:SS" within 00:00:00..23:59:59.
bool IsTimeOfDay(std::string_view time);

}  // namespace brisolde
