#pragma once

#include <cstdint>

namespace brisolde {

// A time in seconds since 1970-01-01 00:00:00 UTC as the records hold it:
// the date as yyyymmdd and the time of day as "hh:mm:ss" with its zero.
// Times before 1970 or after 9999 give date 0 and an empty time.
void WriteUtcTime(std::int64_t seconds, std::uint32_t& date, char (&time)[12]);

}  // namespace brisolde
