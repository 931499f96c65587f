#include "map_export.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "chunk_writer.h"
#include "estimated_position.h"
#include "large_block.h"
#include "map_writer.h"
#include "ordered_output.h"
#include "output_format.h"
#include "point_order.h"
#include "text_writer.h"

namespace brisolde {

using namespace textout;

namespace {

// A record belongs to a list item when the item is the one of its MAC.
bool BelongsToItem(const TSurveyPoint& point, std::string_view itemText)
{
    return ItemIsFor(itemText, FieldText(point.MAC));
}

// The records of one list item's group. The records of a group nearly
// always carry the same MAC bytes, so a record whose MAC field is the same
// as that of the last one found to belong is taken without the folded
// comparison.
class ItemGroup {
public:
    explicit ItemGroup(std::string_view itemText) : itemText_(itemText) {}

    bool Holds(const TSurveyPoint& point)
    {
        if (haveLast_ && SameBytes(point.MAC, last_))
            return true;
        if (!BelongsToItem(point, itemText_))
            return false;
        std::memcpy(last_, point.MAC, sizeof(last_));
        haveLast_ = true;
        return true;
    }

private:
    using MacField = char[sizeof(TSurveyPoint::MAC)];

    // The whole fields, a word at a time.
    static bool SameBytes(const MacField& a, const MacField& b)
    {
        static_assert(sizeof(MacField) == 20);
        std::uint64_t a0, a1, b0, b1;
        std::uint32_t a2, b2;
        std::memcpy(&a0, a, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&a1, a + 8, 8);
        std::memcpy(&b1, b + 8, 8);
        std::memcpy(&a2, a + 16, 4);
        std::memcpy(&b2, b + 16, 4);
        return ((a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2)) == 0;
    }

    std::string_view itemText_;
    MacField last_{};
    bool haveLast_ = false;
};

// The filled part of the table, never past its slots.
std::int32_t RecordCount(const SurveyData& survey)
{
    if (!survey.PointTable)
        return 0;
    const auto count = static_cast<std::size_t>(std::max<std::int32_t>(survey.PointCount, 0));
    return static_cast<std::int32_t>(std::min(count, survey.SlotCount));
}

class StringSink final : public ByteSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    bool Put(std::string_view bytes) override
    {
        out_.append(bytes);
        return true;
    }

private:
    std::string& out_;
};

// An observation the walk chose, the list item it is written for, and the
// end of the item's run of records.
struct Chosen {
    std::int32_t Position;
    std::int32_t Item;
    std::int32_t RunEnd;
};

// What the entries of one batch came to.
struct BatchTally {
    std::int64_t Written = 0;
    std::int64_t LeftOut = 0;              // without a valid position
    std::int64_t LeftOutTimeOrSignal = 0;  // without date and time or signal
    std::int64_t WithoutEstimate = 0;      // written as Strongest writes them
    std::int64_t HeardFarApart = 0;
    std::int64_t LeftOutLocalTime = 0;     // in local time of unknown offset
    std::int64_t Items = 0;       // list items with a written entry in the batch
    std::int32_t FirstItem = -1;  // of the written entries
    std::int32_t LastItem = -1;

    void Count(std::int32_t item, bool written, const MapWriter& writer, const MapEntry& entry)
    {
        if (!written) {
            switch (writer.WhyLeftOut(entry)) {
            case LeftOutReason::NoPosition:
                ++LeftOut;
                break;
            case LeftOutReason::NoTimeOrSignal:
                ++LeftOutTimeOrSignal;
                break;
            case LeftOutReason::LocalTime:
                ++LeftOutLocalTime;
                break;
            }
            return;
        }
        ++Written;
        if (item != LastItem) {
            ++Items;
            if (FirstItem < 0)
                FirstItem = item;
            LastItem = item;
        }
    }
};

// The batches' tallies in the walk's order. The entries of an item follow
// one another, so an item whose entries span two batches is counted once.
void AddTallies(const std::deque<BatchTally>& tallies, MapFileResult& result)
{
    std::int32_t lastItem = -1;
    for (const BatchTally& tally : tallies) {
        result.ObservationsWritten += tally.Written;
        result.LeftOutWithoutPosition += tally.LeftOut;
        result.LeftOutWithoutTimeOrSignal += tally.LeftOutTimeOrSignal;
        result.WrittenWithoutEstimate += tally.WithoutEstimate;
        result.WrittenHeardFarApart += tally.HeardFarApart;
        result.LeftOutInLocalTime += tally.LeftOutLocalTime;
        result.AccessPointsWritten += tally.Items;
        if (tally.FirstItem >= 0 && tally.FirstItem == lastItem)
            --result.AccessPointsWritten;
        if (tally.LastItem >= 0)
            lastItem = tally.LastItem;
    }
}

// Threads that help the caller's: none when asked for one thread, or when
// the export is too small to share out.
unsigned HelperThreads(unsigned formatThreads, std::size_t mostEntries, std::size_t batchSize)
{
    if (formatThreads == 1)
        return 0;
    if (formatThreads > 1)
        return formatThreads - 1;
    return mostEntries >= 4 * batchSize ? OrderedOutput::DefaultHelpers() : 0;
}

}  // namespace

