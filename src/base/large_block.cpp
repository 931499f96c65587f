#include "large_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace brisolde {

namespace {

#if defined(__linux__)
// Below this size the ordinary heap does just as well.
constexpr std::size_t kMapThreshold = std::size_t(1) << 21;

// A mapping is made in whole huge pages: the system then places it on a
// huge-page boundary, and no end of it falls back to small pages (each of
// which costs a fault of its own).
std::size_t Mapped(std::size_t bytes)
{
    return (bytes + kMapThreshold - 1) & ~(kMapThreshold - 1);
}

// The whole pages of `page` bytes (a power of two) within [from, to).
struct PageSpan {
    std::uintptr_t First;
    std::uintptr_t Last;
};
PageSpan WholePages(std::uintptr_t from, std::uintptr_t to, std::uintptr_t page)
{
    return {(from + page - 1) & ~(page - 1), to & ~(page - 1)};
}

void Advise(std::uintptr_t from, std::uintptr_t to, std::uintptr_t page, int advice)
{
    const PageSpan span = WholePages(from, to, page);
    if (span.First < span.Last)
        madvise(reinterpret_cast<void*>(span.First), span.Last - span.First, advice);
}
#endif

void* Allocate(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kMapThreshold) {
        bytes = Mapped(bytes);
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        madvise(p, bytes, MADV_HUGEPAGE);
        return p;
    }
#endif
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void Release(void* p, std::size_t bytes)
{
    if (!p)
        return;
#if defined(__linux__)
    if (bytes >= kMapThreshold) {
        munmap(p, Mapped(bytes));
        return;
    }
#endif
    (void)bytes;
    std::free(p);
}

}  // namespace

LargeBlock::LargeBlock(std::size_t bytes) : data_(Allocate(bytes)), capacity_(bytes) {}

LargeBlock::~LargeBlock()
{
    Release(data_, capacity_);
}

void LargeBlock::Grow(std::size_t bytes, std::size_t keep)
{
    if (bytes <= capacity_)
        return;
#if defined(__linux__)
    // A mapped block is moved by the page tables, without copying its pages.
    if (data_ && capacity_ >= kMapThreshold) {
        void* p = mremap(data_, Mapped(capacity_), Mapped(bytes), MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        madvise(p, Mapped(bytes), MADV_HUGEPAGE);
        data_ = p;
        capacity_ = bytes;
        return;
    }
#endif
    LargeBlock bigger(bytes);
    if (keep > 0)
        std::memcpy(bigger.data_, data_, keep < capacity_ ? keep : capacity_);
    swap(bigger);
}

void LargeBlock::Discard(std::size_t from, std::size_t to)
{
#if defined(__linux__)
    // Whole huge pages only: giving back part of one would split it.
    if (!data_ || capacity_ < kMapThreshold || to > capacity_ || from >= to)
        return;
    const auto base = reinterpret_cast<std::uintptr_t>(data_);
    Advise(base + from, base + to, kMapThreshold, MADV_DONTNEED);
#else
    (void)from;
    (void)to;
#endif
}

void AdviseHugePages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kWorthIt = std::size_t(4) << 20;
    if (bytes < kWorthIt)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    Advise(begin, begin + bytes, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

ByteBuffer::ByteBuffer(std::string_view bytes) : block_(bytes.size()), size_(bytes.size())
{
    if (!bytes.empty())
        std::memcpy(data(), bytes.data(), bytes.size());
}

void ByteBuffer::Reserve(std::size_t capacity)
{
    block_.Grow(capacity, size_);
}

}  // namespace brisolde
