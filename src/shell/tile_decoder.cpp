#include "tile_decoder.h"

#include <QBuffer>
#include <QImageReader>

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

}  // namespace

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
    const int scans = JpegScanCount(bytes);
    if (scans > kMostJpegScans)
        return {};
    StoppableBuffer buffer(stop);
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kDecodeAllocationMegabytes);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kLargestTileSide || size.height() > kLargestTileSide)
        return {};
    QImage image = reader.read();
    if (image.isNull() || stop.load())
        return {};
    if (image.size() != QSize(kTileSize, kTileSize))
        image = image.scaled(kTileSize, kTileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace brisolde
