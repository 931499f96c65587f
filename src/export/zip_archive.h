#pragma once

#include <span>
#include <string>
#include <string_view>

namespace brisolde {

// A file of a zip archive: its bytes are the fragments one after another.
struct ZipMember {
    std::string_view Name;  // UTF-8, "/" between folders
    std::span<const std::string_view> Fragments;
};

// Builds a zip archive of the members, in their order, deflated at zlib's
// fastest level (a KML document shrinks to a twentieth), all dated
// 1980-01-01 00:00 so that the same members give the same bytes. False when
// the archive cannot be made (out of memory, a member beyond the format's
// limits); `archive` is then unspecified.
bool BuildZipArchive(std::span<const ZipMember> members, std::string& archive);

}  // namespace brisolde
