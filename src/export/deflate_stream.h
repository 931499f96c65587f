#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brisolde {

// Deflates a document as it is made (raw deflate, zlib's fastest level), so
// that only the deflated bytes are kept. The document is cut into pieces of
// a fixed size, each deflated on its own with the 32 KB before it as its
// dictionary and ended on a byte (a sync flush), the last one finishing the
// stream: the pieces are deflated side by side by `helpers` threads, and
// the same document gives the same bytes however it was handed on and
// however many threads there are.
class DeflateStream {
public:
    explicit DeflateStream(unsigned helpers = DefaultHelpers());  // throws std::bad_alloc
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    static unsigned DefaultHelpers();
    static constexpr std::size_t kPieceSize = std::size_t(1) << 20;

    void Put(std::string_view bytes);  // throws std::bad_alloc
    void Finish();                     // the last bytes; throws std::bad_alloc

    // After Finish: the deflated bytes, a block for each piece, and what
    // they inflate to.
    const std::vector<std::string>& Blocks() const { return blocks_; }
    std::uint64_t Size() const { return size_; }
    std::uint32_t Crc32() const { return crc_; }

private:
    struct Piece {
        std::string Dictionary;  // the end of the piece before
        std::string Input;
        std::string Output;
        std::uint64_t Length = 0;
        std::uint32_t Crc = 0;
        bool Last = false;
        bool Done = false;
        bool Failed = false;
    };

    static void DeflatePiece(Piece& piece);
    void Hand(bool last);
    void Collect(bool all);
    void Work();

    std::string pending_;
    std::string dictionary_;
    std::vector<std::string> blocks_;
    std::uint64_t size_ = 0;
    std::uint32_t crc_ = 0;

    // Pieces handed to the helpers, in the document's order.
    std::deque<std::unique_ptr<Piece>> pieces_;
    std::deque<Piece*> queue_;  // not yet taken by a helper
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace brisolde
