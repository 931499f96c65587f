/*
 * Turns a count of seconds into a date number and clock text by integer arithmetic alone, so no
 * time zone or locale enters. WriteUtcTime refuses times out of range, then gives the whole days
 * to CivilDate and splits the rest into hours, minutes and seconds.
 */
#include "utc_time.h"

#include <cstring>

namespace brisolde {

namespace {

// The civil date of a day count since 1970-01-01 (the proleptic Gregorian
// calendar, eras of 400 years).
void CivilDate(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Counts from 0000-03-01, so a leap day ends its year. Day 0 gives era 4, yearOfEra 369,
    // dayOfYear 306 and shiftedMonth 10: 1970-01-01.
    days += 719468;
    const std::int64_t era = days / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

void WriteUtcTime(std::int64_t seconds, std::uint32_t& date, char (&time)[12])
{
    // Cleared before the range check, so a refused time stays empty and an accepted one has its
    // ending zero.
    std::memset(time, 0, sizeof time);
    date = 0;
    constexpr std::int64_t kEnd = 253402300800;  // 10000-01-01
    if (seconds < 0 || seconds >= kEnd)
        return;
    std::int64_t year;
    unsigned month, day;
    CivilDate(seconds / 86400, year, month, day);
    date = static_cast<std::uint32_t>(year) * 10000 + month * 100 + day;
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
