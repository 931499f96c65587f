// Opening a survey on several threads must give what one thread gives: the
// same records in the same order, the same counts, line numbers and list.
// Each generated survey is opened once in one part and ordered by the plain
// comparison sort, then split into many parts, at many places, and ordered
// by keys on several threads, and the two are compared field by field.
//
// A plain program (no Qt), so that it can run under ThreadSanitizer.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "capability_table.h"
#include "keyed_sort.h"
#include "leave_out_placed.h"
#include "open_survey.h"
#include "parallel_read.h"
#include "point_order.h"
#include "messages.h"
#include "sqlite_fixtures.h"
#include "survey_file.h"

using namespace brisolde;

namespace {

int failures = 0;

void Check(bool ok, const std::string& what, const std::string& where)
{
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL %s: %s\n", where.c_str(), what.c_str());
    }
}

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    unsigned Below(unsigned n)
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state_ >> 33) % n;
    }
    bool OneIn(unsigned n) { return Below(n) == 0; }

private:
    std::uint64_t state_;
};

// A few access points, some written in two letter cases, so that groups,
// ties on signal and time, and case folding all come up.
const char* const kSsids[] = {"home", "HOME", "Cafe Net", "_lab", "net", "net2", "", "zeta"};
const char* const kMacs[] = {"00:1a:2b:3c:4d:5e", "00:1A:2B:3C:4D:5E", "aa:bb:cc:00:11:22", "0a:01", "ff:ff:ff:ff:ff:ff"};

struct ScannerOptions {
    int Lines = 400;
    const char* Break = "\r\n";
    bool MixedBreaks = false;
    int PlainLine = -1;      // a line without the flags and channel words: none are read after it
    int BadLine = -1;        // a line that is a format error
    int NulLine = -1;        // the text ends in this line
};

std::string ScannerSurvey(std::uint64_t seed, const ScannerOptions& o)
{
    Random r(seed);
    std::string text = "# $Creator: Network Stumbler Version 0.4.0\r\n# $Format: wi-scan summary with extensions\r\n";
    const char* const breaks[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < o.Lines; ++i) {
        const char* lineBreak = o.MixedBreaks ? breaks[r.Below(3)] : o.Break;
        if (i == o.BadLine) {
            text += "bad line";
            text += lineBreak;
            continue;
        }
        if (r.OneIn(40)) {
            text += r.OneIn(4) ? "# $DateGMT: 20x4-06-05" : "# $DateGMT: 2004-06-0" + std::to_string(1 + r.Below(9));
            text += lineBreak;
            continue;
        }
        if (r.OneIn(60)) {
            text += "# a comment";
            text += lineBreak;
            continue;
        }
        char line[256];
        const bool noFix = r.OneIn(15);
        const int second = static_cast<int>(r.Below(5));  // few times: ties
        const int signal = 40 + static_cast<int>(r.Below(4));
        std::snprintf(line, sizeof line, "%c %s\t%c %s\t( %s )\tBSS\t( %s )\t%02d:%02d:%02d (GMT)\t[ %d %d 49 ]", "NS"[r.Below(2)],
                      noFix ? "0.0000000" : "47.6912345", "EW"[r.Below(2)], noFix ? "0.0000000" : "91.0123456",
                      kSsids[r.Below(std::size(kSsids))], kMacs[r.Below(std::size(kMacs))], 1 + i / 100, second * 7,
                      second, signal - 49 + static_cast<int>(r.Below(2)), signal);
        text += line;
        if (i != o.PlainLine)
            text += "\t# (  )\t00" + std::to_string(r.OneIn(2) ? 11 : 1) + "\t0000004" + std::to_string(r.Below(8));
        if (i == o.NulLine)
            text += std::string("\0 and what follows is not read", 30);
        text += lineBreak;
    }
    return text;
}

struct WigleOptions {
    int Rows = 400;
    bool MultiLineNames = true;  // quoted SSIDs holding line breaks
    bool OpenQuoteAtEnd = false;
    bool StrayQuotes = false;    // names written unquoted with quotes in them, rows cut short, the first among them
};

