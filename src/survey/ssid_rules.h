#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brisolde {

// An SSID that ends in "_nomap" or "_optout", letter case ignored: its
// owner's published wish to stay off location maps.
bool AsksNotToBeMapped(std::string_view ssid);

// Whether a pattern matches the whole SSID: '*' stands for any run of
// characters (also none), '?' for one character, any other byte for itself
// with a to z matched in either case. Where the SSID is well-formed UTF-8 a
// character is a UTF-8 character, so "Caf?" matches "Café"; elsewhere each
// byte is one character.
bool MatchesSsidPattern(std::string_view pattern, std::string_view ssid);

enum class SsidVerdict : unsigned char {
    Keep,
    AsksNotToBeMapped,  // left out unless such networks are kept
    ExcludedByName,     // matches one of the user's patterns
};

// The rules by name applied at reading. A network that asks not to be mapped
// is told so before any pattern is tried.
class SsidRules {
public:
    SsidRules(std::vector<std::string> patterns, bool keepNoMap);

    // Whether any SSID can be left out.
    bool empty() const { return keepNoMap_ && patterns_.empty(); }
    SsidVerdict Judge(std::string_view ssid) const;

private:
    struct Pattern {
        std::string Text;
        // A bit for each byte the pattern must find in the SSID, letter case
        // folded (ByteBit): an SSID lacking one of them is passed over.
        std::uint64_t Needs = 0;
    };
    std::vector<Pattern> patterns_;
    bool keepNoMap_;
    // Only '?' and bytes beyond ASCII in a pattern can tell UTF-8
    // characters from bytes: otherwise the SSID is not checked for UTF-8.
    bool needsCharacters_ = false;
};

}  // namespace brisolde
