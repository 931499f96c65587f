#include "json_text.h"

#include "chunk_writer.h"
#include "text_encoding.h"

namespace brisolde {

namespace {

// Printable ASCII other than " \ < > & goes out as it is.
constexpr bool IsPlain(unsigned char c)
{
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

// Escaped as \uXXXX although JSON allows them as they are: the markup
// characters, so that a file pasted into a web page's script cannot close
// the script ("</script>"), and the line and paragraph separators, which
// older JavaScript takes for line ends.
constexpr bool EscapedAnyway(char32_t c)
{
    return c == '<' || c == '>' || c == '&' || c == 0x2028 || c == 0x2029;
}

char* PutEscaped(char* p, char32_t c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    char letter = 0;
    switch (c) {
    case '"':
        letter = '"';
        break;
    case '\\':
        letter = '\\';
        break;
    case '\b':
        letter = 'b';
        break;
    case '\t':
        letter = 't';
        break;
    case '\n':
        letter = 'n';
        break;
    case '\f':
        letter = 'f';
        break;
    case '\r':
        letter = 'r';
        break;
    default:
        if (c >= 0x20 && !EscapedAnyway(c))
            return PutUtf8(p, c);
        *p++ = '\\';
        *p++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            *p++ = kHex[(c >> shift) & 0xF];
        return p;
    }
    *p++ = '\\';
    *p++ = letter;
    return p;
}

}  // namespace

char* PutJsonText(char* out, std::string_view bytes)
{
    // As for XML: a plain start reads the same in either encoding.
    std::size_t plain = 0;
    for (; plain < bytes.size(); ++plain) {
        const auto c = static_cast<unsigned char>(bytes[plain]);
        if (!IsPlain(c))
            break;
        out[plain] = static_cast<char>(c);
    }
    char* p = out + plain;
    if (plain == bytes.size())
        return p;
    ForEachCharacter(bytes.substr(plain), [&p](char32_t c) { p = PutEscaped(p, c); });
    return p;
}

void PutJsonText(ChunkWriter& out, std::string_view bytes)
{
    char* p = out.Room(kJsonTextGrowth * bytes.size());
    out.Commit(PutJsonText(p, bytes));
}

}  // namespace brisolde
