#include "parallel_read.h"

#include <algorithm>
#include <cstring>

#include "capability_table.h"
#include "input_limit.h"
#include "line_reader.h"
#include "run_parts.h"
#include "survey_parser.h"

namespace brisolde {

namespace {

// The first line start at or after `pos` (not between the CR and the LF of
// one break), or the end of the text.
std::size_t LineStartFrom(std::string_view text, std::size_t pos)
{
    for (std::size_t i = pos > 0 ? pos - 1 : 0; i < text.size(); ++i) {
        if (IsLineBreak(text[i]) && EndsLineBreak(text, i) && i + 1 >= pos)
            return i + 1;
    }
    return text.size();
}

std::vector<std::size_t> SplitPoints(std::string_view text, std::size_t head, const ReadThreads& threads)
{
    const std::size_t body = text.size() > head ? text.size() - head : 0;
    const std::size_t count = ThreadsFor(body, threads.MinPartBytes, threads.Count);
    std::vector<std::size_t> points{0};
    for (std::size_t k = 1; k < count; ++k) {
        const std::size_t point = LineStartFrom(text, head + body / count * k);
        if (point > points.back() && point < text.size())
            points.push_back(point);
    }
    points.push_back(text.size());
    return points;
}

}  // namespace

ReadOutcome ReadSurveyText(SurveyData& survey, const SurveyReader& reader, std::string_view text,
                           const ReadContext& file, ByteBuffer* bytes, const ReadThreads& threads)
{
    const std::size_t head = reader.HeadSize(text);
    std::vector<std::size_t> points = SplitPoints(text, head, threads);
    std::size_t parts = points.size() - 1;

    // First pass: slots, lines and dates of each part, and where the text ends.
    std::vector<PartSurvey> surveys(parts);
    RunParts(parts, [&](std::size_t k) { surveys[k] = reader.SurveyPart(text, points[k], points[k + 1]); });
    for (std::size_t k = 0; k < parts; ++k) {
        if (surveys[k].TextEnds) {
            parts = k + 1;
            break;
        }
    }
    const std::size_t end = surveys[parts - 1].End;
    // The last line needs no break.
    std::uint64_t lines = end > 0 && !IsLineBreak(text[end - 1]) ? 1 : 0;
    for (std::size_t k = 0; k < parts; ++k)
        lines += surveys[k].Breaks;
    if (file.FirstSequence + lines > LineLimit()) {
        ReadOutcome refused;
        refused.TooManyLines = true;
        return refused;
    }

    std::vector<ReadContext> contexts(parts, file);
    std::vector<SurveySummary> summaries(parts);
    // Each part numbers the capability texts it meets after those already
    // known; the joining gives the records their numbers in the survey's table.
    std::vector<CapabilityTable> capabilities(parts, CapabilityTable(survey.CapabilityTexts));
    std::size_t slots = 0;
    std::uint64_t line = file.FirstLine;
    std::uint32_t date = file.Date;
    for (std::size_t k = 0; k < parts; ++k) {
        ReadContext& context = contexts[k];
        context.Begin = points[k];
        context.End = surveys[k].End;
        context.FirstLine = line;
        context.Date = date;
        context.Summary = &summaries[k];
        context.Capabilities = &capabilities[k];
        // A part that may have begun inside a row keeps its bytes until the
        // part before it has shown where that row ends.
        context.Release = k == 0 || !reader.RowsSpanLines ? bytes : nullptr;
        context.ReleaseFrom = head;
        line += surveys[k].Breaks;
        if (surveys[k].SetsDate)
            date = surveys[k].LastDate;
        slots += surveys[k].Slots;
    }
    if (slots > 0) {
        const auto filled = static_cast<std::size_t>(survey.PointCount);
        survey.PointTable.Grow(survey.SlotCount + slots, filled);
        survey.SlotCount += slots;
        std::size_t offset = filled;
        for (std::size_t k = 0; k < parts; ++k) {
            contexts[k].Table = survey.PointTable.get() + offset;
            offset += surveys[k].Slots;
        }
    } else {
        for (ReadContext& context : contexts)
            context.Table = survey.PointTable.get() + survey.PointCount;
    }

    std::vector<ReadOutcome> outcomes(parts);
    RunParts(parts, [&](std::size_t k) { outcomes[k] = reader.Read(text, contexts[k]); });

    // Join the parts in order, as one reading of the text would have left them.
    ReadOutcome total;
    TSurveyPoint* const table = survey.PointTable.get() + survey.PointCount;
    const auto join = [&](const ReadOutcome& part, const TSurveyPoint* from, const SurveySummary& counts,
                          const CapabilityTable& texts) {
        TSurveyPoint* const to = table + total.RecordCount;
        const auto count = static_cast<std::size_t>(part.RecordCount);
        if (count > 0 && from != to)
            std::memmove(to, from, count * sizeof(TSurveyPoint));
        RenumberCapabilities(to, count, MergeCapabilityTexts(survey.CapabilityTexts, texts.Texts()));
        if (!total.HasExtendedFields)
            for (std::size_t i = 0; i < count; ++i)
                ClearExtendedFields(to[i]);
        survey.Summary.AddCounts(counts);
        total.RecordCount += part.RecordCount;
        total.HasExtendedFields = total.HasExtendedFields && part.HasExtendedFields;
        total.NeedsFinish = total.NeedsFinish || part.NeedsFinish;
        total.ErrorLine = part.ErrorLine;
        total.LineCount = part.LineCount;
        total.Reached = part.Reached;
    };
    for (std::size_t k = 0; k < parts; ++k) {
        if (k > 0 && total.Reached > points[k]) {
            // This part began inside the last row of the one before: what
            // follows that row is read again, in one go.
            ReadContext rest = contexts[k];
            rest.Begin = total.Reached;
            rest.End = end;
            rest.FirstLine = total.LineCount;
            rest.Table = table + total.RecordCount;
            SurveySummary counts;
            rest.Summary = &counts;
            CapabilityTable texts(survey.CapabilityTexts);
            rest.Capabilities = &texts;
            rest.Release = bytes;
            rest.ReleaseFrom = total.Reached;
            const ReadOutcome outcome = reader.Read(text, rest);
            join(outcome, rest.Table, counts, texts);
            break;
        }
        join(outcomes[k], contexts[k].Table, summaries[k], capabilities[k]);
        if (total.ErrorLine >= 0)
            break;
    }
    return total;
}

}  // namespace brisolde
