#include "read_whole_file.h"

#include <cerrno>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>


#ifdef _WIN32
#include <io.h>
#include "wide_path_windows.h"
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace brisolde {

namespace {

constexpr std::size_t kFirstBlock = std::size_t(1) << 16;

#ifdef _WIN32
// Windows refuses to open a folder with EACCES; it is told as POSIX tells it
// ("Is a directory"), not as a missing permission.
int OpenForReading(const std::string& path)
{
    const std::wstring wide = WidePath(path);
    const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 && errno == EACCES) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
    }
    return fd;
}
class Source {
public:
    Source(int fd, const std::atomic<bool>*) : fd_(fd) {}
    long long ReadSome(char* into, std::size_t count)
    {
        const unsigned chunk = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
        return _read(fd_, into, chunk);
    }

private:
    int fd_;
};
void Close(int fd)
{
    _close(fd);
}
bool KnownSize(int fd, unsigned long long& size)
{
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
        return false;
    size = static_cast<unsigned long long>(info.st_size);
    return true;
}
#else
int OpenForReading(const std::string& path)
{
    // Not held in the open by a FIFO that has no writer yet: the reads wait
    // for one, where they can be cancelled.
    int fd;
    do
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Waits until a read of `fd` would not block, or the read is cancelled.
// False with errno set when polling failed or the read was cancelled
// (ECANCELED).
bool WaitForInput(int fd, const std::atomic<bool>* cancel)
{
    for (;;) {
        if (cancel && cancel->load()) {
            errno = ECANCELED;
            return false;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, cancel ? 100 : -1);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

class Source {
public:
    Source(int fd, const std::atomic<bool>* cancel) : fd_(fd), cancel_(cancel)
    {
        struct stat info;
        waits_ = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
    }
    long long ReadSome(char* into, std::size_t count)
    {
        for (;;) {
            // A FIFO without a writer reads as ended until one comes; only
            // what poll reports is read.
            if (waits_ && !WaitForInput(fd_, cancel_))
                return -1;
            const long long n = read(fd_, into, count);
            if (n >= 0 || (errno != EINTR && errno != EAGAIN))
                return n;
        }
    }

private:
    int fd_;
    const std::atomic<bool>* cancel_;
    bool waits_ = true;
};
void Close(int fd)
{
    close(fd);
}
bool KnownSize(int fd, unsigned long long& size)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<unsigned long long>(info.st_size);
    return true;
}
#endif

// Doubles the capacity, but stops at half the limit on the way: growing
// copies the bytes, so the old and the new block are both in use for a moment,
// and that sum should not be above the limit either.
std::size_t NextCapacity(std::size_t capacity, std::size_t limit)
{
    const std::size_t half = limit / 2;
    if (capacity < half)
        return capacity <= half / 2 ? capacity * 2 : half;
    return limit;
}

ReadResult Failure(ReadStatus status, int error)
{
    ReadResult result;
    result.Status = status;
    result.Error = error;
    return result;
}

ReadStatus StatusOf(int error)
{
    return error == ECANCELED ? ReadStatus::Cancelled : ReadStatus::CannotOpen;
}

// Throws std::bad_alloc when a block cannot be had.
ReadResult ReadAll(int fd, const ReadOptions& options)
{
    const std::size_t limit = options.Limit ? options.Limit : ReadLimit();
    Source source(fd, options.Cancel);
    // The size of a file is only a hint: pipes and devices have none, and a
    // file may change while it is read. One byte more than the size lets the
    // read that finds the end go without growing the buffer.
    std::size_t first = kFirstBlock;
    unsigned long long size = 0;
    if (KnownSize(fd, size) && size > 0) {
        if (size > limit)
            return Failure(ReadStatus::OutOfMemory, ENOMEM);
        first = size < limit ? static_cast<std::size_t>(size) + 1 : limit;
    }
    ReadResult result;
    ByteBuffer& bytes = result.Bytes;
    bytes.Reserve(first < limit ? first : limit);
    for (;;) {
        if (bytes.size() == bytes.capacity()) {
            if (bytes.capacity() >= limit) {
                char probe;
                const long long n = source.ReadSome(&probe, 1);
                if (n < 0)
                    return Failure(StatusOf(errno), errno);
                if (n == 0)
                    return result;
                return Failure(ReadStatus::OutOfMemory, ENOMEM);
            }
            bytes.Reserve(NextCapacity(bytes.capacity(), limit));
        }
        const long long n = source.ReadSome(bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
        if (n < 0)
            return Failure(StatusOf(errno), errno);
        if (n == 0)
            return result;
        bytes.SetSize(bytes.size() + static_cast<std::size_t>(n));
    }
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, const ReadOptions& options)
{
    const bool standardInput = path == "-";
    const int fd = standardInput ? 0 : OpenForReading(path);
    if (fd < 0)
        return Failure(ReadStatus::CannotOpen, errno);
    ReadResult result;
    const FileIdentity identity = IdentityOfDescriptor(fd);
    try {
        result = ReadAll(fd, options);
    } catch (const std::bad_alloc&) {
        result = Failure(ReadStatus::OutOfMemory, ENOMEM);
    }
    result.Identity = identity;
    if (!standardInput)
        Close(fd);
    return result;
}

}  // namespace brisolde