std::string WigleSurvey(std::uint64_t seed, const WigleOptions& o)
{
    Random r(seed);
    std::string text = "WigleWifi-1.6,appRelease=2.80,model=Pixel 7\n"
                       "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                       "AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n";
    const char* const names[] = {"home", "Cafe, Bar", "Joe's \"\"Free\"\" WiFi", "line\nbreak", "cr\r\nlf",
                                 "two\n\nbreaks,\nand commas"};
    // Each part meets these in its own order: the joining renumbers them.
    const char* const auths[] = {"[WPA2-PSK-CCMP][ESS]", "[ESS]", "[WEP][ESS]", "[RSN-SAE-CCMP][ESS]", ""};
    for (int i = 0; i < o.Rows; ++i) {
        const unsigned kind = r.Below(40);
        if (kind == 0) {
            text += "\n";  // blank line
            continue;
        }
        std::string name = kSsids[r.Below(std::size(kSsids))];
        if (r.OneIn(4)) {
            const char* special = names[r.Below(o.MultiLineNames ? std::size(names) : 3)];
            name = std::string("\"") + special + "\"";
        }
        std::string mac = kMacs[r.Below(std::size(kMacs))];
        if (o.StrayQuotes && (i == 0 || r.OneIn(3))) {
            // As written, quotes and line breaks included; of these only the
            // name over five lines makes a row over several.
            const char* const stray[] = {"\"Joe", "Ann\"", "Jo\"e", "\"", "\"\"\"", "\"a\nb\nc\nd\ne\nf\"",
                                         "\"a\nb\r\nc\nd\ne\""};
            name = stray[r.Below(std::size(stray))];
            if (r.OneIn(5)) {
                text += mac + ",\"cut" + (r.OneIn(2) ? "\r\n" : "\n");
                continue;
            }
        }
        std::string lat = "47.69123456", lon = "-91.01234567", rssi = std::to_string(-60 - static_cast<int>(r.Below(3)));
        std::string type = "WIFI";
        switch (kind) {
        case 1: type = "BLE"; break;
        case 2: type = "LTE"; break;
        case 3: mac.clear(); break;       // unreadable: no MAC
        case 4: lat = "1.0E-4"; break;    // unreadable: not a number
        case 5: rssi = "strong"; break;   // unreadable: not an integer
        case 6: lat = lon = "0.0"; break; // no fix
        default: break;
        }
        char when[32];
        std::snprintf(when, sizeof when, "2023-05-0%u %02u:%02u:%02u", 1 + r.Below(3), r.Below(3), r.Below(2), r.Below(3));
        const char* const frequencies[] = {"2437", "5180", "", "2437000"};
        const char* const metres[] = {"300.5,4", "-12,", ",0.5", "x,7.25"};
        text += mac + ',' + name + ',' + auths[r.Below(std::size(auths))] + ',' + when + ",6,"
                + frequencies[r.Below(std::size(frequencies))] + ',' + rssi + ',' + lat + ',' + lon + ','
                + metres[r.Below(std::size(metres))] + ",,," + type + (r.OneIn(3) ? "\r\n" : "\n");
    }
    if (o.OpenQuoteAtEnd)
        text += "00:11:22:33:44:55,\"never closed,[ESS],2023-05-01 00:00:00,6,2437,-70,47.1,-91.1,0,0,,,WIFI\n"
                "aa:aa:aa:aa:aa:aa,after,[ESS],2023-05-01 00:00:00,6,2437,-70,47.1,-91.1,0,0,,,WIFI\n";
    return text;
}

struct Opened {
    SurveyData Survey;
    SelectorList List;
    SurveyOpenResult Result;
};

using Files = std::vector<std::string>;

// Opens the files as the program does, in `parts` parts per file (1: one
// part, the plain comparison sort) and orders them for the selection.
void Open(Opened& out, const Files& files, unsigned parts, std::int32_t selection, bool keepNoFix)
{
    std::vector<SurveyInput> inputs;
    for (std::size_t i = 0; i < files.size(); ++i)
        inputs.push_back({"file" + std::to_string(i), ByteBuffer(std::string_view(files[i]))});
    ReadThreads threads;
    threads.Count = parts;
    threads.MinPartBytes = parts == 1 ? SIZE_MAX : 1;
    LoadOptions options;
    options.KeepNoFix = keepNoFix;
    out.Result = LoadSurveysWith(out.Survey, std::move(inputs), options, threads);
    if (parts == 1) {
        SortPointsByComparison(out.Survey.PointTable.get(), out.Survey.PointCount, PointSelection(selection));
    } else {
        SortThreads sortThreads;
        sortThreads.Count = 3;
        sortThreads.MinRecords = 1;
        Check(SortByKeys(out.Survey.PointTable.get(), static_cast<std::size_t>(out.Survey.PointCount),
                         SortModeFor(PointSelection(selection)), sortThreads),
              "keys hold every record the readers make", "ordering");
    }
    FillSelectorBox(out.List, out.Survey.PointTable.get(), out.Survey.PointCount);
}

