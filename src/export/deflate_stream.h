#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brisolde {

// Deflates a document as it is made (raw deflate, zlib's fastest level), so
// that only the deflated bytes are kept. The input is taken in pieces of a
// fixed size, so the same document gives the same bytes however it was cut.
class DeflateStream {
public:
    DeflateStream();  // throws std::bad_alloc
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    void Put(std::string_view bytes);  // throws std::bad_alloc
    void Finish();                     // the last bytes; throws std::bad_alloc

    // After Finish: the deflated bytes, in blocks, and what they inflate to.
    const std::vector<std::string>& Blocks() const { return blocks_; }
    std::uint64_t Size() const { return size_; }
    std::uint32_t Crc32() const { return crc_; }

private:
    struct Stream;
    void Deflate(std::string_view bytes, bool last);

    std::unique_ptr<Stream> stream_;
    std::string pending_;
    std::vector<std::string> blocks_;
    std::uint64_t size_ = 0;
    std::uint32_t crc_ = 0;
};

}  // namespace brisolde
