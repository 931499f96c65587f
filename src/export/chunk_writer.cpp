/*
 * Passes formatted bytes on whenever a request does not fit the current chunk. With a sink, the
 * chunk is emptied and reused, or replaced by a larger one; when collecting, it moves to the
 * caller's list and the source supplies the next. Finish must come last, or a part-filled chunk
 * stays behind.
 */
#include "chunk_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brisolde {

namespace {

constexpr std::size_t kFirstChunkSize = std::size_t(64) << 10;

Chunk NewChunk(std::size_t capacity)
{
    return Chunk{std::unique_ptr<char[]>(new char[capacity]), capacity, 0};
}

}  // namespace

ChunkWriter::ChunkWriter(ByteSink& sink, std::size_t chunkSize)
    : sink_(&sink), chunk_(NewChunk(std::min(chunkSize, kFirstChunkSize))), chunkSize_(chunkSize)
{
}

ChunkWriter::ChunkWriter(std::vector<Chunk>& kept, ChunkSource& source, std::size_t chunkSize)
    : kept_(&kept), source_(&source), chunkSize_(chunkSize)
{
}

void ChunkWriter::HandOver()
{
    if (kept_) {
        if (chunk_.Size != 0)
            kept_->push_back(std::move(chunk_));
        // The move leaves the old Capacity and Size behind; the reset makes the next Room or Put
        // ask for a fresh block.
        chunk_ = Chunk{};
        return;
    }
    if (chunk_.Size != 0 && !failed_)
        failed_ = !sink_->Put(std::string_view(chunk_.Bytes.get(), chunk_.Size));
    // After a refusal the bytes go nowhere; the export stops at its next check.
    chunk_.Size = 0;
}

void ChunkWriter::MakeRoom(std::size_t bound)
{
    HandOver();
    if (kept_) {
        chunk_ = source_->TakeChunk(std::max(bound, chunkSize_));
        return;
    }
    // By default 64 KB grows to 128 KB, 256 KB and so on to 1 MB, unless `bound` needs more.
    const std::size_t wanted = std::max(bound, std::min(chunk_.Capacity * 2, chunkSize_));
    if (wanted > chunk_.Capacity)
        chunk_ = NewChunk(wanted);
}

void ChunkWriter::PutLong(std::string_view text)
{
    // A collecting writer may hold no chunk yet, and pieces cut to a Capacity of 0 would never
    // shorten the text.
    while (!text.empty()) {
        // A long text goes in pieces of at most a chunk.
        const std::size_t piece = std::min(text.size(), kept_ ? chunkSize_ : chunk_.Capacity);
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
