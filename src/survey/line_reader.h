#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        const char* const stop = FindBreak(p_, end_);
        line = std::string_view(p_, static_cast<std::size_t>(stop - p_));
        p_ = stop;
        if (p_ < end_ && *p_ == '\r')
            ++p_;
        if (p_ < end_ && *p_ == '\n')
            ++p_;
        return true;
    }

    // The first CR or LF in [p, end), or end.
    static const char* FindBreak(const char* p, const char* end)
    {
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (const auto mask = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)))))
                return p + std::countr_zero(mask);
        }
#endif
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
        return p;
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
    const auto atByte = [&](std::size_t p) {
        if (StopAtNul && b[p] == '\0') {
            seen.End = p;
            return false;
        }
        if (b[p] == '\r' && p + 1 < n && b[p + 1] == '\n')
            return true;  // the LF that follows ends the line
        ++seen.Breaks;
        if (p + 1 < n && !(StopAtNul && b[p + 1] == '\0'))
            visit(p + 1);
        return true;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
        if constexpr (StopAtNul)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        while (mask) {
            if (!atByte(i + static_cast<std::size_t>(std::countr_zero(mask))))
                return seen;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if ((b[i] == '\n' || b[i] == '\r' || (StopAtNul && b[i] == '\0')) && !atByte(i))
            return seen;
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
