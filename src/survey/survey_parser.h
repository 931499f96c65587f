#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "survey_point.h"

namespace brisolde {

class SurveyLineList;

enum class LineKind { Comment, Record, Bad };

// What the first byte of a line makes of it: "#" and the end-of-file mark
// 0x1A are skipped, "N" and "S" start a record, anything else is an error.
LineKind ClassifyLine(std::string_view line);

// Parses one record line into `point`. `readExtended` says whether the flags
// and channel-bits words are still being read; it is cleared when the line has
// no ")" at or after its "[". Returns false for a bad line.
bool ParseRecordLine(std::string_view line, TSurveyPoint& point, bool& readExtended);

struct ParseOutcome {
    std::int32_t recordCount = 0;   // records stored, also before a bad line
    std::int32_t errorLine = -1;    // zero-based index of the bad line, or -1
    bool hasExtendedFields = true;  // false once a record line lacked them
};

// Parses every line into consecutive slots of `table` (which has at least
// lines.Count() slots) and stops at the first bad line.
ParseOutcome ParseSurvey(const SurveyLineList& lines, TSurveyPoint* table);

}  // namespace brisolde
