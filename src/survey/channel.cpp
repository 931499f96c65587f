/*
 * Converts between channel numbers, frequencies and channel bits by fixed ranges, with 0 as the
 * answer for anything outside them.
 */
#include "channel.h"

#include <bit>

namespace brisolde {

int ChannelFromBits(std::uint32_t bits)
{
    // A zero word is caught first because countr_zero would give 32 for it; 64 gives 6.
    return bits == 0 ? 0 : std::countr_zero(bits);
}

namespace {

std::int64_t InMhz(std::int64_t frequency)
{
    return frequency > 100000 ? frequency / 1000 : frequency;
}

}  // namespace

int ChannelFromFrequency(std::int64_t frequency)
{
    frequency = InMhz(frequency);
    // 2437 gives 30 / 5 = 6; the division drops remainders, so 2414 gives 1.
    if (frequency >= 2412 && frequency <= 2472)
        return static_cast<int>((frequency - 2407) / 5);
    // Off the 5 MHz steps: the formula above would give 15.
    if (frequency == 2484)
        return 14;
    if (frequency >= 5150 && frequency <= 5895)
        return static_cast<int>((frequency - 5000) / 5);
    if (frequency == 5935)
        return 2;
    if (frequency >= 5955 && frequency <= 7115)
        return static_cast<int>((frequency - 5950) / 5);
    return 0;
}

std::uint16_t FrequencyMhz(std::int64_t frequency)
{
    frequency = InMhz(frequency);
    return frequency >= 1 && frequency <= 0xFFFF ? static_cast<std::uint16_t>(frequency) : 0;
}

int FrequencyFromChannel(int channel)
{
    if (channel >= 1 && channel <= 13)
        return 2407 + 5 * channel;
    if (channel == 14)
        return 2484;
    if (channel >= 32 && channel <= 177)
        return 5000 + 5 * channel;
    return 0;
}

}  // namespace brisolde
