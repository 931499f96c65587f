#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "large_block.h"

namespace brisolde {

// A gzip file starts with the bytes 1F 8B, whatever its name.
bool IsGzip(std::string_view bytes);

struct UnpackedText {
    ByteBuffer Text;
    // The stream is cut or corrupt: Text holds what came before the damage.
    bool Damaged = false;
};

// Unpacks every member of a gzip file. Throws std::bad_alloc when the
// content would not fit in memory or would take more than `limit` bytes (so
// that a small bomb cannot exhaust it).
UnpackedText UnpackGzip(std::string_view bytes, std::size_t limit);

// The start of a gzip file's content, up to its first line break or NUL and
// at most `most` bytes: enough to tell what the file holds without unpacking
// it whole. Stops early, without an error, where the stream is damaged.
std::string UnpackGzipHead(std::string_view bytes, std::size_t most);

}  // namespace brisolde
