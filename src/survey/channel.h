#pragma once

#include <cstdint>

namespace brisolde {

// The scanner's channel-bits word: the position of its lowest set bit, 0 for
// a word of 0 (no channel known).
int ChannelFromBits(std::uint32_t bits);

// The channel of a frequency in MHz (a value above 100000 is taken as kHz):
// 2412 to 2472 give 1 to 13, 2484 gives 14, 5150 to 5895 the 5 GHz channels,
// 5935 and 5955 to 7115 the 6 GHz ones; any other frequency gives 0.
int ChannelFromFrequency(std::int64_t frequency);

// A frequency as the record keeps it: MHz (a value above 100000 is taken as
// kHz, as for the channel), 0 when it is not from 1 to 65535 MHz.
std::uint16_t FrequencyMhz(std::int64_t frequency);

// The centre frequency in MHz of a 2.4 GHz channel (1 to 14) or a 5 GHz one
// (32 to 177); 0 for any other number. The 6 GHz channels repeat these
// numbers, so a channel alone never gives one of them.
int FrequencyFromChannel(int channel);

}  // namespace brisolde
