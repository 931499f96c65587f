#pragma once

#include <cstdint>
#include <string_view>

namespace brisolde {

// A time in seconds since 1970-01-01 00:00:00 UTC as the records hold it:
// the date as yyyymmdd and the time of day as "hh:mm:ss" with its zero.
// A time outside the years surveys are made in (KnownDate), 0 among them,
// gives date 0 and an empty time.
void WriteUtcTime(std::int64_t seconds, std::uint32_t& date, char (&time)[12]);

// A local date and time "hh:mm:ss" of a place `offsetMinutes` ahead of UTC,
// as UTC in the same form. False, with nothing changed, when the date or the
// time is not known.
bool LocalToUtc(std::uint32_t& date, char (&time)[12], std::int32_t offsetMinutes);

// Seconds since 1970-01-01 00:00:00 UTC of a record's date (yyyymmdd) and
// time of day ("hh:mm:ss" or "h:mm:ss"), as WriteUtcTime writes them; -1
// when either is not known.
std::int64_t UtcSeconds(std::uint32_t date, std::string_view time);

}  // namespace brisolde
