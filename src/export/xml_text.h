#pragma once

#include <cstddef>
#include <string_view>

namespace brisolde {

class ChunkWriter;

// Survey bytes as XML text, UTF-8 encoded: the characters the bytes hold
// (valid UTF-8 as it is, else each byte as Windows-1252), where
// - & < > " ' are written as entity references (so the text is safe in
//   element content and in attribute values, and "]]>" cannot appear);
// - CR is written as "&#13;", which parsers keep, where a raw CR would be
//   read as a line feed;
// - a character XML 1.0 does not allow (below U+0020 other than TAB, LF and
//   CR; U+FFFE and U+FFFF) becomes U+FFFD.
// No byte of the input can break the document.
//
// One input byte gives at most this many output bytes ("&quot;").
inline constexpr std::size_t kXmlTextGrowth = 6;

// Writes the text at `out` (room for kXmlTextGrowth * bytes.size()) and
// returns the position after it.
char* PutXmlText(char* out, std::string_view bytes);

void PutXmlText(ChunkWriter& out, std::string_view bytes);

}  // namespace brisolde
