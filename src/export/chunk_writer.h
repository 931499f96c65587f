#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "byte_sink.h"

namespace brisolde {

// Collects a map file's bytes in a chunk of memory and hands each full chunk
// to the sink, so that a file of any size needs one chunk, not its whole text.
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

    char* Room(std::size_t bound)
    {
        if (bound > capacity_ - used_)
            MakeRoom(bound);
        room_ = buffer_.get() + used_;
        roomEnd_ = room_ + bound;
        return room_;
    }

    void Commit(const char* end)
    {
        if (end < room_ || end > roomEnd_)
            BoundBroken();
        used_ = static_cast<std::size_t>(end - buffer_.get());
        room_ = roomEnd_ = nullptr;
    }

    // Text of any length.
    void Put(std::string_view text);

    // Hands what is left to the sink. False when the sink refused any bytes;
    // after the first refusal nothing more is handed to it.
    bool Finish();

    bool Failed() const { return failed_; }

private:
    void MakeRoom(std::size_t bound);
    void HandOver();
    [[noreturn]] static void BoundBroken();

    ByteSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t chunkSize_;
    std::size_t used_ = 0;
    char* room_ = nullptr;
    char* roomEnd_ = nullptr;
    bool failed_ = false;
};

}  // namespace brisolde
