#include "option_settings.h"

#include <array>

namespace brisolde {

namespace {

// A flag: stored as 0 or 1, any other value read as set.
#define BRISOLDE_FLAG(key, member)                                                                     \
    OptionSetting                                                                                      \
    {                                                                                                  \
        key, [](const ProgramOptions& o) -> std::int32_t { return o.member ? 1 : 0; },                  \
            [](ProgramOptions& o, std::int32_t stored) { o.member = stored != 0; }                      \
    }

const std::array<OptionSetting, 14> kOptionSettings{{
    // A value that is no selection takes the default: no selection would make
    // Save write nothing.
    {"Points",
     [](const ProgramOptions& o) {
         const PointSelectionInfo* selection = FindPointSelection(o.Export.PointSelection);
         return selection ? selection->StoredValue : PointSelections().front().StoredValue;
     },
     [](ProgramOptions& o, std::int32_t stored) { o.Export.PointSelection = PointSelectionFromStored(stored); }},
    // A size outside the box's items is "none".
    {"DefaultSize", [](const ProgramOptions& o) { return o.Export.DefaultSize; },
     [](ProgramOptions& o, std::int32_t stored) {
         o.Export.DefaultSize = stored >= 0 && stored <= kLargestSize ? stored : kNoSize;
     }},
    // Any value: one that is no colour's ticks no colour button, and draws black.
    {"DefaultColor", [](const ProgramOptions& o) { return o.Export.DefaultColor; },
     [](ProgramOptions& o, std::int32_t stored) { o.Export.DefaultColor = stored; }},
    BRISOLDE_FLAG("IncludeChannel", Export.IncludeChannel),
    BRISOLDE_FLAG("IncludeSSID", Export.IncludeSSID),
    BRISOLDE_FLAG("IncludeMAC", Export.IncludeMAC),
    BRISOLDE_FLAG("ColorCode", Export.ColorCode),
    BRISOLDE_FLAG("SizeCode", Export.SizeCode),
    BRISOLDE_FLAG("WepCode", Export.WEPCode),
    // A format that names no item would make Save write nothing.
    {"OutputFormat", [](const ProgramOptions& o) { return static_cast<std::int32_t>(o.Export.OutputFormat); },
     [](ProgramOptions& o, std::int32_t stored) {
         o.Export.OutputFormat = static_cast<OutputFormat>(OutputFormatFromStored(stored));
     }},
    // Stored as the percentage; any other value is the first start's 68.
    {"EstimateConfidence",
     [](const ProgramOptions& o) { return ConfidencePercent(o.Export.EstimateConfidence); },
     [](ProgramOptions& o, std::int32_t stored) {
         o.Export.EstimateConfidence =
             stored == ConfidencePercent(EstimateConfidence::Percent95) ? EstimateConfidence::Percent95
                                                                       : EstimateConfidence::Percent68;
     }},
    BRISOLDE_FLAG("KeepNoFix", Load.KeepNoFix),
    BRISOLDE_FLAG("KeepNoMap", Load.Exclusions.KeepNoMap),
    BRISOLDE_FLAG("IncludeBluetooth", Load.IncludeBluetooth),
}};

#undef BRISOLDE_FLAG

}  // namespace

std::span<const OptionSetting> OptionSettings()
{
    return kOptionSettings;
}

}  // namespace brisolde
