// Feeds arbitrary bytes through the readers (the scanner's export, WiGLE CSV,
// airodump-ng's log, gzip of any), ordering for every point selection and list building, and
// checks what the rest of the program relies on. The bytes are opened as one
// survey, and again split in two at their middle as two surveys opened
// together. They are also read in many parts on several threads and ordered
// by keys, which must give what one part and the comparison sort give. A
// WiGLE text's rows take a few lines at most each.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "csv_rows.h"
#include "keyed_sort.h"
#include "open_survey.h"
#include "parallel_read.h"
#include "point_order.h"
#include "survey_readers.h"
#include "messages.h"

using namespace brisolde;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

template <std::size_t N>
void RequireTerminated(const char (&field)[N])
{
    const void* end = std::memchr(field, '\0', N);
    Require(end != nullptr);
    // A line break never reaches a list item or a map file.
    const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - field);
    Require(std::memchr(field, '\n', length) == nullptr && std::memchr(field, '\r', length) == nullptr);
}

void CheckOpened(const SurveyData& survey, const SelectorList& list, const SurveyOpenResult& result,
                 std::int32_t selection, std::size_t files)
{
    Require(result.Status != OpenStatus::OutOfMemory);
    if (result.Status == OpenStatus::NotASurvey) {
        // The survey is the one opened before, ordered for its own selection.
        Require(result.FileIndex >= 0 && static_cast<std::size_t>(result.FileIndex) < files && result.LineIndex == 0);
        return;
    }
    Require(survey.PointCount >= 0 && static_cast<std::size_t>(survey.PointCount) <= survey.SlotCount);
    Require(list.size() <= static_cast<std::size_t>(survey.PointCount));
    Require(survey.Summary.Observations == static_cast<std::uint64_t>(survey.PointCount));
    Require(survey.Summary.AccessPoints == list.size());
    Require(survey.FileNames.size() == files);
    if (KeepsRecordsRead(result.Status))
        Require(result.FileIndex >= 0 && static_cast<std::size_t>(result.FileIndex) < files && result.LineIndex >= 0);
    Require(!SurveySummaryText(survey.Summary, survey.FileNames).empty());
    const SortMode mode = SortModeFor(PointSelection(selection));
    for (std::int32_t i = 0; i < survey.PointCount; ++i) {
        const TSurveyPoint& p = survey.PointTable[i];
        RequireTerminated(p.Latitude);
        RequireTerminated(p.Longitude);
        RequireTerminated(p.SSID);
        RequireTerminated(p.MAC);
        RequireTerminated(p.Time);
        Require(p.MAC[0] != '\0');
        Require(p.FileIndex < files);
        Require(p.Security <= SecurityClass::Unknown);
        if (i > 0) {
            // The word-at-a-time ordering must agree with a plain byte-wise
            // one, and no two records may tie: ties go by line.
            const TSurveyPoint& q = survey.PointTable[i - 1];
            Require(ComparePoints(q, p, mode) < 0);
            const int ssid = CompareTextNoCase(q.SSID, p.SSID);
            Require(ssid <= 0);
            if (ssid == 0) {
                const int mac = CompareTextNoCase(q.MAC, p.MAC);
                Require(mac <= 0);
                if (mac == 0 && mode == SortMode::Time) {
                    // Neither date nor time last, then by date, then by time.
                    const bool qNone = q.Date == 0 && q.Time[0] == '\0', pNone = p.Date == 0 && p.Time[0] == '\0';
                    Require(qNone <= pNone);
                    if (qNone == pNone)
                        Require(q.Date < p.Date || (q.Date == p.Date && std::strcmp(q.Time, p.Time) <= 0));
                }
            }
        }
    }
    std::size_t item = 0;
    for (std::int32_t i = 0; i < survey.PointCount; ++i) {
        const TSurveyPoint& p = survey.PointTable[i];
        if (i > 0 && CompareTextNoCase(p.MAC, survey.PointTable[i - 1].MAC) == 0)
            continue;
        Require(item < list.size());
        const std::string& text = list[item++].Text;
        const std::size_t macLength = std::strlen(p.MAC);
        Require(text.size() > macLength && text.compare(0, macLength, p.MAC) == 0 && text[macLength] == ' ');
        Require(text.find_first_of("\r\n") == std::string::npos);
    }
    Require(item == list.size());
}

template <std::size_t N>
bool SameField(const char (&a)[N], const char (&b)[N])
{
    return std::memcmp(a, b, N) == 0;
}

void RequireSameRecord(const TSurveyPoint& a, const TSurveyPoint& b)
{
    Require(SameField(a.Latitude, b.Latitude) && SameField(a.Longitude, b.Longitude) && SameField(a.SSID, b.SSID)
            && SameField(a.MAC, b.MAC) && SameField(a.Time, b.Time) && a.Signal == b.Signal && a.Noise == b.Noise
            && a.SNR == b.SNR && a.Flags == b.Flags && a.ChannelBits == b.ChannelBits && a.Date == b.Date
            && a.Sequence == b.Sequence && a.Channel == b.Channel && a.FileIndex == b.FileIndex
            && a.Security == b.Security);
}

