/*
 * Saves a file so that its old contents stay in place until the new ones are complete: bytes go to
 * a temporary file beside the target, and a successful commit moves it over. Open picks the mode
 * that the later calls branch on: standard output is borrowed, an existing target that is not on
 * disk is written in place, and other paths get a temporary file. Put writes to the chosen
 * descriptor and Commit finishes the save. The first error is kept until the next Open, so a
 * caller may check Commit alone.
 */
#include "file_saver.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "save_faults.h"
#include "temporary_cleanup_windows.h"
#include "wide_path_windows.h"

// The same save as on other systems, on the C runtime's file descriptors:
// a named temporary file next to the target, _commit to sync it and
// MoveFileEx to put it in place. Symbolic links are replaced themselves, and
// the console's control events (Ctrl+C, closing, logoff) remove the
// temporary file as the signals do elsewhere.

namespace brisolde {

namespace {

constexpr unsigned kMaxWrite = 1u << 30;

// MoveFileExW reports through GetLastError, while error_ holds errno values; codes without a case
// here become EIO.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    default:
        return EIO;
    }
}

// The counter makes calls within one clock tick differ, and the shifts and multiplications spread
// that difference over the digits. Each character is a base-62 digit, lowest first: a remainder of
// 0 gives 'A', 27 gives 'b'. Names may still collide, so OpenTemporary creates the file with
// _O_EXCL.
std::string RandomSuffix()
{
    static std::uint64_t counter = 0;
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                      ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40)
                      ^ (++counter * 0x9E3779B97F4A7C15ull);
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

}  // namespace

FileSaver::~FileSaver()
{
    Cancel();
}

// Later errors do not replace the first, and a zero becomes EIO, so a failed save has a nonzero
// error number.
bool FileSaver::Fail(int error)
{
    failed_ = true;
    if (error_ == 0)
        error_ = error ? error : EIO;
    return false;
}

bool FileSaver::Open(const std::string& path)
{
    // Also leaves fd_ at -1, which the loop in OpenTemporary needs in order to run.
    Cancel();
    failed_ = false;
    error_ = 0;
    target_ = path;
    targetIdentity_ = FileIdentity();
    if (path == "-")
        return Borrow(_fileno(stdout));
    if (path.empty())
        return Fail(ENOENT);
    const std::wstring wide = WidePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // Checked here because a failed open below is not reported: a folder would pass for a target
    // yet to be created.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(EISDIR);
    // Devices (NUL, CON, COM1, pipes) are written in place.
    const int existing = _wopen(wide.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (existing >= 0) {
        if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(existing))) != FILE_TYPE_DISK) {
            fd_ = existing;
            mode_ = Mode::InPlace;
            return true;
        }
        targetIdentity_ = IdentityOfDescriptor(existing);
        _close(existing);
    }
    return OpenTemporary();
}

// The descriptor stays its owner's: Commit and Cancel forget it without closing it.
bool FileSaver::Borrow(int descriptor)
{
    fd_ = descriptor;
    mode_ = Mode::Borrowed;
    targetIdentity_ = IdentityOfDescriptor(descriptor);
    return true;
}

bool FileSaver::OpenTemporary()
{
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string name = target_ + "." + RandomSuffix();
        // Named to the console's handler before it exists, so that a Ctrl+C
        // at any moment leaves no temporary file behind.
        const std::wstring wide = WidePath(name);
        const int slot = temporary_cleanup::Remember(wide);
        fd_ = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd_ >= 0) {
            temporary_ = std::move(name);
            cleanupSlot_ = slot;
            continue;
        }
        // Saved first, since Forget may change errno.
        const int error = errno;
        temporary_cleanup::Forget(slot);
        if (error != EEXIST)
            return Fail(error);
    }
    if (fd_ < 0)
        return Fail(EEXIST);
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
        // _write takes an unsigned count but returns an int, so a piece is capped at 2^30 bytes: 3
        // GiB takes at least three writes.
        const unsigned chunk = bytes.size() < kMaxWrite ? static_cast<unsigned>(bytes.size()) : kMaxWrite;
        int n;
        if (const int fault = save_faults::Take(SaveStep::Write)) {
            errno = fault;
            n = -1;
        } else {
            n = _write(fd_, bytes.data(), chunk);
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (n == 0)
            return Fail(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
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
        const int fd = fd_;
        // Cleared before closing, so that a later Cancel cannot close a number the runtime has
        // since given to another file.
        fd_ = -1;
        mode_ = Mode::Closed;
        if (_close(fd) != 0)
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
            Sleep(INFINITE);
    int error = save_faults::Take(SaveStep::Sync);
    if (error == 0 && _commit(fd_) != 0)
        error = errno;
    if (error) {
        Cancel();
        return Fail(error);
    }
    // Closed before the move, because Windows does not rename a file that the runtime holds open.
    const int fd = fd_;
    fd_ = -1;
    if (_close(fd) != 0) {
        error = errno;
        Cancel();
        return Fail(error);
    }
    error = save_faults::Take(SaveStep::Rename);
    if (error == 0 && !MoveFileExW(WidePath(temporary_).c_str(), WidePath(target_).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ErrnoOf(GetLastError());
    if (error) {
        Cancel();
        return Fail(error);
    }
    // The temporary name is gone after the move; clearing it keeps Cancel from trying to delete
    // it.
    temporary_.clear();
    temporary_cleanup::Forget(cleanupSlot_);
    cleanupSlot_ = -1;
    mode_ = Mode::Closed;
    return true;
}

// Can be called repeatedly, as what is released is also reset. The descriptor is closed before the
// deletion, which an open file would refuse. failed_ and error_ are left alone, so Commit can
// still report why the save ended.
void FileSaver::Cancel()
{
    if (fd_ >= 0 && mode_ != Mode::Borrowed)
        _close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        _wunlink(WidePath(temporary_).c_str());
        temporary_.clear();
        temporary_cleanup::Forget(cleanupSlot_);
        cleanupSlot_ = -1;
    }
    mode_ = Mode::Closed;
}

}  // namespace brisolde
