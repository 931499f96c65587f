#include "ssid_rules.h"

#include <utility>

#include "ascii.h"
#include "text_encoding.h"

namespace brisolde {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

// The length of the character at `at`: its UTF-8 sequence in well-formed
// text, else one byte.
std::size_t CharacterLength(std::string_view text, std::size_t at, bool utf8)
{
    if (!utf8)
        return 1;
    const auto lead = static_cast<unsigned char>(text[at]);
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// One of 64 bits for a byte, a to z folded: different bytes may share one.
std::uint64_t ByteBit(char c)
{
    return std::uint64_t(1) << (FoldUpper(static_cast<unsigned char>(c)) & 63);
}

bool SameByteNoCase(char a, char b)
{
    return FoldUpper(static_cast<unsigned char>(a)) == FoldUpper(static_cast<unsigned char>(b));
}

// `utf8`: whether the SSID is well-formed UTF-8, found once for all patterns.
bool MatchesPattern(std::string_view pattern, std::string_view ssid, bool utf8)
{
    std::size_t p = 0;
    std::size_t s = 0;
    // Where the last '*' was and the SSID position it stood for: on a
    // mismatch it takes one more character. Linear in practice, never worse
    // than the product of the two lengths.
    std::size_t star = std::string_view::npos;
    std::size_t starMatch = 0;
    while (s < ssid.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starMatch = s;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            s += CharacterLength(ssid, s, utf8);
        } else if (p < pattern.size() && SameByteNoCase(pattern[p], ssid[s])) {
            ++p;
            ++s;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            starMatch += CharacterLength(ssid, starMatch, utf8);
            s = starMatch;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool AsksNotToBeMapped(std::string_view ssid)
{
    return EndsWithNoCase(ssid, "_nomap") || EndsWithNoCase(ssid, "_optout");
}

bool MatchesSsidPattern(std::string_view pattern, std::string_view ssid)
{
    return MatchesPattern(pattern, ssid, IsValidUtf8(ssid));
}

SsidRules::SsidRules(std::vector<std::string> patterns, bool keepNoMap) : keepNoMap_(keepNoMap)
{
    for (std::string& text : patterns) {
        Pattern pattern{std::move(text)};
        for (const char c : pattern.Text) {
            needsCharacters_ = needsCharacters_ || c == '?' || static_cast<unsigned char>(c) >= 0x80;
            if (c != '*' && c != '?')
                pattern.Needs |= ByteBit(c);
        }
        patterns_.push_back(std::move(pattern));
    }
}

SsidVerdict SsidRules::Judge(std::string_view ssid) const
{
    if (!keepNoMap_ && AsksNotToBeMapped(ssid))
        return SsidVerdict::AsksNotToBeMapped;
    std::uint64_t has = 0;
    for (const char c : ssid)
        has |= ByteBit(c);
    const bool utf8 = needsCharacters_ && IsValidUtf8(ssid);
    for (const Pattern& pattern : patterns_)
        if ((pattern.Needs & ~has) == 0 && MatchesPattern(pattern.Text, ssid, utf8))
            return SsidVerdict::ExcludedByName;
    return SsidVerdict::Keep;
}

}  // namespace brisolde