SurveyOpenResult LoadInParts(SurveyData& survey, std::string_view bytes, unsigned parts)
{
    std::vector<SurveyInput> inputs;
    inputs.push_back({"survey", ByteBuffer(bytes)});
    ReadThreads threads;
    threads.Count = parts;
    threads.MinPartBytes = parts == 1 ? SIZE_MAX : 1;
    return LoadSurveysWith(survey, std::move(inputs), LoadOptions(), threads);
}

// In many parts the bytes read as in one; ordered by keys on several threads
// the records come out as the comparison sort puts them.
void CheckParts(std::string_view bytes)
{
    SurveyData one, many;
    const SurveyOpenResult a = LoadInParts(one, bytes, 1);
    const SurveyOpenResult b = LoadInParts(many, bytes, 5);
    Require(a.Status == b.Status && a.FileIndex == b.FileIndex && a.LineIndex == b.LineIndex);
    Require(one.PointCount == many.PointCount && one.SlotCount == many.SlotCount
            && one.HasExtendedFields == many.HasExtendedFields);
    const SurveySummary& s = one.Summary;
    const SurveySummary& t = many.Summary;
    Require(s.NoFixLeftOut == t.NoFixLeftOut && s.OtherRadioRows == t.OtherRadioRows
            && s.ClientRows == t.ClientRows && s.UnreadableRows == t.UnreadableRows && s.FirstUnreadableFile == t.FirstUnreadableFile
            && s.FirstUnreadableLine == t.FirstUnreadableLine);
    for (std::int32_t i = 0; i < one.PointCount; ++i)
        RequireSameRecord(one.PointTable[i], many.PointTable[i]);

    SortPointsByComparison(one.PointTable.get(), one.PointCount, PointSelection(2));
    SortThreads threads;
    threads.Count = 3;
    threads.MinRecords = 1;
    Require(SortByKeys(many.PointTable.get(), static_cast<std::size_t>(many.PointCount), SortMode::Signal, threads));
    for (std::int32_t i = 0; i < one.PointCount; ++i)
        RequireSameRecord(one.PointTable[i], many.PointTable[i]);
}

// However its quotes fall, a WiGLE row takes at most a few lines, and more
// than one only with the header's number of fields; the reader accounts for
// each row once: read, left out or skipped. An open quote can thus never
// take the rows after it along.
void CheckWigleRows(std::string_view bytes)
{
    if (!IsWigleCsv(bytes))
        return;
    const std::size_t head = WigleHeadSize(bytes);
    if (head >= bytes.size())
        return;
    std::vector<std::string_view> fields;
    std::uint64_t line = 0;
    CsvRows headRows(bytes, 0);
    if (bytes.substr(0, 10) == "WigleWifi-")
        headRows.Next(fields, line, false);
    Require(headRows.Next(fields, line, false) && headRows.Position() == head);
    const std::size_t headerFields = fields.size();

    CsvRows rows(bytes, headerFields, head, headRows.Line());
    std::uint64_t count = 0;
    while (rows.Next(fields, line, true)) {
        ++count;
        const std::uint64_t lines = rows.LinesRead() - line;
        Require(lines >= 1 && lines <= CsvRows::kMostExtraLines + 1);
        Require(lines == 1 || fields.size() == headerFields);
    }
    SurveyData survey;
    LoadInParts(survey, bytes, 1);
    const SurveySummary& s = survey.Summary;
    Require(count == s.Observations + s.NoFixLeftOut + s.OtherRadioRows + s.UnreadableRows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SurveyData survey;
    SelectorList list;
    for (std::int32_t selection = 0; selection <= 3; ++selection) {
        LoadOptions options;
        options.KeepNoFix = selection % 2 == 1;
        std::vector<SurveyInput> inputs;
        inputs.push_back({"survey", ByteBuffer(bytes)});
        const SurveyOpenResult result = OpenSurveys(survey, list, std::move(inputs), PointSelection(selection), options);
        CheckOpened(survey, list, result, selection, 1);
        CheckAllItems(list, selection % 2 == 0);
    }
    std::vector<SurveyInput> halves;
    halves.push_back({"first", ByteBuffer(bytes.substr(0, size / 2))});
    halves.push_back({"second", ByteBuffer(bytes.substr(size / 2))});
    const SurveyOpenResult result = OpenSurveys(survey, list, std::move(halves), PointSelection(2), LoadOptions());
    CheckOpened(survey, list, result, 2, 2);
    CheckParts(bytes);
    CheckWigleRows(bytes);
    return 0;
}
