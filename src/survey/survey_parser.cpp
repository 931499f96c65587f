#include "survey_parser.h"

#include <climits>
#include <cstring>

#include "survey_lines.h"

namespace brisolde {

namespace {

// Character classes of the plain "C" locale; bytes 0x80 to 0xFF are in none.
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(unsigned char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool IsHexDigit(unsigned char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
int HexValue(unsigned char c)
{
    if (IsDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// A cursor over one line; reading past the end yields nothing.
struct Scanner {
    const unsigned char* p;
    const unsigned char* end;

    bool AtEnd() const { return p >= end; }
    unsigned char Peek() const { return *p; }

    template <typename Pred>
    void SkipWhile(Pred pred)
    {
        while (p < end && pred(*p))
            ++p;
    }

    // Copies the run of bytes that satisfy `pred` into a field of `width`
    // bytes after `offset` bytes already there and fills the rest of the
    // field with zeros; what does not fit is cut, but the whole run is passed
    // over.
    template <typename Pred>
    void CopyRun(char* field, std::size_t width, std::size_t offset, Pred pred)
    {
        const unsigned char* start = p;
        SkipWhile(pred);
        std::size_t n = static_cast<std::size_t>(p - start);
        if (n > width - 1 - offset)
            n = width - 1 - offset;
        std::memcpy(field + offset, start, n);
        std::memset(field + offset + n, 0, width - offset - n);
    }
};

// The start of a scanf number: white space, then an optional sign. True for
// a minus.
bool ScanSign(Scanner& s)
{
    s.SkipWhile(IsSpace);
    if (!s.AtEnd() && (s.Peek() == '+' || s.Peek() == '-'))
        return *s.p++ == '-';
    return false;
}

// scanf's "%d": optional white space, sign, decimal digits. An out-of-range
// value is held at the nearest 32-bit limit.
bool ScanDecimal(Scanner& s, std::int32_t& out)
{
    const unsigned char* save = s.p;
    const bool negative = ScanSign(s);
    if (s.AtEnd() || !IsDigit(s.Peek())) {
        s.p = save;
        return false;
    }
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(INT32_MIN) : INT32_MAX;
    while (!s.AtEnd() && IsDigit(s.Peek())) {
        value = value * 10 + (s.Peek() - '0');
        if (value > limit)
            value = limit;
        ++s.p;
    }
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

// scanf's "%x": optional white space, sign, "0x" prefix, hexadecimal digits.
// An out-of-range value is held at 0xFFFFFFFF; a minus sign negates.
bool ScanHex(Scanner& s, std::uint32_t& out)
{
    const unsigned char* save = s.p;
    const bool negative = ScanSign(s);
    if (s.end - s.p >= 3 && s.p[0] == '0' && (s.p[1] | 0x20) == 'x' && IsHexDigit(s.p[2]))
        s.p += 2;
    if (s.AtEnd() || !IsHexDigit(s.Peek())) {
        s.p = save;
        return false;
    }
    unsigned long long value = 0;
    while (!s.AtEnd() && IsHexDigit(s.Peek())) {
        value = value * 16 + static_cast<unsigned>(HexValue(s.Peek()));
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
        ++s.p;
    }
    const auto v = static_cast<std::uint32_t>(value);
    out = negative ? 0u - v : v;
    return true;
}

bool IsCoordinateChar(unsigned char c) { return IsDigit(c) || c == '.'; }
bool IsTimeChar(unsigned char c) { return IsDigit(c) || c == ':'; }
bool IsNotSpace(unsigned char c) { return !IsSpace(c); }
bool IsNotAlnum(unsigned char c) { return !IsAlnum(c); }
bool IsNotDigit(unsigned char c) { return !IsDigit(c); }

}  // namespace

LineKind ClassifyLine(std::string_view line)
{
    if (line.empty())
        return LineKind::Bad;
    switch (line.front()) {
    case '#':
    case '\x1A':
        return LineKind::Comment;
    case 'N':
    case 'S':
        return LineKind::Record;
    default:
        return LineKind::Bad;
    }
}

bool ParseRecordLine(std::string_view line, TSurveyPoint& point, bool& readExtended)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(line.data());
    Scanner s{begin, begin + line.size()};
    // Not read from this format yet: unknown, not what the slot last held.
    point.Date = point.Sequence = 0;
    point.Channel = point.FileIndex = 0;
    point.Security = SecurityClass::Open;

    // Hemisphere letter, then one character that is never looked at.
    std::size_t sign = 0;
    if (line.front() == 'S')
        point.Latitude[sign++] = '-';
    if (line.size() < 2)
        return false;
    s.p += 2;
    s.CopyRun(point.Latitude, sizeof point.Latitude, sign, IsCoordinateChar);

    s.SkipWhile(IsNotAlnum);
    if (s.AtEnd())
        return false;
    sign = 0;
    if (s.Peek() == 'W')
        point.Longitude[sign++] = '-';
    else if (s.Peek() != 'E')
        return false;
    // The longitude starts two characters after its hemisphere letter.
    ++s.p;
    if (!s.AtEnd())
        ++s.p;
    s.CopyRun(point.Longitude, sizeof point.Longitude, sign, IsCoordinateChar);

    // A network name runs from its first letter or digit to white space, so a
    // name with blanks keeps its first word only.
    s.SkipWhile(IsNotAlnum);
    if (s.AtEnd())
        return false;
    s.CopyRun(point.SSID, sizeof point.SSID, 0, IsNotSpace);
    if (s.AtEnd())
        return false;

    s.SkipWhile([](unsigned char c) { return c != '('; });
    if (s.AtEnd())
        return false;
    ++s.p;
    s.SkipWhile(IsSpace);
    if (s.AtEnd())
        return false;
    s.CopyRun(point.MAC, sizeof point.MAC, 0, IsNotSpace);
    if (s.AtEnd())
        return false;

    s.SkipWhile(IsNotDigit);
    if (s.AtEnd())
        return false;
    s.CopyRun(point.Time, sizeof point.Time, 0, IsTimeChar);

    s.SkipWhile([](unsigned char c) { return c != '['; });
    if (s.AtEnd())
        return false;
    const unsigned char* bracket = s.p;

    // "[ %d %d %d ]": numbers the scan does not yield stay 0.
    point.SNR = point.Signal = point.Noise = 0;
    ++s.p;
    if (ScanDecimal(s, point.SNR) && ScanDecimal(s, point.Signal))
        ScanDecimal(s, point.Noise);

    point.Flags = point.ChannelBits = 0;
    point.Channel = 0;
    point.Security = SecurityClass::Open;
    if (!readExtended)
        return true;
    const void* close = std::memchr(bracket, ')', static_cast<std::size_t>(s.end - bracket));
    if (!close) {
        readExtended = false;
        return true;
    }
    s.p = static_cast<const unsigned char*>(close) + 1;
    if (ScanHex(s, point.Flags))
        ScanHex(s, point.ChannelBits);
    return true;
}

ParseOutcome ParseSurvey(const SurveyLineList& lines, TSurveyPoint* table)
{
    ParseOutcome outcome;
    const std::size_t count = lines.Count();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = lines.Line(i);
        const LineKind kind = ClassifyLine(line);
        if (kind == LineKind::Comment)
            continue;
        if (kind == LineKind::Bad
            || !ParseRecordLine(line, table[outcome.recordCount], outcome.hasExtendedFields)) {
            outcome.errorLine = static_cast<std::int32_t>(i > INT32_MAX ? INT32_MAX : i);
            return outcome;
        }
        ++outcome.recordCount;
    }
    return outcome;
}

}  // namespace brisolde
