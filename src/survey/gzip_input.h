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
// content would not fit in memory (also when it would be larger than the
// machine's physical memory, so that a small bomb cannot exhaust it).
UnpackedText UnpackGzip(std::string_view bytes);

// The first `count` bytes the gzip file unpacks to (fewer when it is shorter
// or damaged), without unpacking the rest.
std::string UnpackGzipStart(std::string_view bytes, std::size_t count);

}  // namespace brisolde
