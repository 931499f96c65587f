/*
 * Builds a whole PNG in memory from grey and alpha pixels. EncodeGreyAlphaPng lays out the image
 * header and the rows, StoredZlib wraps the rows in an uncompressed zlib stream, and PutChunk
 * frames each part with its length and CRC. Everything is appended in file order, so the steps
 * can't be swapped.
 */
#include "png_image.h"

#include <array>
#include <string_view>

namespace brisolde {

namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = kCrcTable[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Both sums stay below 65521, so each fits in 16 bits and b can move to the upper half without
// losing bits.
std::uint32_t Adler32(std::string_view bytes)
{
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : bytes) {
        a = (a + static_cast<std::uint8_t>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void PutBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, std::string_view type, std::string_view data)
{
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so the start is taken after the
    // length.
    const std::size_t start = out.size();
    out += type;
    out += data;
    PutBigEndian(out, Crc32(std::string_view(out).substr(start)));
}

// A zlib stream of stored blocks (at most 65535 bytes each).
std::string StoredZlib(std::string_view raw)
{
    std::string out("\x78\x01", 2);
    std::size_t done = 0;
    // Runs at least once, so empty data still gives one final block. 70000 bytes give a block of
    // 65535 marked 0, then one of 4465 marked 1.
    do {
        const std::size_t size = std::min<std::size_t>(raw.size() - done, 65535);
        out += static_cast<char>(done + size == raw.size() ? 1 : 0);  // BFINAL, BTYPE 00
        out += static_cast<char>(size & 0xFF);
        out += static_cast<char>(size >> 8);
        // Deflate repeats the length as its ones' complement, low byte first.
        out += static_cast<char>(~size & 0xFF);
        out += static_cast<char>((~size >> 8) & 0xFF);
        out += raw.substr(done, size);
        done += size;
    } while (done < raw.size());
    PutBigEndian(out, Adler32(raw));
    return out;
}

}  // namespace

std::string EncodeGreyAlphaPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels)
{
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header += std::string_view("\x08\x04\x00\x00\x00", 5);  // 8 bits, grey and alpha, no interlace

    // Each row after the filter type 0 (none).
    std::string raw;
    const std::size_t rowBytes = std::size_t(width) * 2;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        // Copied without a check: pixels must hold at least width x height x 2 bytes.
        raw.append(reinterpret_cast<const char*>(pixels.data()) + y * rowBytes, rowBytes);
    }

    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace brisolde
