#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "field_text.h"

// Small writers that put text into a caller's buffer and return the position
// after what they wrote. The caller gives them room for the most they can
// write (ChunkWriter::Room, whose bound Commit checks); nothing here checks it.
// The export builds every line this way instead of formatting field by field
// through printf, which would dominate the time of a large export.
namespace brisolde::textout {

inline char* Put(char* p, std::string_view text)
{
    // An empty view may have no data at all, which memcpy must not be given.
    if (!text.empty())
        std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

inline char* Put(char* p, char c)
{
    *p = c;
    return p + 1;
}

// The decimal digits of `value`, at least `minDigits` of them (leading zeros).
inline char* PutUnsigned(char* p, std::uint32_t value, int minDigits = 1)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < minDigits; ++i)
        *p++ = '0';
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// Two decimal digits of a value below 100.
inline char* PutTwoDigits(char* p, std::uint32_t value)
{
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
    return p + 2;
}

// Like printf's "%.Nd": a minus sign for negative values, then at least
// `minDigits` digits.
inline char* PutInt(char* p, std::int32_t value, int minDigits = 1)
{
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *p++ = '-';
        magnitude = 0u - magnitude;
    }
    return PutUnsigned(p, magnitude, minDigits);
}

}  // namespace brisolde::textout
