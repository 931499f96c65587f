/*
 * Puts results, counts and bad option values into the words shown to the user. The functions keep
 * no state and print nothing: they return text, and the longer messages are put together from the
 * shorter ones. An empty string from the functions that report a result means there is nothing to
 * say, so a caller tests for it before showing or joining it. The views returned point to string
 * literals and stay valid for the whole run.
 */
#include "messages.h"

#include <cstring>

#include "access_point_filter.h"
#include "input_limit.h"
#include "survey_readers.h"

namespace brisolde {

namespace {

// Stands in for the caller's number format when none is given: digits without grouping.
std::string PlainCount(std::uint64_t n)
{
    return std::to_string(n);
}

std::string LineNumber(std::int32_t lineIndex)
{
    return std::to_string(std::int64_t(lineIndex) + 1);
}

// The one shape of the messages for a bad option value, such as: Bad value for --confidence: "90"
// (expected 68 or 95).
std::string BadOptionValueMessage(std::string_view option, std::string_view given, const std::string& expected)
{
    return "Bad value for " + std::string(option) + ": \"" + std::string(given) + "\" (expected " + expected + ")";
}

}  // namespace

// Only a count of exactly 1 takes the singular; 0 takes the plural, as in "0 packets". An empty
// countText falls back to PlainCount.
std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural, CountText countText)
{
    std::string text = (countText ? countText : PlainCount)(count);
    text += ' ';
    text += count == 1 ? singular : plural;
    return text;
}

std::string OutOfMemoryMessage()
{
    return "Out of memory";
}

// An error number of 0 means that the system gave no reason, and the text comes back unchanged.
// Otherwise the reason goes on a line of its own. It is copied at once, because a later strerror
// call may overwrite the buffer it returns.
std::string WithSystemReason(std::string first, int errorNumber)
{
    if (errorNumber != 0) {
        first += '\n';
        first += std::strerror(errorNumber);
    }
    return first;
}

// Running out of memory is told by the status and the system's reason by the error number; either,
// both or neither may be added.
std::string CannotOpenMessage(const std::string& path, ReadStatus status, int errorNumber)
{
    std::string text = "Cannot open file " + path;
    if (status == ReadStatus::OutOfMemory)
        text += ": out of memory";
    return WithSystemReason(std::move(text), errorNumber);
}

std::string CannotCreateMessage(const std::string& path, int error)
{
    return WithSystemReason("Cannot create file " + path, error);
}

std::string OutputOverSurveyMessage(const std::string& survey)
{
    return "Cannot write the map file over the survey " + survey;
}

// What to tell after opening surveys; empty for Opened and Cancelled, which need no message.
std::string SurveyOpenMessage(const SurveyOpenResult& result, const std::vector<std::string>& fileNames)
{
    // A negative index becomes a huge unsigned value, so the one range test below catches it too
    // and leaves the name empty.
    const auto file = static_cast<std::size_t>(result.FileIndex);
    const std::string name = file < fileNames.size() ? fileNames[file] : std::string();
    switch (result.Status) {
    case OpenStatus::Opened:
        return std::string();
    case OpenStatus::FormatError:
        // With a single survey the message need not say which file is meant.
        if (fileNames.size() <= 1)
            return FormatErrorMessage(result.LineIndex);
        return "Format error in input file " + name + " at line " + LineNumber(result.LineIndex) + '.';
    // No 1 is added here, unlike for a format error. An index of 12 names the thirteenth line, and
    // read as a number it counts the 12 lines before it.
    case OpenStatus::PackedDataCut:
        return name + ": the packed data ends early, after line " + std::to_string(result.LineIndex)
               + "; the lines before were read.";
    case OpenStatus::NotASurvey:
        return name + " is not a survey file. Brisolde reads " + SurveyKindsText() + ", also gzip-packed.";
    case OpenStatus::OutOfMemory:
        return CannotOpenMessage(name, ReadStatus::OutOfMemory);
    case OpenStatus::TooManyLines:
        return "Cannot open file " + name + ": more than " + std::to_string(LineLimit()) + " lines";
    case OpenStatus::DatabaseError:
        return "Cannot open file " + name + ": " + result.Reason;
    case OpenStatus::Cancelled:
        return std::string();
    }
    // A status that matches no case ends here without a message.
    return std::string();
}

