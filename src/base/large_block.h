#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace brisolde {

// Asks for huge pages over the whole pages of memory that the program is
// about to fill (a large export writes a hundred megabytes or more into fresh
// memory, and faulting that in 4 KiB pages costs more than formatting it).
// Does nothing for a few megabytes or where the system has no such advice.
void AdviseHugePages(void* data, std::size_t bytes);

// Uninitialised memory for file contents and record tables. Where the system
// offers it, the block is backed by huge pages: a million-line survey would
// otherwise spend much of its load time in page faults.
class LargeBlock {
public:
    LargeBlock() = default;
    explicit LargeBlock(std::size_t bytes);  // throws std::bad_alloc
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept { swap(other); }
    LargeBlock& operator=(LargeBlock&& other) noexcept
    {
        LargeBlock(std::move(other)).swap(*this);
        return *this;
    }
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    void* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

    // Makes the block at least `bytes` large, keeping its first `keep` bytes.
    void Grow(std::size_t bytes, std::size_t keep);

    // Hands the whole pages within [from, to) back to the system; they read
    // as zeros afterwards. Does nothing for a small block.
    void Discard(std::size_t from, std::size_t to);

    void swap(LargeBlock& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(capacity_, other.capacity_);
    }

private:
    void* data_ = nullptr;
    std::size_t capacity_ = 0;
};

// An array of plain records in a LargeBlock; its elements start uninitialised.
template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    LargeArray() = default;
    explicit LargeArray(std::size_t count) : block_(Bytes(count)) {}

    T* get() const { return static_cast<T*>(block_.data()); }
    T& operator[](std::size_t index) const { return get()[index]; }
    explicit operator bool() const { return block_.data() != nullptr; }
    void reset() { block_ = LargeBlock(); }

    // Makes room for at least `count` elements, keeping the first `keep`.
    void Grow(std::size_t count, std::size_t keep) { block_.Grow(Bytes(count), keep * sizeof(T)); }

private:
    static std::size_t Bytes(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return count * sizeof(T);
    }

    LargeBlock block_;
};

// A file's bytes.
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t capacity) : block_(capacity) {}
    explicit ByteBuffer(std::string_view bytes);

    char* data() const { return static_cast<char*>(block_.data()); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return block_.capacity(); }
    std::string_view view() const { return {data(), size_}; }

    // Sets the size up to the capacity, after bytes were written into data().
    void SetSize(std::size_t size) { size_ = size; }
    void Reserve(std::size_t capacity);

    // Gives back the memory of bytes that are no longer needed: a reader
    // that has passed them. They read as zeros afterwards.
    void Discard(std::size_t from, std::size_t to) { block_.Discard(from, to); }

private:
    LargeBlock block_;
    std::size_t size_ = 0;
};

}  // namespace brisolde
