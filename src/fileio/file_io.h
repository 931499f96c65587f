#pragma once

#include <optional>
#include <string>

#include "large_block.h"

class QString;

namespace brisolde {

// Reads a whole file as bytes; "-" reads standard input. Empty on failure.
std::optional<ByteBuffer> ReadWholeFile(const QString& path);

// Writes the bytes in one step, atomically: on failure an existing file of
// that name keeps its contents. "-" writes standard output.
bool SaveWholeFile(const QString& path, const std::string& bytes);

// "Cannot open file %s" and "Cannot create file %s".
QString CannotOpenMessage(const QString& path);
QString CannotCreateMessage(const QString& path);

}  // namespace brisolde
