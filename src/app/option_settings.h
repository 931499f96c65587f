#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "export_options.h"
#include "survey_data.h"

namespace brisolde {

// The options of an export and of the reading: what the window's controls
// show, what the settings store keeps and what the converter's arguments
// give. A value made with {} holds the first start's options, which are
// also the converter's defaults.
struct ProgramOptions {
    ExportOptions Export;
    LoadOptions Load;
};

// One option as the settings store keeps it: an integer under its key (a
// flag as 0 or 1). Load and store both walk the table.
struct OptionSetting {
    std::string_view Key;
    std::int32_t (*Stored)(const ProgramOptions& options);
    // Takes a stored value, fitted to the option's range.
    void (*Take)(ProgramOptions& options, std::int32_t stored);
};

// Every option the settings store keeps.
std::span<const OptionSetting> OptionSettings();

}  // namespace brisolde
