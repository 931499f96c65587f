// WiGLE CSV, as the WiGLE app, Kismet and ESP wardrivers write it: an
// optional "WigleWifi-" line, a header naming the columns, then one row per
// observation of a Wi-Fi network, Bluetooth device or cell.

#include "wigle_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "ascii.h"
#include "capability_table.h"
#include "channel.h"
#include "coordinate.h"
#include "csv_rows.h"
#include "date_time.h"
#include "dbm_signal.h"
#include "exact_decimal.h"
#include "line_reader.h"
#include "radio_kind.h"
#include "record_text.h"
#include "survey_readers.h"

namespace brisolde {

namespace {

constexpr std::string_view kVersionLine = "WigleWifi-";
constexpr std::string_view kBareHeader = "MAC,SSID,";

// Where each known column stands in a row, counted from 0; -1 means the header does not name it.
// FieldOf and OptionalInteger both take that -1 as a missing field.
struct Columns {
    int Mac = -1;
    int Ssid = -1;
    int AuthMode = -1;
    int FirstSeen = -1;
    int Channel = -1;
    int Frequency = -1;
    int Rssi = -1;
    int Latitude = -1;
    int Longitude = -1;
    int Altitude = -1;
    int Accuracy = -1;
    int Type = -1;
};

// Header names, with the names of the header-only variant beside them.
struct ColumnName {
    std::string_view Name;
    // A pointer to member lets one loop in FindColumns fill whichever column a name belongs to, so
    // another spelling needs only a line in the table below.
    int Columns::*Column;
};
constexpr ColumnName kColumnNames[] = {
    {"MAC", &Columns::Mac},
    {"SSID", &Columns::Ssid},
    {"AuthMode", &Columns::AuthMode},
    {"Encryption", &Columns::AuthMode},
    {"FirstSeen", &Columns::FirstSeen},
    {"Seen", &Columns::FirstSeen},
    {"Channel", &Columns::Channel},
    {"Frequency", &Columns::Frequency},
    {"RSSI", &Columns::Rssi},
    {"CurrentLatitude", &Columns::Latitude},
    {"Latitude", &Columns::Latitude},
    {"CurrentLongitude", &Columns::Longitude},
    {"Longitude", &Columns::Longitude},
    {"AltitudeMeters", &Columns::Altitude},
    {"AccuracyMeters", &Columns::Accuracy},
    {"Type", &Columns::Type},
};

// Matches header fields to columns without regard to case. The leftmost match keeps the column,
// because a column already set is skipped: with both "CurrentLatitude" and "Latitude" in the
// header, the one written first is read. Unknown names are passed over.
Columns FindColumns(const std::vector<std::string_view>& header)
{
    Columns columns;
    for (std::size_t i = 0; i < header.size() && i < 0x7FFF; ++i)
        for (const ColumnName& name : kColumnNames)
            if (columns.*name.Column < 0 && EqualsNoCase(header[i], name.Name))
                columns.*name.Column = static_cast<int>(i);
    return columns;
}

// Used to recognise a type in a row's last field when the type column gives none. A word missing
// here makes such a row count as Wi-Fi.
constexpr std::string_view kTypeWords[] = {"WIFI", "BT", "BLE", "GSM", "CDMA", "WCDMA", "LTE", "NR", "NFC"};

// The class of a Bluetooth row's Type ("BT", "BLE"); Unknown for any other.
SecurityClass BluetoothClassOfType(std::string_view type)
{
    for (const RadioKindInfo& kind : kRadioKinds) {
        if (kind.Kind != RadioKind::WiFi && EqualsNoCase(type, kind.WigleType))
            return kind.Class;
    }
    return SecurityClass::Unknown;
}

bool IsTypeWord(std::string_view text)
{
    return std::any_of(std::begin(kTypeWords), std::end(kTypeWords),
                       [text](std::string_view word) { return EqualsNoCase(text, word); });
}

// Kismet writes the SSID's bytes outside 32 to 126, commas and quotes as a
// backslash and three octal digits.
bool IsKismet(const std::vector<std::string_view>& versionLine)
{
    // Looks through the whole version line, since the field's place is not fixed. The key is
    // compared first, which also keeps the second substr from throwing on a field shorter than the
    // key. A version after the name does not matter, as only six characters are compared.
    constexpr std::string_view kKey = "appRelease=";
    for (std::string_view field : versionLine)
        if (field.substr(0, kKey.size()) == kKey && field.substr(kKey.size(), 6) == "Kismet")
            return true;
    return false;
}

// The WiGLE app wrote the phone's local time into its CSV files until
// release 2.78, UTC from then on. Its version line names the release as
// "appRelease=2.26"; other writers name theirs otherwise ("v0.13.10",
// "Kismet2023..."), with a third number ("1.2.0") or a word, and write UTC.
bool WritesLocalTimes(const std::vector<std::string_view>& versionLine)
{
    constexpr std::string_view kKey = "appRelease=";
    for (std::string_view field : versionLine) {
        if (field.substr(0, kKey.size()) != kKey)
            continue;
        const std::string_view release = field.substr(kKey.size());
        const std::size_t dot = release.find('.');
        if (dot == 0 || dot == std::string_view::npos || dot > 3 || release.size() - dot - 1 != 2)
            return false;
        std::uint32_t major = 0, minor = 0;
        for (std::size_t i = 0; i < release.size(); ++i) {
            if (i == dot)
                continue;
            if (!IsDigit(static_cast<unsigned char>(release[i])))
                return false;
            std::uint32_t& number = i < dot ? major : minor;
            number = number * 10 + static_cast<std::uint32_t>(release[i] - '0');
        }
        return major < 2 || (major == 2 && minor < 78);
    }
    return false;
}

// An integer field: an optional sign and digits, nothing else. Held within
// +-10^12.
bool ReadInteger(std::string_view text, std::int64_t& value)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        ++i;
    // Empty text or a sign alone is no integer.
    if (i == text.size())
        return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(static_cast<unsigned char>(text[i])))
            return false;
        // Capping after each digit keeps the product at 10^13 + 9 or less, so a digit string of
        // any length cannot overflow. Too large a number is held at the cap, not refused.
        v = std::min<std::int64_t>(v * 10 + (text[i] - '0'), 1000000000000);
    }
    value = negative ? -v : v;
    return true;
}

