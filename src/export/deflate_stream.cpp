#include "deflate_stream.h"

#include <algorithm>
#include <new>

#include <zlib.h>

namespace brisolde {

namespace {

constexpr std::size_t kPieceSize = std::size_t(1) << 18;  // what deflate is handed at a time
constexpr std::size_t kBlockSize = std::size_t(4) << 20;  // the deflated bytes' blocks

}  // namespace

struct DeflateStream::Stream {
    z_stream Z{};
    bool Open = false;
    ~Stream()
    {
        if (Open)
            deflateEnd(&Z);
    }
};

DeflateStream::DeflateStream() : stream_(std::make_unique<Stream>())
{
    if (deflateInit2(&stream_->Z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    stream_->Open = true;
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    pending_.reserve(kPieceSize);
}

DeflateStream::~DeflateStream() = default;

void DeflateStream::Put(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t taken = std::min(bytes.size(), kPieceSize - pending_.size());
        pending_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (pending_.size() == kPieceSize) {
            Deflate(pending_, false);
            pending_.clear();
        }
    }
}

void DeflateStream::Finish()
{
    Deflate(pending_, true);
    pending_.clear();
    pending_.shrink_to_fit();
}

void DeflateStream::Deflate(std::string_view bytes, bool last)
{
    z_stream& z = stream_->Z;
    size_ += bytes.size();
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));  // zlib only reads it
    z.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
        if (blocks_.empty() || blocks_.back().size() == kBlockSize) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlockSize);
        }
        std::string& block = blocks_.back();
        const std::size_t before = block.size();
        block.resize(kBlockSize);
        z.next_out = reinterpret_cast<Bytef*>(block.data() + before);
        z.avail_out = static_cast<uInt>(kBlockSize - before);
        const int status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        block.resize(kBlockSize - z.avail_out);
        if (status == Z_STREAM_END)
            return;
        if (status != Z_OK && status != Z_BUF_ERROR)
            throw std::bad_alloc();
        // Room left over means deflate took all it was given.
        if (!last && z.avail_in == 0 && z.avail_out > 0)
            return;
    }
}

}  // namespace brisolde
