#pragma once

#include <string>

#include "read_whole_file.h"

namespace brisolde {

// "Cannot open file %s", or "Cannot open file %s: out of memory" when the
// read ran out of memory; the path's bytes stand as given.
std::string CannotOpenMessage(const std::string& path, ReadStatus status = ReadStatus::CannotOpen);

// "Cannot create file %s".
std::string CannotCreateMessage(const std::string& path);

}  // namespace brisolde