// The field of an optional column: `fallback` when the column or the row's
// field is missing; false when the field is there but not an integer.
bool OptionalInteger(const std::vector<std::string_view>& fields, int column, std::int64_t fallback,
                     std::int64_t& value)
{
    // A row may be shorter than the header, so the row's own size is checked as well as the
    // column.
    if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) {
        value = fallback;
        return true;
    }
    return ReadInteger(fields[static_cast<std::size_t>(column)], value);
}

// The field of a column, or empty text when the header or the row lacks it; callers cannot tell
// that from a field that is there but empty.
std::string_view FieldOf(const std::vector<std::string_view>& fields, int column)
{
    return column >= 0 && static_cast<std::size_t>(column) < fields.size() ? fields[static_cast<std::size_t>(column)]
                                                                           : std::string_view();
}

// Reads up to maxDigits digits from `pos` and leaves `pos` after them, also when it fails. A digit
// beyond the maximum stays unread, so the separator expected next refuses it: with at most two
// digits, "012-" stops before the 2.
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits,
                std::uint32_t& value)
{
    value = 0;
    std::size_t n = 0;
    while (pos < text.size() && n < maxDigits && IsDigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + static_cast<std::uint32_t>(text[pos++] - '0');
        ++n;
    }
    return n >= minDigits;
}

// Moves on only when the character matches, so a caller can try another one at the same place, as
// ReadWhen does with the space and the 'T'.
bool Expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

}  // namespace

