#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "byte_sink.h"

namespace brisolde {

// A block of formatted bytes: the first Size of its Capacity bytes are used.
struct Chunk {
    std::unique_ptr<char[]> Bytes;
    std::size_t Capacity = 0;
    std::size_t Size = 0;
};

// Gives a collecting ChunkWriter the blocks it formats into.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    // An empty block of at least `capacity` bytes.
    virtual Chunk TakeChunk(std::size_t capacity) = 0;
};

// Collects a map file's bytes in a chunk of memory and hands each full chunk
// on, so that a file of any size needs one chunk, not its whole text: either
// to a sink, which takes the bytes while the writer reuses its chunk, or
// (collecting) into a list of chunks that the caller passes on later, while
// the writer goes on in a fresh chunk.
//
// Writers format straight into the chunk: Room(bound) gives room for at most
// `bound` bytes, the writer puts its text there, and Commit(end) takes what it
// wrote. The bound is worked out from the writer's inputs next to the call,
// and Commit checks it, so a bound that does not hold stops the program
// instead of writing past the room.
class ChunkWriter {
public:
    static constexpr std::size_t kChunkSize = std::size_t(1) << 20;

    // The chunk starts small and doubles at each handover up to `chunkSize`,
    // so that a small file costs little memory and a large one few handovers.
    explicit ChunkWriter(ByteSink& sink, std::size_t chunkSize = kChunkSize);

    // Collecting: each full chunk, and at Finish the last one, is appended to
    // `kept`; fresh chunks of `chunkSize` bytes come from `source`.
    ChunkWriter(std::vector<Chunk>& kept, ChunkSource& source, std::size_t chunkSize = kChunkSize);

    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    char* Room(std::size_t bound)
    {
        if (bound > chunk_.Capacity - chunk_.Size)
            MakeRoom(bound);
        room_ = chunk_.Bytes.get() + chunk_.Size;
        roomEnd_ = room_ + bound;
        return room_;
    }

    void Commit(const char* end)
    {
        if (end < room_ || end > roomEnd_)
            BoundBroken();
        chunk_.Size = static_cast<std::size_t>(end - chunk_.Bytes.get());
        room_ = roomEnd_ = nullptr;
    }

    // Text of any length.
    void Put(std::string_view text)
    {
        // Most texts are short and fit: copied at once.
        if (text.size() <= chunk_.Capacity - chunk_.Size && !text.empty()) {
            std::memcpy(chunk_.Bytes.get() + chunk_.Size, text.data(), text.size());
            chunk_.Size += text.size();
            return;
        }
        PutLong(text);
    }

    // Hands what is left on. False when the sink refused any bytes; after the
    // first refusal nothing more is handed to it. A collecting writer can go
    // on after Finish.
    bool Finish();

    bool Failed() const { return failed_; }

private:
    void PutLong(std::string_view text);
    void MakeRoom(std::size_t bound);
    void HandOver();
    [[noreturn]] static void BoundBroken();

    ByteSink* sink_ = nullptr;
    std::vector<Chunk>* kept_ = nullptr;
    ChunkSource* source_ = nullptr;
    Chunk chunk_;
    std::size_t chunkSize_;
    char* room_ = nullptr;
    char* roomEnd_ = nullptr;
    bool failed_ = false;
};

}  // namespace brisolde
