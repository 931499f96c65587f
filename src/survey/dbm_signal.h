#pragma once

#include <cstdint>
#include <optional>

#include "survey_point.h"

namespace brisolde {

// What a survey without a reading is given: the scanner's noise floor.
inline constexpr std::int64_t kNoReadingDbm = -100;

// The weakest signal a receiver reports; anything below is not a reading.
inline constexpr std::int64_t kWeakestReadingDbm = -150;

// Whether a signal given in dBm is a reading: from -150 dBm to below 0 dBm.
// 0 is the "no reading" of WiGLE, Kismet and airodump-ng's rows before the
// first beacon; a positive number or one further out is no reading either.
// Every reader that gives signals in dBm decides by this alone.
constexpr bool IsSignalReadingDbm(std::int64_t dbm)
{
    return dbm >= kWeakestReadingDbm && dbm < 0;
}

// A record without a signal reading: the noise floor, not measured.
inline void SetNoSignalReading(TSurveyPoint& point)
{
    point.Signal = static_cast<std::int32_t>(kNoReadingDbm + kSignalToDbm);
    point.Noise = 49;
    point.SNR = 0;
    point.Measured = 0;
}

// A signal in dBm on the scanner's scale: dBm + 149, with its noise floor of
// -100 dBm reading 49, and the SNR above that floor. Sets Measured to the
// signal's bit alone (these surveys never measure the noise), or to nothing
// when `dbm` is not a reading; the value is checked before any arithmetic.
inline void SetSignalFromDbm(TSurveyPoint& point, std::optional<std::int64_t> dbm)
{
    if (!dbm || !IsSignalReadingDbm(*dbm)) {
        SetNoSignalReading(point);
        return;
    }
    point.Signal = static_cast<std::int32_t>(*dbm + kSignalToDbm);
    point.Noise = 49;
    point.SNR = point.Signal - 49;
    point.Measured = kMeasuredSignal;
}

}  // namespace brisolde
