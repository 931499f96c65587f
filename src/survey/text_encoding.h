#pragma once

#include <string_view>

namespace brisolde {

// Survey texts (SSIDs, MACs, file names) are bytes of unknown encoding. They
// are read as UTF-8 when they are well-formed UTF-8, and otherwise each byte
// as one character of Windows-1252, the code page the scanner ran on. Every
// place that turns such bytes into characters goes through here.

// The text after a UTF-8 byte-order mark, which editors and spreadsheets
// put before what they save; the text itself when it has none.
inline std::string_view WithoutByteOrderMark(std::string_view text)
{
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The character of a byte in Windows-1252: 0x80 to 0x9F as that code page
// maps them (the euro sign, curly quotes, dashes...), the five bytes it
// leaves undefined U+FFFD, every other byte the code point of its value.
char32_t Windows1252Character(unsigned char byte);

// Writes the character as UTF-8 (at most 4 bytes) and returns the position
// after it.
inline char* PutUtf8(char* p, char32_t c)
{
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

template <typename Put>
void ForEachCharacter(std::string_view bytes, Put&& put)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    if (!IsValidUtf8(bytes)) {
        for (; p != end; ++p)
            put(Windows1252Character(*p));
        return;
    }
    while (p != end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            put(static_cast<char32_t>(c));
            ++p;
            continue;
        }
        // Well-formed, so the lead byte tells the length and every
        // continuation byte is there.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char32_t code = c & (0x7F >> length);
        for (int i = 1; i < length; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        put(code);
        p += length;
    }
}

}  // namespace brisolde
