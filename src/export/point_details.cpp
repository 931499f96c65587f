/*
 * Turns a survey record, with an optional position estimate, into the texts map formats share: a
 * name, a description of several lines, and a list of named fields. Name and description go
 * straight to a ChunkWriter, which lends room for a number and is then told where the text ended.
 * DetailFields instead gathers views of texts, which PutDetailText writes out one by one.
 * Description and fields test an estimate in the same order, first moving, then existing, then
 * having a radius, so a change to one path usually concerns the other too.
 */
#include "point_details.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "ascii.h"
#include "chunk_writer.h"
#include "coordinate.h"
#include "date_time.h"
#include "estimated_position.h"
#include "exact_decimal.h"
#include "map_writer.h"
#include "radio_kind.h"
#include "survey_data.h"
#include "text_writer.h"
#include "utc_time.h"
#include "xml_text.h"

namespace brisolde {

using namespace textout;

namespace {

// A coordinate that reads as a decimal number, as a double.
bool ReadCoordinate(std::string_view text, double& value)
{
    if (!IsDecimalNumber(text))
        return false;
    // The sign is taken off before the digits are gathered and put back on the result: "-12.5"
    // gives mantissa 125, three digits, one of them a fraction digit, then 12.5 and at last -12.5.
    const bool negative = text.front() == '-';
    std::size_t digits = 0;
    int fractionDigits = 0;
    bool point = false;
    std::uint64_t mantissa = 0;
    for (const char c : text.substr(negative ? 1 : 0)) {
        if (c == '.') {
            point = true;
            continue;
        }
        ++digits;
        // A very long text can wrap this unsigned value, so the digit count is passed along with
        // it to ExactDecimal.
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        fractionDigits += point ? 1 : 0;
    }
    if (ExactDecimal(mantissa, static_cast<int>(digits), fractionDigits, value)) {
        value = negative ? -value : value;
        return true;
    }
    // Reads the text afresh when the short way declines it. A value out of a double's range, or
    // any character left over, makes the coordinate unreadable.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits a date held as the decimal number yyyymmdd: 20240501 gives 2024, then 05, then 01,
// written as "2024-05-01".
char* PutDate(char* p, std::uint32_t date)
{
    p = PutUnsigned(p, date / 10000, 4);
    p = Put(p, '-');
    p = PutTwoDigits(p, date / 100 % 100);
    p = Put(p, '-');
    return PutTwoDigits(p, date % 100);
}

// The result is a view into `path`, so it lives no longer than that text. On Windows a colon also
// ends the folder part: "C:walk.txt" gives "walk.txt".
std::string_view BaseName(std::string_view path)
{
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\:");
#else
    const std::size_t slash = path.rfind('/');
#endif
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Room for a label of at most 22 characters ("\nNot placed: heard in "), a
// number of at most 11 characters and a unit of at most 14 (" places up to ").
constexpr std::size_t kNumberLineSize = 48;
// Room for the second number of a line and its unit.
constexpr std::size_t kSecondNumberSize = 24;

// Label, number and unit share one reservation, so a longer label or unit must still fit
// kNumberLineSize with 11 characters kept for the number: 22 + 11 + 14 = 47 of 48.
void PutNumberLine(ChunkWriter& out, std::string_view label, std::int32_t value, std::string_view unit)
{
    char* p = out.Room(kNumberLineSize);
    p = Put(p, label);
    p = PutInt(p, value);
    out.Commit(Put(p, unit));
}

}  // namespace

bool HasValidPosition(const TSurveyPoint& point)
{
    double latitude = 0;
    double longitude = 0;
    return ReadPosition(point, latitude, longitude);
}

// Use the numbers only when this returns true: the latitude may already be set when the longitude
// fails or a range test rejects the pair. Both limits are inclusive.
bool ReadPosition(const TSurveyPoint& point, double& latitude, double& longitude)
{
    return ReadCoordinate(FieldText(point.Latitude), latitude) &&
           ReadCoordinate(FieldText(point.Longitude), longitude) && std::fabs(latitude) <= 90.0 &&
           std::fabs(longitude) <= 180.0;
}

std::string SurveyTitle(const SurveyData& survey)
{
    std::string title;
    for (const std::string& name : survey.FileNames) {
        // Tests the text gathered so far, not the position in the list, so an empty first name
        // leaves no leading comma.
        if (!title.empty())
            title += ", ";
        title += BaseName(name);
    }
    return title.empty() ? std::string("Survey") : title;
}

void PutPointName(ChunkWriter& out, const TSurveyPoint& point, const ExportContext& context,
                  PutTextFunction putText)
{
    if (!putText)
        putText = PutXmlText;
    const ExportOptions& options = context.Options;
    const std::string_view ssid = FieldText(point.SSID);
    // Whether something has been written yet; it decides both the separating space and the
    // fallback to the MAC.
    bool any = false;
    if (context.LabelChannel && point.Channel != 0) {
        char* p = out.Room(5);
        out.Commit(PutUnsigned(p, point.Channel));
        any = true;
    }
    if (options.IncludeSSID && !ssid.empty()) {
        if (any)
            out.Put(" ");
        putText(out, ssid);
        any = true;
    }
    // With the MAC option off, channel 0 and an empty SSID would otherwise leave the point without
    // a name.
    if (options.IncludeMAC || !any) {
        if (any)
            out.Put(" ");
        putText(out, FieldText(point.MAC));
    }
}

void PutPointDescription(ChunkWriter& out, const TSurveyPoint& point, const ExportContext& context,
                         const PositionEstimate* estimate)
{
    // Details that are not known (a hidden network's SSID, channel 0, a
    // signal or SNR the survey did not measure, no date or time) are left out.
    const std::string_view ssid = FieldText(point.SSID);
    if (!ssid.empty()) {
        out.Put("SSID: ");
        PutXmlText(out, ssid);
        out.Put("\n");
    }
    // The SSID line ends with a line feed while every line after this one begins with one, so the
    // text has neither a blank line at the top nor a line end at the bottom.
    out.Put("MAC: ");
    PutXmlText(out, FieldText(point.MAC));
    if (point.Channel != 0)
        PutNumberLine(out, "\nChannel: ", point.Channel, "");
    out.Put("\nSecurity: ");
    out.Put(SecurityName(point.Security));
    if (HasSignal(point))
        PutNumberLine(out, "\nSignal: ", SignalDbm(point.Signal), " dBm");
    if (HasSnr(point))
        PutNumberLine(out, "\nSNR: ", point.SNR, " dB");
    if (KnownDate(point.Date) != 0) {
        char* p = out.Room(kNumberLineSize);
        out.Commit(PutDate(Put(p, "\nDate: "), point.Date));
    }
    const std::string_view time = FieldText(point.Time);
    if (IsTimeOfDay(time)) {
        out.Put("\nTime: ");
        PutXmlText(out, time);
        if (HasLocalTime(point))
            out.Put(" local time");
    }
    const std::vector<std::string>& files = context.Survey.FileNames;
    // A single file would say the same for every point, so it is not named; the index test keeps a
    // stray FileIndex from reading past the list.
    if (files.size() > 1 && point.FileIndex < files.size()) {
        out.Put("\nFile: ");
        PutXmlText(out, files[point.FileIndex]);
    }
    if (!estimate)
        return;
    if (estimate->Moving()) {
        // Integer tenths give one decimal without floating-point formatting: 34 is written as
        // "3.4".
        const std::int32_t tenths = SpanTenthsOfKilometre(*estimate);
        char* p = out.Room(kNumberLineSize + kSecondNumberSize);
        p = PutInt(Put(p, "\nNot placed: heard in "), estimate->Places);
        p = PutInt(Put(p, " places up to "), tenths / 10);
        p = Put(Put(p, '.'), static_cast<char>('0' + tenths % 10));
        out.Commit(Put(p, " km apart"));
        return;
    }
    if (!estimate->Exists())
        return;
    PutNumberLine(out, "\nEstimated from ", estimate->Observations,
                  estimate->Observations == 1 ? " observation" : " observations");
    if (estimate->HasRadius()) {
        const EstimateConfidence confidence = context.Options.EstimateConfidence;
        // Continues the "Estimated from" line. Two numbers fit one number line here: 15 + 11 + 4 +
        // 11 + 3 = 44 characters.
        char* p = out.Room(kNumberLineSize);
        p = PutInt(Put(p, ", within about "), WrittenRegionAt(*estimate, confidence).RadiusMetres);
        p = PutInt(Put(p, " m ("), ConfidencePercent(confidence));
        out.Commit(Put(p, " %)"));
    }
    if (estimate->OneSided)
        out.Put(", seen from one side of the road; it may be on the other side");
}

namespace {

// Names, kinds and order must match what DetailFields adds for DetailColumns::Kml. The two
// estimate columns have to stay at the end, because KmlDetailColumns drops them by cutting the
// tail: 8 - 2 leaves 6.
constexpr std::array<DetailColumn, 8> kKmlColumns{{{"ssid", DetailKind::SurveyText},
                                                   {"mac", DetailKind::SurveyText},
                                                   {"channel", DetailKind::Number},
                                                   {"security", DetailKind::PlainText},
                                                   {"signal_dbm", DetailKind::Number},
                                                   {"time", DetailKind::PlainText},
                                                   {"observations", DetailKind::Number},
                                                   {"radius_m", DetailKind::Number}}};
// The estimate's columns come last.
constexpr std::size_t kEstimateColumns = 2;

}  // namespace

std::span<const DetailColumn> KmlDetailColumns(bool estimated)
{
    const std::span<const DetailColumn> all(kKmlColumns);
    return estimated ? all : all.first(all.size() - kEstimateColumns);
}

// The fields are views into the record, the survey's file names and this object's own buffers, so
// the record and survey must outlive it.
DetailFields::DetailFields(const TSurveyPoint& point, const ExportContext& context, const PositionEstimate* estimate,
                           DetailColumns columns)
{
    const bool every = columns == DetailColumns::GeoJson;
    const std::string_view ssid = FieldText(point.SSID);
    if (!ssid.empty())
        AddText("ssid", ssid, DetailKind::SurveyText);
    AddText("mac", FieldText(point.MAC), DetailKind::SurveyText);
    if (point.Channel != 0)
        AddNumber("channel", point.Channel);
    AddText("security", SecurityName(point.Security), DetailKind::PlainText);
    // A survey read with its Bluetooth devices tells each feature's radio.
    if (every && context.Survey.BluetoothRead)
        AddText("kind", GeoJsonKindName(RadioKindOf(point.Security)), DetailKind::PlainText);
    if (HasSignal(point))
        AddNumber("signal_dbm", SignalDbm(point.Signal));
    if (every && HasSnr(point))
        AddNumber("snr_db", point.SNR);
    static_assert(sizeof(time_) == kDateTimeSize);
    // PutDateTime returns its own start when it writes nothing, and then the time field is left
    // out.
    const char* const timeEnd = PutDateTime(time_.data(), point);
    if (timeEnd != time_.data())
        AddText("time", std::string_view(time_.data(), static_cast<std::size_t>(timeEnd - time_.data())),
                DetailKind::PlainText);
    const std::vector<std::string>& files = context.Survey.FileNames;
    if (every && files.size() > 1 && point.FileIndex < files.size())
        AddText("file", files[point.FileIndex], DetailKind::SurveyText);
    if (!estimate)
        return;
    // Comes before the existence test, so a moving access point gets no observations or radius
    // field, and in KML no estimate field at all.
    if (estimate->Moving()) {
        if (every)
            AddText("moving", "true", DetailKind::Flag);
        return;
    }
    if (!estimate->Exists())
        return;
    AddNumber("observations", estimate->Observations);
    if (estimate->HasRadius()) {
        const WrittenRegion region = WrittenRegionAt(*estimate, context.Options.EstimateConfidence);
        AddNumber("radius_m", region.RadiusMetres);
        if (every && region.Elliptic) {
            AddNumber("semi_major_m", region.SemiMajorMetres);
            AddNumber("semi_minor_m", region.SemiMinorMetres);
            AddNumber("bearing_deg", region.BearingDegrees);
        }
    }
    if (every && estimate->OneSided)
        AddText("one_sided", "true", DetailKind::Flag);
}

// Neither count is checked against its array. The fullest GeoJSON record has exactly 15 fields, 8
// of them numbers, so a new field needs kMostFields raised, and a new number a larger numbers_.
void DetailFields::AddText(std::string_view name, std::string_view text, DetailKind kind)
{
    fields_[count_++] = {name, text, kind};
}

// Each number gets a buffer of its own, since its field keeps a view of it. The longest,
// "-2147483648", takes 11 of the 12 characters; no terminating zero is written.
void DetailFields::AddNumber(std::string_view name, std::int32_t value)
{
    char* const start = numbers_[numbersUsed_++].data();
    fields_[count_++] = {name, std::string_view(start, static_cast<std::size_t>(PutInt(start, value) - start)),
                         DetailKind::Number};
}

// `putText` is called for survey bytes alone and has no default here, unlike in PutPointName.
void PutDetailText(ChunkWriter& out, const DetailField& field, PutTextFunction putText)
{
    if (field.Kind == DetailKind::SurveyText)
        putText(out, field.Text);
    else
        out.Put(field.Text);
}

// Fills the 20 bytes exactly, 10 for the date, 'T', 8 for the time and 'Z', with no terminating
// zero. Callers detect a missing time by comparing the result with `out`.
char* PutDateTime(char* out, const TSurveyPoint& point)
{
    const std::string_view time = FieldText(point.Time);
    if (KnownDate(point.Date) == 0 || !IsTimeOfDay(time) || HasLocalTime(point))
        return out;
    char* p = PutDate(out, point.Date);
    p = Put(p, 'T');
    // A time of seven characters has a one-digit hour: "9:05:07" becomes "09:05:07".
    if (time.size() == 7)
        p = Put(p, '0');  // the hour in two digits
    p = Put(p, time);
    return Put(p, 'Z');
}

char* PutUtcSeconds(char* out, std::int64_t seconds)
{
    // A temporary record carries the date and time through PutDateTime, so both functions share
    // one set of checks and one layout.
    TSurveyPoint point{};
    WriteUtcTime(seconds, point.Date, point.Time);
    return PutDateTime(out, point);
}

}  // namespace brisolde
