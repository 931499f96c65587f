// Feeds arbitrary bytes (a survey in either input format, gzip-packed or
// not) through the whole way to a map file: open, tick,
// export in every format and point selection, with options taken from the
// input's first bytes; one format and selection also on two threads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "map_export.h"
#include "open_survey.h"
#include "text_encoding.h"

using namespace brisolde;

namespace {

// Stops the run, naming the check that failed.
void RequireAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_export: the check at line %d failed\n", line);
        std::abort();
    }
}
#define Require(condition) RequireAt((condition), __LINE__)

class StringSink final : public ByteSink {
public:
    bool Put(std::string_view bytes) override
    {
        Bytes.append(bytes);
        return true;
    }
    std::string Bytes;
};

std::size_t CountEntries(const std::string& bytes)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; (pos = bytes.find("\r\n", pos)) != std::string::npos; pos += 2)
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::uint8_t optionBits = data[0];
    const std::uint8_t tickBits = data[1];
    const auto defaultSize = static_cast<std::int32_t>(data[2] % 8) - 1;
    const auto defaultColor = static_cast<std::int32_t>(data[3] % 6);
    const std::string_view survey(reinterpret_cast<const char*>(data) + 4, size - 4);

    SurveyData table;
    SelectorList list;
    OpenSurvey(table, list, survey, PointSelection::All);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].Checked = (tickBits >> (i % 8)) & 1;

    // Every format and a value on each side of the table.
    for (std::int8_t format = -1; format <= 8; ++format) {
        for (std::int32_t selection = -1; selection <= 4; ++selection) {
            ExportOptions options;
            options.OutputFormat = static_cast<OutputFormat>(format);
            options.PointSelection = PointSelection(selection);
            options.IncludeChannel = optionBits & 1;
            options.IncludeSSID = optionBits & 2;
            options.IncludeMAC = optionBits & 4;
            options.WEPCode = optionBits & 8;
            options.ColorCode = optionBits & 16;
            options.SizeCode = optionBits & 32;
            options.DefaultSize = defaultSize;
            options.DefaultColor = defaultColor;
            MapFileResult result;
            const std::string bytes = BuildMapFile(table, list, options, &result);
            Require(!result.SinkFailed);
            // Formatted on two threads, one format and selection per input:
            // the same bytes and counts.
            if (static_cast<std::size_t>(format + 1) == size % 10 && static_cast<std::size_t>(selection + 1) == size % 6) {
                StringSink sink;
                const MapFileResult parallel = WriteMapFile(table, list, options, sink, 2);
                Require(sink.Bytes == bytes && parallel.ObservationsWritten == result.ObservationsWritten &&
                        parallel.AccessPointsWritten == result.AccessPointsWritten &&
                        parallel.LeftOutWithoutPosition == result.LeftOutWithoutPosition &&
                        parallel.LeftOutWithoutTimeOrSignal == result.LeftOutWithoutTimeOrSignal);
            }
            Require(result.ObservationsWritten + result.LeftOutWithoutPosition + result.LeftOutWithoutTimeOrSignal <=
                    table.PointCount);

            if (format == 5) {
                // GeoJSON: UTF-8 without a raw control character, one
                // feature a line, the collection closed.
                Require(IsValidUtf8(bytes));
                for (const char c : bytes)
                    Require(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
                Require(bytes.size() >= 4 && bytes.compare(bytes.size() - 4, 4, "\n]}\n") == 0);
                std::size_t features = 0;
                for (std::size_t at = bytes.find("\n{\"type\":\"Feature\""); at != std::string::npos;
                     at = bytes.find("\n{\"type\":\"Feature\"", at + 1))
                    ++features;
                Require(features == static_cast<std::size_t>(result.ObservationsWritten));
                continue;
            }
            if (format == 6) {
                // WiGLE CSV: its two header lines first, LF line ends, and
                // a row for each observation written (a quoted SSID may
                // hold line breaks of its own).
                constexpr std::string_view start = "WigleWifi-1.6,appRelease=Brisolde ";
                Require(bytes.compare(0, start.size(), start) == 0);
                Require(bytes.back() == '\n');
                Require(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) >=
                        2 + static_cast<std::size_t>(result.ObservationsWritten));
                continue;
            }
            if (format == 7) {
                // KMZ: a zip archive.
                Require(bytes.compare(0, 4, "PK\x03\x04") == 0);
                continue;
            }
            if (format == 3 || format == 4) {
                // KML and GPX: UTF-8 with no character XML forbids, and the
                // document closed, whatever the survey's bytes.
                Require(IsValidUtf8(bytes));
                for (const char c : bytes)
                    Require(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t');
                const std::string_view end = format == 3 ? "</kml>\n" : "</gpx>\n";
                Require(bytes.size() >= end.size() && bytes.compare(bytes.size() - end.size(), end.size(), end) == 0);
                continue;
            }

            // Every entry ends in CR LF; at most one line per record, and the
            // PCX5 header first.
            Require(bytes.empty() || bytes.size() >= 2);
            Require(bytes.empty() || bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
            const bool pcx5 = format == 2;
            if (pcx5)
                Require(bytes.compare(0, 27, "H  SOFTWARE NAME & VERSION\n") == 0);
            if (format < 0 || format > 7)
                Require(bytes.empty());
            Require(CountEntries(bytes) <= static_cast<std::size_t>(table.PointCount) + (pcx5 ? 1 : 0));
        }
    }
    return 0;
}
