#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace brisolde {

// Splits survey text into lines: CR, LF and CR LF each end one line (so LF CR
// ends a line and then an empty one), and a break at the very end adds no
// empty line. Lines come without their breaks; nothing is trimmed.
class LineReader {
public:
    explicit LineReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool Next(std::string_view& line)
    {
        if (p_ >= end_)
            return false;
        const auto rest = static_cast<std::size_t>(end_ - p_);
        const char* lf = static_cast<const char*>(std::memchr(p_, '\n', rest));
        const char* stop = lf ? lf : end_;
        if (const void* cr = std::memchr(p_, '\r', static_cast<std::size_t>(stop - p_)))
            stop = static_cast<const char*>(cr);
        line = std::string_view(p_, static_cast<std::size_t>(stop - p_));
        p_ = stop;
        if (p_ < end_ && *p_ == '\r')
            ++p_;
        if (p_ < end_ && *p_ == '\n')
            ++p_;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

// The scanner's text ends at its first NUL byte.
inline std::string_view CutAtNul(std::string_view text)
{
    const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
    return nul ? text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())) : text;
}

// How many lines start with a byte for which `firstByte` holds: an upper
// bound of the records a reader can find, counted without splitting.
template <typename Pred>
std::size_t CountLineStarts(std::string_view text, Pred firstByte)
{
    if (text.empty())
        return 0;
    std::size_t count = firstByte(static_cast<unsigned char>(text[0])) ? 1 : 0;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char breakByte : {'\n', '\r'}) {
        for (const char* p = begin; p < end;) {
            const void* hit = std::memchr(p, breakByte, static_cast<std::size_t>(end - p));
            if (!hit)
                break;
            p = static_cast<const char*>(hit) + 1;
            if (p < end && firstByte(static_cast<unsigned char>(*p)))
                ++count;
        }
    }
    return count;
}

}  // namespace brisolde
