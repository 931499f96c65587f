#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brisolde {

// Text fields a word at a time. Fields hold zero-terminated texts with every
// byte after the terminating zero zero too, so whole words compare as texts.

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Folds the bytes a to z of a word to upper case, leaving every other byte
// (0x80 to 0xFF included) as it is.
inline std::uint64_t FoldWord(std::uint64_t x)
{
    const std::uint64_t low7 = x & ~kHighs;
    const std::uint64_t atLeastA = low7 + (0x80 - 'a') * kOnes;
    const std::uint64_t aboveZ = low7 + (0x7F - 'z') * kOnes;
    const std::uint64_t isLower = atLeastA & ~aboveZ & ~x & kHighs;
    return x - (isLower >> 2);
}

inline bool HasZeroByte(std::uint64_t x)
{
    return ((x - kOnes) & ~x & kHighs) != 0;
}

// A word whose unsigned order is the order of its bytes in memory.
inline std::uint64_t ByteOrderKey(std::uint64_t x)
{
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__) || defined(__clang__)
        return __builtin_bswap64(x);
#else
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i, x >>= 8)
            r = (r << 8) | (x & 0xFF);
        return r;
#endif
    }
    return x;
}

// Eight bytes, or four in the low half of the key (in memory order).
template <std::size_t Bytes>
inline std::uint64_t LoadWord(const char* p)
{
    if constexpr (Bytes == 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    } else {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        if constexpr (std::endian::native == std::endian::little)
            return v;
        else
            return static_cast<std::uint64_t>(v) << 32;
    }
}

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
