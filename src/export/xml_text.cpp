#include "xml_text.h"

#include <array>
#include <cstring>

#include "chunk_writer.h"
#include "text_encoding.h"

namespace brisolde {

namespace {

char* PutLiteral(char* p, std::string_view text)
{
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

constexpr char32_t kReplacement = 0xFFFD;

// Printable ASCII other than the five markup characters goes out as it is.
constexpr bool IsPlain(unsigned char c)
{
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (std::size_t c = 0; c < plain.size(); ++c)
        plain[c] = IsPlain(static_cast<unsigned char>(c));
    return plain;
}();

}  // namespace

char* PutXmlText(char* out, std::string_view bytes)
{
    // Most survey texts are plain ASCII, copied as they are checked. A plain
    // start is the same characters whether the rest is read as UTF-8 or as
    // Windows-1252, so only what follows it is decoded.
    std::size_t plain = 0;
    for (; plain < bytes.size(); ++plain) {
        const auto c = static_cast<unsigned char>(bytes[plain]);
        if (!kPlain[c])
            break;
        out[plain] = static_cast<char>(c);
    }
    char* p = out + plain;
    if (plain == bytes.size())
        return p;
    ForEachCharacter(bytes.substr(plain), [&p](char32_t c) {
        switch (c) {
        case '&':
            p = PutLiteral(p, "&amp;");
            return;
        case '<':
            p = PutLiteral(p, "&lt;");
            return;
        case '>':
            p = PutLiteral(p, "&gt;");
            return;
        case '"':
            p = PutLiteral(p, "&quot;");
            return;
        case '\'':
            p = PutLiteral(p, "&apos;");
            return;
        case '\r':
            p = PutLiteral(p, "&#13;");
            return;
        case '\t':
        case '\n':
            break;
        default:
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
                c = kReplacement;
            break;
        }
        p = PutUtf8(p, c);
    });
    return p;
}

void PutXmlText(ChunkWriter& out, std::string_view bytes)
{
    char* p = out.Room(kXmlTextGrowth * bytes.size());
    out.Commit(PutXmlText(p, bytes));
}

}  // namespace brisolde
