#pragma once

#include <cstddef>
#include <string_view>

namespace brisolde {

class ChunkWriter;

// Survey bytes as the inside of a JSON string, UTF-8 encoded: the characters
// the bytes hold, read as the XML text reads them (valid UTF-8 as it is, else
// each byte as Windows-1252), where " and \ are escaped, the control
// characters below U+0020 are written as \b \t \n \f \r or \u00XX, < > & and
// U+2028, U+2029 as \uXXXX, and every other character goes out as it is. No
// byte of the input can end the string, nor a script of a web page the text
// is pasted into.
//
// One input byte gives at most this many output bytes ("\u001f").
inline constexpr std::size_t kJsonTextGrowth = 6;

// Writes the text at `out` (room for kJsonTextGrowth * bytes.size()) and
// returns the position after it.
char* PutJsonText(char* out, std::string_view bytes);

void PutJsonText(ChunkWriter& out, std::string_view bytes);

}  // namespace brisolde
