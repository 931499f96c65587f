#pragma once

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisolde {

// Classes of bytes for FindFirst and VisitEach. Each answers for one byte
// (operator()) and, where SSE2 is there, for sixteen at once (Mask: 0xFF in
// each byte of the class). A class without Mask is searched byte by byte.

#if defined(__SSE2__)
template <typename Class>
concept SixteenAtOnce = requires(__m128i v) { Class::Mask(v); };
#endif

template <char... Bytes>
struct AnyOf {
    constexpr bool operator()(unsigned char c) const { return ((c == static_cast<unsigned char>(Bytes)) || ...); }
#if defined(__SSE2__)
    static __m128i Mask(__m128i v) { return (Equal<Bytes>(v) | ...); }

private:
    template <char B>
    static __m128i Equal(__m128i v)
    {
        return _mm_cmpeq_epi8(v, _mm_set1_epi8(B));
    }
#endif
};

// The bytes Lo to Hi, as unsigned values.
template <unsigned char Lo, unsigned char Hi>
struct InRange {
    constexpr bool operator()(unsigned char c) const { return c >= Lo && c <= Hi; }
#if defined(__SSE2__)
    static __m128i Mask(__m128i v)
    {
        const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(Lo))), v);
        const __m128i high = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(Hi))), v);
        return _mm_and_si128(low, high);
    }
#endif
};

template <typename A, typename B>
struct Either {
    constexpr bool operator()(unsigned char c) const { return A()(c) || B()(c); }
#if defined(__SSE2__)
    static __m128i Mask(__m128i v)
        requires SixteenAtOnce<A> && SixteenAtOnce<B>
    {
        return _mm_or_si128(A::Mask(v), B::Mask(v));
    }
#endif
};

// Every byte that is not of `Class` (which may be any test of a byte).
template <typename Class>
struct Complement {
    Class Inner{};
    constexpr bool operator()(unsigned char c) const { return !Inner(c); }
#if defined(__SSE2__)
    static __m128i Mask(__m128i v)
        requires SixteenAtOnce<Class>
    {
        return _mm_andnot_si128(Class::Mask(v), _mm_set1_epi8(-1));
    }
#endif
};

// The first byte of `Class` in [p, end), or end; one byte at a time. The
// reference for FindFirst.
template <typename Class>
inline const char* FindFirstPlain(const char* p, const char* end, Class in)
{
    while (p < end && !in(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// The first byte of `Class` in [p, end), or end.
template <typename Class>
inline const char* FindFirst(const char* p, const char* end, Class in)
{
#if defined(__SSE2__)
    if constexpr (SixteenAtOnce<Class>) {
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(Class::Mask(v))))
                return p + std::countr_zero(mask);
        }
    }
#endif
    return FindFirstPlain(p, end, in);
}

// Calls visit(q) for every byte q of `Class` in [p, end), in order, until
// visit returns false. Returns false when visit stopped it.
template <typename Class, typename Visit>
inline bool VisitEachPlain(const char* p, const char* end, Class in, Visit visit)
{
    for (; p < end; ++p)
        if (in(static_cast<unsigned char>(*p)) && !visit(p))
            return false;
    return true;
}

template <typename Class, typename Visit>
inline bool VisitEach(const char* p, const char* end, Class in, Visit visit)
{
#if defined(__SSE2__)
    if constexpr (SixteenAtOnce<Class>) {
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(Class::Mask(v))); mask; mask &= mask - 1)
                if (!visit(p + std::countr_zero(mask)))
                    return false;
        }
    }
#endif
    return VisitEachPlain(p, end, in, visit);
}

}  // namespace brisolde
