#include "survey_parser.h"

#include <algorithm>
#include <climits>
#include <cstring>


#include "ascii.h"
#include "byte_search.h"
#include "channel.h"
#include "date_time.h"

namespace brisolde {

namespace {

// The value of a hexadecimal digit, or -1.
constexpr struct HexDigits {
    signed char Value[256];
    constexpr HexDigits() : Value()
    {
        for (int c = 0; c < 256; ++c)
            Value[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                       : -1);
    }
} kHex;

inline bool IsHexDigit(unsigned char c)
{
    return kHex.Value[c] >= 0;
}

// Character classes as types, so that every loop over a line is compiled
// with its test in place; those that take long runs test sixteen bytes at a
// time.
using CoordinateChars = Either<InRange<'0', '9'>, AnyOf<'.'>>;
using TimeChars = InRange<'0', ':'>;
using NotSpace = Complement<Either<AnyOf<' '>, InRange<0x09, 0x0D>>>;
template <char Stop>
using Not = Complement<AnyOf<Stop>>;
constexpr CoordinateChars IsCoordinateChar;
constexpr TimeChars IsTimeChar;
constexpr NotSpace IsNotSpace;
constexpr auto IsNotAlnum = [](unsigned char c) { return !IsAlnum(c); };
constexpr auto IsNotDigit = [](unsigned char c) { return !IsDigit(c); };
constexpr auto IsBlank = [](unsigned char c) { return c == ' ' || c == '\t'; };
constexpr auto IsWhite = [](unsigned char c) { return IsSpace(c); };

// A cursor over one line; reading past the end yields nothing.
struct Scanner {
    const unsigned char* p;
    const unsigned char* end;

    bool AtEnd() const { return p >= end; }
    unsigned char Peek() const { return *p; }

    template <typename Pred>
    void SkipWhile(Pred pred)
    {
        const auto* const begin = reinterpret_cast<const char*>(p);
        const char* const stop = FindFirst(begin, reinterpret_cast<const char*>(end), Complement<Pred>{pred});
        p += stop - begin;
    }

    // Copies the run of bytes that satisfy `pred` into a field of `width`
    // bytes after `offset` bytes already there and fills the rest of the
    // field with zeros; what does not fit is cut, but the whole run is passed
    // over. Returns the whole run.
    template <std::size_t Width, typename Pred>
    std::string_view CopyRun(char (&field)[Width], std::size_t offset, Pred pred)
    {
        const unsigned char* start = p;
        SkipWhile(pred);
        const std::string_view run(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
        CopyText(field, offset, run);
        return run;
    }

    // The field is cleared whole first: a clear of a known size is a few
    // stores, where one of what is left after the text would be a call.
    template <std::size_t Width>
    static void CopyText(char (&field)[Width], std::size_t offset, std::string_view text)
    {
        const char kept = field[0];
        std::memset(field, 0, Width);
        if (offset > 0)
            field[0] = kept;
        std::size_t n = text.size();
        if (n > Width - 1 - offset)
            n = Width - 1 - offset;
        std::memcpy(field + offset, text.data(), n);
    }
};

// The start of a scanf number: white space, then an optional sign. True for
// a minus.
inline bool ScanSign(Scanner& s)
{
    s.SkipWhile(IsWhite);
    if (!s.AtEnd() && (s.Peek() == '+' || s.Peek() == '-'))
        return *s.p++ == '-';
    return false;
}

// scanf's "%d": optional white space, sign, decimal digits. An out-of-range
// value is held at the nearest 32-bit limit.
inline bool ScanDecimal(Scanner& s, std::int32_t& out)
{
    const unsigned char* save = s.p;
    const bool negative = ScanSign(s);
    if (s.AtEnd() || !IsDigit(s.Peek())) {
        s.p = save;
        return false;
    }
    const long long limit = negative ? -static_cast<long long>(INT32_MIN) : INT32_MAX;
    long long value = 0;
    for (; !s.AtEnd() && IsDigit(s.Peek()); ++s.p)
        value = std::min(value * 10 + (s.Peek() - '0'), limit);
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

// scanf's "%x": optional white space, sign, "0x" prefix, hexadecimal digits.
// An out-of-range value is held at 0xFFFFFFFF; a minus sign negates.
inline bool ScanHex(Scanner& s, std::uint32_t& out)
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
    for (int digit; !s.AtEnd() && (digit = kHex.Value[s.Peek()]) >= 0; ++s.p)
        value = std::min(value * 16 + static_cast<unsigned>(digit), 0xFFFFFFFFull);
    const auto v = static_cast<std::uint32_t>(value);
    out = negative ? 0u - v : v;
    return true;
}


// A name in parentheses is whole: from after "( " up to the first " )" that a
// TAB follows, or where no such pair is in the line, the first " )". Spaces
// inside stay, "(  )" is a hidden network's empty name. False when the line
// has no closing " )".
bool CopyWholeName(Scanner& s, char (&ssid)[sizeof TSurveyPoint::SSID])
{
    ++s.p;
    if (!s.AtEnd() && s.Peek() == ' ')
        ++s.p;
    const std::string_view rest(reinterpret_cast<const char*>(s.p), static_cast<std::size_t>(s.end - s.p));
    std::size_t close = rest.find(" )\t");
    if (close == std::string_view::npos)
        close = rest.find(" )");
    if (close == std::string_view::npos)
        return false;
    Scanner::CopyText(ssid, 0, rest.substr(0, close));
    s.p += close + 2;
    return true;
}

bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t count, std::uint32_t& value)
{
    for (std::size_t end = pos + count; pos < end; ++pos) {
        if (pos >= text.size() || !IsDigit(static_cast<unsigned char>(text[pos])))
            return false;
        value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
    }
    return true;
}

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

bool ParseRecordLine(std::string_view line, TSurveyPoint& point, bool& readExtended,
                     CoordinateTexts* coordinates)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(line.data());
    Scanner s{begin, begin + line.size()};
    // Not read from this format yet: unknown, not what the slot last held.
    point.Date = point.Sequence = 0;
    point.Channel = point.FileIndex = 0;
    point.Security = SecurityClass::Open;
    point.Measured = 0;
    ClearOptionalDetails(point);

