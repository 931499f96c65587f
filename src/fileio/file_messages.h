#pragma once

#include <string>

#include "read_whole_file.h"

namespace brisolde {

// "Cannot open file %s", or "Cannot open file %s: out of memory" when the
// read ran out of memory; the path's bytes stand as given.
std::string CannotOpenMessage(const std::string& path, ReadStatus status = ReadStatus::CannotOpen);

// "Cannot create file %s", and on a second line the system's reason for
// `error` (an errno value) when it is not 0.
std::string CannotCreateMessage(const std::string& path, int error = 0);

// "Cannot write the map file over the survey %s": the survey as it was
// named ("-" for standard input).
std::string OutputOverSurveyMessage(const std::string& survey);

}  // namespace brisolde
