#pragma once

#include <cstddef>
#include <string>

#include "large_block.h"

namespace brisolde {

enum class ReadStatus {
    Ok,
    CannotOpen,   // the file cannot be opened or read
    OutOfMemory,  // the contents are larger than the program can hold
};

struct ReadResult {
    ReadStatus Status = ReadStatus::Ok;
    int Error = 0;  // the system's error number when the read failed
    ByteBuffer Bytes;
};

// Reads a whole file as bytes: a file, a pipe or a device; "-" is standard
// input. `path` holds the file name as the system takes it (on Windows,
// UTF-8). The contents may take at most ReadLimit() bytes.
ReadResult ReadWholeFile(const std::string& path);

// The largest contents ReadWholeFile takes: half the physical memory, so that
// an endless input ends with a message long before the machine runs short.
std::size_t ReadLimit();

// Test hook: sets the read limit; 0 brings back the default.
void SetReadLimitForTesting(std::size_t bytes);

}  // namespace brisolde
