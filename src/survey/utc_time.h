#pragma once

#include <cstdint>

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

}  // namespace brisolde
