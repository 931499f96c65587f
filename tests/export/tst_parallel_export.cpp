// The export formatted on several threads against the same export on one,
// over generated surveys: every format and point selection, unticked items,
// ties in the ordering, lines without a fix and records without a valid
// position, records from several files, texts that need escaping, and a
// sink that refuses bytes part way.
//
// Plain C++ with no Qt, so that it also runs in the ThreadSanitizer build.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "coordinate.h"
#include "map_export.h"
#include "open_survey.h"
#include "output_format.h"
#include "point_details.h"

using namespace brisolde;

namespace {

int failures = 0;

void Fail(const std::string& what)
{
    ++failures;
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

// A survey as the scanner writes it, with what makes exports differ:
// - access points heard in bursts, some heard twice in the same second with
//   the same signal (ties in every ordering), some with their MAC in capitals
//   in some lines (one access point for the list);
// - lines without a fix (0,0) and positions out of range, which the XML
//   formats leave out;
// - SSIDs that are empty, hold commas, XML markup, Latin-1 or UTF-8 bytes.
std::string GenerateSurvey(int lines, int accessPoints, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    const char* const names[] = {"linksys", "", "a,b", "<&>\"'", "caf\xE9", "caf\xC3\xA9", "NETGEAR", "x y z"};
    struct Ap {
        std::string Ssid;
        std::string Mac;
        unsigned Flags;
        unsigned ChannelBits;
    };
    std::vector<Ap> aps;
    for (int i = 0; i < accessPoints; ++i) {
        char mac[24];
        std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", int(rng() % 256), int(rng() % 256),
                      int(rng() % 256), int(rng() % 256), int(rng() % 256), int(rng() % 256));
        aps.push_back({std::string(names[rng() % std::size(names)]) + std::to_string(rng() % 50), mac,
                       (rng() % 2 ? 0x11u : 0x01u) | (rng() % 3 ? 0x400u : 0u), 1u << (rng() % 14)});
    }
    std::string text = "# $Creator: Network Stumbler Version 0.4.0\r\n"
                       "# $Format: wi-scan summary with extensions\r\n"
                       "# $DateGMT: 2004-06-05\r\n";
    int current = 0;
    std::string previous;
    for (int i = 0; i < lines; ++i) {
        if (rng() % 6 == 0)
            current = static_cast<int>(rng() % aps.size());
        const Ap& ap = aps[static_cast<std::size_t>(current + static_cast<int>(rng() % 3)) % aps.size()];
        if (!previous.empty() && rng() % 10 == 0) {
            text += previous;  // the same observation twice: a tie
            continue;
        }
        std::string mac = ap.Mac;
        if (rng() % 7 == 0) {
            for (char& c : mac)
                c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        }
        char position[64];
        switch (rng() % 20) {
        case 0:
            std::snprintf(position, sizeof position, "N 0.0000000\tE 0.0000000");  // no fix
            break;
        case 1:
            std::snprintf(position, sizeof position, "N 95.1234567\tW 200.0000000");  // out of range
            break;
        default:
            std::snprintf(position, sizeof position, "%c %.7f\t%c %.7f", rng() % 2 ? 'N' : 'S',
                          double(rng() % 90000000) / 1e6, rng() % 2 ? 'E' : 'W', double(rng() % 180000000) / 1e6);
            break;
        }
        const int seconds = 3600 + i / 3;
        const int signal = static_cast<int>(rng() % 100);
        char line[256];
        std::snprintf(line, sizeof line,
                      "%s\t( %s )\tBSS\t( %s )\t%02d:%02d:%02d (GMT)\t[ %d %d %d ]\t# (  )\t%04x\t%08x\t100\t110\t6\r\n",
                      position, ap.Ssid.c_str(), mac.c_str(), seconds / 3600, seconds / 60 % 60, seconds % 60,
                      signal - 49, signal, 49, ap.Flags, ap.ChannelBits);
        previous = line;
        text += line;
    }
    return text;
}

class StringSink final : public ByteSink {
public:
    // Refuses the `refuseFrom`-th piece and every later one (0: none).
    explicit StringSink(int refuseFrom = 0) : refuseFrom_(refuseFrom) {}

    bool Put(std::string_view bytes) override
    {
        ++pieces_;
        if (refuseFrom_ != 0 && pieces_ >= refuseFrom_) {
            putsAfterRefusal_ += pieces_ > refuseFrom_ ? 1 : 0;
            return false;
        }
        Bytes.append(bytes);
        return true;
    }

