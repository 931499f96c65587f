#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "large_block.h"

#include "survey_lines.h"
#include "survey_point.h"

namespace brisolde {

// The loaded survey: its lines and one table slot per line, of which the
// first PointCount hold records.
struct SurveyData {
    std::vector<std::string> FileNames;  // the survey files as the user named them, in order
    SurveyLineList SurveyLines;
    LargeArray<TSurveyPoint> PointTable;
    std::size_t SlotCount = 0;
    std::int32_t PointCount = 0;
    bool HasExtendedFields = false;
};

// Replaces the survey with the file's bytes and parses it: one slot per line,
// HasExtendedFields set and then cleared at the first record line without the
// flags and channel-bits words. After a bad line the records read before it
// stay and count. Returns the zero-based index of the bad line, or -1.
// Throws std::bad_alloc when the table cannot be made.
std::int32_t LoadSurvey(SurveyData& survey, ByteBuffer bytes);
inline std::int32_t LoadSurvey(SurveyData& survey, std::string_view bytes)
{
    return LoadSurvey(survey, ByteBuffer(bytes));
}

// Bad-line message, with the line index + 1 as the line number.
std::string FormatErrorMessage(std::int32_t lineIndex);

}  // namespace brisolde
