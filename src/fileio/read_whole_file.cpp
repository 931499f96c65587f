#include "read_whole_file.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include "wide_path_windows.h"
#else
#include <unistd.h>
#endif

namespace brisolde {

namespace {

constexpr std::size_t kFirstBlock = std::size_t(1) << 16;

#ifdef _WIN32
int OpenForReading(const std::string& path)
{
    return _wopen(WidePath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
long long ReadSome(int fd, char* into, std::size_t count)
{
    const unsigned chunk = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
    return _read(fd, into, chunk);
}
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
    int fd;
    do
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    return fd;
}
long long ReadSome(int fd, char* into, std::size_t count)
{
    long long n;
    do
        n = read(fd, into, count);
    while (n < 0 && errno == EINTR);
    return n;
}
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

// Throws std::bad_alloc when a block cannot be had.
ReadResult ReadAll(int fd)
{
    const std::size_t limit = ReadLimit();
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
                const long long n = ReadSome(fd, &probe, 1);
                if (n < 0)
                    return Failure(ReadStatus::CannotOpen, errno);
                if (n == 0)
                    return result;
                return Failure(ReadStatus::OutOfMemory, ENOMEM);
            }
            bytes.Reserve(NextCapacity(bytes.capacity(), limit));
        }
        const long long n = ReadSome(fd, bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
        if (n < 0)
            return Failure(ReadStatus::CannotOpen, errno);
        if (n == 0)
            return result;
        bytes.SetSize(bytes.size() + static_cast<std::size_t>(n));
    }
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path)
{
    const bool standardInput = path == "-";
    const int fd = standardInput ? 0 : OpenForReading(path);
    if (fd < 0)
        return Failure(ReadStatus::CannotOpen, errno);
    ReadResult result;
    try {
        result = ReadAll(fd);
    } catch (const std::bad_alloc&) {
        result = Failure(ReadStatus::OutOfMemory, ENOMEM);
    }
    if (!standardInput)
        Close(fd);
    return result;
}

}  // namespace brisolde
