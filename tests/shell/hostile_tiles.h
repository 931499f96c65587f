#pragma once

// Tile bodies that cost a decoder dearly, made in the test: PNGs of any
// declared size over any amount of inflated data, and a progressive JPEG of
// a great many scans.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace maptest {

inline QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray typed = QByteArray(type, 4) + data;
    const auto crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                                static_cast<uInt>(typed.size())));
    return BigEndian32(static_cast<quint32>(data.size())) + typed + BigEndian32(crc);
}

// One megabyte of zero bytes raw-deflated and flushed in full, so that it
// refers to nothing before it and may be sent again and again.
inline QByteArray ZeroMegabyteDeflated()
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    const QByteArray zeros(1 << 20, '\0');
    QByteArray piece(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_out = static_cast<uInt>(piece.size());
    const int result = deflate(&stream, Z_FULL_FLUSH);
    piece.truncate(piece.size() - stream.avail_out);
    deflateEnd(&stream);
    if (result != Z_OK || stream.avail_in != 0)
        return {};
    return piece;
}

// A zlib stream of `megabytes` MB of zero bytes, made fast: the megabyte
// above repeated, and the check value of that many zeros worked out.
inline QByteArray ZerosDeflated(int megabytes)
{
    const QByteArray piece = ZeroMegabyteDeflated();
    if (piece.isEmpty())
        return {};
    QByteArray out("\x78\xda", 2);
    out.reserve(2 + piece.size() * megabytes + 6);
    for (int i = 0; i < megabytes; ++i)
        out += piece;
    out += QByteArray("\x03\x00", 2);  // an empty last block
    // Adler-32 of n zeros: its sum of bytes stays 1, its sum of sums is n.
    const quint64 count = quint64(megabytes) << 20;
    return out + BigEndian32(static_cast<quint32>(((count % 65521) << 16) | 1));
}

// An RGBA PNG of `width` × `height` whose image data is the zlib stream `deflated`.
inline QByteArray Png(quint32 width, quint32 height, const QByteArray& deflated)
{
    QByteArray header = BigEndian32(width) + BigEndian32(height);
    header += QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", deflated) +
           PngChunk("IEND", {});
}

inline QByteArray Deflated(const QByteArray& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// Where the JPEG marker segment or scan that starts at `at` ends.
inline qsizetype JpegSegmentEnd(const QByteArray& bytes, qsizetype at)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype length = (qsizetype(data[at + 2]) << 8) | data[at + 3];
    qsizetype end = at + 2 + length;
    if (data[at + 1] != 0xDA)
        return end;
    while (end + 1 < bytes.size() &&
           !(data[end] == 0xFF && data[end + 1] != 0x00 && (data[end + 1] < 0xD0 || data[end + 1] > 0xD7)))
        ++end;
    return end;
}

inline QByteArray ProgressiveJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(90);
    if (!writer.write(image))
        return {};
    return bytes;
}

// A progressive JPEG of a 1024 × 1024 grey picture whose smallest scan is
// sent again and again, to about `size` bytes.
inline QByteArray ManyScanJpeg(qsizetype size)
{
    QImage image(1024, 1024, QImage::Format_RGB32);
    image.fill(QColor(120, 120, 120));
    const QByteArray bytes = ProgressiveJpeg(image);
    if (bytes.size() < 4)
        return {};
    QByteArray smallestScan;
    qsizetype at = 2;
    qsizetype eoi = bytes.size() - 2;
    while (at + 3 < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at + 1]) == 0xD9) {
            eoi = at;
            break;
        }
        const qsizetype end = JpegSegmentEnd(bytes, at);
        if (static_cast<unsigned char>(bytes[at + 1]) == 0xDA &&
            (smallestScan.isEmpty() || end - at < smallestScan.size()))
            smallestScan = bytes.mid(at, end - at);
        at = end;
    }
    if (smallestScan.isEmpty())
        return {};
    QByteArray out = bytes.left(eoi);
    while (out.size() + smallestScan.size() + 2 <= size)
        out += smallestScan;
    return out + QByteArray("\xFF\xD9", 2);
}

}  // namespace maptest
