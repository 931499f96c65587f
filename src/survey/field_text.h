#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "word_bits.h"

namespace brisolde {

// A zero-terminated text of a fixed-width record field, never read past the
// field's end. The fields are short, so the terminating zero is looked for a
// word at a time, in line.
template <std::size_t N>
inline std::string_view FieldText(const char (&field)[N])
{
    if constexpr (std::endian::native != std::endian::little) {
        return std::string_view(field, ::strnlen(field, N));
    } else {
        std::size_t i = 0;
        for (; i + 8 <= N; i += 8) {
            const std::uint64_t zeros = ZeroBytes(LoadWord<8>(field + i));
            if (zeros != 0)
                return std::string_view(field, i + static_cast<std::size_t>(std::countr_zero(zeros) / 8));
        }
        for (; i < N; ++i) {
            if (field[i] == '\0')
                return std::string_view(field, i);
        }
        return std::string_view(field, N);
    }
}

}  // namespace brisolde
