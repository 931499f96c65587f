// airodump-ng's log (PREFIX-NN.log.csv, written with --gpsd): a header line,
// then one line per access point or client heard, never quoted.

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ascii.h"
#include "coordinate.h"
#include "dbm_signal.h"
#include "line_reader.h"
#include "record_text.h"
#include "survey_readers.h"
#include "wigle_reader.h"

namespace brisolde {

namespace {

constexpr std::string_view kHeaderStart = "LocalTime, GPSTime, ESSID, BSSID,";

// LocalTime, GPSTime, then the ESSID, which may hold commas, then these.
enum TailField { Bssid, Power, Security, Latitude, Longitude, LatitudeError, LongitudeError, Type, kTailFields };
constexpr std::size_t kLeadFields = 2;
constexpr std::size_t kMinFields = kLeadFields + 1 + kTailFields;

// " WPA2 ", " WPA2  WPA ", " WEP ", " OPN": the strongest word decides; a
// field with none of them (the single space of a row written before the
// beacon was read) leaves the class unknown.
SecurityClass SecurityFromWords(std::string_view field)
{
    struct Word {
        std::string_view Text;
        SecurityClass Class;
    };
    static constexpr Word kWords[] = {{"WPA2", SecurityClass::WPA2},
                                      {"WPA", SecurityClass::WPA},
                                      {"WEP", SecurityClass::WEP},
                                      {"OPN", SecurityClass::Open}};
    bool found = false;
    SecurityClass strongest = SecurityClass::Open;
    std::size_t pos = 0;
    while (pos < field.size()) {
        while (pos < field.size() && field[pos] == ' ')
            ++pos;
        const std::size_t end = std::min(field.find(' ', pos), field.size());
        const std::string_view word = field.substr(pos, end - pos);
        for (const Word& known : kWords) {
            if (word == known.Text && (!found || known.Class > strongest)) {
                strongest = known.Class;
                found = true;
            }
        }
        pos = end;
    }
    return found ? strongest : SecurityClass::Unknown;
}

// The fields of a line between its commas, sixteen bytes looked at a time.
void SplitAtCommas(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    const char* const begin = line.data();
    const std::size_t size = line.size();
    std::size_t start = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    for (; i + 16 <= size; i += 16) {
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i)), comma)));
        while (mask) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            fields.emplace_back(begin + start, at - start);
            start = at + 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < size; ++i) {
        if (begin[i] == ',') {
            fields.emplace_back(begin + start, i - start);
            start = i + 1;
        }
    }
    fields.emplace_back(begin + start, size - start);
}

bool ReadPower(std::string_view text, std::int64_t& dbm)
{
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() > 8)
        return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(static_cast<unsigned char>(text[i])))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    dbm = text[0] == '-' ? -value : value;
    return true;
}

// A row the log wrote before the access point's beacon was read.
bool IsFirstRowOfAccessPoint(const TSurveyPoint& point)
{
    return point.SSID[0] == '\0' && point.Security == SecurityClass::Unknown;
}

void SetSecurity(TSurveyPoint& point, SecurityClass security)
{
    point.Security = security;
    point.Flags = PrivacyFlag(security);
}

// The log's position errors are gpsd's estimates in metres along each axis
// (0 when the receiver gives none): the larger is the accuracy.
void SetAccuracy(TSurveyPoint& point, std::string_view latitudeError, std::string_view longitudeError)
{
    float latitude = 0;
    float longitude = 0;
    if (!ReadMetres(latitudeError, latitude) || !ReadMetres(longitudeError, longitude) || latitude <= 0
        || longitude <= 0)
        return;
    point.Accuracy = std::max(latitude, longitude);
    point.Measured |= kMeasuredAccuracy;
}

}  // namespace

bool IsAirodumpLog(std::string_view text)
{
    return text.substr(0, kHeaderStart.size()) == kHeaderStart;
}

std::size_t AirodumpHeadSize(std::string_view text)
{
    std::string_view header;
    LineReader lines(text);
    if (!lines.Next(header))
        return 0;
    std::size_t end = header.size();
    if (end < text.size() && text[end] == '\r')
        ++end;
    if (end < text.size() && text[end] == '\n')
        ++end;
    return end;
}

PartSurvey SurveyAirodumpPart(std::string_view text, std::size_t begin, std::size_t end)
{
    PartSurvey part;
    const std::string_view lines = text.substr(begin, end - begin);
    part.End = begin + lines.size();
    const auto rowStart = [](char c) { return c != '\n' && c != '\r'; };
    if (!lines.empty() && rowStart(lines[0]))
        ++part.Slots;
    part.Breaks = VisitLineStarts(lines, [&](std::size_t p) { part.Slots += rowStart(lines[p]) ? 1 : 0; }).Breaks;
    return part;
}

