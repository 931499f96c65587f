#pragma once

#include <cstdint>
#include <string_view>

namespace brisolde {

// When an observation was made: a date yyyymmdd (0 when unknown) and a time
// text "H:MM:SS" or "HH:MM:SS". A date that is not a real day and a time
// outside 00:00:00..23:59:59 are as unknown as missing ones, and so is a
// date outside the years surveys are made in (KnownDate): descriptions
// leave them out, GPX writes no time, and the ordering counts such a date
// as none (it compares time texts as they stand).

// A real day of the Gregorian calendar, in the years 1 to 9999. Every record
// read asks, so it stays in line.
inline bool IsRealDay(std::uint32_t date)
{
    const std::uint32_t year = date / 10000;
    const std::uint32_t month = date / 100 % 100;
    const std::uint32_t day = date % 100;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    if (day <= 28)
        return true;
    if (month == 2)
        return day == 29 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
    return day <= 30 || (month != 4 && month != 6 && month != 9 && month != 11);
}

// Surveys are made with GPS receivers and Wi-Fi: a date before 1990 or
// after 2100 is a clock that was never set (a time of 0 is 1970-01-01), not
// a day anyone surveyed on.
inline constexpr std::uint32_t kFirstSurveyYear = 1990;
inline constexpr std::uint32_t kLastSurveyYear = 2100;

inline bool IsSurveyYear(std::uint32_t year)
{
    return year >= kFirstSurveyYear && year <= kLastSurveyYear;
}

// The date, or 0 when it is not a real day of the years surveys are made in.
inline std::uint32_t KnownDate(std::uint32_t date)
{
    return IsSurveyYear(date / 10000) && IsRealDay(date) ? date : 0;
}

// "H:MM:SS" or "HH:MM:SS" within 00:00:00..23:59:59.
bool IsTimeOfDay(std::string_view time);

}  // namespace brisolde
