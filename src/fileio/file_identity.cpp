/*
 * Finds out whether two names or open descriptors lead to the same regular file, by comparing what
 * the system says of the file instead of the spelling of paths. Whatever cannot be identified
 * gives a default FileIdentity, whose Known is false, and SameFile matches that with nothing.
 */
#include "file_identity.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include "wide_path_windows.h"
#endif

namespace brisolde {

namespace {

#ifdef _WIN32
FileIdentity IdentityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    // The index comes in two 32-bit halves: high 1 and low 2 give 4294967298.
    return {info.dwVolumeSerialNumber,
            (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}
#else
FileIdentity IdentityOf(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}
#endif

}  // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    // Two unknown identities have equal zero fields, so without the Known tests they would count
    // as one file.
    return a.Known && b.Known && a.Device == b.Device && a.Inode == b.Inode;
}

FileIdentity IdentityOfFile(const std::string& path)
{
#ifdef _WIN32
    // Access 0 asks for attributes only, and full sharing keeps the open from clashing with other
    // users of the file. Backup semantics let directories open too; IdentityOfHandle then turns
    // them away.
    const HANDLE handle = CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FileIdentity identity = IdentityOfHandle(handle);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return identity;
#else
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? IdentityOf(info) : FileIdentity{};
#endif
}

FileIdentity IdentityOfDescriptor(int fd)
{
#ifdef _WIN32
    // The handle still belongs to `fd`, so it is not closed here.
    return IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
#else
    struct stat info;
    return fstat(fd, &info) == 0 ? IdentityOf(info) : FileIdentity{};
#endif
}

std::optional<std::size_t> FindSameFile(const FileIdentity& file, const std::vector<FileIdentity>& files)
{
    for (std::size_t i = 0; i < files.size(); ++i)
        if (SameFile(file, files[i]))
            return i;
    return std::nullopt;
}

}  // namespace brisolde