SecurityClass SecurityFromAuthMode(std::string_view authMode)
{
    struct Rule {
        std::string_view Word;  // upper case
        SecurityClass Class;
    };
    // The first rule whose word is found decides, so the strongest comes
    // first; the words of an open network come last, and a text with none of
    // them (empty, Marauder's "[UNDEFINED]", "Misc") says nothing.
    static constexpr Rule kRules[] = {
        {"WPA3", SecurityClass::WPA3},    {"SAE", SecurityClass::WPA3},     {"OWE", SecurityClass::WPA3},
        {"SUITE_B", SecurityClass::WPA3}, {"SUITE-B", SecurityClass::WPA3}, {"WPA2", SecurityClass::WPA2},
        {"RSN", SecurityClass::WPA2},     {"WPA", SecurityClass::WPA},      {"WEP", SecurityClass::WEP},
        {"ESS", SecurityClass::Open},     {"IBSS", SecurityClass::Open},    {"OPEN", SecurityClass::Open},
        {"OPN", SecurityClass::Open},     {"NONE", SecurityClass::Open},
    };
    constexpr std::size_t kNone = std::size(kRules);
    // One pass over the text: at each letter that starts a word, every word
    // found there; the earliest rule of all found wins.
    std::size_t best = kNone;
    for (std::size_t i = 0; i < authMode.size() && best > 0; ++i) {
        const unsigned char c = FoldUpper(static_cast<unsigned char>(authMode[i]));
        if (c != 'W' && c != 'S' && c != 'O' && c != 'R' && c != 'E' && c != 'I' && c != 'N')
            continue;
        for (std::size_t rule = 0; rule < best; ++rule) {
            const std::string_view word = kRules[rule].Word;
            if (static_cast<unsigned char>(word[0]) == c && EqualsNoCase(authMode.substr(i, word.size()), word))
                best = rule;
        }
    }
    return best == kNone ? SecurityClass::Unknown : kRules[best].Class;
}

namespace {

// A file names a few security modes over and over: the last ones met, with
// their classes and their numbers in the part's capability table.
class AuthModeMemo {
public:
    explicit AuthModeMemo(CapabilityTable* table) : table_(table) {}

    struct Known {
        std::string Text;
        SecurityClass Class = SecurityClass::Unknown;
        std::uint16_t Number = 0;
        // Tells an empty slot from one that holds the empty text; without it an empty mode would
        // match a fresh slot and get number 0 without asking the table.
        bool Used = false;
    };

    // Returns the remembered entry or works it out into the next slot. The reference points into
    // the memo, and a later miss can overwrite that slot, so copy what is needed before calling
    // again.
    const Known& Find(std::string_view authMode)
    {
        for (const Known& known : known_)
            if (known.Used && known.Text.size() == authMode.size() && known.Text == authMode)
                return known;
        // Slots are replaced in turn, whether or not they were used lately: the ninth different
        // text takes the place of the first.
        Known& known = known_[next_++ % kKnown];
        known.Used = true;
        known.Text.assign(authMode);
        known.Class = SecurityFromAuthMode(authMode);
        // Without a table, as when the header has no security column, the number is 0.
        known.Number = table_ ? table_->Number(authMode) : 0;
        return known;
    }

private:
    static constexpr std::size_t kKnown = 8;
    CapabilityTable* table_;
    Known known_[kKnown];
    std::size_t next_ = 0;
};

// Reads exactly `count` digits; the caller must have made sure that many characters are there.
bool Digits(const char* p, std::size_t count, std::uint32_t& value)
{
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsDigit(static_cast<unsigned char>(p[i])))
            return false;
        value = value * 10 + static_cast<std::uint32_t>(p[i] - '0');
    }
    return true;
}

// FirstSeen's time as "hh:mm:ss" into `time` (nine bytes with the zero).
// A year outside the years surveys are made in leaves date and time
// unknown: the clock was not set.
bool ReadWhen(std::string_view text, std::uint32_t& date, char* time);

