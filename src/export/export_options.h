#pragma once

#include <cstdint>

#include "output_format.h"
#include "point_selection.h"
#include "point_styles.h"
#include "position_estimate.h"

namespace brisolde {

// The option values of one export, filled from the controls (or the command
// line) at the moment of use. The values here are those of the program's
// first start and the converter's defaults.
struct ExportOptions {
    brisolde::OutputFormat OutputFormat = OutputFormat::OldAtlas;  // a value outside the table writes nothing
    brisolde::PointSelection PointSelection = PointSelection::All;  // a value outside the table writes nothing
    bool IncludeChannel = false;
    bool IncludeSSID = true;
    bool IncludeMAC = false;
    bool WEPCode = false;
    bool ColorCode = true;
    bool SizeCode = true;
    std::int32_t DefaultSize = 0;     // kNoSize (-1) to kLargestSize
    std::int32_t DefaultColor = kRed; // a colour index
    // With Estimated, the level the written radius, ellipse and area hold.
    brisolde::EstimateConfidence EstimateConfidence = EstimateConfidence::Percent68;
};

// Whether the colour and size codes by signal class reach `format`'s file
// under `selection`.
bool SignalCodesApply(const OutputFormatInfo& format, brisolde::PointSelection selection);

}  // namespace brisolde