template <std::size_t N>
bool SameField(const char (&a)[N], const char (&b)[N])
{
    return std::memcmp(a, b, N) == 0;
}

bool SameRecord(const TSurveyPoint& a, const TSurveyPoint& b)
{
    return a.Frequency == b.Frequency && a.Altitude == b.Altitude && a.Accuracy == b.Accuracy
           && a.Measured == b.Measured && SameField(a.Latitude, b.Latitude) && SameField(a.Longitude, b.Longitude) && SameField(a.SSID, b.SSID)
           && SameField(a.MAC, b.MAC) && SameField(a.Time, b.Time) && a.Signal == b.Signal && a.Noise == b.Noise
           && a.SNR == b.SNR && a.Flags == b.Flags && a.ChannelBits == b.ChannelBits && a.Date == b.Date
           && a.Sequence == b.Sequence && a.Channel == b.Channel && a.FileIndex == b.FileIndex
           && a.Security == b.Security;
}

// The capability texts are compared, not their numbers.
bool SameRecord(const TSurveyPoint& a, const TSurveyPoint& b, const SurveyData& aSurvey, const SurveyData& bSurvey)
{
    return SameRecord(a, b) && (a.Capabilities == 0) == (b.Capabilities == 0)
           && CapabilityText(aSurvey.CapabilityTexts, a) == CapabilityText(bSurvey.CapabilityTexts, b);
}

void Compare(const Opened& one, const Opened& many, const std::string& where)
{
    const SurveyData& a = one.Survey;
    const SurveyData& b = many.Survey;
    Check(one.Result.Status == many.Result.Status && one.Result.FileIndex == many.Result.FileIndex
              && one.Result.LineIndex == many.Result.LineIndex,
          "open result " + SurveyOpenMessage(one.Result, a.FileNames) + " | " + SurveyOpenMessage(many.Result, b.FileNames),
          where);
    Check(a.PointCount == b.PointCount,
          "records " + std::to_string(a.PointCount) + " vs " + std::to_string(b.PointCount), where);
    Check(a.SlotCount == b.SlotCount, "slots", where);
    Check(a.HasExtendedFields == b.HasExtendedFields, "extended fields", where);
    const SurveySummary& s = a.Summary;
    const SurveySummary& t = b.Summary;
    Check(s.NoFixLeftOut == t.NoFixLeftOut && s.OtherRadioRows == t.OtherRadioRows
              && s.UnreadableRows == t.UnreadableRows && s.FirstUnreadableFile == t.FirstUnreadableFile
              && s.FirstUnreadableLine == t.FirstUnreadableLine,
          "summary " + SurveySummaryText(s, a.FileNames) + " | " + SurveySummaryText(t, b.FileNames), where);
    if (a.PointCount != b.PointCount)
        return;
    for (std::int32_t i = 0; i < a.PointCount; ++i) {
        if (!SameRecord(a.PointTable[i], b.PointTable[i], a, b)) {
            Check(false, "record " + std::to_string(i) + " (line " + std::to_string(a.PointTable[i].Sequence) + " vs "
                             + std::to_string(b.PointTable[i].Sequence) + ")",
                  where);
            return;
        }
    }
    bool sameList = one.List.size() == many.List.size();
    for (std::size_t i = 0; sameList && i < one.List.size(); ++i)
        sameList = one.List[i].Text == many.List[i].Text && one.List[i].FirstRecord == many.List[i].FirstRecord
                   && one.List[i].RecordCount == many.List[i].RecordCount
                   && one.List[i].BestSignal == many.List[i].BestSignal
                   && one.List[i].HasSignal == many.List[i].HasSignal;
    Check(sameList, "list", where);
}