bool ReadWhenAsWritten(std::string_view text, std::uint32_t& date, char* time)
{
    std::uint32_t year, month, day, hour, minute, second;
    // The padded form "yyyy-mm-dd hh:mm:ss", then any other.
    const char* t = text.data();
    if (text.size() == 19 && t[4] == '-' && t[7] == '-' && t[10] == ' ' && t[13] == ':' && t[16] == ':'
        && Digits(t, 4, year) && Digits(t + 5, 2, month) && Digits(t + 8, 2, day) && Digits(t + 11, 2, hour)
        && Digits(t + 14, 2, minute) && Digits(t + 17, 2, second)) {
        date = KnownDate(year * 10000 + month * 100 + day);
        std::memcpy(time, t + 11, 8);
        time[8] = '\0';
        return true;
    }
    std::size_t pos = 0;
    if (!ReadNumber(text, pos, 4, 4, year) || !Expect(text, pos, '-') || !ReadNumber(text, pos, 1, 2, month)
        || !Expect(text, pos, '-') || !ReadNumber(text, pos, 1, 2, day)
        || !(Expect(text, pos, ' ') || Expect(text, pos, 'T')) || !ReadNumber(text, pos, 1, 2, hour)
        || !Expect(text, pos, ':') || !ReadNumber(text, pos, 1, 2, minute) || !Expect(text, pos, ':')
        || !ReadNumber(text, pos, 1, 2, second))
        return false;
    date = KnownDate(year * 10000 + month * 100 + day);
    time[0] = static_cast<char>('0' + hour / 10);
    time[1] = static_cast<char>('0' + hour % 10);
    time[2] = ':';
    time[3] = static_cast<char>('0' + minute / 10);
    time[4] = static_cast<char>('0' + minute % 10);
    time[5] = ':';
    time[6] = static_cast<char>('0' + second / 10);
    time[7] = static_cast<char>('0' + second % 10);
    time[8] = '\0';
    return true;
}

bool ReadWhen(std::string_view text, std::uint32_t& date, char* time)
{
    if (!ReadWhenAsWritten(text, date, time))
        return false;
    std::uint32_t year = 0;  // both forms read start with it
    if (!Digits(text.data(), 4, year) || !IsSurveyYear(year)) {
        date = 0;
        std::memset(time, 0, 9);
    }
    return true;
}

// A spreadsheet that saved the file again writes its dates in the order of
// its locale, "26/10/2017 14:07" or "10/26/2017 2:07:33 PM": the two numbers
// before the year wait in the record's date, marked, until the file's own
// dates tell which is the day (DecideSpreadsheetDates).
constexpr std::uint32_t kUndecidedDate = 0x80000000u;

