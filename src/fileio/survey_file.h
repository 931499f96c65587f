#pragma once

#include <string>

#include "survey_data.h"

namespace brisolde {

enum class SurveyFileStatus {
    Ok,
    CannotOpen,   // "Cannot open file %s"
    OutOfMemory,  // "Cannot open file %s: out of memory"
    Refused,      // Message says why
};

struct SurveyFileRead {
    SurveyFileStatus Status = SurveyFileStatus::Ok;
    std::string Message;  // for Refused
    SurveyInput Input;
};

// Gets one survey file ready for the open, before any survey is parsed: an
// SQLite file (a Kismet log, the WiGLE app's database) is opened where it
// lies, checked and never read into memory; a gzip-packed one is unpacked to
// a private temporary file first; any other file is read whole. `name` is
// the file's name as the system takes it, "-" for standard input, which may
// carry only the text kinds.
SurveyFileRead ReadSurveyFile(const std::string& name);

// The message for a file that could not be got ready; empty for Ok.
std::string SurveyFileMessage(const std::string& name, const SurveyFileRead& read);

}  // namespace brisolde