std::string PartialReadNote(const SurveyOpenResult& result, const std::vector<std::string>& fileNames)
{
    const auto file = static_cast<std::size_t>(result.FileIndex);
    const std::string name = file < fileNames.size() ? fileNames[file] : std::string();
    switch (result.Status) {
    case OpenStatus::FormatError:
        return "read up to line " + LineNumber(result.LineIndex) + " of " + name + ": format error";
    case OpenStatus::PackedDataCut:
        return "read up to line " + std::to_string(result.LineIndex) + " of " + name + ": the packed data ends early";
    default:
        return std::string();
    }
}

std::string_view PartialSurveyMark()
{
    return "(read in part)";
}

// The note must not be empty, or the sentence loses its middle; PartialReadNote gives a fitting
// one.
std::string PartialSaveQuestion(const std::string& note)
{
    return "The survey was " + note + ". Save a map file of the records read before that?";
}

std::string_view AnyChoiceText()
{
    return "any";
}

std::string_view AllChoicesText()
{
    return "all";
}

std::string_view OkButtonText()
{
    return "&OK";
}

std::string_view CancelButtonText()
{
    return "&Cancel";
}

// The wording without a file name, which SurveyOpenMessage uses when at most one file was given.
std::string FormatErrorMessage(std::int32_t lineIndex)
{
    return "Format error in input file at line " + LineNumber(lineIndex) + '.';
}

// The parts come in a fixed order. The first, with the totals, is there even when both are 0; each
// later one appears only when its count is not 0 or, for files not closed cleanly, once per file.
// Readers of the list can therefore rely on the first element but not on the position of any
// other.
std::vector<std::string> SurveySummaryParts(const SurveySummary& summary, const std::vector<std::string>& fileNames,
                                            CountText countText)
{
    // Binds the caller's number format, so that the counts of all parts are written alike.
    const auto count = [countText](std::uint64_t n, std::string_view one, std::string_view many) {
        return Counted(n, one, many, countText);
    };
    std::vector<std::string> parts;
    parts.push_back(count(summary.Observations, "observation", "observations") + ", "
                    + count(summary.AccessPoints, "access point", "access points"));
    if (summary.NoFixLeftOut)
        parts.push_back(count(summary.NoFixLeftOut, "observation", "observations") + " without a GPS fix left out");
    if (summary.AreaLeftOut)
        parts.push_back(count(summary.AreaLeftOut, "observation", "observations") + " in excluded areas left out");
    // The verb has to agree with the count as well: "1 access point that asks", "2 access points
    // that ask".
    if (summary.NoMapLeftOut)
        parts.push_back(count(summary.NoMapLeftOut, "access point", "access points")
                        + (summary.NoMapLeftOut == 1 ? " that asks" : " that ask") + " not to be mapped left out");
    if (summary.NameLeftOut)
        parts.push_back(count(summary.NameLeftOut, "access point", "access points") + " excluded by name left out");
    // The same count is described in two ways. When Bluetooth was read, its rows are not among the
    // skipped ones and must not be named; otherwise they are.
    if (summary.OtherRadioRows && summary.BluetoothRead)
        parts.push_back(count(summary.OtherRadioRows, "cell and other radio row", "cell and other radio rows")
                        + " skipped");
    else if (summary.OtherRadioRows)
        parts.push_back(count(summary.OtherRadioRows, "Bluetooth and cell row", "Bluetooth and cell rows")
                        + " skipped");
    if (summary.ClientRows)
        parts.push_back(count(summary.ClientRows, "client row", "client rows") + " skipped");
    if (summary.FoldedPackets)
        parts.push_back(count(summary.FoldedPackets, "packet", "packets") + " folded into one observation per second");
    if (summary.UnreadableRows) {
        std::string part = count(summary.UnreadableRows, "unreadable row", "unreadable rows") + " skipped (first ";
        const auto file = static_cast<std::size_t>(summary.FirstUnreadableFile);
        if (fileNames.size() > 1 && file < fileNames.size())
            part += "in " + fileNames[file] + ' ';
        // A table has rows where a text file has lines. The number is written as it stands, so it
        // must already count from 1.
        part += (summary.FirstUnreadableInTable ? "at row " : "at line ") + std::to_string(summary.FirstUnreadableLine)
                + ')';
        parts.push_back(std::move(part));
    }
    if (summary.UnreadableDates)
        parts.push_back(count(summary.UnreadableDates, "observation", "observations")
                        + " with a date that cannot be read");
    for (const SurveySummary::UncleanFile& unclean : summary.UncleanFiles) {
        const auto file = static_cast<std::size_t>(unclean.File);
        const std::string name = file < fileNames.size() ? fileNames[file] : std::string();
        parts.push_back(name + " was not closed cleanly; read as " + unclean.Writer + " last committed it");
    }
    // Counts whole access points left out for where they were placed, unlike AreaLeftOut above,
    // which counts single observations.
    if (summary.PlacedInAreaLeftOut)
        parts.push_back(count(summary.PlacedInAreaLeftOut, "access point", "access points")
                        + " placed in excluded areas left out");
    return parts;
}

