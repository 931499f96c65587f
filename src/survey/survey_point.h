#pragma once

#include <cstdint>

namespace brisolde {

// One observation of an access point. Text fields hold zero-terminated texts
// in the bytes of the survey file (no code-page conversion), so each carries
// one character fewer than its width. Every byte after the terminating zero
// is zero too: the ordering compares the fields a word at a time.
struct TSurveyPoint {
    char Latitude[20];
    char Longitude[20];
    char SSID[40];
    char MAC[20];
    char Time[12];
    std::int32_t Signal;
    std::int32_t Noise;
    std::int32_t SNR;
    std::uint32_t Flags;        // bit 0x10: WEP
    std::uint32_t ChannelBits;  // lowest set bit: the channel
};

static_assert(sizeof(TSurveyPoint) == 132, "a survey record is 132 bytes");

inline constexpr std::uint32_t kWepFlag = 0x10;

}  // namespace brisolde
