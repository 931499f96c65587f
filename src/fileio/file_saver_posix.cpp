#include "file_saver.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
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

// Up to and including the last '/'; empty for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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

// Follows symbolic links from `path` to the file they lead to, which need
// not exist yet. False with errno set when the chain cannot be followed.
bool FollowLinks(const std::string& path, std::string& target)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return false;
            target = current;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = current;
            return true;
        }
        std::string next;
        if (!ReadLink(current, next))
            return false;
        current = next.starts_with('/') ? next : FolderOf(current) + next;
    }
    errno = ELOOP;
    return false;
}

// Six letters and digits, different on every call.
std::string RandomSuffix()
{
    static std::uint64_t counter = 0;
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                      ^ (static_cast<std::uint64_t>(getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
    // splitmix64
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, '0');
    for (char& c : suffix) {
        c = kChars[x % 62];
        x /= 62;
    }
    return suffix;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = open(path, flags, mode);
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

int RenameFile(const std::string& from, const std::string& to)
{
    if (const int fault = save_faults::Take(SaveStep::Rename)) {
        errno = fault;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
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
    if (path == "-") {
        mode_ = Mode::StandardOutput;
        fd_ = STDOUT_FILENO;
        return true;
    }
    if (path.empty())
        return Fail(ENOENT);
    if (!FollowLinks(path, target_))
        return Fail(errno);

    int keptMode = -1;
    struct stat info;
    if (stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return Fail(EISDIR);
        if (!S_ISREG(info.st_mode)) {
            // Devices, FIFOs and sockets cannot be replaced by a file and
            // have no old contents to keep.
            fd_ = OpenRetrying(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0)
                return Fail(errno);
            mode_ = Mode::InPlace;
            return true;
        }
        keptMode = static_cast<int>(info.st_mode & 07777);
    } else if (errno != ENOENT) {
        return Fail(errno);
    }
    return OpenTemporary(FolderOf(target_), keptMode);
}

bool FileSaver::OpenTemporary(const std::string& folder, int keptMode)
{
#ifdef O_TMPFILE
    if (CanUseUnnamedTemporary())
        fd_ = OpenRetrying(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)folder;
#endif
    if (fd_ < 0) {
        // File systems without unnamed temporary files (vfat, NFS) get one
        // with a name, removed again should a signal end the program.
        SignalBlock block;
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            std::string name = target_ + "." + RandomSuffix();
            fd_ = OpenRetrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd_ >= 0) {
                temporary_ = std::move(name);
                cleanupSlot_ = temporary_cleanup::Remember(temporary_);
            } else if (errno != EEXIST) {
                return Fail(errno);
            }
        }
        if (fd_ < 0)
            return Fail(EEXIST);
    }
    mode_ = Mode::Replace;

    if (keptMode >= 0) {
        struct stat info;
        if (fstat(fd_, &info) != 0) {
            const int error = errno;
            Cancel();
            return Fail(error);
        }
        if (static_cast<int>(info.st_mode & 07777) != keptMode && fchmod(fd_, static_cast<mode_t>(keptMode)) != 0) {
            const int error = errno;
            Cancel();
            return Fail(error);
        }
    }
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
    case Mode::StandardOutput:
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

bool FileSaver::CommitReplace()
{
    if (failed_) {
        Cancel();
        return false;
    }
    if (save_faults::PauseBeforeCommit())
        for (;;)
            pause();
    if (SyncFile(fd_) != 0) {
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
            std::string name = target_ + "." + RandomSuffix();
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = std::move(name);
                cleanupSlot_ = temporary_cleanup::Remember(temporary_);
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
    if (!CloseFile(fd) || RenameFile(temporary_, target_) != 0) {
        const int error = errno;
        Cancel();
        return Fail(error);
    }
    temporary_cleanup::Forget(cleanupSlot_);
    cleanupSlot_ = -1;
    temporary_.clear();
    mode_ = Mode::Closed;
    return true;
}

void FileSaver::Cancel()
{
    if (fd_ >= 0 && mode_ != Mode::StandardOutput)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        SignalBlock block;
        unlink(temporary_.c_str());
        temporary_cleanup::Forget(cleanupSlot_);
        cleanupSlot_ = -1;
        temporary_.clear();
    }
    mode_ = Mode::Closed;
}

}  // namespace brisolde
