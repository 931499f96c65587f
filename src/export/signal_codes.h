#pragma once

#include <algorithm>
#include <cstdint>

#include "point_styles.h"

namespace brisolde {

// Signal 0..19 is class 0, 20..39 class 1, and so on up to class 4 for 80
// and above; a signal below 0 counts as 0.
inline std::int32_t SignalClass(std::int32_t signal)
{
    return std::clamp<std::int32_t>(signal, 0, 99) / 20;
}

}  // namespace brisolde
