// The scanner's text export: one observation per line, comment lines, and
// "# $DateGMT:" lines that date the record lines after them.

#include <climits>

#include "coordinate.h"
#include "line_reader.h"
#include "survey_parser.h"
#include "survey_readers.h"

namespace brisolde {

bool IsScannerText(std::string_view)
{
    return true;
}

std::size_t ScannerSlotBound(std::string_view text)
{
    // Only record lines take a slot; comment lines cost none.
    return CountLineStarts(CutAtNul(text), [](unsigned char c) { return c == 'N' || c == 'S'; });
}

ReadOutcome ReadScannerText(std::string_view text, const ReadContext& context)
{
    ReadOutcome outcome;
    LineReader lines(CutAtNul(text));
    std::string_view line;
    std::uint32_t date = 0;
    for (std::uint64_t index = 0; lines.Next(line); ++index) {
        outcome.LineCount = index + 1;
        switch (ClassifyLine(line)) {
        case LineKind::Comment:
            ReadDateLine(line, date);
            continue;
        case LineKind::Record: {
            TSurveyPoint& point = context.Table[outcome.RecordCount];
            CoordinateTexts coordinates;
            if (!ParseRecordLine(line, point, outcome.HasExtendedFields, &coordinates))
                break;
            if (!context.KeepNoFix && !HasFix(coordinates.Latitude, coordinates.Longitude)) {
                ++context.Summary->NoFixLeftOut;
                continue;
            }
            point.Date = date;
            point.Sequence = static_cast<std::uint32_t>(context.FirstSequence + index);
            point.FileIndex = context.FileIndex;
            ++outcome.RecordCount;
            continue;
        }
        case LineKind::Bad:
            break;
        }
        outcome.ErrorLine = static_cast<std::int32_t>(index > INT32_MAX ? INT32_MAX : index);
        return outcome;
    }
    return outcome;
}

}  // namespace brisolde
