#include "tile_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <zlib.h>

#include <array>

#include "web_mercator.h"

namespace brisolde {

namespace {

// The most memory a tile's decoding may take, in megabytes: a 1024 × 1024
// image of four 16-bit channels is 8 MB.
constexpr int kDecodeAllocationMegabytes = 16;

// A read-only device over a tile's bytes that reads as ended once `stop` is
// set, so that a decoder in the middle of a costly image returns soon.
class StoppableBuffer final : public QBuffer {
public:
    explicit StoppableBuffer(const std::atomic<bool>& stop) : stop_(stop) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (stop_.load(std::memory_order_relaxed))
            return -1;
        return QBuffer::readData(data, maxSize);
    }

private:
    const std::atomic<bool>& stop_;
};

quint32 BigEndian32At(const unsigned char* data)
{
    return qFromBigEndian<quint32>(data);
}

// The bytes a PNG's rows take once inflated, filter bytes with them; 0 for
// a header that makes no sense.
qint64 PngRowBytes(quint32 width, quint32 height, int bitDepth, int colourType, bool interlaced)
{
    int channels = 0;
    switch (colourType) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: return 0;
    }
    if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16)
        return 0;
    const qint64 bitsPerPixel = qint64(channels) * bitDepth;
    const auto rows = [&](qint64 columns, qint64 lines) {
        return columns == 0 || lines == 0 ? 0 : lines * (1 + (columns * bitsPerPixel + 7) / 8);
    };
    if (!interlaced)
        return rows(width, height);
    // Adam7: each pass's first column and row and its steps.
    static constexpr std::array<std::array<int, 4>, 7> kPasses{{
        {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    qint64 total = 0;
    for (const auto& [x0, y0, dx, dy] : kPasses)
        total += rows((qint64(width) - x0 + dx - 1) / dx, (qint64(height) - y0 + dy - 1) / dy);
    return total;
}

}  // namespace

bool PngInflatesPastItsRows(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (size < 33 || !bytes.startsWith(QByteArray::fromRawData(kSignature, 8)))
        return false;
    qint64 rowBytes = -1;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    std::array<unsigned char, 1 << 16> scratch;
    qint64 inflated = 0;
    bool past = false;
    bool ended = false;
    for (qsizetype at = 8; at + 12 <= size && !past && !ended;) {
        const qint64 length = BigEndian32At(data + at);
        if (length > size - at - 12)
            break;
        const unsigned char* type = data + at + 4;
        const unsigned char* chunk = data + at + 8;
        if (std::equal(type, type + 4, "IHDR") && length >= 13) {
            rowBytes = PngRowBytes(BigEndian32At(chunk), BigEndian32At(chunk + 4), chunk[8], chunk[9], chunk[12] == 1);
        } else if (std::equal(type, type + 4, "IDAT") && rowBytes > 0) {
            stream.next_in = const_cast<Bytef*>(chunk);
            stream.avail_in = static_cast<uInt>(length);
            while (stream.avail_in > 0 && !past) {
                stream.next_out = scratch.data();
                stream.avail_out = static_cast<uInt>(scratch.size());
                const int result = inflate(&stream, Z_NO_FLUSH);
                inflated += qint64(scratch.size() - stream.avail_out);
                past = inflated > rowBytes;
                if (result == Z_STREAM_END) {
                    ended = true;
                    break;
                }
                if (result != Z_OK)
                    break;  // not for this check to judge: the decoder refuses it
            }
        } else if (std::equal(type, type + 4, "IEND")) {
            break;
        }
        at += 12 + length;
    }
    inflateEnd(&stream);
    return past;
}

int JpegScanCount(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return -1;
    int scans = 0;
    qsizetype at = 2;
    bool inScan = false;
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            if (!inScan)
                return scans;  // not a marker where one belongs: the decoder will refuse it
            ++at;
            continue;
        }
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (inScan && (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7))) {
            at += 2;  // a stuffed byte or a restart marker within the scan's data
            continue;
        }
        if (marker == 0xD9)  // end of image
            return scans;
        if (marker >= 0xD0 && marker <= 0xD7) {
            at += 2;
            continue;
        }
        if (at + 3 >= size)
            return scans;
        const qsizetype length = (qsizetype(data[at + 2]) << 8) | data[at + 3];
        if (length < 2)
            return scans;
        at += 2 + length;
        inScan = marker == 0xDA;
        scans += inScan;
    }
    return scans;
}

QImage DecodeTile(const QByteArray& bytes, const std::atomic<bool>& stop)
{
    StoppableBuffer buffer(stop);
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kDecodeAllocationMegabytes);
    // The size first: the checks after it cost in proportion to it.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kLargestTileSide || size.height() > kLargestTileSide)
        return {};
    if (JpegScanCount(bytes) > kMostJpegScans || PngInflatesPastItsRows(bytes))
        return {};
    QImage image = reader.read();
    if (image.isNull() || stop.load())
        return {};
    if (image.size() != QSize(kTileSize, kTileSize))
        image = image.scaled(kTileSize, kTileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace brisolde
