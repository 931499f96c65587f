#pragma once

#include <string>
#include <vector>

#include "file_identity.h"
#include "read_whole_file.h"
#include "survey_data.h"

namespace brisolde {

struct SurveyFileRead {
    ReadStatus Status = ReadStatus::Ok;
    int Error = 0;        // the system's error number when it could not be opened or read
    std::string Message;  // why it was refused
    SurveyInput Input;
    FileIdentity Identity;  // the regular file read; unknown for pipes and devices
};

// Gets one survey file ready for the open, before any survey is parsed: an
// SQLite file (a Kismet log, the WiGLE app's database) is opened where it
// lies, checked and never read into memory; a gzip-packed one is unpacked to
// a private temporary file first; any other file is read whole, within
// `options`. `name` is the file's name as the system takes it, "-" for
// standard input, which may carry only the text kinds. A database that
// cannot be read as a survey is Refused.
SurveyFileRead ReadSurveyFile(const std::string& name, const ReadOptions& options = {});

// The message for a file that could not be got ready; empty for Ok.
std::string SurveyFileMessage(const std::string& name, const SurveyFileRead& read);

// The message for survey files that could not be got ready: the failed
// file's, with the system's reason on a second line. Empty for Ok.
std::string SurveyFilesMessage(const std::vector<std::string>& names, const SurveyFilesRead& read);

}  // namespace brisolde
