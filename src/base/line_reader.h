#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "byte_search.h"

namespace brisolde {

// The line-end rule of every reader: CR, LF and CR LF each end one line (so
// LF CR ends a line and then an empty one), and a break at the very end adds
// no empty line.
using LineBreakBytes = AnyOf<'\n', '\r'>;

constexpr bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Where the text goes on after the break at `pos` (a CR LF is passed whole).
inline std::size_t PassLineBreak(std::string_view text, std::size_t pos)
{
    return text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? pos + 2 : pos + 1;
}

// The break byte at `pos` is the last byte of its break: all but the CR of
// a CR LF.
inline bool EndsLineBreak(std::string_view text, std::size_t pos)
{
    return !(text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n');
}

// The first CR or LF in [p, end), or end.
inline const char* FindLineBreak(const char* p, const char* end)
{
    return FindFirst(p, end, LineBreakBytes());
}

// Splits text into lines by the rule above. Lines come without their
// breaks; nothing is trimmed.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line)
    {
        if (pos_ >= text_.size())
            return false;
        const char* const begin = text_.data();
        const auto stop = static_cast<std::size_t>(FindLineBreak(begin + pos_, begin + text_.size()) - begin);
        line = text_.substr(pos_, stop - pos_);
        pos_ = stop < text_.size() ? PassLineBreak(text_, stop) : stop;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The scanner's text ends at its first NUL byte.
inline std::string_view CutAtNul(std::string_view text)
{
    const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
    return nul ? text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())) : text;
}

// What VisitLineStarts passed over.
struct LineStarts {
    std::uint64_t Breaks = 0;  // line breaks, CR LF counted once, as LineReader splits the text
    std::size_t End = 0;       // where it stopped: the end, or the first NUL when asked to stop there
};

// Calls visit(offset) at the start of every line but the first, in order
// (after each CR, LF or CR LF that is followed by more text). With StopAtNul
// the text ends at its first NUL byte, found in the same pass.
template <bool StopAtNul = false, typename Visit>
LineStarts VisitLineStarts(std::string_view text, Visit visit)
{
    const char* const b = text.data();
    const std::size_t n = text.size();
    LineStarts seen;
    seen.End = n;
    // False at a NUL that ends the text.
    const auto atByte = [&](const char* at) {
        const auto p = static_cast<std::size_t>(at - b);
        if (StopAtNul && b[p] == '\0') {
            seen.End = p;
            return false;
        }
        if (!EndsLineBreak(text, p))
            return true;  // the LF that follows ends the line
        ++seen.Breaks;
        if (p + 1 < n && !(StopAtNul && b[p + 1] == '\0'))
            visit(p + 1);
        return true;
    };
    if constexpr (StopAtNul)
        VisitEach(b, b + n, AnyOf<'\n', '\r', '\0'>(), atByte);
    else
        VisitEach(b, b + n, LineBreakBytes(), atByte);
    return seen;
}

// How many lines start with a byte for which `firstByte` holds: an upper
// bound of the records a reader can find, counted without splitting.
template <typename Pred>
std::size_t CountLineStarts(std::string_view text, Pred firstByte)
{
    if (text.empty())
        return 0;
    std::size_t count = firstByte(static_cast<unsigned char>(text[0])) ? 1 : 0;
    VisitLineStarts(text, [&](std::size_t p) { count += firstByte(static_cast<unsigned char>(text[p])) ? 1 : 0; });
    return count;
}

}  // namespace brisolde
