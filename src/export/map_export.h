#pragma once

#include <string>

#include "export_options.h"
#include "selector_list.h"
#include "survey_data.h"

namespace brisolde {

// Re-sorts the table for options.PointSelection and returns the bytes of the
// map file for the ticked items of `list`: every entry followed by CR LF.
std::string WriteMapFile(SurveyData& survey, const SelectorList& list, const ExportOptions& options);

}  // namespace brisolde
