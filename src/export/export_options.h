#pragma once

#include <cstdint>

namespace brisolde {

// Output format: 0 "Old" Street Atlas, 1 "New" Street Atlas, 2 Garmin MapSource PCX5.
inline constexpr std::int8_t kFormatOldAtlas = 0;
inline constexpr std::int8_t kFormatNewAtlas = 1;
inline constexpr std::int8_t kFormatPcx5 = 2;

// Colour index of the "Old" Street Atlas format.
enum ColorIndex : std::int32_t { kBlack = 0, kRed = 1, kBlue = 2, kGreen = 3, kYellow = 4 };

// The option values of one export, filled from the controls (or the command
// line) at the moment of use.
struct ExportOptions {
    std::int8_t OutputFormat = kFormatOldAtlas;
    std::int32_t PointSelection = 0;  // 0 All, 1 First, 2 Strongest, 3 Best SNR
    bool IncludeChannel = false;
    bool IncludeSSID = true;
    bool IncludeMAC = false;
    bool WEPCode = false;
    bool ColorCode = true;
    bool SizeCode = true;
    std::int32_t DefaultSize = 0;     // -1 (none) to 5
    std::int32_t DefaultColor = kRed; // 0 to 4
};

}  // namespace brisolde
