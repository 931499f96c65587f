#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_bytes.h"
#include "large_block.h"
#include "survey_point.h"
#include "survey_summary.h"

namespace brisolde {

// The loaded surveys: one table of records, of which the first PointCount
// are filled, read from the files named in FileNames.
struct SurveyData {
    std::vector<std::string> FileNames;  // the survey files as the user named them, in order
    LargeArray<TSurveyPoint> PointTable;
    std::size_t SlotCount = 0;  // slots of PointTable: at most one per record line
    std::int32_t PointCount = 0;
    bool HasExtendedFields = false;
    SurveySummary Summary;
};

// One survey file: the scanner's text export or WiGLE CSV, either of them
// possibly gzip-packed.
using SurveyInput = FileBytes;

struct LoadOptions {
    bool KeepNoFix = false;  // keep observations without a GPS fix
};

enum class OpenStatus {
    Opened,
    FormatError,
    OutOfMemory,   // also when the texts together pass ReadLimit()
    TooManyLines,  // the files together have more than LineLimit() lines
};

struct SurveyOpenResult {
    OpenStatus Status = OpenStatus::Opened;
    std::int32_t FileIndex = -1;  // the file of the error, index into FileNames
    std::int32_t LineIndex = -1;  // zero-based line of a format error
};

// Replaces the survey with the records of the files, read in order into one
// table. Each file's reader is chosen by its first bytes (gzip is unpacked
// first). The survey has the extended fields when every file has them. A
// format error stops the load: the records read before it stay (earlier
// files whole). When memory runs out, or the lines are more than LineLimit(),
// the survey is left empty; that is found before the file is parsed.
SurveyOpenResult LoadSurveys(SurveyData& survey, std::vector<SurveyInput> inputs, const LoadOptions& options);

// One unnamed file with the default options. Returns the zero-based index of
// the bad line, or -1. Throws std::bad_alloc when memory runs out (or the
// lines pass LineLimit()).
std::int32_t LoadSurvey(SurveyData& survey, ByteBuffer bytes);
inline std::int32_t LoadSurvey(SurveyData& survey, std::string_view bytes)
{
    return LoadSurvey(survey, ByteBuffer(bytes));
}

// The message for a failed open: "Format error in input file at line %d."
// with one file, "Format error in input file %s at line %d." with several,
// "Cannot open file %s: out of memory", "Cannot open file %s: more than %d
// lines". Empty when the surveys opened.
std::string SurveyOpenMessage(const SurveyOpenResult& result, const std::vector<std::string>& fileNames);

// Bad-line message of a single file, with the line index + 1 as the line number.
std::string FormatErrorMessage(std::int32_t lineIndex);

}  // namespace brisolde
