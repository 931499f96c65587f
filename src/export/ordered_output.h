#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "byte_sink.h"
#include "chunk_writer.h"

namespace brisolde {

// The bytes of one export, handed to a sink in the order they were made and
// always on the thread that owns this object.
//
// Short texts go through Text(). The bulk of a file is added as jobs, each
// formatting one piece of it. Without helper threads a job runs at once,
// into Text(), and the bytes stream into the sink chunk by chunk. With
// helpers, jobs run on the helpers, and on the owner's thread while it waits,
// each into chunks of its own; the owner hands every finished piece to the
// sink as soon as the pieces before it are there, so the sink takes one
// piece while the next ones are formatted. A few pieces are in flight at
// most, so memory stays at a few chunks whatever the file's size.
//
// Once the sink refuses bytes, nothing more is handed to it: later jobs are
// dropped unrun and Failed() says so. An exception thrown by a job reaches
// the owner from Add or Finish (on a helper: when its piece's turn comes).
class OrderedOutput final : private ChunkSource {
public:
    using Job = std::function<void(ChunkWriter& out)>;

    // What a job should make, about: small enough that the pieces in flight
    // cost little memory, large enough that handing them over costs little.
    static constexpr std::size_t kPieceSize = std::size_t(256) << 10;

    OrderedOutput(ByteSink& sink, unsigned helpers);
    ~OrderedOutput() override;
    OrderedOutput(const OrderedOutput&) = delete;
    OrderedOutput& operator=(const OrderedOutput&) = delete;

    // One per core (not counting the caller's), at most three; 0 when the
    // machine tells nothing.
    static unsigned DefaultHelpers();

    bool Parallel() const { return !helpers_.empty(); }

    // Text in order after everything added so far.
    ChunkWriter& Text() { return *text_; }

    // A piece after everything added so far. The job must only read what
    // others share, until Finish returns.
    void Add(Job job);

    // Waits until every job added so far has run (or was dropped), handing
    // what is done to the sink meanwhile. False when the sink refused bytes.
    bool Wait();

    // Hands every byte to the sink and stops the helpers. False when the
    // sink refused any bytes.
    bool Finish();

    bool Failed() const { return failed_ || text_->Failed(); }

private:
    enum class Stage { Queued, Running, Done };
    struct Piece {
        Stage Progress = Stage::Done;
        OrderedOutput::Job Job;
        std::vector<Chunk> Chunks;
        std::exception_ptr Error;
    };

    Chunk TakeChunk(std::size_t capacity) override;
    void GiveBack(std::vector<Chunk>& chunks);
    void TextToPiece();
    void HelperLoop();
    bool HasQueued() const;
    // Runs the first queued job, with the lock released meanwhile.
    void RunQueued(std::unique_lock<std::mutex>& lock);
    // Hands the finished pieces at the front to the sink.
    void HandOverDone(std::unique_lock<std::mutex>& lock);
    void StopHelpers();

    ByteSink& sink_;
    std::vector<Chunk> textChunks_;
    std::optional<ChunkWriter> text_;
    bool failed_ = false;  // owner's thread only

    std::mutex mutex_;  // guards what follows
    std::condition_variable workReady_;
    std::condition_variable pieceDone_;
    std::deque<Piece> pieces_;  // not yet handed over, in order
    bool dropping_ = false;
    bool stopping_ = false;
    std::size_t mostInFlight_ = 0;

    std::mutex poolMutex_;
    std::vector<Chunk> pool_;

    std::vector<std::thread> helpers_;
};

}  // namespace brisolde