    int PutsAfterRefusal() const { return putsAfterRefusal_; }

    std::string Bytes;

private:
    int refuseFrom_;
    int pieces_ = 0;
    int putsAfterRefusal_ = 0;
};

struct OptionSet {
    const char* Name;
    ExportOptions Options;
};

ExportOptions Labels(bool channel, bool ssid, bool mac, bool wep, bool color, bool size)
{
    ExportOptions o;
    o.IncludeChannel = channel;
    o.IncludeSSID = ssid;
    o.IncludeMAC = mac;
    o.WEPCode = wep;
    o.ColorCode = color;
    o.SizeCode = size;
    o.DefaultSize = 3;
    o.DefaultColor = kBlue;
    return o;
}

const OptionSet kOptionSets[] = {
    {"every label and code", Labels(true, true, true, true, true, true)},
    {"no label, default codes", Labels(false, false, false, false, false, false)},
};

struct Ticks {
    const char* Name;
    bool (*Ticked)(std::size_t item, std::size_t count);
};

const Ticks kTicks[] = {
    {"all ticked", [](std::size_t, std::size_t) { return true; }},
    {"every third and the last unticked",
     [](std::size_t item, std::size_t count) { return item % 3 != 1 && item + 1 != count; }},
    {"only the first ticked", [](std::size_t item, std::size_t) { return item == 0; }},
};

std::string Describe(const char* survey, const OutputFormatInfo& format, int selection, const OptionSet& set,
                     const Ticks& ticks, unsigned threads)
{
    return std::string(survey) + ", " + std::string(format.ConverterName) + ", selection " +
           std::to_string(selection) + ", " + set.Name + ", " + ticks.Name + ", " + std::to_string(threads) +
           " threads";
}

bool SameResult(const MapFileResult& a, const MapFileResult& b)
{
    return a.SinkFailed == b.SinkFailed && a.ObservationsWritten == b.ObservationsWritten &&
           a.AccessPointsWritten == b.AccessPointsWritten && a.LeftOutWithoutPosition == b.LeftOutWithoutPosition
           && a.LeftOutWithoutTimeOrSignal == b.LeftOutWithoutTimeOrSignal;
}

// Every format, selection, option set and tick pattern: the bytes and the
// counts of several threads are those of one. With `files`, the records are
// said to come from that many survey files, in runs of records.
void CompareWithOneThread(const char* name, const std::string& text, int files = 1)
{
    SurveyData survey;
    SelectorList list;
    if (OpenSurvey(survey, list, text, PointSelection::All) >= 0) {
        Fail(std::string(name) + ": the generated survey has a bad line");
        return;
    }
    if (files > 1) {
        survey.FileNames.clear();
        for (int f = 0; f < files; ++f)
            survey.FileNames.push_back("/surveys/drive <" + std::to_string(f) + ">.txt");
        for (std::int32_t i = 0; i < survey.PointCount; ++i)
            survey.PointTable[static_cast<std::size_t>(i)].FileIndex = static_cast<std::uint32_t>(i / 1000 % files);
    }
    for (const Ticks& ticks : kTicks) {
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i].Checked = ticks.Ticked(i, list.size());
        for (const OutputFormatInfo& format : OutputFormats()) {
            for (const int selection : {0, 1, 2, 3, 4, 7}) {
                for (const OptionSet& set : kOptionSets) {
                    ExportOptions options = set.Options;
                    options.OutputFormat = format.Format;
                    options.PointSelection = PointSelection(selection);
                    StringSink single;
                    const MapFileResult expected = WriteMapFile(survey, list, options, single, 1);
                    // Every item has records; the line formats leave none out.
                    const auto ticked =
                        static_cast<std::int64_t>(std::count_if(list.begin(), list.end(), [](const SelectorItem& item) {
                            return item.Checked;
                        }));
                    const std::int64_t accessPoints = selection <= 4 ? ticked : 0;
                    const std::int64_t leftOut = expected.LeftOutWithoutPosition + expected.LeftOutWithoutTimeOrSignal;
                    if (leftOut == 0 && expected.AccessPointsWritten != accessPoints)
                        Fail(Describe(name, format, selection, set, ticks, 1) + ": access points miscounted");
                    if (selection >= 1 && selection <= 4 && expected.ObservationsWritten + leftOut != ticked)
                        Fail(Describe(name, format, selection, set, ticks, 1) + ": observations miscounted");
                    for (const unsigned threads : {2u, 3u}) {
                        StringSink parallel;
                        const MapFileResult actual = WriteMapFile(survey, list, options, parallel, threads);
                        if (parallel.Bytes != single.Bytes)
                            Fail(Describe(name, format, selection, set, ticks, threads) + ": the bytes differ");
                        if (!SameResult(actual, expected))
                            Fail(Describe(name, format, selection, set, ticks, threads) + ": the counts differ");
                    }
                }
            }
        }
    }
}

