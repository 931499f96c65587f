#include "chunk_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brisolde {

namespace {

constexpr std::size_t kFirstChunkSize = std::size_t(64) << 10;

}  // namespace

ChunkWriter::ChunkWriter(ByteSink& sink, std::size_t chunkSize)
    : sink_(sink), capacity_(std::min(chunkSize, kFirstChunkSize)), chunkSize_(chunkSize)
{
    buffer_.reset(new char[capacity_]);
}

void ChunkWriter::HandOver()
{
    if (used_ != 0 && !failed_)
        failed_ = !sink_.Put(std::string_view(buffer_.get(), used_));
    // After a refusal the bytes go nowhere; the export stops at its next check.
    used_ = 0;
}

void ChunkWriter::MakeRoom(std::size_t bound)
{
    HandOver();
    const std::size_t wanted = std::max(bound, std::min(capacity_ * 2, chunkSize_));
    if (wanted > capacity_) {
        buffer_.reset(new char[wanted]);
        capacity_ = wanted;
    }
}

void ChunkWriter::Put(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t piece = std::min(text.size(), capacity_);
        char* p = Room(piece);
        std::memcpy(p, text.data(), piece);
        Commit(p + piece);
        text.remove_prefix(piece);
    }
}

bool ChunkWriter::Finish()
{
    HandOver();
    return !failed_;
}

void ChunkWriter::BoundBroken()
{
    std::fputs("brisolde: an export writer passed the bound of its room\n", stderr);
    std::abort();
}

}  // namespace brisolde
