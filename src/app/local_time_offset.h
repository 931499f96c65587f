#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brisolde {

// How far a place's clocks are ahead of UTC: "+HH:MM" or "-HH:MM", from
// -14:00 to +14:00, in minutes; nothing for any other text.
std::optional<std::int32_t> ParseUtcOffset(std::string_view text);

// "FILE=+HH:MM": the file (as the surveys name it; the last "=" splits) and
// its offset; nothing when either is missing or bad.
std::optional<std::pair<std::string, std::int32_t>> ParseFileUtcOffset(std::string_view text);

}  // namespace brisolde
