#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map_export.h"
#include "position_estimate.h"
#include "read_whole_file.h"
#include "survey_data.h"

namespace brisolde {

// Every text the program shows or prints about its work is made here, in
// UTF-8 or, for file names, the bytes the system takes. The window turns
// them into its own strings; the converter prints them as they are.

// How a count is written: plain digits unless the caller groups them.
using CountText = std::string (*)(std::uint64_t count);

// "1 observation", "2 observations": a count and its noun, singular for 1.
// The count is written by `countText` (plain digits when it is null).
std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural,
                    CountText countText = nullptr);

// "Out of memory".
std::string OutOfMemoryMessage();

// `first`, and the system's reason for `errorNumber` on a second line; the
// first line alone when it is 0.
std::string WithSystemReason(std::string first, int errorNumber);

// "Cannot open file %s", or "Cannot open file %s: out of memory" when the
// read ran out of memory; the path's bytes stand as given. The system's
// reason for `errorNumber` (an errno value) follows on a second line.
std::string CannotOpenMessage(const std::string& path, ReadStatus status = ReadStatus::CannotOpen,
                              int errorNumber = 0);

// "Cannot create file %s", and on a second line the system's reason for
// `error` (an errno value) when it is not 0.
std::string CannotCreateMessage(const std::string& path, int error = 0);

// "Cannot write the map file over the survey %s": the survey as it was
// named ("-" for standard input).
std::string OutputOverSurveyMessage(const std::string& survey);

// The message for a failed open: "Format error in input file at line %d."
// with one file, "Format error in input file %s at line %d." with several,
// "%s: the packed data ends early, after line %d; the lines before were
// read.", "%s is not a survey file. Brisolde reads ... also gzip-packed.",
// "Cannot open file %s: out of memory", "Cannot open file %s: more than %d
// lines". Empty when the surveys opened.
std::string SurveyOpenMessage(const SurveyOpenResult& result, const std::vector<std::string>& fileNames);

// Bad-line message of a single file, with the line index + 1 as the line number.
std::string FormatErrorMessage(std::int32_t lineIndex);

// The summary's parts: "N observations, M access points" always, then each
// count that is not 0 ("12 observations without a GPS fix left out", "3
// observations in excluded areas left out", "2 access points that ask not to
// be mapped left out", "1 access point excluded by name left out", "40
// Bluetooth and cell rows skipped", "3 unreadable rows skipped (first at line
// 57)", naming the file when several were opened), and last "1 access
// point placed in excluded areas left out". Singular for 1. The counts are
// written by `countText` (the line number stays plain).
std::vector<std::string> SurveySummaryParts(const SurveySummary& summary, const std::vector<std::string>& fileNames,
                                            CountText countText = nullptr);

// The parts joined by "; ".
std::string SurveySummaryText(const SurveySummary& summary, const std::vector<std::string>& fileNames,
                              CountText countText = nullptr);

// "; K of N ticked" after the summary, the counts written by `countText`;
// "; K of N ticked, M shown" while filters narrow the list to `shown` items.
std::string TickedCountText(std::uint64_t ticked, std::uint64_t items, CountText countText,
                            std::optional<std::uint64_t> shown = std::nullopt);

// What the file leaves out: for WiGLE CSV under Estimated first "WiGLE CSV
// holds observations as recorded: estimated places are not written", then
// "3 observations without a valid position left out" ("1 observation ..."),
// then, for WiGLE CSV, "2 observations without a valid date and time or a
// signal reading left out" and "4 observations in local time left out (give
// the file's offset from UTC)", joined by "; "; empty when nothing was.
std::string LeftOutMessage(const MapFileResult& result);

// What a save placed at the estimate wrote otherwise: "2 access points
// without an estimate are written as Strongest writes them" ("1 access point
// ... is written as Strongest writes it") and "1 access point heard in places
// far apart", each when not 0.
std::vector<std::string> EstimateNotes(const MapFileResult& result);

// "Saved 40 access points to x.wpt", then "; " and what was left out, if
// anything, then "; " and each of the EstimateNotes. `fileName` is the name
// without its folder.
std::string SavedMessage(const MapFileResult& result, const std::string& fileName);

// The caption of the box that tells of a survey's problem: "Problem!".
std::string_view ProblemCaption();

// "These excluded areas in the settings cannot be read and are not used; they
// are kept in the settings as they are: TEXT; TEXT", each as it stands.
std::string IgnoredAreasMessage(const std::vector<std::string>& texts);

// Asked before an empty map file is saved.
std::string_view NothingTickedQuestion();

// The settings store could not be written, or is not a regular file.
std::string SettingsNotWrittenMessage(const std::string& storeName);
std::string SettingsNotRegularMessage(const std::string& storeName);

// The converter's complaints about its arguments.
std::string_view MissingFilesMessage();       // "Give one or more survey files and an output file."
std::string_view ListWithoutFilesMessage();   // "--list takes one or more survey files."
std::string_view StandardInputTwiceMessage(); // "Standard input (-) can be read only once."
std::string UnknownFormatMessage(std::string_view given);
std::string UnknownPointSelectionMessage(std::string_view given);
std::string UnknownColorMessage(std::string_view given);
std::string_view SizeRangeMessage();          // "The size must be a number from -1 to 5."
// "Bad value for --security: \"GIVEN\" (expected a comma list of open, wep, ...)",
// and likewise for --band and --min-dbm.
std::string BadSecurityListMessage(std::string_view given);
std::string BadBandListMessage(std::string_view given);
std::string BadMinimumDbmMessage(std::string_view given);
// "Bad value for --confidence: \"GIVEN\" (expected 68 or 95)".
std::string BadConfidenceMessage(std::string_view given);

// The window's choice of the estimate's level: its items "68 %" and "95 %",
// its label "Estimated &areas:" and its status hint.
std::string ConfidenceCaption(EstimateConfidence confidence);
std::string_view ConfidenceLabel();
std::string_view ConfidenceHint();

// The window's dialog of local time offsets: its caption and what it asks.
std::string_view LocalTimesCaption();
std::string_view LocalTimesExplanation();
// "Bad value for --local-time-offset: "x" (expected FILE=+HH:MM, from -14:00
// to +14:00)".
std::string BadLocalTimeOffsetMessage(std::string_view given);
// "--local-time-offset names FILE, which is not one of the surveys".
std::string LocalTimeOffsetFileMessage(std::string_view file);

// An areas file's line that is no area: "Bad area in FILE at line N:
// expected lat,lon,radius_m[,name]" (one-based line).
std::string BadAreaFileMessage(const std::string& file, std::int64_t line);
// An --exclude-area value that is no area: "Bad area VALUE: expected
// lat,lon,radius_m[,name]".
std::string BadAreaMessage(std::string_view given);

// "Cannot open file %s: the gzip stream is cut or damaged", for a packed
// SQLite survey.
std::string PackedDatabaseDamagedMessage(const std::string& path);

// An SQLite survey that does not lie in a regular file: "Standard input
// holds an SQLite file: name the file instead" for "-", else "%s holds an
// SQLite file but is not a regular file: name the file instead".
std::string DatabaseNotInAFileMessage(const std::string& path);

}  // namespace brisolde