bool ReadSpreadsheetWhen(std::string_view text, std::uint32_t& date, char* time)
{
    std::uint32_t first, second, year, hour, minute, secondOfMinute = 0;
    std::size_t pos = 0;
    if (!ReadNumber(text, pos, 1, 2, first) || pos >= text.size())
        return false;
    const char separator = text[pos];
    if ((separator != '/' && separator != '.' && separator != '-') || !Expect(text, pos, separator)
        || !ReadNumber(text, pos, 1, 2, second) || !Expect(text, pos, separator) || !ReadNumber(text, pos, 4, 4, year)
        || !Expect(text, pos, ' ') || !ReadNumber(text, pos, 1, 2, hour) || !Expect(text, pos, ':')
        || !ReadNumber(text, pos, 2, 2, minute))
        return false;
    if (Expect(text, pos, ':') && !ReadNumber(text, pos, 2, 2, secondOfMinute))
        return false;
    Expect(text, pos, ' ');
    if (pos < text.size()) {
        // A 12-hour clock: 12 AM is midnight, 12 PM noon.
        const unsigned char half = FoldUpper(static_cast<unsigned char>(text[pos]));
        if (text.size() - pos != 2 || (half != 'A' && half != 'P') || FoldUpper(static_cast<unsigned char>(text[pos + 1])) != 'M'
            || hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (half == 'P' ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || secondOfMinute > 59 || first < 1 || second < 1 || first > 31 || second > 31)
        return false;
    if (!IsSurveyYear(year)) {
        date = 0;
        std::memset(time, 0, 9);
        return true;
    }
    date = kUndecidedDate | (year * 10000 + first * 100 + second);
    const std::uint32_t parts[3] = {hour, minute, secondOfMinute};
    for (int i = 0; i < 3; ++i) {
        time[i * 3] = static_cast<char>('0' + parts[i] / 10);
        time[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
        time[i * 3 + 2] = i < 2 ? ':' : '\0';
    }
    return true;
}

}  // namespace

void DecideSpreadsheetDates(TSurveyPoint* records, std::size_t count, SurveySummary& summary)
{
    enum class Order { Unknown, DayFirst, MonthFirst };
    Order order = Order::Unknown;
    bool any = false;
    for (std::size_t i = 0; i < count && order == Order::Unknown; ++i) {
        if (!(records[i].Date & kUndecidedDate))
            continue;
        any = true;
        const std::uint32_t packed = records[i].Date & ~kUndecidedDate;
        const std::uint32_t first = packed / 100 % 100, second = packed % 100;
        if (first > 12 && second <= 12)
            order = Order::DayFirst;
        else if (second > 12 && first <= 12)
            order = Order::MonthFirst;
    }
    if (!any)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        TSurveyPoint& point = records[i];
        if (!(point.Date & kUndecidedDate))
            continue;
        const std::uint32_t packed = point.Date & ~kUndecidedDate;
        const std::uint32_t year = packed / 10000, first = packed / 100 % 100, second = packed % 100;
        // A day and month alike (3/3/2018) read the same either way.
        const bool same = first == second;
        point.Date = 0;
        if (order == Order::DayFirst || same)
            point.Date = KnownDate(year * 10000 + second * 100 + first);
        else if (order == Order::MonthFirst)
            point.Date = KnownDate(year * 10000 + first * 100 + second);
        if (point.Date == 0)
            ++summary.UnreadableDates;
    }
}

// Reads a plain decimal number that must fill the whole text. Empty text, a leading '+', an
// exponent and infinities are refused. On failure `metres` may already hold a value: "12x" leaves
// 12 there.
bool ReadMetres(std::string_view text, float& metres)
{
    // Most are a few digits with a point: the mantissa and the power of ten
    // are then exact floats, and their quotient in double, rounded to float,
    // is the correctly rounded value the full conversion below gives.
    const char* p = text.data();
    const char* const stop = p + text.size();
    const bool negative = p != stop && *p == '-';
    p += negative ? 1 : 0;
    // At most 12 characters after the sign, so the mantissa cannot overflow before its size is
    // checked below.
    if (p != stop && stop - p <= 12) {
        std::uint64_t mantissa = 0;
        const char* point = nullptr;
        for (; p != stop; ++p) {
            const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p) - '0');
            if (digit < 10)
                mantissa = mantissa * 10 + digit;
            else if (*p == '.' && !point)
                point = p;
            else
                break;
        }
        // These counts matter only if the loop reached the end. For "-12.5" the mantissa is 125
        // with 3 digits, 1 of them a fraction digit, and the result is -12.5.
        const int fractionDigits = point ? static_cast<int>(stop - point - 1) : 0;
        const int digits = static_cast<int>(text.size()) - (negative ? 1 : 0) - (point ? 1 : 0);
        double value = 0;
        // Below 2^24 the mantissa is an exact float, and so is a power of ten up to 10^10. A lone
        // "." has no digits and falls through to the full conversion, which refuses it.
        if (p == stop && digits > 0 && mantissa < (std::uint64_t{1} << 24) && fractionDigits <= 10
            && ExactDecimal(mantissa, digits, fractionDigits, value)) {
            metres = static_cast<float>(negative ? -value : value);
            return true;
        }
    }
    // The fixed format stops before an exponent, so "1e3" fails the test for the end of the text.
    // It still reads "inf" and "nan", hence the test for a finite value.
    const auto [parsed, error] = std::from_chars(text.data(), stop, metres, std::chars_format::fixed);
    return error == std::errc() && parsed == stop && std::isfinite(metres);
}

// Gives ReadWhen's result as a string, without the ending zero. Both outputs stay as they were
// when the text is no time.
bool ReadFirstSeen(std::string_view text, std::uint32_t& date, std::string& time)
{
    char buffer[9];
    if (!ReadWhen(text, date, buffer))
        return false;
    time.assign(buffer, 8);
    return true;
}

// Looks only at the first bytes and minds the case, unlike FindColumns, so a bare header must
// begin with exactly these capitals.
bool IsWigleCsv(std::string_view text)
{
    return text.substr(0, kVersionLine.size()) == kVersionLine || text.substr(0, kBareHeader.size()) == kBareHeader;
}

