#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "survey_point.h"
#include "survey_summary.h"

namespace brisolde {

enum class SurveyFormat : std::uint8_t { WigleCsv, ScannerText };

// Where a reader puts what it reads from one file.
struct ReadContext {
    TSurveyPoint* Table = nullptr;     // room for SlotBound(text) records
    std::uint16_t FileIndex = 0;
    std::uint32_t FirstSequence = 0;   // Sequence of the file's first line
    bool KeepNoFix = false;            // keep observations without a GPS fix
    SurveySummary* Summary = nullptr;  // counts are added here
};

struct ReadOutcome {
    std::int32_t RecordCount = 0;   // records stored, also before a format error
    std::int32_t ErrorLine = -1;    // zero-based line of a format error, or -1
    std::uint64_t LineCount = 0;    // lines read (all of them when there is no error)
    bool HasExtendedFields = true;  // the records carry flags and channel
};

// One input format: whether a text is in it (by its first bytes), an upper
// bound of the records in a text, and the reader.
struct SurveyReader {
    SurveyFormat Format;
    bool (*Recognises)(std::string_view text);
    std::size_t (*SlotBound)(std::string_view text);
    ReadOutcome (*Read)(std::string_view text, const ReadContext& context);
};

// The first reader that recognises the text; the scanner's export takes
// whatever no other reader does.
const SurveyReader& PickSurveyReader(std::string_view text);

// The readers, each in its own file.
bool IsScannerText(std::string_view text);
std::size_t ScannerSlotBound(std::string_view text);
ReadOutcome ReadScannerText(std::string_view text, const ReadContext& context);

bool IsWigleCsv(std::string_view text);
std::size_t WigleSlotBound(std::string_view text);
ReadOutcome ReadWigleCsv(std::string_view text, const ReadContext& context);

}  // namespace brisolde
