#include "date_time.h"

#include "ascii.h"

namespace brisolde {

bool IsRealDay(std::uint32_t date)
{
    const std::uint32_t year = date / 10000;
    const std::uint32_t month = date / 100 % 100;
    const std::uint32_t day = date % 100;
    constexpr std::uint32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsTimeOfDay(std::string_view time)
{
    if (time.size() != 7 && time.size() != 8)
        return false;
    const std::size_t h = time.size() - 6;  // digits of the hour
    const auto digit = [&](std::size_t i) { return IsDigit(static_cast<unsigned char>(time[i])); };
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
