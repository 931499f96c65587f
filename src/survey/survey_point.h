#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brisolde {

// What protects an access point, as far as its survey tells; past the
// Wi-Fi classes, the Bluetooth devices read when the user asks for them.
// The order is the order in which map files group access points by security.
enum class SecurityClass : std::uint8_t {
    Open,
    WEP,
    WPA,
    WPA2,
    WPA3,
    Encrypted,  // only the privacy bit is known (the scanner's flag 0x10)
    Unknown,    // a scanner file without the flags field
    Bluetooth,  // a Bluetooth device (classic, BR/EDR)
    BLE,        // a Bluetooth Low Energy device
};

// "Open", "WEP", "WPA", "WPA2", "WPA3", "Encrypted", "Unknown", "Bluetooth", "BLE".
constexpr std::string_view SecurityName(SecurityClass security)
{
    switch (security) {
    case SecurityClass::Open:
        return "Open";
    case SecurityClass::WEP:
        return "WEP";
    case SecurityClass::WPA:
        return "WPA";
    case SecurityClass::WPA2:
        return "WPA2";
    case SecurityClass::WPA3:
        return "WPA3";
    case SecurityClass::Encrypted:
        return "Encrypted";
    case SecurityClass::Unknown:
        return "Unknown";
    case SecurityClass::Bluetooth:
        return "Bluetooth";
    case SecurityClass::BLE:
        return "BLE";
    }
    return "Unknown";
}

inline constexpr std::size_t kSecurityClassCount = static_cast<std::size_t>(SecurityClass::BLE) + 1;

// The radio a record was heard on, by its class.
enum class RadioKind : std::uint8_t { WiFi, Bluetooth, BLE };

constexpr RadioKind RadioKindOf(SecurityClass security)
{
    return security == SecurityClass::Bluetooth ? RadioKind::Bluetooth
           : security == SecurityClass::BLE     ? RadioKind::BLE
                                                : RadioKind::WiFi;
}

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
    SecurityClass Security;
    std::uint8_t Measured;      // which of Signal, Noise and SNR the survey measured (kMeasured...)
    std::uint32_t FileIndex;    // which of the opened survey files it came from

    // Read where the survey gives them (WiGLE files, Kismet logs), else 0:
    std::uint16_t Frequency;     // MHz
    std::uint16_t Capabilities;  // 1 + index into SurveyData::CapabilityTexts; 0: none
    float Altitude;              // metres, valid with kMeasuredAltitude
    float Accuracy;              // metres, valid with kMeasuredAccuracy
};

static_assert(sizeof(TSurveyPoint) == 160, "a survey record is 160 bytes");

inline constexpr std::uint32_t kWepFlag = 0x10;

// The privacy flag a reader gives a record of a known class: set for every
// encrypted class, clear for Open, for Unknown and for Bluetooth devices.
constexpr std::uint32_t PrivacyFlag(SecurityClass security)
{
    return security == SecurityClass::Open || security == SecurityClass::Unknown
                   || RadioKindOf(security) != RadioKind::WiFi
               ? 0
               : kWepFlag;
}

// Bits of TSurveyPoint::Measured. A value without its bit was not measured:
// the scanner writes 0 where it has no reading, and the surveys in dBm carry
// a signal only where it is a reading (IsSignalReadingDbm) and never a noise.
// Such a value still takes part in the signal codes as it stands, but is
// never shown, and ranks below every measured one.
inline constexpr std::uint8_t kMeasuredSignal = 0x1;
inline constexpr std::uint8_t kMeasuredNoise = 0x2;
inline constexpr std::uint8_t kMeasuredSnr = 0x4;
inline constexpr std::uint8_t kMeasuredAltitude = 0x8;
inline constexpr std::uint8_t kMeasuredAccuracy = 0x10;
// Not a measurement: Date and Time are the recorder's local time, whose
// offset from UTC the file does not tell (WiGLE app CSVs before release
// 2.78). Such a time is shown as local and never written as UTC.
inline constexpr std::uint8_t kLocalTime = 0x20;

inline bool HasLocalTime(const TSurveyPoint& point)
{
    return (point.Measured & kLocalTime) != 0;
}

// The scanner writes a signal as dBm + 149.
inline constexpr std::int32_t kSignalToDbm = 149;

inline std::int32_t SignalDbm(std::int32_t signal)
{
    return signal < INT32_MIN + kSignalToDbm ? INT32_MIN : signal - kSignalToDbm;
}

// The details only some formats give, as a record without them has them:
// no frequency, capabilities, altitude or accuracy.
inline void ClearOptionalDetails(TSurveyPoint& point)
{
    point.Frequency = point.Capabilities = 0;
    point.Altitude = point.Accuracy = 0;
    point.Measured &= static_cast<std::uint8_t>(~(kMeasuredAltitude | kMeasuredAccuracy));
}

inline bool HasSignal(const TSurveyPoint& point)
{
    return (point.Measured & kMeasuredSignal) != 0;
}
inline bool HasSnr(const TSurveyPoint& point)
{
    return (point.Measured & kMeasuredSnr) != 0;
}

// How strong a record's signal ranks (higher is stronger): its Signal where
// it was measured, below every measured one where not, so that no choice of
// the strongest takes a record without a reading over one with a reading.
inline std::int64_t SignalRank(const TSurveyPoint& point)
{
    return HasSignal(point) ? point.Signal : std::int64_t(INT32_MIN) - 1;
}

// The same for the SNR: a record with neither a signal nor an SNR measured
// ranks below every other.
inline std::int64_t SnrRank(const TSurveyPoint& point)
{
    return HasSignal(point) || HasSnr(point) ? point.SNR : std::int64_t(INT32_MIN) - 1;
}

}  // namespace brisolde
