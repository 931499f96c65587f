#pragma once

#include <array>
#include <string_view>

#include "survey_point.h"

namespace brisolde {

// How each kind of radio is named where the formats name it: the WiGLE CSV
// Type column, the WiGLE app database's network type and GeoJSON's "kind".
struct RadioKindInfo {
    RadioKind Kind;
    SecurityClass Class;  // the class its records take (Wi-Fi: read from the survey)
    std::string_view WigleType;
    char WigleDatabaseType;
    std::string_view GeoJsonKind;
};

inline constexpr std::array<RadioKindInfo, 3> kRadioKinds{{
    {RadioKind::WiFi, SecurityClass::Unknown, "WIFI", 'W', "wifi"},
    {RadioKind::Bluetooth, SecurityClass::Bluetooth, "BT", 'B', "bluetooth"},
    {RadioKind::BLE, SecurityClass::BLE, "BLE", 'E', "ble"},
}};

constexpr const RadioKindInfo& RadioKindInfoOf(RadioKind kind)
{
    return kRadioKinds[static_cast<std::size_t>(kind)];
}

constexpr std::string_view WigleTypeName(RadioKind kind)
{
    return RadioKindInfoOf(kind).WigleType;
}

constexpr std::string_view GeoJsonKindName(RadioKind kind)
{
    return RadioKindInfoOf(kind).GeoJsonKind;
}

}  // namespace brisolde
