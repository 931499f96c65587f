#include "channel.h"

#include <bit>

namespace brisolde {

int ChannelFromBits(std::uint32_t bits)
{
    return bits == 0 ? 0 : std::countr_zero(bits);
}

int ChannelFromFrequency(std::int64_t frequency)
{
    if (frequency > 100000)
        frequency /= 1000;
    if (frequency >= 2412 && frequency <= 2472)
        return static_cast<int>((frequency - 2407) / 5);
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

}  // namespace brisolde
