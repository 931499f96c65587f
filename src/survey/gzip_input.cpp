/*
 * Recognises gzip data and inflates it with zlib, whole or just its beginning. UnpackGzip reserves
 * a buffer from FirstGuess, capped by ContentLimit, then calls inflate in a loop that grows the
 * buffer when it is full and resets the stream when another member follows. A cut or corrupt
 * stream returns what was unpacked with Damaged set, while too little memory, or content past the
 * limit, throws std::bad_alloc.
 */
#include "gzip_input.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace brisolde {

namespace {

std::size_t ContentLimit()
{
#if defined(__unix__)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // The division keeps the product below from overflowing; sysconf's -1 for an unknown value
    // leaves no limit but SIZE_MAX.
    if (pages > 0 && pageSize > 0
        && static_cast<unsigned long long>(pages) <= SIZE_MAX / static_cast<unsigned long long>(pageSize))
        return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
#endif
    return SIZE_MAX;
}

// The size the last member says it unpacks to (modulo 4 GiB), as a first
// guess, held to what deflate can reach from these bytes.
std::size_t FirstGuess(std::string_view bytes)
{
    // Deflate expands by less than 1100 to 1, so a 1000-byte file whose trailer claims 4 GiB still
    // reserves at most 1,104,096 bytes.
    const std::size_t most = bytes.size() > SIZE_MAX / 1100 ? SIZE_MAX : bytes.size() * 1100 + 4096;
    std::size_t guess = bytes.size() * 4 + 4096;
    if (bytes.size() >= 18) {
        const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4);
        const std::size_t stated = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (std::size_t(tail[3]) << 24);
        // The spare byte lets inflate reach the end of the stream without filling the buffer,
        // which would force a needless growth.
        guess = std::max(guess, stated + 1);
    }
    return std::min(guess, most);
}

class Inflater {
public:
    Inflater()
    {
        // Adding 16 makes zlib expect a gzip header and check the trailer.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream* operator->() { return &stream_; }
    z_stream* get() { return &stream_; }

private:
    z_stream stream_{};
};

}  // namespace

bool IsGzip(std::string_view bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F
           && static_cast<unsigned char>(bytes[1]) == 0x8B;
}

UnpackedText UnpackGzip(std::string_view bytes)
{
    const std::size_t limit = ContentLimit();
    UnpackedText result;
    ByteBuffer& out = result.Text;
    out.Reserve(std::min(FirstGuess(bytes), limit));

    Inflater z;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t size = 0;
    for (;;) {
        // SetSize comes before Reserve, because Reserve is told to keep only the bytes counted in
        // the buffer's size. Past half the limit the capacity goes straight to the limit, so
        // doubling cannot overflow.
        if (size == out.capacity()) {
            if (size >= limit)
                throw std::bad_alloc();
            out.SetSize(size);
            out.Reserve(size > limit / 2 ? limit : std::max<std::size_t>(size * 2, 4096));
        }
        // zlib counts in 32-bit uInt, so larger data goes in pieces. The pointers are set anew on
        // each turn because growing may have moved the buffer.
        const auto inChunk = static_cast<uInt>(std::min<std::size_t>(inLeft, UINT_MAX));
        const auto outChunk = static_cast<uInt>(std::min<std::size_t>(out.capacity() - size, UINT_MAX));
        z->next_in = const_cast<Bytef*>(in);
        z->avail_in = inChunk;
        z->next_out = reinterpret_cast<Bytef*>(out.data() + size);
        z->avail_out = outChunk;
        const int status = inflate(z.get(), Z_NO_FLUSH);
        in += inChunk - z->avail_in;
        inLeft -= inChunk - z->avail_in;
        size += outChunk - z->avail_out;
        if (status == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (status == Z_STREAM_END) {
            // Another member may follow; zero bytes after the last are padding.
            if (inLeft >= 2 && in[0] == 0x1F && in[1] == 0x8B) {
                inflateReset(z.get());
                continue;
            }
            result.Damaged = !std::all_of(in, in + inLeft, [](unsigned char c) { return c == 0; });
            break;
        }
        if (status == Z_OK)
            continue;
        // Z_BUF_ERROR is not fatal to zlib; with output space left it means that the input ran
        // out.
        if (status == Z_BUF_ERROR && z->avail_out == 0)
            continue;  // the buffer is full: grow it
        // Cut short (no input left before the end) or corrupt.
        result.Damaged = true;
        break;
    }
    out.SetSize(size);
    return result;
}

std::string UnpackGzipStart(std::string_view bytes, std::size_t count)
{
    std::string start(count, '\0');
    Inflater z;
    z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z->avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), UINT_MAX));
    z->next_out = reinterpret_cast<Bytef*>(start.data());
    z->avail_out = static_cast<uInt>(count);
    while (z->avail_out > 0 && inflate(z.get(), Z_NO_FLUSH) == Z_OK) {
    }
    // What is left in avail_out was never written, so it is cut off.
    start.resize(count - z->avail_out);
    return start;
}

}  // namespace brisolde
