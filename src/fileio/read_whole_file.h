#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "file_identity.h"
#include "input_limit.h"
#include "large_block.h"

namespace brisolde {

enum class ReadStatus {
    Ok,
    CannotOpen,   // the file cannot be opened or read
    OutOfMemory,  // the contents are larger than the program can hold
    Cancelled,    // the caller gave up waiting
    Refused,      // a survey file that cannot be read as one (an SQLite file on standard input)
};

struct ReadResult {
    ReadStatus Status = ReadStatus::Ok;
    int Error = 0;  // the system's error number when the read failed
    ByteBuffer Bytes;
    FileIdentity Identity;  // the regular file read; unknown for pipes and devices
};

struct ReadOptions {
    std::size_t Limit = 0;  // the most bytes taken; 0 for ReadLimit()
    // When given, a read that waits (a FIFO nobody writes, a terminal) looks
    // at it every tenth of a second and ends as Cancelled once it is set.
    const std::atomic<bool>* Cancel = nullptr;
};

// Reads a whole file as bytes: a file, a pipe or a device; "-" is standard
// input. `path` holds the file name as the system takes it (on Windows,
// UTF-8). Opening never waits for a FIFO's writer.
ReadResult ReadWholeFile(const std::string& path, const ReadOptions& options = {});

}  // namespace brisolde
