#include "file_saver.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "save_faults.h"
#include "temporary_cleanup_posix.h"

namespace brisolde {

namespace {

using temporary_cleanup::SignalBlock;

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kMaxWrite = std::size_t(1) << 30;
// How much is written before its writeback is started.
constexpr std::size_t kWritebackStep = std::size_t(8) << 20;
// How often Open starts again when the target changed under it (another
// program saved it meanwhile).
constexpr int kOpenAttempts = 8;

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Up to and including the last '/'; empty for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool AllDigits(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The descriptor of this process that a name stands for: "-" and
// "/dev/stdout" for standard output, "/dev/stderr", "/dev/fd/N" and
// "/proc/self/fd/N"; -1 for any other name. Such a name is written through
// its descriptor, as it was opened (appending where it appends).
int DescriptorNamed(std::string_view path)
{
    if (path == "-" || path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (path.starts_with(prefix) && AllDigits(path.substr(prefix.size())))
            return std::stoi(std::string(path.substr(prefix.size())));
    }
    return -1;
}

bool ReadLink(const std::string& link, std::string& contents)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            contents = std::move(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The system's rule for links in sticky world-writable folders such as /tmp
// (fs.protected_symlinks), applied here as well, since it may be switched
// off: such a link is followed only when it belongs to the follower or to
// the folder's owner. False with errno set.
bool MayFollowLink(const std::string& link, const struct stat& linkInfo)
{
    const std::string folder = FolderOf(link);
    struct stat info;
    if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0)
        return false;
    const bool shared = (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
    if (shared && linkInfo.st_uid != geteuid() && linkInfo.st_uid != info.st_uid) {
        errno = EACCES;
        return false;
    }
    return true;
}

struct Location {
    std::string Folder;   // up to its last '/', empty for the current folder
    std::string Name;     // not a symbolic link; need not exist
    int Descriptor = -1;  // the links led to a descriptor name instead
};

// Follows symbolic links from `path`, as opening it does, to the name that is
// not one. Only finds the place: the caller checks that the file there is
// the one the system opened. False with errno set.
bool Locate(const std::string& path, Location& found)
{
    std::string current = path;
    for (int hop = 0;; ++hop) {
        if (hop > 0 && (found.Descriptor = DescriptorNamed(current)) >= 0)
            return true;
        struct stat info;
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return false;
            break;
        }
        if (!S_ISLNK(info.st_mode))
            break;
        if (hop == kMaxLinkHops) {
            errno = ELOOP;
            return false;
        }
        std::string next;
        if (!MayFollowLink(current, info) || !ReadLink(current, next))
            return false;
        current = next.starts_with('/') ? next : FolderOf(current) + next;
    }
    found.Folder = FolderOf(current);
    found.Name = current.substr(found.Folder.size());
    return true;
}

// The umask, read without changing it where the system tells it (Linux 4.7
// and later): setting it to learn it races with threads that create files.
mode_t CurrentUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A short name for a temporary file, different on every call, so that its
// name fits wherever the target's does.
std::string TemporaryName()
{
    static std::uint64_t counter = 0;
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                      ^ (static_cast<std::uint64_t>(getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
    // splitmix64
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".brisolde-XXXXXX";
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
        name[i] = kChars[x % 62];
        x /= 62;
    }
    return name;
}

int OpenRetrying(int folder, const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = openat(folder, path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t WriteSome(int fd, const char* bytes, std::size_t count)
{
    if (const int fault = save_faults::Take(SaveStep::Write)) {
        errno = fault;
        return -1;
    }
    return write(fd, bytes, count < kMaxWrite ? count : kMaxWrite);
}

int SyncFile(int fd)
{
    if (const int fault = save_faults::Take(SaveStep::Sync)) {
        errno = fault;
        return -1;
    }
    int result;
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    return result;
}

int RenameFile(int folder, const std::string& from, const std::string& to)
{
    if (const int fault = save_faults::Take(SaveStep::Rename)) {
        errno = fault;
        return -1;
    }
    return renameat(folder, from.c_str(), folder, to.c_str());
}

// A close that fails with EINTR has still closed the file.
bool CloseFile(int fd)
{
    return close(fd) == 0 || errno == EINTR;
}

#ifdef O_TMPFILE
// An unnamed temporary file is given its name through /proc at commit time.
bool CanUseUnnamedTemporary()
{
    static const bool procMounted = access("/proc/self/fd", F_OK) == 0;
    return procMounted && !save_faults::NamedTemporaryForced();
}
#endif

bool SameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

FileSaver::~FileSaver()
{
    Cancel();
}

bool FileSaver::Fail(int error)
{
    failed_ = true;
    if (error_ == 0)
        error_ = error ? error : EIO;
    return false;
}

bool FileSaver::Open(const std::string& path)
{
    Cancel();
    failed_ = false;
    error_ = 0;
    written_ = 0;
    writebackStart_ = 0;
    target_.clear();
    targetIdentity_ = FileIdentity();
    finalMode_ = -1;
    keptOwner_ = keptGroup_ = -1;
    if (path.empty())
        return Fail(ENOENT);

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (const int descriptor = DescriptorNamed(path); descriptor >= 0)
            return Borrow(descriptor);

        // Opened as ">" would open it, so that the system's rules apply: no
        // write to a file the user may not write, no link followed that the
        // rules for sticky folders forbid.
        const int fd = OpenRetrying(AT_FDCWD, path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        const bool openedFile = fd >= 0;
        if (fd < 0 && errno != ENOENT)
            return Fail(errno);
        struct stat opened;
        if (fd >= 0 && fstat(fd, &opened) != 0) {
            const int error = errno;
            close(fd);
            return Fail(error);
        }
        if (fd >= 0 && !S_ISREG(opened.st_mode)) {
            // Devices, FIFOs, sockets and terminals cannot be replaced by a
            // file and have no old contents to keep.
            fd_ = fd;
            mode_ = Mode::InPlace;
            return true;
        }

        // A regular file, or none yet: replaced in its own folder.
        Location location;
        const bool located = Locate(path, location);
        const int locateError = errno;
        if (openedFile)
            close(fd);
        if (!located)
            return Fail(locateError);
        if (location.Descriptor >= 0)
            return Borrow(location.Descriptor);
        if (location.Name.empty())
            return Fail(EISDIR);
        folder_ = OpenRetrying(AT_FDCWD, location.Folder.empty() ? "." : location.Folder.c_str(), kFolderFlags);
        if (folder_ < 0)
            return Fail(errno);

        // The name must still lead to what the open found: the same file, or
        // none. Otherwise another program saved it meanwhile; look again.
        struct stat named;
        const bool exists = fstatat(folder_, location.Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT) {
            const int error = errno;
            Cancel();
            return Fail(error);
        }
        if (exists != openedFile || (exists && !SameInode(named, opened))) {
            Cancel();
            continue;
        }
        target_ = location.Name;
        if (exists) {
            targetIdentity_ = {static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino),
                               true};
            finalMode_ = static_cast<int>(opened.st_mode & 07777);
            keptOwner_ = opened.st_uid;
            keptGroup_ = opened.st_gid;
        } else {
            finalMode_ = static_cast<int>(0666 & ~CurrentUmask());
        }
        return OpenTemporary();
    }
    return Fail(EAGAIN);
}

bool FileSaver::Borrow(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0)
        return Fail(errno);
    if ((flags & O_ACCMODE) == O_RDONLY)
        return Fail(EBADF);
    fd_ = descriptor;
    mode_ = Mode::Borrowed;
    targetIdentity_ = IdentityOfDescriptor(descriptor);
    return true;
}

bool FileSaver::OpenTemporary()
{
    // Readable by the owner alone until every byte is in it; the final mode
    // comes at commit.
#ifdef O_TMPFILE
    if (CanUseUnnamedTemporary())
        fd_ = OpenRetrying(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#endif
    if (fd_ < 0) {
        // File systems without unnamed temporary files (vfat, NFS, some FUSE
        // ones) get one with a name, removed again should a signal end the
        // program.
        SignalBlock block;
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            std::string name = TemporaryName();
            fd_ = OpenRetrying(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                               0600);
            if (fd_ >= 0) {
                temporary_ = std::move(name);
                cleanupSlot_ = temporary_cleanup::Remember(folder_, temporary_);
            } else if (errno != EEXIST) {
                const int error = errno;
                Cancel();
                return Fail(error);
            }
        }
        if (fd_ < 0) {
            Cancel();
            return Fail(EEXIST);
        }
    }
    mode_ = Mode::Replace;
    return true;
}

bool FileSaver::Put(std::string_view bytes)
{
    if (mode_ == Mode::Closed)
        return Fail(EBADF);
    if (failed_)
        return false;
    while (!bytes.empty()) {
        const ssize_t n = WriteSome(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (n == 0)
            return Fail(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written_ += static_cast<std::size_t>(n);
    }
    if (mode_ == Mode::Replace && written_ - writebackStart_ >= kWritebackStep)
        return StartWriteback();
    return true;
}

bool FileSaver::StartWriteback()
{
#if defined(__linux__)
    // A large file is sent to the disk while the rest is still being made,
    // so that the sync at the end waits for little more than the last piece.
    // A file system that cannot do this is synced at the end alone.
    if (sync_file_range(fd_, static_cast<off_t>(writebackStart_), static_cast<off_t>(written_ - writebackStart_),
                        SYNC_FILE_RANGE_WRITE) != 0 &&
        errno != ENOSYS && errno != EINVAL && errno != ESPIPE && errno != EOPNOTSUPP)
        return Fail(errno);
#endif
    writebackStart_ = written_;
    return true;
}

bool FileSaver::Commit()
{
    switch (mode_) {
    case Mode::Closed:
        return Fail(error_ ? error_ : EBADF);
    case Mode::Borrowed:
        mode_ = Mode::Closed;
        fd_ = -1;
        return !failed_;
    case Mode::InPlace: {
        // No sync: devices and FIFOs refuse it, and there is nothing to
        // rename. Closing may still report a write the device refused.
        const int fd = fd_;
        fd_ = -1;
        mode_ = Mode::Closed;
        if (!CloseFile(fd))
            return Fail(errno);
        return !failed_;
    }
    case Mode::Replace:
        return CommitReplace();
    }
    return false;
}

bool FileSaver::GiveFinalAttributes()
{
    // The owner and group first: changing them clears the set-user-ID and
    // set-group-ID bits. Only root may give a file away; anyone else keeps
    // the group where they belong to it, and the file is theirs.
    struct stat info;
    if (fstat(fd_, &info) != 0)
        return false;
    bool ownerChanged = false;
    if (keptOwner_ >= 0) {
        const auto owner = static_cast<uid_t>(keptOwner_);
        const auto group = static_cast<gid_t>(keptGroup_);
        if (info.st_uid != owner || info.st_gid != group) {
            if (fchown(fd_, owner, group) != 0)
                (void)fchown(fd_, static_cast<uid_t>(-1), group);
            ownerChanged = true;
        }
    }
    if (!ownerChanged && static_cast<int>(info.st_mode & 07777) == finalMode_)
        return true;
    // A file system without permission bits (vfat) keeps its own.
    if (fchmod(fd_, static_cast<mode_t>(finalMode_)) != 0 && errno != EPERM && errno != ENOTSUP
        && errno != EOPNOTSUPP)
        return false;
    return true;
}

bool FileSaver::CommitReplace()
{
    if (failed_) {
        Cancel();
        return false;
    }
    if (save_faults::PauseBeforeCommit())
        raise(SIGSTOP);
    if (!GiveFinalAttributes() || SyncFile(fd_) != 0) {
        const int error = errno;
        Cancel();
        return Fail(error);
    }
    SignalBlock block;
    if (temporary_.empty()) {
        // An unnamed temporary file cannot be renamed over the target; it is
        // linked under a free name in the same folder first.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
            std::string name = TemporaryName();
            if (linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = std::move(name);
                cleanupSlot_ = temporary_cleanup::Remember(folder_, temporary_);
            } else if (errno != EEXIST) {
                const int error = errno;
                Cancel();
                return Fail(error);
            }
        }
        if (temporary_.empty()) {
            Cancel();
            return Fail(EEXIST);
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (!CloseFile(fd) || RenameFile(folder_, temporary_, target_) != 0) {
        const int error = errno;
        Cancel();
        return Fail(error);
    }
    temporary_cleanup::Forget(cleanupSlot_);
    cleanupSlot_ = -1;
    temporary_.clear();
    Cancel();
    return true;
}

void FileSaver::Cancel()
{
    if (fd_ >= 0 && mode_ != Mode::Borrowed)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        SignalBlock block;
        unlinkat(folder_, temporary_.c_str(), 0);
        temporary_cleanup::Forget(cleanupSlot_);
        cleanupSlot_ = -1;
        temporary_.clear();
    }
    if (folder_ >= 0) {
        close(folder_);
        folder_ = -1;
    }
    mode_ = Mode::Closed;
}

}  // namespace brisolde
