#include "ordered_output.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>

namespace brisolde {

namespace {

constexpr unsigned kMostHelpers = 3;

}  // namespace

OrderedOutput::OrderedOutput(ByteSink& sink, unsigned helpers) : sink_(sink)
{
    helpers_.reserve(helpers);
    try {
        for (unsigned i = 0; i < helpers; ++i)
            helpers_.emplace_back(&OrderedOutput::HelperLoop, this);
    } catch (const std::system_error&) {
        // The system has no more threads to give: the export goes on with
        // those it got, or on the caller's thread alone.
    }
    if (helpers_.empty()) {
        text_.emplace(sink);
        return;
    }
    text_.emplace(textChunks_, static_cast<ChunkSource&>(*this), kPieceSize);
    // Enough pieces for every thread to format one while the owner hands
    // the others over.
    mostInFlight_ = 2 * (helpers_.size() + 1) + 1;
}

OrderedOutput::~OrderedOutput()
{
    StopHelpers();
}

unsigned OrderedOutput::DefaultHelpers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? std::min(cores - 1, kMostHelpers) : 0;
}

void OrderedOutput::StopHelpers()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& helper : helpers_) {
        if (helper.joinable())
            helper.join();
    }
    helpers_.clear();
}

Chunk OrderedOutput::TakeChunk(std::size_t capacity)
{
    {
        const std::lock_guard<std::mutex> lock(poolMutex_);
        if (!pool_.empty() && pool_.back().Capacity >= capacity) {
            Chunk chunk = std::move(pool_.back());
            pool_.pop_back();
            chunk.Size = 0;
            return chunk;
        }
    }
    return Chunk{std::unique_ptr<char[]>(new char[capacity]), capacity, 0};
}

void OrderedOutput::GiveBack(std::vector<Chunk>& chunks)
{
    const std::lock_guard<std::mutex> lock(poolMutex_);
    for (Chunk& chunk : chunks) {
        // Only whole chunks are worth keeping; a few, as many as are in flight.
        if (chunk.Capacity == kPieceSize && pool_.size() < mostInFlight_ + helpers_.size())
            pool_.push_back(std::move(chunk));
    }
    chunks.clear();
}

void OrderedOutput::TextToPiece()
{
    text_->Finish();
    if (textChunks_.empty())
        return;
    Piece piece;
    piece.Chunks = std::move(textChunks_);
    textChunks_.clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    pieces_.push_back(std::move(piece));
}

bool OrderedOutput::HasQueued() const
{
    return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.Progress == Stage::Queued; });
}

void OrderedOutput::RunQueued(std::unique_lock<std::mutex>& lock)
{
    const auto found =
        std::find_if(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.Progress == Stage::Queued; });
    // Elements of a deque stay in place while others are added at its back
    // or taken from its front (never this one: it is not done).
    Piece& piece = *found;
    Job job = std::move(piece.Job);
    piece.Job = nullptr;
    std::vector<Chunk> chunks;
    std::exception_ptr error;
    if (dropping_) {
        piece.Progress = Stage::Done;
        pieceDone_.notify_all();
        return;
    }
    piece.Progress = Stage::Running;
    lock.unlock();
    try {
        ChunkWriter out(chunks, *this, kPieceSize);
        job(out);
        out.Finish();
    } catch (...) {
        error = std::current_exception();
    }
    job = nullptr;
    lock.lock();
    piece.Chunks = std::move(chunks);
    piece.Error = error;
    piece.Progress = Stage::Done;
    pieceDone_.notify_all();
}

void OrderedOutput::HelperLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || HasQueued(); });
        if (stopping_)
            return;
        RunQueued(lock);
    }
}

void OrderedOutput::HandOverDone(std::unique_lock<std::mutex>& lock)
{
    while (!pieces_.empty() && pieces_.front().Progress == Stage::Done) {
        Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        lock.unlock();
        if (piece.Error) {
            // Whatever comes after a piece that could not be made is
            // dropped, and the helpers stop at their next job.
            lock.lock();
            dropping_ = true;
            lock.unlock();
            std::rethrow_exception(piece.Error);
        }
        for (const Chunk& chunk : piece.Chunks) {
            if (failed_)
                break;
            failed_ = !sink_.Put(std::string_view(chunk.Bytes.get(), chunk.Size));
        }
        GiveBack(piece.Chunks);
        lock.lock();
        if (failed_)
            dropping_ = true;
    }
}

void OrderedOutput::Add(Job job)
{
    if (!Parallel()) {
        if (!text_->Failed())
            job(*text_);
        return;
    }
    if (failed_)
        return;
    TextToPiece();
    std::unique_lock<std::mutex> lock(mutex_);
    Piece piece;
    piece.Progress = Stage::Queued;
    piece.Job = std::move(job);
    pieces_.push_back(std::move(piece));
    workReady_.notify_one();
    HandOverDone(lock);
    // Too many pieces in flight: help format them, or wait for one.
    while (pieces_.size() > mostInFlight_ && !failed_) {
        if (HasQueued())
            RunQueued(lock);
        else
            pieceDone_.wait(lock);
        HandOverDone(lock);
    }
}

bool OrderedOutput::Wait()
{
    if (!Parallel())
        return !text_->Failed();
    TextToPiece();
    std::unique_lock<std::mutex> lock(mutex_);
    HandOverDone(lock);
    while (!pieces_.empty()) {
        if (HasQueued())
            RunQueued(lock);
        else
            pieceDone_.wait(lock);
        HandOverDone(lock);
    }
    return !failed_;
}

bool OrderedOutput::Finish()
{
    if (!Parallel())
        return text_->Finish();
    Wait();
    StopHelpers();
    return !failed_;
}

}  // namespace brisolde
