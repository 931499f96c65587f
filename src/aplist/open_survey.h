#pragma once

#include <cstdint>
#include <string_view>

#include "selector_list.h"
#include "survey_data.h"

namespace brisolde {

// The Open command's work on a file's bytes: load and parse them, order the
// records for `pointSelection` and rebuild the list. This also runs after a
// bad line, over the records read before it. Returns the zero-based index of
// the bad line, or -1.
std::int32_t OpenSurvey(SurveyData& survey, SelectorList& list, ByteBuffer bytes,
                        std::int32_t pointSelection);
inline std::int32_t OpenSurvey(SurveyData& survey, SelectorList& list, std::string_view bytes,
                               std::int32_t pointSelection)
{
    return OpenSurvey(survey, list, ByteBuffer(bytes), pointSelection);
}

}  // namespace brisolde
