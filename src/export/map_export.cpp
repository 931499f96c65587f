#include "map_export.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pcx5_format.h"
#include "point_order.h"
#include "street_atlas_format.h"
#include "text_writer.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace brisolde {

using namespace textout;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Room for any one line: coordinates of at most 19 characters each, a label
// of at most 71 (channel, SSID and MAC with their spaces) and the numbers.
constexpr std::size_t kLineBufferSize = 256;
constexpr std::size_t kMaxLabelSize = 11 + 1 + sizeof(TSurveyPoint::SSID) + 1 + sizeof(TSurveyPoint::MAC);
constexpr std::size_t kMaxAtlasLineSize = sizeof(TSurveyPoint::Latitude) +
                                          sizeof(TSurveyPoint::Longitude) + kMaxLabelSize +
                                          kAtlasLineExtraSize;
static_assert(kMaxAtlasLineSize <= kLineBufferSize);
static_assert(kWaypointLineMaxSize <= kLineBufferSize);
constexpr std::size_t kMaxEntrySize =
    std::max(kMaxAtlasLineSize, kWaypointLineMaxSize) + kLineEnd.size();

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

// Colour index by signal class: black, red, yellow, blue, green.
constexpr std::int32_t kSignalColorTable[5] = {kBlack, kRed, kYellow, kBlue, kGreen};

// Signal 0..19 is class 0, 20..39 class 1, and so on up to class 4 for 80
// and above; a signal below 0 counts as 0.
std::int32_t SignalClass(std::int32_t signal)
{
    return std::clamp<std::int32_t>(signal, 0, 99) / 20;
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

// Writes one entry per observation in the chosen format.
class EntryWriter {
public:
    EntryWriter(const ExportOptions& options, bool hasExtendedFields, std::string& out)
        : options_(options), out_(out)
    {
        // The flags and channel-bits words exist only in surveys with the
        // extended fields; without them the channel part and the WEP symbol
        // are off in every format. SSID and MAC follow their options alone.
        labelChannel_ = hasExtendedFields && options.IncludeChannel;
        wepSymbol_ = hasExtendedFields && options.WEPCode;
        waypoint_.IncludeChannel = labelChannel_;
        waypoint_.IncludeSSID = options.IncludeSSID;
        waypoint_.IncludeMAC = options.IncludeMAC;
        waypoint_.WEPCode = wepSymbol_;
    }

    // `position` is the record's index in the sorted table (the PCX5
    // identifier); `signalCoded` asks for size and colour by signal class.
    void Write(const TSurveyPoint& point, std::int32_t position, bool signalCoded)
    {
        char line[kLineBufferSize];
        char* end = line;
        switch (options_.OutputFormat) {
        case kFormatOldAtlas: {
            std::int32_t size = options_.DefaultSize;
            std::int32_t color = options_.DefaultColor;
            if (signalCoded) {
                const std::int32_t signalClass = SignalClass(point.Signal);
                if (options_.ColorCode)
                    color = kSignalColorTable[signalClass];
                if (options_.SizeCode)
                    size = signalClass;
            }
            char label[kMaxLabelSize];
            const std::string_view labelText = Label(point, label);
            end = WriteOldAtlasLine(line, FieldText(point.Latitude), FieldText(point.Longitude),
                                    labelText, Symbol(point), size, color);
            break;
        }
        case kFormatNewAtlas: {
            char label[kMaxLabelSize];
            const std::string_view labelText = Label(point, label);
            end = WriteNewAtlasLine(line, FieldText(point.Latitude), FieldText(point.Longitude),
                                    labelText, Symbol(point));
            break;
        }
        case kFormatPcx5:
            end = WriteWaypointLine(line, point, position, waypoint_);
            break;
        default:
            return;
        }
        end = Put(end, kLineEnd);
        out_.append(line, static_cast<std::size_t>(end - line));
    }

private:
    // Channel, " SSID", " MAC", each as its option says.
    std::string_view Label(const TSurveyPoint& point, char* buffer) const
    {
        char* p = buffer;
        if (labelChannel_)
            p = PutInt(p, ChannelFromBits(point.ChannelBits));
        if (options_.IncludeSSID) {
            p = Put(p, ' ');
            p = Put(p, FieldText(point.SSID));
        }
        if (options_.IncludeMAC) {
            p = Put(p, ' ');
            p = Put(p, FieldText(point.MAC));
        }
        return std::string_view(buffer, static_cast<std::size_t>(p - buffer));
    }

    std::int32_t Symbol(const TSurveyPoint& point) const
    {
        return (wepSymbol_ && (point.Flags & kWepFlag) != 0) ? kWepSymbol : kPlainSymbol;
    }

    const ExportOptions& options_;
    std::string& out_;
    bool labelChannel_ = false;
    bool wepSymbol_ = false;
    WaypointOptions waypoint_;
};

}  // namespace

std::string WriteMapFile(SurveyData& survey, const SelectorList& list, const ExportOptions& options)
{
    TSurveyPoint* const table = survey.PointTable.get();
    std::int32_t count = table ? std::max<std::int32_t>(survey.PointCount, 0) : 0;
    count = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(count), survey.SlotCount));

    SortPoints(table, count, options.PointSelection);

    std::string out;
    const std::int8_t format = options.OutputFormat;
    if (format != kFormatOldAtlas && format != kFormatNewAtlas && format != kFormatPcx5)
        return out;

    const bool everyObservation = options.PointSelection == 0;
    const bool firstObservations = options.PointSelection >= 1 && options.PointSelection <= 3;
    std::size_t maxEntries = 0;
    if (everyObservation)
        maxEntries = static_cast<std::size_t>(count);
    else if (firstObservations)
        maxEntries = std::min(static_cast<std::size_t>(count), list.size());
    // An upper bound: the pages past what is written are never touched.
    out.reserve(kPcx5Header.size() + kLineEnd.size() + maxEntries * kMaxEntrySize);
    AdviseHugePages(out);

    if (format == kFormatPcx5) {
        out.append(kPcx5Header);
        out.append(kLineEnd);
    }

    EntryWriter writer(options, survey.HasExtendedFields, out);
    std::int32_t cursor = 0;
    const auto belongs = [&](const SelectorItem& item) {
        return cursor < count && BelongsToItem(table[cursor], item.Text);
    };

    if (everyObservation) {
        for (const SelectorItem& item : list) {
            if (item.Checked) {
                for (; belongs(item); ++cursor)
                    writer.Write(table[cursor], cursor, true);
            }
            while (belongs(item))
                ++cursor;
        }
    } else if (firstObservations) {
        for (const SelectorItem& item : list) {
            // Only a record of the item's own group is written: an item
            // whose group is not at the cursor has nothing to write.
            if (item.Checked && belongs(item))
                writer.Write(table[cursor], cursor, false);
            while (belongs(item))
                ++cursor;
        }
    }
    return out;
}

}  // namespace brisolde
