#include "point_details.h"

#include <charconv>
#include <cmath>

#include "ascii.h"
#include "chunk_writer.h"
#include "exact_decimal.h"
#include "map_writer.h"
#include "survey_data.h"
#include "text_writer.h"
#include "xml_text.h"

namespace brisolde {

using namespace textout;

namespace {

// `-?digits[.digits]`, `-?digits.` or `-?.digits`, read as a double.
bool ReadCoordinate(std::string_view text, double& value)
{
    std::string_view number = text;
    const bool negative = !number.empty() && number.front() == '-';
    if (negative)
        number.remove_prefix(1);
    std::size_t digits = 0;
    int fractionDigits = 0;
    bool point = false;
    std::uint64_t mantissa = 0;
    for (const char c : number) {
        if (IsDigit(c)) {
            ++digits;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            fractionDigits += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    if (ExactDecimal(mantissa, static_cast<int>(digits), fractionDigits, value)) {
        value = negative ? -value : value;
        return true;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool IsLeapYear(std::uint32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsValidDate(std::uint32_t date)
{
    const std::uint32_t year = date / 10000;
    const std::uint32_t month = date / 100 % 100;
    const std::uint32_t day = date % 100;
    constexpr std::uint32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    return day <= kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// "hh:mm:ss" of a day.
bool IsValidTime(std::string_view time)
{
    if (time.size() != 8 || time[2] != ':' || time[5] != ':')
        return false;
    for (const std::size_t i : {0, 1, 3, 4, 6, 7}) {
        if (!IsDigit(time[i]))
            return false;
    }
    const auto two = [&](std::size_t i) { return (time[i] - '0') * 10 + (time[i + 1] - '0'); };
    return two(0) < 24 && two(3) < 60 && two(6) < 60;
}

char* PutDate(char* p, std::uint32_t date)
{
    p = PutUnsigned(p, date / 10000, 4);
    p = Put(p, '-');
    p = PutTwoDigits(p, date / 100 % 100);
    p = Put(p, '-');
    return PutTwoDigits(p, date % 100);
}

std::string_view BaseName(std::string_view path)
{
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\:");
#else
    const std::size_t slash = path.rfind('/');
#endif
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Room for "Label: " and a number of at most 11 characters with a unit.
constexpr std::size_t kNumberLineSize = 32;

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

bool ReadPosition(const TSurveyPoint& point, double& latitude, double& longitude)
{
    return ReadCoordinate(FieldText(point.Latitude), latitude) &&
           ReadCoordinate(FieldText(point.Longitude), longitude) && std::fabs(latitude) <= 90.0 &&
           std::fabs(longitude) <= 180.0;
}

std::string_view SecurityName(SecurityClass security)
{
    switch (security) {
    case SecurityClass::Open:
        return "Open";
    case SecurityClass::WEP:
        return "WEP";
    case SecurityClass::WPA:
        return "WPA";
    case SecurityClass::WPA2:
        return "WPA2";
    case SecurityClass::WPA3:
        return "WPA3";
    case SecurityClass::Encrypted:
        return "Encrypted";
    case SecurityClass::Unknown:
        return "Unknown";
    }
    return "Unknown";
}

std::string SurveyTitle(const SurveyData& survey)
{
    std::string title;
    for (const std::string& name : survey.FileNames) {
        if (!title.empty())
            title += ", ";
        title += BaseName(name);
    }
    return title.empty() ? std::string("Survey") : title;
}

void PutPointName(ChunkWriter& out, const TSurveyPoint& point, const ExportContext& context)
{
    const ExportOptions& options = context.Options;
    const std::string_view ssid = FieldText(point.SSID);
    bool any = false;
    if (context.LabelChannel && point.Channel != 0) {
        char* p = out.Room(5);
        out.Commit(PutUnsigned(p, point.Channel));
        any = true;
    }
    if (options.IncludeSSID && !ssid.empty()) {
        if (any)
            out.Put(" ");
        PutXmlText(out, ssid);
        any = true;
    }
    if (options.IncludeMAC || !any) {
        if (any)
            out.Put(" ");
        PutXmlText(out, FieldText(point.MAC));
    }
}

void PutPointDescription(ChunkWriter& out, const TSurveyPoint& point, const ExportContext& context)
{
    // Details that are not known (a hidden network's SSID, channel 0, no
    // date or time) are left out.
    const std::string_view ssid = FieldText(point.SSID);
    if (!ssid.empty()) {
        out.Put("SSID: ");
        PutXmlText(out, ssid);
        out.Put("\n");
    }
    out.Put("MAC: ");
    PutXmlText(out, FieldText(point.MAC));
    if (point.Channel != 0)
        PutNumberLine(out, "\nChannel: ", point.Channel, "");
    out.Put("\nSecurity: ");
    out.Put(SecurityName(point.Security));
    PutNumberLine(out, "\nSignal: ", SignalDbm(point.Signal), " dBm");
    PutNumberLine(out, "\nSNR: ", point.SNR, " dB");
    if (IsValidDate(point.Date)) {
        char* p = out.Room(kNumberLineSize);
        out.Commit(PutDate(Put(p, "\nDate: "), point.Date));
    }
    const std::string_view time = FieldText(point.Time);
    if (!time.empty()) {
        out.Put("\nTime: ");
        PutXmlText(out, time);
    }
    const std::vector<std::string>& files = context.Survey.FileNames;
    if (files.size() > 1 && point.FileIndex < files.size()) {
        out.Put("\nFile: ");
        PutXmlText(out, files[point.FileIndex]);
    }
}

char* PutDateTime(char* out, const TSurveyPoint& point)
{
    const std::string_view time = FieldText(point.Time);
    if (!IsValidDate(point.Date) || !IsValidTime(time))
        return out;
    char* p = PutDate(out, point.Date);
    p = Put(p, 'T');
    p = Put(p, time);
    return Put(p, 'Z');
}

}  // namespace brisolde
