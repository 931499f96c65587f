#include "map_export.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunk_writer.h"
#include "map_writer.h"
#include "output_format.h"
#include "point_order.h"
#include "text_writer.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace brisolde {

using namespace textout;

namespace {

// A large export writes a hundred megabytes or more into fresh memory, and
// faulting that in 4 KiB pages costs more than formatting it. Asks for huge
// pages over the whole pages of the string's reserved buffer.
void AdviseHugePages(std::string& out)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kWorthIt = std::size_t(4) << 20;
    if (out.capacity() < kWorthIt)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(out.data());
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + out.capacity()) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)out;
#endif
}

inline unsigned char FoldUpper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// A record belongs to a list item when the item's text begins with the
// record's MAC and a space, letter case ignored. The space keeps a MAC that
// is the beginning of another from taking that one's records.
bool BelongsToItem(const TSurveyPoint& point, std::string_view itemText)
{
    const std::string_view mac = FieldText(point.MAC);
    if (itemText.size() <= mac.size() || itemText[mac.size()] != ' ')
        return false;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (FoldUpper(static_cast<unsigned char>(mac[i])) !=
            FoldUpper(static_cast<unsigned char>(itemText[i])))
            return false;
    }
    return true;
}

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

}  // namespace

MapFileResult WriteMapFile(SurveyData& survey, const SelectorList& list, const ExportOptions& options,
                           ByteSink& sink)
{
    TSurveyPoint* const table = survey.PointTable.get();
    const std::int32_t count = RecordCount(survey);
    SortPoints(table, count, options.PointSelection);

    MapFileResult result;
    const OutputFormatInfo* const format = FindOutputFormat(options.OutputFormat);
    if (!format)
        return result;

    const ExportContext context{survey, list, options, survey.HasExtendedFields && options.IncludeChannel,
                                survey.HasExtendedFields && options.WEPCode};
    const std::unique_ptr<MapWriter> writer = format->MakeWriter(context);
    ChunkWriter out(sink);
    writer->WriteHeader(out);

    const bool everyObservation = options.PointSelection == 0;
    const bool firstObservations = options.PointSelection >= 1 && options.PointSelection <= 3;
    // The "Old" format codes by signal only when it writes every observation.
    const bool signalCoded = format->SignalCodes == SignalCodeScope::EverySelection ||
                             (format->SignalCodes == SignalCodeScope::AllSelection && everyObservation);
    std::int32_t cursor = 0;
    const auto belongs = [&](const SelectorItem& item) {
        return cursor < count && BelongsToItem(table[cursor], item.Text);
    };
    const auto write = [&](std::int32_t item) {
        if (writer->WriteEntry(out, {table[cursor], cursor, item, signalCoded})) {
            ++result.ObservationsWritten;
            return true;
        }
        ++result.LeftOutWithoutPosition;
        return false;
    };

    if (everyObservation || firstObservations) {
        for (std::size_t i = 0; i < list.size() && !out.Failed(); ++i) {
            const SelectorItem& item = list[i];
            const auto itemIndex = static_cast<std::int32_t>(i);
            bool written = false;
            if (item.Checked && everyObservation) {
                for (; belongs(item); ++cursor)
                    written = write(itemIndex) || written;
            } else if (item.Checked && belongs(item)) {
                // Only a record of the item's own group is written: an item
                // whose group is not at the cursor has nothing to write.
                written = write(itemIndex);
            }
            if (written)
                ++result.AccessPointsWritten;
            while (belongs(item))
                ++cursor;
        }
    }
    writer->WriteFooter(out);
    result.SinkFailed = !out.Finish();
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
        if (options.PointSelection != 0)
            entries = std::min(entries, list.size());
        out.reserve(4096 + entries * format->EntrySizeHint);
        AdviseHugePages(out);
    }
    StringSink sink(out);
    const MapFileResult written = WriteMapFile(survey, list, options, sink);
    if (result)
        *result = written;
    return out;
}

std::string LeftOutMessage(const MapFileResult& result)
{
    const std::int64_t n = result.LeftOutWithoutPosition;
    if (n == 0)
        return {};
    return std::to_string(n) + (n == 1 ? " observation" : " observations") + " without a valid position left out";
}

}  // namespace brisolde