namespace {

// The lines before the rows: the optional version line and the header,
// each one line.
struct WigleHead {
    Columns Found;
    std::size_t Fields = 0;       // the header's
    bool Kismet = false;
    bool LocalTimes = false;      // the WiGLE app before release 2.78
    std::int32_t ErrorLine = -1;  // a header without a required column
    std::size_t RowsBegin = 0;    // where the rows start
    std::uint64_t RowsLine = 0;   // the line they start on
};

WigleHead ReadHead(std::string_view text, std::vector<std::string_view>& fields)
{
    WigleHead head;
    CsvRows rows(text, 0);
    std::uint64_t rowLine = 0;
    std::uint64_t headerLine = 0;
    if (text.substr(0, kVersionLine.size()) == kVersionLine) {
        headerLine = 1;
        if (rows.Next(fields, rowLine, false)) {
            head.Kismet = IsKismet(fields);
            head.LocalTimes = WritesLocalTimes(fields);
        }
    }
    const bool headerRead = rows.Next(fields, rowLine, false);
    head.Found = headerRead ? FindColumns(fields) : Columns{};
    head.Fields = headerRead ? fields.size() : 0;
    const Columns& c = head.Found;
    if (c.Mac < 0 || c.Ssid < 0 || c.Latitude < 0 || c.Longitude < 0) {
        head.ErrorLine = static_cast<std::int32_t>(headerLine);
        head.RowsBegin = text.size();
        return head;
    }
    head.RowsBegin = rows.Position();
    head.RowsLine = rows.Line();
    return head;
}

}  // namespace

std::size_t WigleHeadSize(std::string_view text)
{
    std::vector<std::string_view> fields;
    return ReadHead(text, fields).RowsBegin;
}

// Counts without parsing the fields. Slots counts lines that could start a row, so rows of other
// radios and rows that turn out unreadable are in it too.
PartSurvey SurveyWiglePart(std::string_view text, std::size_t begin, std::size_t end)
{
    PartSurvey part;
    const std::string_view lines = text.substr(begin, end - begin);
    // substr cuts an `end` beyond the text, so the end is taken from what was really covered.
    part.End = begin + lines.size();
    // A row starts on a line that is not blank.
    const auto rowStart = [](char c) { return !IsLineBreak(c); };
    // The part's first line is looked at here, before the starts that the visitor reports; the
    // empty test keeps lines[0] valid.
    if (!lines.empty() && rowStart(lines[0]))
        ++part.Slots;
    part.Breaks = VisitLineStarts(lines, [&](std::size_t p) {
                      part.Slots += rowStart(lines[p]) ? 1 : 0;
                  }).Breaks;
    return part;
}

