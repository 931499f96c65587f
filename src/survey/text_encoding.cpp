/*
 * Checks whether bytes are well-formed UTF-8 and maps single bytes to Windows-1252 characters, the
 * fallback ForEachCharacter takes when the check fails. The check must stay strict: after it
 * passes, that function decodes without testing lengths or continuation bytes.
 */
#include "text_encoding.h"

#include "word_bits.h"

namespace brisolde {

namespace {

constexpr char32_t kUndefined = 0xFFFD;

// Windows-1252 at 0x80 to 0x9F, where it differs from Latin-1.
constexpr char32_t kHighControls[32] = {
    0x20AC, kUndefined, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    kUndefined, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,
};

}  // namespace

char32_t Windows1252Character(unsigned char byte)
{
    // Byte 0x93 takes entry 19, U+201C; bytes outside the range are their own code point.
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<char32_t>(byte);
}

bool IsValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Surveys are mostly ASCII: pass over eight such bytes at a time.
        while (end - p >= 8) {
            if (HasHighByte(LoadWord<8>(reinterpret_cast<const char*>(p))))
                break;
            p += 8;
        }
        // The word loop may have ended exactly at the end, where *p must not be read.
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        char32_t code;
        // The smallest code that needs this length: C0 AF decodes to 0x2F, below 0x80, and is
        // refused as overlong.
        char32_t lowest;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
            lowest = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
            lowest = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
            lowest = 0x10000;
        } else {
            return false;
        }
        // Must come before the loop, which reads up to p[length - 1].
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

}  // namespace brisolde