// Joins the parts into one line, for example "10 observations, 2 access points; 1 client row
// skipped".
std::string SurveySummaryText(const SurveySummary& summary, const std::vector<std::string>& fileNames,
                              CountText countText)
{
    std::string text;
    for (const std::string& part : SurveySummaryParts(summary, fileNames, countText)) {
        if (!text.empty())
            text += "; ";
        text += part;
    }
    return text;
}

// Begins with a separator because it continues another text, such as the summary: "; 12 of 40
// ticked, 8 shown".
std::string TickedCountText(std::uint64_t ticked, std::uint64_t items, CountText countText,
                            std::optional<std::uint64_t> shown)
{
    const CountText number = countText ? countText : PlainCount;
    std::string text = "; " + number(ticked) + " of " + number(items) + " ticked";
    // Tests whether a number was given, not its value: 0 shown items are still reported.
    if (shown)
        text += ", " + number(*shown) + " shown";
    return text;
}

// Tells what a save did not write; empty when nothing was left out. SavedMessage relies on that to
// leave out its separator.
std::string LeftOutMessage(const MapFileResult& result)
{
    std::string text;
    if (result.EstimatesNotWritten)
        text = "WiGLE CSV holds observations as recorded: estimated places are not written";
    // Adds one reason with its count, and a separator only when some text stands before it. Counts
    // of 0 or less return early, so the cast to unsigned never sees a negative number.
    const auto add = [&text](std::int64_t n, std::string_view without) {
        if (n <= 0)
            return;
        if (!text.empty())
            text += "; ";
        text += Counted(static_cast<std::uint64_t>(n), "observation", "observations");
        text += without;
    };
    add(result.LeftOutWithoutPosition, " without a valid position left out");
    add(result.LeftOutWithoutTimeOrSignal, " without a valid date and time or a signal reading left out");
    add(result.LeftOutInLocalTime, " in local time left out (give the file's offset from UTC)");
    return text;
}

// Remarks on access points that were written, but not at an ordinary estimate; the list is empty
// when there are none. They are kept apart from LeftOutMessage, which tells of what is absent from
// the file.
std::vector<std::string> EstimateNotes(const MapFileResult& result)
{
    std::vector<std::string> notes;
    if (result.WrittenWithoutEstimate > 0)
        notes.push_back(Counted(static_cast<std::uint64_t>(result.WrittenWithoutEstimate), "access point",
                                "access points")
                        + (result.WrittenWithoutEstimate == 1 ? " without an estimate is written as Strongest writes it"
                                                              : " without an estimate are written as Strongest writes them"));
    if (result.WrittenHeardFarApart > 0)
        notes.push_back(Counted(static_cast<std::uint64_t>(result.WrittenHeardFarApart), "access point",
                                "access points")
                        + " heard in places far apart");
    return notes;
}

// Starts with the number written, then adds what was left out and last the notes, as in "Saved 5
// access points to out.kml; 1 access point heard in places far apart". countText formats only the
// first number; the added texts are built without it.
std::string SavedMessage(const MapFileResult& result, const std::string& fileName, CountText countText)
{
    std::string text = "Saved "
                       + Counted(static_cast<std::uint64_t>(result.AccessPointsWritten), "access point",
                                 "access points", countText)
                       + " to " + fileName;
    if (const std::string leftOut = LeftOutMessage(result); !leftOut.empty())
        text += "; " + leftOut;
    for (const std::string& note : EstimateNotes(result))
        text += "; " + note;
    return text;
}

std::string_view ProblemCaption()
{
    return "Problem!";
}

std::string_view NothingTickedQuestion()
{
    return "No access point is ticked. Save an empty map file?";
}

std::string SettingsNotWrittenMessage(const std::string& storeName)
{
    return "brisolde: the settings could not be written to " + storeName;
}

std::string SettingsNotRegularMessage(const std::string& storeName)
{
    return "Settings file " + storeName + " is not a regular file; the defaults are used.";
}

std::string_view MissingFilesMessage()
{
    return "Give one or more survey files and an output file.";
}

std::string_view ListWithoutFilesMessage()
{
    return "--list takes one or more survey files.";
}

std::string_view StandardInputTwiceMessage()
{
    return "Standard input (-) can be read only once.";
}

