#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "survey_point.h"

namespace brisolde {

// What a survey without a reading is given: the scanner's noise floor.
inline constexpr std::int64_t kNoReadingDbm = -100;

// A signal in dBm on the scanner's scale: dBm + 149, with its noise floor of
// -100 dBm reading 49, and the SNR above that floor.
inline void SetSignalFromDbm(TSurveyPoint& point, std::int64_t dbm)
{
    const std::int64_t signal = std::clamp<std::int64_t>(dbm + 149, INT32_MIN, INT32_MAX);
    point.Signal = static_cast<std::int32_t>(signal);
    point.Noise = 49;
    point.SNR = static_cast<std::int32_t>(std::max<std::int64_t>(signal - 49, INT32_MIN));
}

}  // namespace brisolde
