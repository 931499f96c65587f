#pragma once

#include <cstdint>
#include <string_view>

#include "survey_point.h"

namespace brisolde {

enum class LineKind { Comment, Record, Bad };

// What the first byte of a line makes of it: "#" and the end-of-file mark
// 0x1A are skipped, "N" and "S" start a record, anything else is an error.
LineKind ClassifyLine(std::string_view line);

// The coordinate texts of a record line as written, before they are cut to
// their fields and without the hemisphere signs.
struct CoordinateTexts {
    std::string_view Latitude;
    std::string_view Longitude;
};

// Parses one record line into `point` (every field but Date, Sequence and
// FileIndex, which are left 0). `readExtended` says whether the flags and
// channel-bits words are still being read; it is cleared when the line has no
// ")" at or after its "[". Returns false for a bad line.
bool ParseRecordLine(std::string_view line, TSurveyPoint& point, bool& readExtended,
                     CoordinateTexts* coordinates = nullptr);

// What a record line read after the extended fields stopped carries: no
// flags, no channel, an unknown security class.
void ClearExtendedFields(TSurveyPoint& point);

// The date of a "# $DateGMT: YYYY-MM-DD" comment line as yyyymmdd: true for
// such a line, with `date` 0 when its date cannot be read.
bool ReadDateLine(std::string_view line, std::uint32_t& date);

}  // namespace brisolde
