/*
 * Makes a folder under the system's temporary directory for a survey's copy or an unpacked
 * database, and removes it again. On POSIX its name carries the process id, that process's start
 * time and random hex digits, which RemoveAbandonedPrivateFolders parses to tell folders of ended
 * processes from those in use. Make registers the folder with temporary_cleanup and the destructor
 * forgets it after removal, so an interrupted program can still clean up. The POSIX half works
 * through open folder descriptors, the Windows half through paths.
 */
#include "private_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temporary_cleanup_posix.h"
#else
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include "temporary_cleanup_windows.h"
#endif

namespace brisolde {

namespace {

#ifndef _WIN32
// Make spells this prefix out again in its name format; the two must stay alike, or ParseName
// passes over the folders Make creates.
constexpr std::string_view kPrefix = "brisolde-";

// An empty result means failure, with `error` set; on success `error` is left as it was.
std::string TemporaryFolder(int& error)
{
    std::error_code code;
    const std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code) {
        error = code.value() ? code.value() : ENOENT;
        return std::string();
    }
    return base.string();
}

// When the process `pid` started, in clock ticks after the boot, from the
// 22nd field of /proc/PID/stat; 0 where that cannot be read.
unsigned long long StartTime(long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[1024];
    const ssize_t size = read(fd, text, sizeof text - 1);
    close(fd);
    if (size <= 0)
        return 0;
    text[size] = '\0';
    // The name in parentheses may hold spaces and parentheses: the fields
    // count from the last ')'.
    const char* p = std::strrchr(text, ')');
    if (!p)
        return 0;
    // The last ')' closes field 2, so each space after it starts the next field. The 20th brings
    // the count to 22 and the loop's step then leaves p on that field's first digit. Should the
    // text end sooner, strtoull finds no digits and gives 0, the value for unknown.
    int field = 2;
    for (++p; *p && field < 22; ++p)
        if (*p == ' ')
            ++field;
    return std::strtoull(p, nullptr, 10);
}

// Whether the folder name is one of ours; then the process id and start
// time it holds.
bool ParseName(std::string_view name, long& pid, unsigned long long& start)
{
    // For "brisolde-812-90455-0a1b2c3d4e5f6071" pid becomes 812 and start 90455. A name of any
    // other shape is refused, since a match may lead to the folder's removal.
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return false;
    const std::string rest(name.substr(kPrefix.size()));
    char* end = nullptr;
    // Overflow shows only in errno, which a successful call does not reset; cleared once here, it
    // serves both conversions.
    errno = 0;
    pid = std::strtol(rest.c_str(), &end, 10);
    if (errno || end == rest.c_str() || *end != '-' || pid <= 0)
        return false;
    const char* startText = end + 1;
    start = std::strtoull(startText, &end, 10);
    if (errno || end == startText || *end != '-')
        return false;
    for (const char* p = end + 1; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')))
            return false;
    // The loop above also passes an empty tail, so at least one hex digit is asked for here.
    return end[1] != '\0';
}

bool StillRuns(long pid, unsigned long long start)
{
    // Signal 0 delivers nothing and only tests for the process. Only ESRCH counts as gone: EPERM
    // means that it exists under another user.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    // Process ids are reused: if the folder says 812 started at 90455 and today's 812 started at
    // 3300120, the maker has ended.
    const unsigned long long now = StartTime(pid);
    // Where the start time cannot be read, a process that runs is taken to
    // be the one that made the folder.
    return now == 0 || start == 0 || now == start;
}

// The files directly in the folder `name` of `parent`, then the folder;
// nothing when it is not a folder of the user's own.
void RemoveFolder(int parent, const char* name)
{
    // A symbolic link fails to open here, and the owner is checked on the descriptor itself, so
    // the folder checked is the one emptied.
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    struct stat status{};
    if (fstat(folder, &status) != 0 || status.st_uid != geteuid()) {
        close(folder);
        return;
    }
    DIR* entries = fdopendir(folder);
    if (!entries) {
        close(folder);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Flag 0 does not remove directories; a subfolder stays, and the final removal of the
        // folder then fails.
        unlinkat(folder, entry->d_name, 0);
    }
    // Closes `folder` too, which the stream took over at fdopendir.
    closedir(entries);
    unlinkat(parent, name, AT_REMOVEDIR);
}
#endif

}  // namespace

bool CloseFile(int fd, int& error)
{
#ifndef _WIN32
    const int rc = close(fd);
#else
    const int rc = _close(fd);
#endif
    error = rc != 0 ? errno : 0;
    return rc == 0;
}

// Loops because a write may take only part of the bytes; `error` is set only on failure.
bool WriteAll(int fd, const char* data, std::size_t size, int& error)
{
    while (size > 0) {
#ifndef _WIN32
        const ssize_t written = write(fd, data, size);
#else
        // _write returns an int, so each call is capped at 2^30 bytes to keep the count within its
        // range.
        const int written = _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#endif
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing yet reports no error is treated as a full disk; retrying
            // it could loop forever.
            error = written < 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

#ifndef _WIN32

std::unique_ptr<PrivateFolder> PrivateFolder::Make(int& error)
{
    error = 0;
    const std::string base = TemporaryFolder(error);
    if (base.empty())
        return nullptr;
    std::unique_ptr<PrivateFolder> made(new PrivateFolder);
    made->parent_ = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (made->parent_ < 0) {
        error = errno;
        return nullptr;
    }
    std::random_device random;
    const long pid = static_cast<long>(getpid());
    const unsigned long long start = StartTime(pid);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[96];
        std::snprintf(name, sizeof name, "brisolde-%ld-%llu-%08x%08x", pid, start, random(), random());
        // Lasts from before mkdirat until RememberFolder has returned, so that no signal's cleanup
        // falls between the folder's creation and its registration.
        const temporary_cleanup::SignalBlock block;
        // mkdirat fails on a name already there, so the folder is always a new one; a taken name
        // gets fresh random digits.
        if (mkdirat(made->parent_, name, 0700) != 0) {
            if (errno == EEXIST)
                continue;
            error = errno;
            return nullptr;
        }
        made->folder_ = openat(made->parent_, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (made->folder_ < 0) {
            error = errno;
            // The destructor skips removal while folder_ is negative, so the new folder is removed
            // here, after errno has been saved.
            unlinkat(made->parent_, name, AT_REMOVEDIR);
            return nullptr;
        }
        made->name_ = name;
        made->path_ = (std::filesystem::path(base) / name).string();
        made->cleanupSlot_ = temporary_cleanup::RememberFolder(made->parent_, made->name_, made->folder_);
        return made;
    }
    error = EEXIST;
    return nullptr;
}

PrivateFolder::~PrivateFolder()
{
    if (folder_ >= 0) {
        const temporary_cleanup::SignalBlock block;
        // Only the listed names are deleted. A file under another name would keep the folder from
        // being removed, so a new kind of file must join kPrivateFileNames.
        for (const char* name : temporary_cleanup::kPrivateFileNames)
            unlinkat(folder_, name, 0);
        unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
        // Forgotten only once removed, and before the descriptors given to RememberFolder are
        // closed and their numbers can be reused.
        temporary_cleanup::Forget(cleanupSlot_);
        close(folder_);
    }
    if (parent_ >= 0)
        close(parent_);
}

// The caller owns the descriptor returned. O_EXCL makes an existing name an error instead of
// opening it.
int PrivateFolder::CreateFile(const char* name, int& error) const
{
    const int fd = openat(folder_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    error = fd < 0 ? errno : 0;
    return fd;
}

void RemoveAbandonedPrivateFolders()
{
    int error = 0;
    const std::string base = TemporaryFolder(error);
    if (base.empty())
        return;
    const int parent = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    // closedir closes the stream's descriptor, so the stream gets a duplicate and `parent` stays
    // this function's own to use and close.
    const int listed = dup(parent);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            close(listed);
        close(parent);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        long pid = 0;
        unsigned long long start = 0;
        if (!ParseName(entry->d_name, pid, start))
            continue;
        struct stat status{};
        if (fstatat(parent, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)
            || status.st_uid != geteuid())
            continue;
        // This process's own folders stay, as their id and start time match a running process.
        if (!StillRuns(pid, start))
            RemoveFolder(parent, entry->d_name);
    }
    closedir(entries);
    close(parent);
}

#else

// Windows: the same folder, removed by the console's control handler
// instead of a signal's; folders left behind are not looked for yet. The
// path is kept in UTF-8, as SQLite and the rest of the program take it, and
// turned back into UTF-16 for the system's calls.
namespace {

std::filesystem::path FromUtf8(const std::string& text)
{
    // A path built from char8_t text is read as UTF-8; plain char would be taken in the system's
    // code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string ToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::unique_ptr<PrivateFolder> PrivateFolder::Make(int& error)
{
    error = 0;
    std::error_code code;
    const std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code) {
        error = code.value() ? code.value() : ENOENT;
        return nullptr;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[96];
        std::snprintf(name, sizeof name, "brisolde-%d-0-%08x%08x", _getpid(), random(), random());
        const std::filesystem::path path = base / name;
        // Named to the handler first, so that no moment is left in which
        // the folder exists and a Ctrl+C would leave it behind.
        const int slot = temporary_cleanup::RememberFolder(path.wstring());
        if (!std::filesystem::create_directory(path, code)) {
            // The slot names a folder this call did not make, perhaps another process's, so it
            // must be forgotten. No error code means that the name was taken, and another is
            // tried.
            temporary_cleanup::Forget(slot);
            if (!code)
                continue;
            error = code.value();
            return nullptr;
        }
        std::unique_ptr<PrivateFolder> made(new PrivateFolder);
        made->cleanupSlot_ = slot;
        made->name_ = name;
        made->path_ = ToUtf8(path);
        return made;
    }
    error = EEXIST;
    return nullptr;
}

PrivateFolder::~PrivateFolder()
{
    if (path_.empty())
        return;
    std::error_code code;
    const std::filesystem::path folder = FromUtf8(path_);
    // Most of these files may be absent; the overload with an error code neither throws nor stops
    // the loop.
    for (const char* name : temporary_cleanup::kPrivateFileNames)
        std::filesystem::remove(folder / name, code);
    std::filesystem::remove(folder, code);
    temporary_cleanup::Forget(cleanupSlot_);
}

int PrivateFolder::CreateFile(const char* name, int& error) const
{
    const std::filesystem::path path = FromUtf8(PathOf(name));
    // Without _O_BINARY each LF written would become CR LF and spoil a database.
    const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    error = fd < 0 ? errno : 0;
    return fd;
}

void RemoveAbandonedPrivateFolders() {}

#endif

}  // namespace brisolde
