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

}  // namespace brisolde