    // Hemisphere letter, then one character that is never looked at.
    std::size_t sign = 0;
    if (line.front() == 'S')
        point.Latitude[sign++] = '-';
    if (line.size() < 2)
        return false;
    s.p += 2;
    const std::string_view latitude = s.CopyRun(point.Latitude, sign, IsCoordinateChar);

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
    const std::string_view longitude = s.CopyRun(point.Longitude, sign, IsCoordinateChar);
    if (coordinates)
        *coordinates = {latitude, longitude};

    // A name in parentheses is taken whole; any other runs from its first
    // letter or digit to white space.
    s.SkipWhile(IsBlank);
    if (!s.AtEnd() && s.Peek() == '(') {
        if (!CopyWholeName(s, point.SSID))
            return false;
    } else {
        s.SkipWhile(IsNotAlnum);
        if (s.AtEnd())
            return false;
        s.CopyRun(point.SSID, 0, IsNotSpace);
        if (s.AtEnd())
            return false;
    }

    s.SkipWhile(Not<'('>());
    if (s.AtEnd())
        return false;
    ++s.p;
    s.SkipWhile(IsWhite);
    if (s.AtEnd())
        return false;
    s.CopyRun(point.MAC, 0, IsNotSpace);
    if (s.AtEnd())
        return false;

    s.SkipWhile(IsNotDigit);
    if (s.AtEnd())
        return false;
    s.CopyRun(point.Time, 0, IsTimeChar);

    s.SkipWhile(Not<'['>());
    if (s.AtEnd())
        return false;
    const unsigned char* bracket = s.p;

    // "[ %d %d %d ]": numbers the scan does not yield stay 0, and 0 is the
    // scanner's own word for no reading.
    point.SNR = point.Signal = point.Noise = 0;
    ++s.p;
    if (ScanDecimal(s, point.SNR) && ScanDecimal(s, point.Signal))
        ScanDecimal(s, point.Noise);
    point.Measured = static_cast<std::uint8_t>((point.Signal != 0 ? kMeasuredSignal : 0)
                                               | (point.Noise != 0 ? kMeasuredNoise : 0)
                                               | (point.SNR != 0 ? kMeasuredSnr : 0));

    point.Date = point.Sequence = 0;
    point.FileIndex = 0;
    ClearExtendedFields(point);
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
    point.Security = (point.Flags & kWepFlag) ? SecurityClass::Encrypted : SecurityClass::Open;
    point.Channel = static_cast<std::uint16_t>(ChannelFromBits(point.ChannelBits));
    return true;
}

void ClearExtendedFields(TSurveyPoint& point)
{
    point.Flags = point.ChannelBits = 0;
    point.Channel = 0;
    point.Security = SecurityClass::Unknown;
}

bool ReadDateLine(std::string_view line, std::uint32_t& date)
{
    constexpr std::string_view kPrefix = "# $DateGMT:";
    if (line.substr(0, kPrefix.size()) != kPrefix)
        return false;
    std::size_t pos = kPrefix.size();
    while (pos < line.size() && IsBlank(static_cast<unsigned char>(line[pos])))
        ++pos;
    std::uint32_t year = 0, month = 0, day = 0;
    date = 0;
    if (ReadDigits(line, pos, 4, year) && pos < line.size() && line[pos++] == '-' && ReadDigits(line, pos, 2, month)
        && pos < line.size() && line[pos++] == '-' && ReadDigits(line, pos, 2, day))
        date = KnownDate(year * 10000 + month * 100 + day);
    return true;
}

}  // namespace brisolde