// Opens the files in one part and in each number of parts for "All", and in
// a few numbers of parts for the other point selections (with the points that
// have no fix kept for "First"); returns the single-threaded opening of "All"
// for further checks.
void CompareParts(const std::string& name, const Files& files, const std::vector<unsigned>& partCounts,
                  Opened* first = nullptr)
{
    for (std::int32_t selection = 0; selection <= 3; ++selection) {
        const bool keepNoFix = selection == 1;
        Opened one;
        Open(one, files, 1, selection, keepNoFix);
        for (unsigned parts : partCounts) {
            if (selection > 0 && parts != 2 && parts != 3 && parts != 7)
                continue;
            Opened many;
            Open(many, files, parts, selection, keepNoFix);
            Compare(one, many, name + ", selection " + std::to_string(selection) + ", " + std::to_string(parts) + " parts");
        }
        if (first && selection == 0)
            Open(*first, files, 1, 0, false);
    }
}

std::vector<unsigned> PartCounts(unsigned most)
{
    std::vector<unsigned> counts;
    for (unsigned n = 2; n <= most; ++n)
        counts.push_back(n);
    return counts;
}

void ScannerSurveys()
{
    struct Case {
        const char* Name;
        ScannerOptions Options;
    };
    ScannerOptions crlf, mixed, plain, bad, nul, lf;
    mixed.MixedBreaks = true;
    plain.PlainLine = 230;
    bad.BadLine = 371;
    nul.NulLine = 250;
    lf.Break = "\n";
    const Case cases[] = {{"scanner, CR LF", crlf},          {"scanner, mixed breaks", mixed},
                          {"scanner, extended fields stop", plain}, {"scanner, format error late", bad},
                          {"scanner, text ends at a NUL", nul},     {"scanner, LF", lf}};
    for (const Case& c : cases)
        CompareParts(c.Name, {ScannerSurvey(7, c.Options)}, PartCounts(9));

    // The absolute figures, so that both paths cannot be wrong alike: the
    // bad line is line 2 + 371 + 1 of the file.
    Opened opened;
    Open(opened, {ScannerSurvey(7, bad)}, 4, 0, false);
    Check(opened.Result.Status == OpenStatus::FormatError && opened.Result.LineIndex == 373,
          "format error at line 374: " + SurveyOpenMessage(opened.Result, opened.Survey.FileNames), "scanner, error line");
    Open(opened, {ScannerSurvey(7, plain)}, 4, 0, false);
    Check(!opened.Survey.HasExtendedFields, "no extended fields once a line lacks them", "scanner, extended fields");
}

void WigleSurveys()
{
    WigleOptions multiLine, plainNames, openQuote, strayQuotes;
    plainNames.MultiLineNames = false;
    openQuote.OpenQuoteAtEnd = true;
    strayQuotes.StrayQuotes = true;
    // Many part counts: the parts then begin at many places, inside quoted
    // names that span lines among them.
    CompareParts("WiGLE, names over several lines", {WigleSurvey(11, multiLine)}, PartCounts(40));
    CompareParts("WiGLE, one line per row", {WigleSurvey(12, plainNames)}, PartCounts(12));
    CompareParts("WiGLE, quote open to the end", {WigleSurvey(13, openQuote)}, PartCounts(12));
    CompareParts("WiGLE, stray quotes", {WigleSurvey(15, strayQuotes)}, PartCounts(40));

    Opened opened;
    CompareParts("WiGLE, unreadable rows", {WigleSurvey(14, plainNames)}, {3}, &opened);
    Check(opened.Survey.Summary.UnreadableRows > 0 && opened.Survey.Summary.NoFixLeftOut > 0
              && opened.Survey.Summary.OtherRadioRows > 0,
          "the generated survey has unreadable, no-fix and other rows", "WiGLE, counts");
    // Each text once, whatever the parts; the records name them all.
    Opened many;
    Open(many, {WigleSurvey(11, multiLine)}, 7, 0, false);
    std::vector<std::string> texts = many.Survey.CapabilityTexts;
    std::sort(texts.begin(), texts.end());
    Check(texts == std::vector<std::string>{"", "[ESS]", "[RSN-SAE-CCMP][ESS]", "[WEP][ESS]", "[WPA2-PSK-CCMP][ESS]"},
          "the capability texts, each once", "WiGLE, capabilities");
}

