#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "survey_point.h"
#include "survey_summary.h"

namespace brisolde {

class ByteBuffer;
class CapabilityTable;

enum class SurveyFormat : std::uint8_t { WigleCsv, AirodumpLog, ScannerText };

// A text may be read in parts, each on its own thread: a part holds the
// lines that start in [Begin, End) and is read as if the lines before it had
// been read, given the line number and the state the first pass found.
struct ReadContext {
    TSurveyPoint* Table = nullptr;     // room for the slots of the part
    std::uint32_t FileIndex = 0;
    std::uint32_t FirstSequence = 0;   // Sequence of the file's first line
    std::size_t Begin = 0;             // a line start
    std::size_t End = std::string_view::npos;
    std::uint64_t FirstLine = 0;       // zero-based line of Begin in the file
    std::uint32_t Date = 0;            // the scanner's date in force at Begin
    bool KeepNoFix = false;            // keep observations without a GPS fix
    bool EveryPacket = false;          // keep every packet of a packet log
    bool IncludeBluetooth = false;     // read Bluetooth devices as records (LoadOptions)
    SurveySummary* Summary = nullptr;  // counts are added here
    const std::atomic<bool>* Cancel = nullptr;  // stops a database's read when set
    // The capability texts the part's records number (WiGLE input only).
    CapabilityTable* Capabilities = nullptr;
    // Where bytes the reader has passed may be given back, from ReleaseFrom on.
    ByteBuffer* Release = nullptr;
    std::size_t ReleaseFrom = 0;
};

struct ReadOutcome {
    std::int32_t RecordCount = 0;   // records stored, also before a format error
    std::int32_t ErrorLine = -1;    // zero-based line of a format error, or -1
    std::uint64_t LineCount = 0;    // lines of the file up to where reading stopped
    bool HasExtendedFields = true;  // the records carry flags and channel
    std::size_t Reached = 0;        // where the last row read ends: past End when it ran over
    bool TooManyLines = false;      // nothing read: the lines would pass LineLimit()
    bool NeedsFinish = false;       // the records wait for the reader's Finish step
};

// What a quick first pass over a part of a text finds.
struct PartSurvey {
    std::size_t Slots = 0;        // at most this many records start in the part
    std::uint64_t Breaks = 0;     // line breaks in the part
    std::size_t End = 0;          // where the part ends: earlier when the text ends inside it
    bool TextEnds = false;        // the text ends inside the part (the scanner's NUL)
    bool SetsDate = false;        // a date line in the part sets the date of the lines after it
    std::uint32_t LastDate = 0;   // the date set by its last date line
};

// One input format: whether a text is in it (by its first bytes), how many
// bytes the head takes (where no part but the first may start), the first
// pass over a part, and the reader. A part read on its own starts at a line
// start; when rows may span lines, a part's first row is only a guess, which
// holds when the part before it ends where the part begins. Finish, where a
// format has it and a read says it NeedsFinish, goes over the file's records
// once all parts are joined.
struct SurveyReader {
    SurveyFormat Format;
    std::string_view Kind;  // what it reads, as the user knows it ("WiGLE CSV")
    bool (*Recognises)(std::string_view text);
    std::size_t (*HeadSize)(std::string_view text);
    PartSurvey (*SurveyPart)(std::string_view text, std::size_t begin, std::size_t end);
    ReadOutcome (*Read)(std::string_view text, const ReadContext& context);
    bool RowsSpanLines;
    void (*Finish)(TSurveyPoint* records, std::size_t count, SurveySummary& summary);
};

// The reader that recognises the text by its first line, or nothing when no
// reader does: the text is not a survey. An empty text is the scanner's
// export without records.
const SurveyReader* FindSurveyReader(std::string_view text);

// What the readers read, the text kinds' table's order and then the SQLite
// kinds: "the NetStumbler text export, WiGLE CSV, airodump-ng logs, Kismet
// logs and WiGLE app databases".
std::string SurveyKindsText();

// The readers, each in its own file.
bool IsScannerText(std::string_view text);
std::size_t ScannerHeadSize(std::string_view text);
PartSurvey SurveyScannerPart(std::string_view text, std::size_t begin, std::size_t end);
ReadOutcome ReadScannerText(std::string_view text, const ReadContext& context);

bool IsWigleCsv(std::string_view text);
std::size_t WigleHeadSize(std::string_view text);
PartSurvey SurveyWiglePart(std::string_view text, std::size_t begin, std::size_t end);
ReadOutcome ReadWigleCsv(std::string_view text, const ReadContext& context);
void DecideSpreadsheetDates(TSurveyPoint* records, std::size_t count, SurveySummary& summary);

bool IsAirodumpLog(std::string_view text);
std::size_t AirodumpHeadSize(std::string_view text);
PartSurvey SurveyAirodumpPart(std::string_view text, std::size_t begin, std::size_t end);
ReadOutcome ReadAirodumpLog(std::string_view text, const ReadContext& context);
// The log writes an access point's first row before its beacon is read (no
// ESSID, security unknown): such rows take the ESSID and security of the
// next row of the same BSSID.
void FillAirodumpFirstRows(TSurveyPoint* records, std::size_t count, SurveySummary& summary);

// Gives back the bytes a reader has passed, a few megabytes at a time.
class PassedBytes {
public:
    explicit PassedBytes(const ReadContext& context)
        : buffer_(context.Release),
          from_(context.ReleaseFrom > context.Begin ? context.ReleaseFrom : context.Begin),
          given_(from_)
    {
    }
    void Passed(std::size_t offset)
    {
        if (buffer_ && offset >= given_ + kStep)
            Give(offset);
    }

private:
    static constexpr std::size_t kStep = std::size_t(8) << 20;
    void Give(std::size_t offset);

    ByteBuffer* buffer_;
    std::size_t from_;   // the first byte this reader may give back
    std::size_t given_;  // given back up to here
};

}  // namespace brisolde
