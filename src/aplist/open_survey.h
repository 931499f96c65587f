#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "point_selection.h"
#include "selector_list.h"
#include "survey_data.h"

namespace brisolde {

// The Open command's work on the surveys' bytes: load them in order into one
// table (LoadSurveys), order the records for `selection` and rebuild the
// list, also after a format error, over the records read before it, with
// what the options' exclusions name left out (LeaveOutExcluded), and then
// the access points their estimates place in an area (LeaveOutPlacedInAreas). Fills the
// survey's summary. Files that are not surveys leave the survey and the
// list as they were. When memory runs out or the lines are too many, the
// survey and the list are left empty and the result names the file.
SurveyOpenResult OpenSurveys(SurveyData& survey, SelectorList& list, std::vector<SurveyInput> inputs,
                             PointSelection selection, const LoadOptions& options);

// One unnamed file with the default options. Returns what LoadSurvey does.
// Throws std::bad_alloc when memory runs out (or the lines pass LineLimit()).
std::int32_t OpenSurvey(SurveyData& survey, SelectorList& list, ByteBuffer bytes, PointSelection selection);
inline std::int32_t OpenSurvey(SurveyData& survey, SelectorList& list, std::string_view bytes,
                               PointSelection selection)
{
    return OpenSurvey(survey, list, ByteBuffer(bytes), selection);
}

}  // namespace brisolde