// The WiGLE app's database read in ranges of rowids on connections of
// their own, each in its own thread, against one connection.
void WigleDatabaseInParts()
{
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(error) / ("brisolde-parallel-" + std::to_string(std::random_device()()));
    if (!std::filesystem::create_directory(folder, error)) {
        Check(false, "a temporary folder", "WiGLE database");
        return;
    }
    const std::string path = (folder / "backup.sqlite").string();
    Check(fixtures::MakeMixedWigleDatabase(path), "the database is made", "WiGLE database");
    for (const bool keepNoFix : {false, true}) {
        const auto open = [&](Opened& out, unsigned parts) {
            ReadThreads threads;
            threads.Count = parts;
            threads.MinPartRows = 1;
            LoadOptions options;
            options.KeepNoFix = keepNoFix;
            std::vector<SurveyInput> inputs;
            inputs.push_back(ReadSurveyFile(path).Input);
            out.Result = LoadSurveysWith(out.Survey, std::move(inputs), options, threads);
            SortPointsByComparison(out.Survey.PointTable.get(), out.Survey.PointCount, PointSelection::All);
            FillSelectorBox(out.List, out.Survey.PointTable.get(), out.Survey.PointCount);
        };
        Opened one;
        open(one, 1);
        Check(one.Result.Status == OpenStatus::Opened && one.Survey.PointCount > 1000, "one part reads it",
              "WiGLE database");
        for (const unsigned parts : {2u, 3u, 7u}) {
            Opened many;
            open(many, parts);
            Compare(one, many, "WiGLE database, " + std::to_string(parts) + " parts" + (keepNoFix ? ", no-fix kept" : ""));
        }
    }
    std::filesystem::remove_all(folder, error);
}

void SeveralFiles()
{
    ScannerOptions bad;
    bad.BadLine = 300;
    const std::string a = ScannerSurvey(21, ScannerOptions());
    const std::string b = WigleSurvey(22, WigleOptions());
    CompareParts("several files", {a, b, ScannerSurvey(23, ScannerOptions())}, PartCounts(6));
    CompareParts("several files, error in the last", {b, a, ScannerSurvey(24, bad)}, PartCounts(6));
    // The same survey twice: every record ties with one of the other file.
    CompareParts("the same file twice", {a, a}, PartCounts(4));
}

// The key sort against the comparison sort on tables made up directly,
// including times and dates the keys cannot hold.
void KeyedOrder()
{
    const char* const times[] = {"", "1", "09:15:00", "9:15:00", "10:00:00", "23:59:59", "12:00", "99:99:99:99"};
    const std::uint32_t dates[] = {0, 20240501, 20240502, 19991231, 99991231};
    const std::int32_t values[] = {INT32_MIN, -5, 0, 0, 7, INT32_MAX};
    for (int round = 0; round < 8; ++round) {
        Random r(100 + round);
        std::vector<TSurveyPoint> table(500 + r.Below(500));
        for (std::size_t i = 0; i < table.size(); ++i) {
            TSurveyPoint p{};
            std::strcpy(p.SSID, kSsids[r.Below(std::size(kSsids))]);
            std::strcpy(p.MAC, kMacs[r.Below(std::size(kMacs))]);
            std::strcpy(p.Time, times[r.Below(std::size(times))]);
            p.Date = dates[r.Below(std::size(dates))];
            p.Signal = values[r.Below(std::size(values))];
            p.SNR = values[r.Below(std::size(values))];
            // Signal, noise and SNR each measured or not: those without rank last.
            p.Measured = static_cast<std::uint8_t>(r.Below(8));
            p.Sequence = static_cast<std::uint32_t>(r.Below(100000));  // not in table order
            table[i] = p;
        }
        if (round == 7)
            std::strcpy(table[3].Time, "12:0a");  // a time the keys cannot hold
        for (std::int32_t selection = 0; selection <= 3; ++selection) {
            std::vector<TSurveyPoint> expected = table, got = table;
            SortPointsByComparison(expected.data(), static_cast<std::int32_t>(expected.size()), PointSelection(selection));
            SortPoints(got.data(), static_cast<std::int32_t>(got.size()), PointSelection(selection));
            std::vector<TSurveyPoint> threaded = table;
            SortThreads threads;
            threads.Count = 3;
            threads.MinRecords = 1;
            const bool keyed = SortByKeys(threaded.data(), threaded.size(), SortModeFor(PointSelection(selection)), threads);
            Check(keyed == (round != 7 || selection >= 2), "keys taken where they can hold the times", "key sort");
            if (!keyed)
                threaded = expected;
            bool same = true;
            for (std::size_t i = 0; i < table.size(); ++i) {
                const bool tie = ComparePoints(expected[i], got[i], SortModeFor(PointSelection(selection))) == 0
                                 && ComparePoints(expected[i], threaded[i], SortModeFor(PointSelection(selection))) == 0;
                // Records equal in every key may come out either way, but
                // their fields must then be equal in all that orders them.
                same = same && (SameRecord(expected[i], got[i]) || tie) && (SameRecord(expected[i], threaded[i]) || tie);
            }
            Check(same, "round " + std::to_string(round) + ", selection " + std::to_string(selection), "key sort");
        }
    }
}

