#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "coordinate.h"

namespace brisolde {

// A text into a record field as it stands, cut to the field; the rest of
// the field is zeros.
template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// A network's name or address from a survey into a record field: a NUL ends
// it, other bytes below 32 (line breaks among them) become spaces, and what
// does not fit is cut. With `octalEscapes`, a backslash and three octal digits
// (from \000 to \377) stand for the byte they name.
template <std::size_t N>
void CopyCleanText(char (&field)[N], std::string_view text, bool octalEscapes = false)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size() && n < N - 1; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (octalEscapes && c == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3'
            && isOctal(text[i + 2]) && isOctal(text[i + 3])) {
            c = static_cast<unsigned char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        }
        if (c == 0)
            break;
        field[n++] = static_cast<char>(c < 32 ? ' ' : c);
    }
    std::memset(field + n, 0, N - n);
}

// A coordinate in degrees as decimal text ("-33.8688", "0"): the shortest
// text that reads back as the same double, never with an exponent, or where
// that does not fit the field, as many decimals as fit. False when no text
// fits (not a finite number of degrees); the field is then empty.
bool WriteDegrees(char (&field)[20], double degrees);

// A position into its two fields with WriteDegrees, and what
// ClassifyPosition makes of the texts written, found from the numbers
// without reading the texts back.
PositionKind WritePosition(char (&latitudeField)[20], char (&longitudeField)[20], double latitude,
                           double longitude);

// What WritePosition would find, without keeping the texts: for a reader
// that decides first and writes only what it keeps.
PositionKind ClassifyAsWritten(double latitude, double longitude);

// A coordinate stored as a whole number of 1/100000 degrees ("4071277" is
// "40.71277").
void WriteHundredThousandths(char (&field)[20], std::int64_t value);

}  // namespace brisolde