ReadOutcome ReadAirodumpLog(std::string_view text, const ReadContext& context)
{
    ReadOutcome outcome;
    outcome.NeedsFinish = true;  // first rows take their ESSID from a later row
    SurveySummary& summary = *context.Summary;
    const std::size_t end = context.End < text.size() ? context.End : text.size();
    LineReader lines(text.substr(context.Begin, end - context.Begin));
    PassedBytes passed(context);
    std::vector<std::string_view> fields;
    std::string time;
    std::string_view line;
    outcome.LineCount = context.FirstLine;
    outcome.Reached = end;
    for (std::uint64_t index = context.FirstLine; lines.Next(line); ++index) {
        outcome.LineCount = index + 1;
        passed.Passed(static_cast<std::size_t>(line.data() - text.data()));
        if (index == 0 || line.empty())
            continue;  // the header, a blank line

        SplitAtCommas(line, fields);
        if (fields.size() < kMinFields) {
            summary.AddUnreadable(context.FileIndex, index + 1);
            continue;
        }
        const std::string_view* const tail = fields.data() + fields.size() - kTailFields;
        if (tail[Type] == "Client") {
            ++summary.ClientRows;
            continue;
        }
        TSurveyPoint& point = context.Table[outcome.RecordCount];
        std::int64_t dbm = 0;
        const PositionKind position = ClassifyPosition(tail[Latitude], tail[Longitude]);
        CopyCleanText(point.MAC, tail[Bssid]);
        if (tail[Type] != "AP" || position == PositionKind::NotNumbers || !ReadPower(tail[Power], dbm)
            || point.MAC[0] == '\0') {
            summary.AddUnreadable(context.FileIndex, index + 1);
            continue;
        }
        if (!context.KeepNoFix && position != PositionKind::Fix) {
            ++summary.NoFixLeftOut;
            continue;
        }
        // The ESSID is what lies between the times and the BSSID.
        const char* const essidBegin = fields[kLeadFields].data();
        const char* const essidEnd = tail[Bssid].data() - 1;
        CopyCleanText(point.SSID, std::string_view(essidBegin, static_cast<std::size_t>(essidEnd - essidBegin)));
        CopyText(point.Latitude, tail[Latitude]);
        CopyText(point.Longitude, tail[Longitude]);
        // GPSTime is UTC; "1900-01-00 00:00:00" (no time from the receiver)
        // is no date, and a time without a real date is no time either.
        // LocalTime carries no zone and is not used.
        std::memset(point.Time, 0, sizeof point.Time);
        point.Date = 0;
        if (ReadFirstSeen(fields[1], point.Date, time) && point.Date != 0)
            std::memcpy(point.Time, time.data(), time.size());
        else
            point.Date = 0;
        // -1 is the log's own word for no reading, as 0 is before the first
        // beacon; the log has no noise.
        SetSignalFromDbm(point, dbm == -1 ? std::nullopt : std::optional<std::int64_t>(dbm));
        SetSecurity(point, SecurityFromWords(tail[Security]));
        point.ChannelBits = 0;
        point.Channel = 0;  // the log names no channel, frequency or altitude
        ClearOptionalDetails(point);
        SetAccuracy(point, tail[LatitudeError], tail[LongitudeError]);
        point.Sequence = static_cast<std::uint32_t>(context.FirstSequence + index);
        point.FileIndex = context.FileIndex;
        ++outcome.RecordCount;
    }
    return outcome;
}

void FillAirodumpFirstRows(TSurveyPoint* records, std::size_t count, SurveySummary&)
{
    // The first rows still waiting for a later row of their access point.
    std::unordered_map<std::string_view, std::vector<std::size_t>> waiting;
    for (std::size_t i = 0; i < count; ++i)
        if (IsFirstRowOfAccessPoint(records[i]))
            waiting[records[i].MAC].push_back(i);
    for (std::size_t i = 0; i < count && !waiting.empty(); ++i) {
        const TSurveyPoint& carrier = records[i];
        if (IsFirstRowOfAccessPoint(carrier))
            continue;
        const auto found = waiting.find(carrier.MAC);
        if (found == waiting.end())
            continue;
        for (std::size_t first : found->second) {
            if (first > i)
                continue;
            std::memcpy(records[first].SSID, carrier.SSID, sizeof carrier.SSID);
            SetSecurity(records[first], carrier.Security);
        }
        std::erase_if(found->second, [i](std::size_t first) { return first < i; });
        if (found->second.empty())
            waiting.erase(found);
    }
}

}  // namespace brisolde
