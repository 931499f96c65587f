#pragma once

#include <QColor>

#include <array>
#include <cstddef>

#include "survey_point.h"

// How the map draws: the colours by security class and the sizes by signal.

namespace brisolde {

inline constexpr std::array<QRgb, kSecurityClassCount> kSecurityColors{
    0xFF00FF00,  // Open
    0xFFFFFF00,  // WEP
    0xFFFF8000,  // WPA
    0xFF0060FF,  // WPA2
    0xFFC000C0,  // WPA3
    0xFFFF0000,  // Encrypted
    0xFF808080,  // Unknown
    0xFF00C0C0,  // Bluetooth
    0xFF8040FF,  // BLE
};
static_assert(kSecurityColors.back() != 0, "one colour for each security class");

inline QColor SecurityColor(SecurityClass security)
{
    return QColor::fromRgb(kSecurityColors[static_cast<std::size_t>(security)]);
}

inline constexpr int kSizeCodeCount = 5;

// The radius of an access point's dot in pixels, by its size code 0 to 4.
inline constexpr int DotRadius(int sizeCode)
{
    return 3 + (sizeCode < 0 ? 0 : sizeCode >= kSizeCodeCount ? kSizeCodeCount - 1 : sizeCode);
}
inline constexpr int kLargestDotRadius = DotRadius(kSizeCodeCount - 1);

inline constexpr QRgb kMapBackground = 0xFFF4F3EF;
inline constexpr QRgb kGridColor = 0xFFC8C6BE;
inline constexpr QRgb kGridTextColor = 0xFF75736C;
inline constexpr QRgb kDriveColor = 0xFF303848;  // the observations, drawn faint
inline constexpr QRgb kAreaColor = 0xFFB00020;   // excluded areas
inline constexpr QRgb kTileFailureText = 0xFFB00020;  // the map's note that tiles failed

}  // namespace brisolde
