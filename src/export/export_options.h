#pragma once

#include <cstdint>

#include "output_format.h"

namespace brisolde {

// Colour index of the "Old" Street Atlas format.
enum ColorIndex : std::int32_t { kBlack = 0, kRed = 1, kBlue = 2, kGreen = 3, kYellow = 4 };

// The option values of one export, filled from the controls (or the command
// line) at the moment of use.
struct ExportOptions {
    brisolde::OutputFormat OutputFormat = OutputFormat::OldAtlas;  // a value outside the table writes nothing
    std::int32_t PointSelection = 0;  // 0 All, 1 First, 2 Strongest, 3 Best SNR, 4 Estimated
    bool IncludeChannel = false;
    bool IncludeSSID = true;
    bool IncludeMAC = false;
    bool WEPCode = false;
    bool ColorCode = true;
    bool SizeCode = true;
    std::int32_t DefaultSize = 0;     // -1 (none) to 5
    std::int32_t DefaultColor = kRed; // 0 to 4
};

// Estimated writes each access point's strongest observation (as Strongest
// chooses it) placed at the estimate from all its observations.
inline bool UsesEstimate(std::int32_t pointSelection)
{
    return pointSelection == 4;
}

}  // namespace brisolde
