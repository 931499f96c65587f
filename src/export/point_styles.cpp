/*
 * Looks up colours and sizes in the fixed tables; an unknown colour index falls back to black,
 * while an unknown name gives no value.
 */
#include "point_styles.h"

#include <algorithm>

namespace brisolde {

const ColorInfo& ColorOrBlack(std::int32_t index)
{
    for (const ColorInfo& color : kColors) {
        if (color.Index == index)
            return color;
    }
    return kColors[kBlack];
}

std::optional<std::int32_t> ColorByName(std::string_view name)
{
    for (const ColorInfo& color : kColors) {
        if (color.Name == name)
            return color.Index;
    }
    return std::nullopt;
}

const SizeInfo& NearestSize(std::int32_t size)
{
    const std::int32_t fitted = std::clamp(size, kNoSize, kLargestSize);
    // The first row is size -1, so size 9 is clamped to 5 and takes row 6.
    return kSizes[static_cast<std::size_t>(fitted - kNoSize)];
}

}  // namespace brisolde
