#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brisolde {

// What a member's deflated bytes inflate to.
struct InflatedBytes {
    std::uint64_t Size;
    std::uint32_t Crc32;
};

// A file of a zip archive: its bytes are the fragments one after another,
// or where Deflated is set, its deflated bytes (raw deflate) are.
struct ZipMember {
    std::string_view Name;  // UTF-8, "/" between folders
    std::span<const std::string_view> Fragments;
    std::optional<InflatedBytes> Deflated;
};

// Builds a zip archive of the members, in their order, deflated at zlib's
// fastest level (a KML document shrinks to a twentieth), all dated
// 1980-01-01 00:00 so that the same members give the same bytes. False when
// the archive cannot be made (out of memory, a member beyond the format's
// limits); `archive` is then unspecified.
bool BuildZipArchive(std::span<const ZipMember> members, std::string& archive);

}  // namespace brisolde
