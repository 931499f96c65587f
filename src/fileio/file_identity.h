#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brisolde {

// Which regular file a name or a descriptor leads to: its device and inode
// (on Windows its volume and file index), the same through every link and
// spelling of the name.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool Known = false;  // false for what is not a regular file, or is not there
};

bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The regular file `path` leads to; unknown when there is none.
FileIdentity IdentityOfFile(const std::string& path);

// The regular file open as `fd`; unknown for a pipe, a device, a terminal.
FileIdentity IdentityOfDescriptor(int fd);

// The first of `files` that is the same file as `file`.
std::optional<std::size_t> FindSameFile(const FileIdentity& file, const std::vector<FileIdentity>& files);

}  // namespace brisolde
