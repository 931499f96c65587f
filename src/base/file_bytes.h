#pragma once

#include <string>

#include "large_block.h"

namespace brisolde {

// One file read whole: its name as the user gave it and its bytes.
struct FileBytes {
    std::string Name;
    ByteBuffer Bytes;
};

}  // namespace brisolde
