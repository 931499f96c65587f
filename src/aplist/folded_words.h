#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "word_bits.h"

namespace brisolde {

// Text fields a word at a time. Fields hold zero-terminated texts with every
// byte after the terminating zero zero too, so whole words compare as texts.

// The words of a field of N bytes (a multiple of 4), folded or not, each as a
// ByteOrderKey: comparing the arrays word by word compares the texts.
template <bool Fold, std::size_t N>
inline void FieldKeys(const char (&field)[N], std::uint64_t* out)
{
    static_assert(N % 4 == 0);
    std::size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        const std::uint64_t w = LoadWord<8>(field + i);
        *out++ = ByteOrderKey(Fold ? FoldWord(w) : w);
    }
    if (i < N) {
        const std::uint64_t w = LoadWord<4>(field + i);
        *out = ByteOrderKey(Fold ? FoldWord(w) : w);
    }
}

template <std::size_t N>
inline constexpr std::size_t kFieldWords = (N + 7) / 8;

// Two fields hold the same text, letter case ignored.
template <std::size_t N>
inline bool SameTextNoCase(const char (&a)[N], const char (&b)[N])
{
    std::uint64_t x[kFieldWords<N>], y[kFieldWords<N>];
    FieldKeys<true>(a, x);
    FieldKeys<true>(b, y);
    return std::memcmp(x, y, sizeof x) == 0;
}

}  // namespace brisolde
