#include "input_limit.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace brisolde {

namespace {

std::size_t g_limitForTesting = 0;
std::uint64_t g_lineLimitForTesting = 0;

std::uint64_t PhysicalMemory()
{
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
#endif
}

}  // namespace

std::size_t ReadLimit()
{
    if (g_limitForTesting)
        return g_limitForTesting;
    // The survey's line list and record table come on top of its bytes, so a
    // file of half the memory cannot be opened anyway; an endless input that
    // filled the whole memory would meet the system's out-of-memory killer
    // before an allocation failed.
    static const std::size_t limit = [] {
        const std::uint64_t half = PhysicalMemory() / 2;
        return half == 0 || half > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(half);
    }();
    return limit;
}

void SetReadLimitForTesting(std::size_t bytes)
{
    g_limitForTesting = bytes;
}

std::uint64_t LineLimit()
{
    // Line numbers in messages and the records' Sequence are 32-bit fields.
    return g_lineLimitForTesting ? g_lineLimitForTesting : std::uint64_t(INT32_MAX);
}

void SetLineLimitForTesting(std::uint64_t lines)
{
    g_lineLimitForTesting = lines;
}

}  // namespace brisolde
