#pragma once

#include <QByteArray>
#include <QImage>

#include <atomic>

namespace brisolde {

// The largest tile this program decodes, in pixels along either side; the
// tile servers in use send 256 or 512.
inline constexpr int kLargestTileSide = 1024;

// A JPEG tile of more scans than this is refused before it is decoded: each
// scan costs a pass over the whole image, and real progressive tiles have
// about ten.
inline constexpr int kMostJpegScans = 64;

// A tile's bytes as an image of kTileSize × kTileSize, or a null image when
// they are no image, one too large or too costly to decode, or when `stop`
// is set while it is decoded. Safe to call on any thread; memory is bounded
// by the image's own size, checked before any pixel is decoded.
QImage DecodeTile(const QByteArray& bytes, const std::atomic<bool>& stop);

// Whether a PNG's image data inflates to more than its rows hold (a
// "bomb": little to send, much to inflate), found by inflating no more than
// the rows hold. False for bytes that are no PNG.
bool PngInflatesPastItsRows(const QByteArray& bytes);

// The scans of a JPEG stream, counted from its markers without decoding;
// -1 when the bytes are no JPEG.
int JpegScanCount(const QByteArray& bytes);

}  // namespace brisolde
