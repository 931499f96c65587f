// The scanner's text export: one observation per line, comment lines, and
// "# $DateGMT:" lines that date the record lines after them.

#include <climits>

#include "coordinate.h"
#include "line_reader.h"
#include "survey_parser.h"
#include "survey_readers.h"

namespace brisolde {

// The scanner's export starts with a comment line (its header) or a record
// line that reads; an empty text is an export without records.
bool IsScannerText(std::string_view text)
{
    if (text.empty())
        return true;
    // The length 3 is given because the literal holds a NUL, at which a plain C string would end.
    // Without a break the whole text is the line.
    const std::size_t stop = text.find_first_of(std::string_view("\r\n\0", 3));
    const std::string_view line = text.substr(0, stop);
    switch (ClassifyLine(line)) {
    case LineKind::Comment:
        return true;
    case LineKind::Record: {
        TSurveyPoint point{};
        bool readExtended = true;
        return ParseRecordLine(line, point, readExtended);
    }
    case LineKind::Bad:
        break;
    }
    return false;
}

std::size_t ScannerHeadSize(std::string_view)
{
    return 0;
}

// Runs once per part, side by side with the others, so it touches nothing shared. What it finds
// lets ReadSurveyText give each part its own table range, first line and date before any record is
// parsed.
PartSurvey SurveyScannerPart(std::string_view text, std::size_t begin, std::size_t end)
{
    PartSurvey part;
    const std::string_view lines = text.substr(begin, end - begin);
    // Only record lines take a slot; comment lines cost none.
    const auto atLineStart = [&](std::size_t p) {
        const char c = lines[p];
        // Judged by the first byte alone, so a line that later fails to parse or is left out has
        // still taken a slot.
        if (c == 'N' || c == 'S') {
            ++part.Slots;
        } else if (c == '#') {
            const std::size_t stop = lines.find_first_of(std::string_view("\r\n\0", 3), p);
            std::uint32_t date = 0;
            if (ReadDateLine(lines.substr(p, stop == std::string_view::npos ? std::string_view::npos : stop - p),
                             date)) {
                part.SetsDate = true;
                // A later date line overwrites an earlier one: the last date in the part is what
                // the next part starts with.
                part.LastDate = date;
            }
        }
    };
    // The scanner's text ends at its first NUL byte.
    if (!lines.empty() && lines[0] != '\0')
        atLineStart(0);
    const LineStarts seen = VisitLineStarts<true>(lines, atLineStart);
    part.Breaks = seen.Breaks;
    // Back to an offset in the whole text: a part from 1000 with a NUL at its byte 40 ends at
    // 1040.
    part.End = begin + seen.End;
    part.TextEnds = seen.End < lines.size();
    return part;
}

ReadOutcome ReadScannerText(std::string_view text, const ReadContext& context)
{
    ReadOutcome outcome;
    const std::size_t end = context.End < text.size() ? context.End : text.size();
    LineReader lines(text.substr(context.Begin, end - context.Begin));
    PassedBytes passed(context);
    std::string_view line;
    std::uint32_t date = context.Date;
    bool readExtended = true;
    outcome.LineCount = context.FirstLine;
    // Never past the part's own end, so the joining has no row to read again.
    outcome.Reached = end;
    for (std::uint64_t index = context.FirstLine; lines.Next(line); ++index) {
        outcome.LineCount = index + 1;
        passed.Passed(static_cast<std::size_t>(line.data() - text.data()));
        switch (ClassifyLine(line)) {
        case LineKind::Comment:
            ReadDateLine(line, date);
            continue;
        case LineKind::Record: {
            // The slot is claimed only when RecordCount goes up: a record left out is overwritten
            // by the next.
            TSurveyPoint& point = context.Table[outcome.RecordCount];
            CoordinateTexts coordinates;
            if (!ParseRecordLine(line, point, readExtended, &coordinates))
                break;
            if (!context.KeepNoFix && !HasFix(coordinates.Latitude, coordinates.Longitude)) {
                ++context.Summary->NoFixLeftOut;
                continue;
            }
            point.Date = date;
            // The index counts comment lines and left-out records too, so sequence numbers may
            // have gaps.
            point.Sequence = static_cast<std::uint32_t>(context.FirstSequence + index);
            point.FileIndex = context.FileIndex;
            ++outcome.RecordCount;
            continue;
        }
        case LineKind::Bad:
            break;
        }
        outcome.HasExtendedFields = readExtended;
        // Capped because the joining takes a negative ErrorLine as no error: index 3000000000 is
        // stored as 2147483647 rather than wrapping below zero.
        outcome.ErrorLine = static_cast<std::int32_t>(index > INT32_MAX ? INT32_MAX : index);
        return outcome;
    }
    outcome.HasExtendedFields = readExtended;
    return outcome;
}

}  // namespace brisolde