MapFileResult WriteMapFile(SurveyData& survey, const SelectorList& list, const ExportOptions& options,
                           ByteSink& sink, unsigned formatThreads)
{
    TSurveyPoint* const table = survey.PointTable.get();
    const std::int32_t count = RecordCount(survey);
    SortPoints(table, count, options.PointSelection);

    MapFileResult result;
    const OutputFormatInfo* const format = FindOutputFormat(options.OutputFormat);
    if (!format)
        return result;

    const PointSelectionInfo* const selection = FindPointSelection(options.PointSelection);
    const bool everyObservation = selection && selection->EveryObservation;
    const bool firstObservations = selection && !selection->EveryObservation;
    const bool estimating = selection && selection->PlacedAtEstimate && !format->AsRecorded;
    result.EstimatesNotWritten = selection && selection->PlacedAtEstimate && format->AsRecorded;
    std::size_t mostEntries = 0;
    if (everyObservation)
        mostEntries = static_cast<std::size_t>(count);
    else if (firstObservations)
        mostEntries = std::min(static_cast<std::size_t>(count), list.size());
    const bool signalCoded = SignalCodesApply(*format, options.PointSelection);

    const ExportContext context{survey,
                                list,
                                options,
                                survey.HasExtendedFields && options.IncludeChannel,
                                survey.HasExtendedFields && options.WEPCode,
                                signalCoded,
                                everyObservation,
                                estimating,
                                mostEntries};
    const std::unique_ptr<MapWriter> writer = format->MakeWriter(context);
    // A packed format's document goes to its package, which hands the
    // archive to the sink at the end.
    const std::unique_ptr<PackageSink> package = format->MakePackage ? format->MakePackage(sink) : nullptr;
    // A batch of entries makes about one piece of the output.
    const std::size_t batchSize = std::max<std::size_t>(64, OrderedOutput::kPieceSize / format->EntrySizeHint);
    std::deque<BatchTally> tallies;
    // Declared after what its jobs read, so that its helpers stop first.
    OrderedOutput out(package ? *package : sink, HelperThreads(formatThreads, mostEntries, batchSize));
    writer->WriteHeader(out.Text());

    // The walk decides which observations are written, for which item and
    // in which order; batches of them are formatted as jobs of `out`.
    std::vector<Chosen> batch;
    std::size_t chosen = 0;
    const auto flush = [&] {
        if (batch.empty())
            return;
        BatchTally& tally = tallies.emplace_back();
        const std::size_t firstOrdinal = chosen - batch.size();
        out.Add([&writer = *writer, table, &tally, firstOrdinal, estimating,
                 entries = std::move(batch)](ChunkWriter& chunk) {
            PositionEstimator estimator;
            std::size_t ordinal = firstOrdinal;
            for (const Chosen& c : entries) {
                const TSurveyPoint& record = table[c.Position];
                PositionEstimate estimate;
                if (estimating) {
                    estimate = estimator.EstimateStrongestFirst(std::span<const TSurveyPoint>(
                        table + c.Position, static_cast<std::size_t>(c.RunEnd - c.Position)));
                }
                if (estimate.Exists()) {
                    const TSurveyPoint placed = PlacedAtEstimate(record, estimate);
                    const MapEntry entry{placed, c.Position, c.Item, ordinal++, &estimate};
                    tally.Count(c.Item, writer.WriteEntry(chunk, entry), writer, entry);
                } else if (estimate.Moving()) {
                    // Written as it stands, with the estimate that tells why.
                    const MapEntry entry{record, c.Position, c.Item, ordinal++, &estimate};
                    tally.Count(c.Item, writer.WriteEntry(chunk, entry), writer, entry);
                } else {
                    const MapEntry entry{record, c.Position, c.Item, ordinal++};
                    const bool written = writer.WriteEntry(chunk, entry);
                    tally.Count(c.Item, written, writer, entry);
                    if (estimating && written)
                        ++(estimate.Moving() ? tally.HeardFarApart : tally.WithoutEstimate);
                }
            }
        });
        batch.clear();
    };
    const auto choose = [&](std::int32_t position, std::int32_t item, std::int32_t runEnd) {
        batch.push_back({position, item, runEnd});
        ++chosen;
        if (batch.size() >= batchSize)
            flush();
    };

    if (everyObservation || firstObservations) {
        std::int32_t cursor = 0;
        for (std::size_t i = 0; i < list.size() && !out.Failed(); ++i) {
            const SelectorItem& item = list[i];
            const auto itemIndex = static_cast<std::int32_t>(i);
            ItemGroup group(item.Text);
            const std::int32_t runStart = cursor;
            while (cursor < count && group.Holds(table[cursor]))
                ++cursor;
            // Only a record of the item's own group is written: an item
            // whose group is not at the cursor has nothing to write.
            if (!item.Checked)
                continue;
            if (everyObservation) {
                for (std::int32_t position = runStart; position < cursor; ++position)
                    choose(position, itemIndex, position + 1);
            } else if (cursor > runStart) {
                choose(runStart, itemIndex, cursor);
            }
        }
        flush();
    }
    // A footer may read what the entries left behind: all must have run.
    if (out.Wait())
        writer->WriteFooter(out, chosen);
    result.SinkFailed = !out.Finish();
    if (package && !result.SinkFailed)
        result.SinkFailed = !package->Finish(writer->PackedFiles());
    AddTallies(tallies, result);
    return result;
}

std::string BuildMapFile(SurveyData& survey, const SelectorList& list, const ExportOptions& options,
                         MapFileResult* result)
{
    std::string out;
    if (const OutputFormatInfo* format = FindOutputFormat(options.OutputFormat)) {
        // For the line formats an upper bound, whose pages past what is
        // written are never touched; for XML a typical size.
        std::size_t entries = static_cast<std::size_t>(RecordCount(survey));
        const PointSelectionInfo* const selection = FindPointSelection(options.PointSelection);
        if (!selection || !selection->EveryObservation)
            entries = std::min(entries, list.size());
        out.reserve(4096 + entries * format->EntrySizeHint);
        AdviseHugePages(out.data(), out.capacity());
    }
    StringSink sink(out);
    const MapFileResult written = WriteMapFile(survey, list, options, sink);
    if (result)
        *result = written;
    return out;
}

}  // namespace brisolde
