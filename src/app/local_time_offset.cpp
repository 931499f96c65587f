/*
 * Reads offsets from UTC as minutes, alone or after a file name; the second form splits off the
 * name and leaves the offset to the first.
 */
#include "local_time_offset.h"

namespace brisolde {

std::optional<std::int32_t> ParseUtcOffset(std::string_view text)
{
    // The fixed length keeps the indexes below in range; "+5:30" is refused.
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':')
        return std::nullopt;
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    if (!digit(1) || !digit(2) || !digit(4) || !digit(5))
        return std::nullopt;
    const int hours = (text[1] - '0') * 10 + (text[2] - '0');
    const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
    // The limit is on the sum: 14:00 passes, 14:01 does not. "-03:30" gives -210.
    if (minutes > 59 || hours * 60 + minutes > 14 * 60)
        return std::nullopt;
    const std::int32_t offset = hours * 60 + minutes;
    return text[0] == '-' ? -offset : offset;
}

std::optional<std::pair<std::string, std::int32_t>> ParseFileUtcOffset(std::string_view text)
{
    // "a=b.csv=+02:00" gives "a=b.csv" and 120.
    const std::size_t split = text.rfind('=');
    if (split == std::string_view::npos || split == 0)
        return std::nullopt;
    const std::optional<std::int32_t> offset = ParseUtcOffset(text.substr(split + 1));
    if (!offset)
        return std::nullopt;
    return std::pair{std::string(text.substr(0, split)), *offset};
}

}  // namespace brisolde
