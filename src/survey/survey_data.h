#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "large_block.h"
#include "read_exclusions.h"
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
    bool BluetoothRead = false;  // read with LoadOptions::IncludeBluetooth: its devices may be in the table
    // The distinct capability texts of WiGLE input ("[WPA2-PSK-CCMP][ESS]"),
    // which records name by TSurveyPoint::Capabilities.
    std::vector<std::string> CapabilityTexts;
    SurveySummary Summary;
};

class SurveyDatabase;

// One survey file: its name as the user gave it and either its bytes (the
// scanner's text export, WiGLE CSV or airodump-ng's log, possibly
// gzip-packed) or, for an SQLite survey, the database opened where it lies.
struct SurveyInput {
    SurveyInput() = default;
    SurveyInput(std::string name, ByteBuffer bytes) : Name(std::move(name)), Bytes(std::move(bytes)) {}

    std::string Name;
    ByteBuffer Bytes;
    std::shared_ptr<const SurveyDatabase> Database;
};

struct LoadOptions {
    bool KeepNoFix = false;    // keep observations without a GPS fix
    bool EveryPacket = false;  // keep every packet of a Kismet log, not one per second
    // Read Bluetooth and BLE devices (WiGLE files, Kismet logs) as records of
    // their own classes; without it they are counted as other radios.
    bool IncludeBluetooth = false;
    ReadExclusions Exclusions; // applied by OpenSurveys, after the load
    const std::atomic<bool>* Cancel = nullptr;  // stops the read of a database when set
    // How far the local times of a file (by its name as given) are ahead of
    // UTC, in minutes, where the user told it: its records in local time are
    // read as UTC.
    std::vector<std::pair<std::string, std::int32_t>> LocalTimeOffsets;
};

enum class OpenStatus {
    Opened,
    FormatError,     // a bad line: the records before it were read
    PackedDataCut,   // a gzip stream ends early: the whole lines before were read
    NotASurvey,      // a file's first line is no reader's: nothing was read
    OutOfMemory,     // also when the texts together pass ReadLimit()
    TooManyLines,    // the files together have more than LineLimit() lines
    DatabaseError,   // an SQLite survey turned out damaged while it was read
    Cancelled,       // the load's cancel stopped it: the survey is empty
};

struct SurveyOpenResult {
    OpenStatus Status = OpenStatus::Opened;
    std::int32_t FileIndex = -1;  // the file of the error, index into FileNames
    // Zero-based line of a format error; for a cut gzip stream, how many
    // whole lines it held.
    std::int32_t LineIndex = -1;
    std::string Reason;  // SQLite's text for a database found damaged while it was read
};

// Whether the survey holds what was read before the error (and the files
// before it).
inline bool KeepsRecordsRead(OpenStatus status)
{
    return status == OpenStatus::FormatError || status == OpenStatus::PackedDataCut;
}

// Empties the survey: no records, no summary.
void ClearSurvey(SurveyData& survey);

// Replaces the survey with the records of the files, read in order into one
// table. Each file's reader is chosen by its first line (gzip is unpacked
// first; an SQLite survey comes opened). When a file's first line is no
// reader's, the survey stays as it was and nothing is read. The survey has
// the extended fields when every file has them. A format error or a cut gzip
// stream stops the load: the records read before it stay (earlier files
// whole). When memory runs out, the lines are more than LineLimit(), or a
// database turns out damaged, the survey is left empty; the first two are
// found before the file is parsed.
SurveyOpenResult LoadSurveys(SurveyData& survey, std::vector<SurveyInput> inputs, const LoadOptions& options);

// Index of the first input that is not a survey (its first line is no
// reader's), or -1. A gzip-packed input is unpacked only as far as its first
// line. Throws std::bad_alloc.
std::int32_t FindInputNotASurvey(const std::vector<SurveyInput>& inputs);

// One unnamed file with the default options. Returns the zero-based index of
// the bad line (0 for a text that is not a survey, which leaves the survey
// as it was; the count of whole lines for a cut gzip stream), or -1. Throws
// std::bad_alloc when memory runs out (or the lines pass LineLimit()).
std::int32_t LoadSurvey(SurveyData& survey, ByteBuffer bytes);
inline std::int32_t LoadSurvey(SurveyData& survey, std::string_view bytes)
{
    return LoadSurvey(survey, ByteBuffer(bytes));
}

}  // namespace brisolde
