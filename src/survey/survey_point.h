#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace brisolde {

// What protects an access point, as far as its survey tells. The order is
// the order in which map files group access points by security.
enum class SecurityClass : std::uint8_t {
    Open,
    WEP,
    WPA,
    WPA2,
    WPA3,
    Encrypted,  // only the privacy bit is known (the scanner's flag 0x10)
    Unknown,    // a scanner file without the flags field
};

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
    std::uint32_t Flags;        // bit 0x10: WEP (for WiGLE input: any encryption)
    std::uint32_t ChannelBits;  // lowest set bit: the channel (scanner input only)

    // Beyond the scanner's own fields:
    std::uint32_t Date;         // yyyymmdd (2024-05-01 is 20240501), 0 when unknown
    std::uint32_t Sequence;     // position of the line among all lines read (files in
                                // the order given, then lines): ties keep this order
    std::uint16_t Channel;      // true channel number in any band, 0 when unknown
    std::uint16_t FileIndex;    // which of the opened survey files it came from
    SecurityClass Security;
};

static_assert(sizeof(TSurveyPoint) == 148, "a survey record is 148 bytes");

inline constexpr std::uint32_t kWepFlag = 0x10;

// A record's signal in dBm: the scanner writes dBm + 149, and WiGLE rows are
// read the same way. The lowest signals give the lowest int32.
inline std::int32_t SignalDbm(std::int32_t signal)
{
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(std::int64_t{signal} - 149, std::numeric_limits<std::int32_t>::min()));
}

}  // namespace brisolde
