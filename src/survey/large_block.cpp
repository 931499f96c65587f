#include "large_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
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
    constexpr std::uintptr_t kPage = kMapThreshold;
    if (!data_ || capacity_ < kMapThreshold || to > capacity_ || from >= to)
        return;
    const auto base = reinterpret_cast<std::uintptr_t>(data_);
    const std::uintptr_t first = (base + from + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (base + to) & ~(kPage - 1);
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
    (void)from;
    (void)to;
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
