/*
 * Cuts incoming bytes into pieces, deflates them on helper threads or on the caller's, and joins
 * the results in document order. Put fills the pending bytes, Hand turns them into a piece and
 * Collect moves finished pieces to the blocks, updating the checksum. The mutex guards both
 * queues, the stop flag and each queued piece's Done and Failed. Finish must follow the last Put,
 * as it closes the deflate stream and waits for what is outstanding.
 */
#include "deflate_stream.h"

#include <algorithm>
#include <new>

#include <zlib.h>

namespace brisolde {

namespace {

constexpr std::size_t kWindow = 32768;  // the most deflate looks back

class Deflater {
public:
    Deflater()
    {
        // Negative window bits ask zlib for raw deflate, without header or trailer, over a 32 KB
        // window.
        if (deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    z_stream& Z() { return z_; }

private:
    z_stream z_{};
};

}  // namespace

unsigned DeflateStream::DefaultHelpers()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

DeflateStream::DeflateStream(unsigned helpers)
{
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    pending_.reserve(kPieceSize);
    // Threads started before a failure stay in use; letting the exception out would destroy them
    // while joinable, which ends the program.
    try {
        for (unsigned i = 0; i < helpers; ++i)
            helpers_.emplace_back([this] { Work(); });
    } catch (...) {
        // Fewer helpers, or none: the pieces are then deflated here.
    }
}

DeflateStream::~DeflateStream()
{
    {
        // Setting the flag under the lock keeps a helper from missing the wake-up between its test
        // and its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void DeflateStream::Put(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t taken = std::min(bytes.size(), kPieceSize - pending_.size());
        pending_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        // A full piece leaves at once, so a document of exactly 1 MB ends with an empty last piece
        // that only closes the stream.
        if (pending_.size() == kPieceSize)
            Hand(false);
    }
}

void DeflateStream::Finish()
{
    Hand(true);
    Collect(true);
}

void DeflateStream::DeflatePiece(Piece& piece)
{
    Deflater deflater;
    z_stream& z = deflater.Z();
    if (!piece.Dictionary.empty()
        && deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(piece.Dictionary.data()),
                                static_cast<uInt>(piece.Dictionary.size()))
               != Z_OK)
        throw std::bad_alloc();
    piece.Crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(piece.Input.data()), static_cast<uInt>(piece.Input.size())));
    // The bound holds the whole piece with its flush; only what deflate
    // wrote is kept.
    const std::size_t room = deflateBound(&z, static_cast<uLong>(piece.Input.size())) + 16;
    const std::unique_ptr<char[]> out(new char[room]);
    z.next_in = reinterpret_cast<Bytef*>(piece.Input.data());
    z.avail_in = static_cast<uInt>(piece.Input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.get());
    z.avail_out = static_cast<uInt>(room);
    const int status = deflate(&z, piece.Last ? Z_FINISH : Z_SYNC_FLUSH);
    // A full output buffer counts as failure too, since a flush may then have more to write.
    if (status != (piece.Last ? Z_STREAM_END : Z_OK) || z.avail_in != 0 || z.avail_out == 0)
        throw std::bad_alloc();
    piece.Output.assign(out.get(), room - z.avail_out);
    piece.Input = std::string();
    piece.Dictionary = std::string();
}

// The pending bytes become a piece, deflated by a helper (or here, without
// one); at most a few pieces wait, so that memory stays small.
void DeflateStream::Hand(bool last)
{
    auto piece = std::make_unique<Piece>();
    piece->Dictionary = dictionary_;
    piece->Last = last;
    const std::size_t keep = std::min(kWindow, pending_.size());
    // Taken before pending_ is moved away, for the next piece: a full one gives its bytes from
    // 1015808 on.
    dictionary_.assign(pending_, pending_.size() - keep, keep);
    size_ += pending_.size();
    piece->Length = pending_.size();
    piece->Input = std::move(pending_);
    pending_ = std::string();
    if (!last)
        pending_.reserve(kPieceSize);
    if (helpers_.empty()) {
        DeflatePiece(*piece);
        piece->Done = true;
        std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(piece));
    } else {
        {
            std::lock_guard lock(mutex_);
            // The queue only borrows the piece; pieces_ owns it, and Collect does not release it
            // before Done is set.
            queue_.push_back(piece.get());
            pieces_.push_back(std::move(piece));
        }
        work_.notify_one();
    }
    Collect(false);
}

// The deflated pieces at the front join the blocks: all of them, or while
// more than a few wait, the oldest ones as they are done.
void DeflateStream::Collect(bool all)
{
    // With 4 helpers up to 8 pieces may wait; a ninth makes Hand block until the oldest is done.
    const std::size_t mostWaiting = 2 * std::max<std::size_t>(1, helpers_.size());
    std::unique_lock lock(mutex_);
    while (!pieces_.empty() && (all || pieces_.size() > mostWaiting || pieces_.front()->Done)) {
        done_.wait(lock, [&] { return pieces_.front()->Done; });
        std::unique_ptr<Piece> piece = std::move(pieces_.front());
        pieces_.pop_front();
        if (piece->Failed)
            throw std::bad_alloc();
        // Combining checksums depends on order and on the uncompressed length of the piece being
        // appended.
        crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, piece->Crc, static_cast<z_off_t>(piece->Length)));
        blocks_.push_back(std::move(piece->Output));
    }
}

void DeflateStream::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        Piece* const piece = queue_.front();
        queue_.pop_front();
        // Deflating runs unlocked so that helpers work side by side; until Done is set, only this
        // helper touches the piece's data.
        lock.unlock();
        bool failed = false;
        try {
            DeflatePiece(*piece);
        } catch (...) {
            // An exception leaving a thread would end the program, so the failure travels in the
            // piece and Collect throws it to the caller.
            failed = true;
        }
        lock.lock();
        piece->Failed = failed;
        piece->Done = true;
        done_.notify_all();
    }
}

}  // namespace brisolde
