/*
 * Converts between seconds since 1970 and a record's date and time of day, going through a day
 * count and 86400-second days. Both directions pass the date through KnownDate, so a date it
 * refuses is unknown whichever way it comes. LocalToUtc chains the two: it reads the local time as
 * if it were UTC, shifts the seconds and writes them back, which carries the date over midnight.
 */
#include "utc_time.h"

#include <cstring>
#include <string_view>

#include "date_time.h"

namespace brisolde {

namespace {

// The civil date of a day count since 1970-01-01 (the proleptic Gregorian
// calendar, eras of 400 years).
void CivilDate(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Counts from 0000-03-01, so that a leap day ends its year. The division below truncates, so
    // the shifted count must not be negative; WriteUtcTime passes no negative days.
    days += 719468;
    const std::int64_t era = days / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days already passed, so that dividing by 365 gives the year: for
    // 2024-05-01 (day 19844), dayOfEra is 8827 and the year (8827 - 6) / 365 = 24.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// The day count since 1970-01-01 of a civil date (the inverse of CivilDate).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Months count from March: May is 2, with (153 * 2 + 2) / 5 = 61 days before it.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace

std::int64_t UtcSeconds(std::uint32_t date, std::string_view time)
{
    const std::uint32_t known = KnownDate(date);
    if (known == 0 || !IsTimeOfDay(time))
        return -1;
    // The first colon: index 2 in "hh:mm:ss", 1 in "h:mm:ss". The check above must come first, as
    // a text under 6 characters would wrap this around.
    const std::size_t h = time.size() - 6;
    const auto number = [&](std::size_t from, std::size_t to) {
        std::int64_t v = 0;
        for (std::size_t i = from; i < to; ++i)
            v = v * 10 + (time[i] - '0');
        return v;
    };
    const std::int64_t days = DaysFromCivil(known / 10000, known / 100 % 100, known % 100);
    return days * 86400 + number(0, h) * 3600 + number(h + 1, h + 3) * 60 + number(h + 4, h + 6);
}

bool LocalToUtc(std::uint32_t& date, char (&time)[12], std::int32_t offsetMinutes)
{
    const std::int64_t seconds = UtcSeconds(date, std::string_view(time, strnlen(time, sizeof time)));
    if (seconds < 0)
        return false;
    // With an offset of 120, 01:30:00 on 20240501 becomes 23:30:00 on 20240430.
    WriteUtcTime(seconds - std::int64_t{offsetMinutes} * 60, date, time);
    return true;
}

void WriteUtcTime(std::int64_t seconds, std::uint32_t& date, char (&time)[12])
{
    // Clears the whole field, not just the text, because the ordering also compares the bytes
    // after the terminating zero.
    std::memset(time, 0, sizeof time);
    date = 0;
    constexpr std::int64_t kEnd = 253402300800;  // 10000-01-01
    if (seconds < 0 || seconds >= kEnd)
        return;
    std::int64_t year;
    unsigned month, day;
    CivilDate(seconds / 86400, year, month, day);
    date = KnownDate(static_cast<std::uint32_t>(year) * 10000 + month * 100 + day);
    if (date == 0)
        return;
    const auto second = static_cast<unsigned>(seconds % 86400);
    const unsigned parts[3] = {second / 3600, second / 60 % 60, second % 60};
    for (int i = 0; i < 3; ++i) {
        time[i * 3] = static_cast<char>('0' + parts[i] / 10);
        time[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
        if (i < 2)
            time[i * 3 + 2] = ':';
    }
}

}  // namespace brisolde
