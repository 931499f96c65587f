#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brisolde {

// Eight bytes at a time in one 64-bit word.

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

// The high bit of the first zero byte of a word is the lowest bit set here
// (bytes after the first zero may be flagged wrongly).
inline std::uint64_t ZeroBytes(std::uint64_t x)
{
    return (x - kOnes) & ~x & kHighs;
}

inline bool HasZeroByte(std::uint64_t x)
{
    return ZeroBytes(x) != 0;
}

// Some byte of the word is 0x80 or above.
inline bool HasHighByte(std::uint64_t x)
{
    return (x & kHighs) != 0;
}

// Every byte of the word is a digit 0 to 9.
inline bool AllDigits(std::uint64_t x)
{
    constexpr std::uint64_t kZeros = 0x30 * kOnes;
    constexpr std::uint64_t kHigh = 0xF0 * kOnes;
    return (x & kHigh) == kZeros && ((x + 0x06 * kOnes) & kHigh) == kZeros;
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

}  // namespace brisolde