ReadOutcome ReadWigleCsv(std::string_view text, const ReadContext& context)
{
    ReadOutcome outcome;
    SurveySummary& summary = *context.Summary;
    std::vector<std::string_view> fields;
    fields.reserve(32);

    const WigleHead head = ReadHead(text, fields);
    if (head.ErrorLine >= 0) {
        if (context.Begin == 0) {
            outcome.ErrorLine = head.ErrorLine;
            outcome.LineCount = static_cast<std::uint64_t>(head.ErrorLine) + 1;
        }
        outcome.Reached = text.size();
        return outcome;
    }
    const Columns& columns = head.Found;
    const bool kismet = head.Kismet;
    const auto coordinateFields = static_cast<std::size_t>(std::max(columns.Latitude, columns.Longitude)) + 1;

    const bool first = context.Begin <= head.RowsBegin;
    CsvRows rows(text, head.Fields, first ? head.RowsBegin : context.Begin,
                 first ? head.RowsLine : context.FirstLine, context.End);
    PassedBytes passed(context);
    AuthModeMemo authModes(columns.AuthMode >= 0 ? context.Capabilities : nullptr);
    std::uint64_t rowLine = 0;
    std::size_t reached = rows.Position();
    std::uint64_t linesReached = first ? head.RowsLine : context.FirstLine;
    for (;;) {
        // The rows before this one are done with.
        passed.Passed(rows.Position());
        if (!rows.Next(fields, rowLine, true))
            break;
        reached = rows.Position();
        linesReached = rows.Line();

        std::string_view type = FieldOf(fields, columns.Type);
        if (columns.Type < 0 || static_cast<std::size_t>(columns.Type) >= fields.size())
            type = IsTypeWord(fields.back()) ? fields.back() : std::string_view();
        const SecurityClass bluetooth = context.IncludeBluetooth ? BluetoothClassOfType(type) : SecurityClass::Unknown;
        if (!type.empty() && !EqualsNoCase(type, "WIFI") && bluetooth == SecurityClass::Unknown) {
            ++summary.OtherRadioRows;
            continue;
        }

        TSurveyPoint& point = context.Table[outcome.RecordCount];
        const std::string_view latitude = FieldOf(fields, columns.Latitude);
        const std::string_view longitude = FieldOf(fields, columns.Longitude);
        std::int64_t rssi, channel, frequency;
        // The app leaves a frequency it does not know empty.
        const int frequencyColumn = FieldOf(fields, columns.Frequency).empty() ? -1 : columns.Frequency;
        const PositionKind position = ClassifyPosition(latitude, longitude);
        bool readable = fields.size() >= coordinateFields && position != PositionKind::NotNumbers
                        && OptionalInteger(fields, columns.Rssi, kNoReadingDbm, rssi)
                        && OptionalInteger(fields, columns.Channel, 0, channel)
                        && OptionalInteger(fields, frequencyColumn, 0, frequency);
        if (readable) {
            CopyCleanText(point.MAC, FieldOf(fields, columns.Mac), false);
            readable = point.MAC[0] != '\0';
        }
        if (!readable) {
            summary.AddUnreadable(context.FileIndex, rowLine + 1);
            continue;
        }
        if (!context.KeepNoFix && position != PositionKind::Fix) {
            ++summary.NoFixLeftOut;
            continue;
        }

        CopyCleanText(point.SSID, FieldOf(fields, columns.Ssid), kismet);
        CopyText(point.Latitude, latitude);
        CopyText(point.Longitude, longitude);
        point.Date = 0;
        static_assert(sizeof point.Time >= 9);
        std::memset(point.Time, 0, sizeof point.Time);
        const std::string_view firstSeen = FieldOf(fields, columns.FirstSeen);
        if (!ReadWhen(firstSeen, point.Date, point.Time)) {
            if (ReadSpreadsheetWhen(firstSeen, point.Date, point.Time)) {
                outcome.NeedsFinish = outcome.NeedsFinish || (point.Date & kUndecidedDate) != 0;
            } else {
                point.Date = 0;
                std::memset(point.Time, 0, sizeof point.Time);
            }
        }
        // The file measures the signal (where it has the column) and never the noise.
        const bool hasRssi = columns.Rssi >= 0 && static_cast<std::size_t>(columns.Rssi) < fields.size();
        SetSignalFromDbm(point, hasRssi ? std::optional<std::int64_t>(rssi) : std::nullopt);
        if (head.LocalTimes)
            point.Measured |= kLocalTime;
        const AuthModeMemo::Known& authMode = authModes.Find(FieldOf(fields, columns.AuthMode));
        point.Security = authMode.Class;
        point.Capabilities = authMode.Number;
        point.ChannelBits = 0;
        point.Channel = static_cast<std::uint16_t>(channel > 0 && channel <= 0xFFFF ? channel
                                                                                      : ChannelFromFrequency(frequency));
        point.Frequency = FrequencyMhz(frequency);
        // A Bluetooth device has no Wi-Fi channel: the app writes its device
        // class and type where a network's channel and frequency go.
        if (bluetooth != SecurityClass::Unknown) {
            point.Security = bluetooth;
            point.Channel = point.Frequency = 0;
        }
        point.Flags = PrivacyFlag(point.Security);
        point.Altitude = point.Accuracy = 0;
        if (ReadMetres(FieldOf(fields, columns.Altitude), point.Altitude))
            point.Measured |= kMeasuredAltitude;
        else
            point.Altitude = 0;
        if (ReadMetres(FieldOf(fields, columns.Accuracy), point.Accuracy))
            point.Measured |= kMeasuredAccuracy;
        else
            point.Accuracy = 0;
        point.Sequence = static_cast<std::uint32_t>(context.FirstSequence + rowLine);
        point.FileIndex = context.FileIndex;
        ++outcome.RecordCount;
    }
    // At the end of the text every line counts, trailing blank lines too;
    // before it, a part that ran over its end says where reading goes on.
    outcome.Reached = reached;
    outcome.LineCount = rows.Position() >= text.size() ? rows.LinesRead() : linesReached;
    return outcome;
}

}  // namespace brisolde
