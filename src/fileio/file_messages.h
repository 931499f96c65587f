#pragma once

#include <string>

#include "read_whole_file.h"

namespace brisolde {

// "Cannot open file %s", or "Cannot open file %s: out of memory" when the
// read ran out of memory; the path's bytes stand as given. The system's
// reason for `errorNumber` (an errno value) follows on a second line.
std::string CannotOpenMessage(const std::string& path, ReadStatus status = ReadStatus::CannotOpen,
                              int errorNumber = 0);

// `first`, and the system's reason for `errorNumber` on a second line; the
// first line alone when it is 0.
std::string WithSystemReason(std::string first, int errorNumber);

// "Cannot create file %s", and on a second line the system's reason for
// `error` (an errno value) when it is not 0.
std::string CannotCreateMessage(const std::string& path, int error = 0);

// "Cannot write the map file over the survey %s": the survey as it was
// named ("-" for standard input).
std::string OutputOverSurveyMessage(const std::string& survey);

}  // namespace brisolde