std::string UnknownFormatMessage(std::string_view given)
{
    return "Unknown format: " + std::string(given);
}

std::string UnknownPointSelectionMessage(std::string_view given)
{
    return "Unknown point selection: " + std::string(given);
}

std::string UnknownColorMessage(std::string_view given)
{
    return "Unknown colour: " + std::string(given);
}

// The bounds are part of the literal, so a change to the sizes accepted has to be repeated here.
std::string_view SizeRangeMessage()
{
    return "The size must be a number from -1 to 5.";
}

// The accepted names are asked for when the message is made, so the text follows the names that
// function lists.
std::string BadSecurityListMessage(std::string_view given)
{
    return BadOptionValueMessage("--security", given, "a comma list of " + SecurityConverterNames());
}

std::string BadBandListMessage(std::string_view given)
{
    return BadOptionValueMessage("--band", given, "a comma list of " + BandConverterNames());
}

// Both bounds come from the constants, so the message changes with them.
std::string BadMinimumDbmMessage(std::string_view given)
{
    return BadOptionValueMessage("--min-dbm", given,
                                 "a whole number of dBm from " + std::to_string(kLowestMinimumDbm) + " to "
                                     + std::to_string(kHighestMinimumDbm));
}

// The two values are written out and must match the levels ConfidencePercent returns.
std::string BadConfidenceMessage(std::string_view given)
{
    return BadOptionValueMessage("--confidence", given, "68 or 95");
}

// Takes the number from ConfidencePercent, so the caption reads "68 %" or "95 %".
std::string ConfidenceCaption(EstimateConfidence confidence)
{
    return std::to_string(ConfidencePercent(confidence)) + " %";
}

std::string_view ConfidenceLabel()
{
    return "Estimated &areas:";
}

std::string_view ConfidenceHint()
{
    return "How sure the estimated areas are: 68 % or 95 % of access points lie within them";
}

std::string_view LocalTimesCaption()
{
    return "Local time offsets";
}

std::string_view LocalTimesExplanation()
{
    return "The WiGLE app wrote its CSV files in the phone's local time until release 2.78. For each survey whose "
           "local times you know, give how far that time was ahead of UTC (+HH:MM, or -HH:MM behind): its times are "
           "then read as UTC. Left empty, they are shown as local and never written as UTC.";
}

// The range repeats the 14-hour limit of ParseUtcOffset in words; a change there needs one here.
std::string BadLocalTimeOffsetMessage(std::string_view given)
{
    return BadOptionValueMessage("--local-time-offset", given, "FILE=+HH:MM, from -14:00 to +14:00");
}

// For an option that could be read but whose file matches none of the surveys, so the file is
// named and not the whole value.
std::string LocalTimeOffsetFileMessage(std::string_view file)
{
    return "--local-time-offset names " + std::string(file) + ", which is not one of the surveys";
}

std::string PackedDatabaseDamagedMessage(const std::string& path)
{
    return "Cannot open file " + path + ": the gzip stream is cut or damaged";
}

// A path of "-" stands for standard input and would mean little in a message, so that case has its
// own wording.
std::string DatabaseNotInAFileMessage(const std::string& path)
{
    if (path == "-")
        return "Standard input holds an SQLite file: name the file instead";
    return path + " holds an SQLite file but is not a regular file: name the file instead";
}

// Unlike the survey messages this adds nothing to the line, so the caller passes a number that
// counts from 1.
std::string BadAreaFileMessage(const std::string& file, std::int64_t line)
{
    return "Bad area in " + file + " at line " + std::to_string(line) + ": expected lat,lon,radius_m[,name]";
}

// The form for an area that has no file and line to point to; the text itself is shown instead.
std::string BadAreaMessage(std::string_view given)
{
    return "Bad area " + std::string(given) + ": expected lat,lon,radius_m[,name]";
}

}  // namespace brisolde

namespace brisolde {

// One text takes the singular sentence, any other number the plural. Call it with at least one
// text: an empty list would give the plural sentence with nothing after its colon.
std::string IgnoredAreasMessage(const std::vector<std::string>& texts)
{
    std::string message = texts.size() == 1 ? "This excluded area in the settings cannot be read and is not used; it "
                                              "is kept in the settings as it is: "
                                            : "These excluded areas in the settings cannot be read and are not "
                                              "used; they are kept in the settings as they are: ";
    for (std::size_t i = 0; i < texts.size(); ++i)
        message += (i ? "; " : "") + texts[i];
    return message;
}

}  // namespace brisolde