// A sink that refuses a piece stops every export: what it took is the start
// of the file, it is handed nothing after the refusal, and the result says
// so.
void RefusalStopsTheExport(const std::string& text)
{
    SurveyData survey;
    SelectorList list;
    OpenSurvey(survey, list, text, PointSelection::All);
    for (const OutputFormatInfo& format : OutputFormats()) {
        ExportOptions options = kOptionSets[0].Options;
        options.OutputFormat = format.Format;
        StringSink whole;
        WriteMapFile(survey, list, options, whole, 1);
        for (const unsigned threads : {1u, 2u, 3u}) {
            for (const int refuseFrom : {1, 2, 5}) {
                StringSink sink(refuseFrom);
                const MapFileResult result = WriteMapFile(survey, list, options, sink, threads);
                const std::string what = std::string(format.ConverterName) + ", " + std::to_string(threads) +
                                         " threads, refused from piece " + std::to_string(refuseFrom);
                if (!result.SinkFailed)
                    Fail(what + ": the failure is not reported");
                if (sink.PutsAfterRefusal() != 0)
                    Fail(what + ": bytes were handed on after the refusal");
                if (whole.Bytes.compare(0, sink.Bytes.size(), sink.Bytes) != 0)
                    Fail(what + ": what the sink took is not the start of the file");
            }
        }
    }
}

// Reading coordinates takes a short way for texts of few digits; it must
// give the value and the verdict of a full conversion of the whole text.
void CoordinatesAsFullConversion()
{
    std::mt19937_64 rng(11);
    for (int i = 0; i < 300000; ++i) {
        std::string text = rng() % 3 == 0 ? "-" : "";
        const std::size_t integerDigits = rng() % 3;
        const std::size_t fractionDigits = rng() % 18;
        for (std::size_t k = 0; k < integerDigits; ++k)
            text += static_cast<char>('0' + rng() % 10);
        if (rng() % 8 != 0)
            text += '.';
        for (std::size_t k = 0; k < fractionDigits; ++k)
            text += static_cast<char>('0' + rng() % 10);
        if (rng() % 16 == 0)
            text.insert(rng() % (text.size() + 1), 1, "-.x"[rng() % 3]);
        text.resize(std::min<std::size_t>(text.size(), sizeof(TSurveyPoint::Latitude) - 1));
        TSurveyPoint point{};
        text.copy(point.Latitude, text.size());
        point.Longitude[0] = '0';

        double expected = 0;
        const char* const end = text.data() + text.size();
        const auto [last, error] = std::from_chars(text.data(), end, expected);
        // The reading's grammar: "12." and "1e5" are no coordinates.
        const bool expectedValid =
            IsDecimalNumber(text) && error == std::errc() && last == end && std::fabs(expected) <= 90.0;
        double latitude = 0;
        double longitude = 0;
        const bool valid = ReadPosition(point, latitude, longitude);
        if (valid != expectedValid ||
            (valid && (latitude != expected || std::signbit(latitude) != std::signbit(expected))))
            Fail("coordinate \"" + text + "\"");
    }
}

}  // namespace

int main()
{
    // Several batches of entries for every format, also with one entry per
    // access point.
    CompareWithOneThread("long survey from three files", GenerateSurvey(60000, 3000, 1), 3);
    CompareWithOneThread("many access points", GenerateSurvey(30000, 25000, 2));
    RefusalStopsTheExport(GenerateSurvey(60000, 3000, 3));
    CoordinatesAsFullConversion();
    if (failures != 0) {
        std::fprintf(stderr, "%d failures\n", failures);
        return 1;
    }
    std::puts("all passed");
    return 0;
}