// Leaving out the access points that their estimates place in areas: on
// several threads, each taking whole runs, what one thread leaves out.
void PlacedInAreasOnThreads()
{
    Random r(5);
    std::vector<TSurveyPoint> table;
    std::vector<ExcludedArea> areas;
    for (int ap = 0; ap < 300; ++ap) {
        const double latitude = 47.5 + 0.001 * r.Below(1000);
        const double longitude = -91 + 0.001 * r.Below(1000);
        const unsigned observations = 1 + r.Below(12);
        for (unsigned k = 0; k < observations; ++k) {
            TSurveyPoint p{};
            std::snprintf(p.MAC, sizeof p.MAC, "00:00:00:00:%02X:%02X", static_cast<unsigned>(ap / 256) & 0xFFu,
                          static_cast<unsigned>(ap % 256) & 0xFFu);
            std::snprintf(p.Latitude, sizeof p.Latitude, "%.7f", latitude + 0.0001 * (static_cast<double>(r.Below(9)) - 4));
            std::snprintf(p.Longitude, sizeof p.Longitude, "%.7f",
                          longitude + 0.0001 * (static_cast<double>(r.Below(9)) - 4));
            p.Signal = 60 + static_cast<std::int32_t>(r.Below(40));
            p.Sequence = static_cast<std::uint32_t>(table.size());
            table.push_back(p);
        }
        if (r.OneIn(3))
            areas.push_back({"", latitude, longitude, 5.0 + r.Below(50)});
    }
    const auto survey = [&](SurveyData& out) {
        out.PointTable = LargeArray<TSurveyPoint>(table.size());
        out.SlotCount = table.size();
        std::copy(table.begin(), table.end(), out.PointTable.get());
        out.PointCount = static_cast<std::int32_t>(table.size());
    };
    SurveyData one;
    survey(one);
    LeaveOutPlacedInAreas(one, areas, 1);
    Check(one.Summary.PlacedInAreaLeftOut > 0 && one.Summary.PlacedInAreaLeftOut < 300,
          "some left out: " + std::to_string(one.Summary.PlacedInAreaLeftOut), "placed in areas");
    for (const unsigned threads : {2u, 3u, 8u}) {
        SurveyData many;
        survey(many);
        LeaveOutPlacedInAreas(many, areas, threads, 1);
        bool same = many.PointCount == one.PointCount && many.Summary.PlacedInAreaLeftOut == one.Summary.PlacedInAreaLeftOut;
        for (std::int32_t i = 0; same && i < one.PointCount; ++i)
            same = SameRecord(one.PointTable[i], many.PointTable[i]);
        Check(same, std::to_string(threads) + " threads", "placed in areas");
    }
}

}  // namespace

int main()
{
    ScannerSurveys();
    WigleSurveys();
    WigleDatabaseInParts();
    SeveralFiles();
    KeyedOrder();
    PlacedInAreasOnThreads();
    if (failures) {
        std::fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    std::printf("parallel and single-threaded opening agree\n");
    return 0;
}
