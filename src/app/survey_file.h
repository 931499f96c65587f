#pragma once

#include <atomic>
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

// The survey files read in order, within one ReadLimit() for them all.
struct SurveyFilesRead {
    ReadStatus Status = ReadStatus::Ok;
    std::size_t Failed = 0;  // the file that could not be read, when Status is not Ok
    int Error = 0;           // and the system's error number, when it could not be opened
    std::string Message;     // why it was refused
    std::vector<SurveyInput> Inputs;
    std::vector<FileIdentity> Identities;  // of each file read, in order
};

// Gets every file ready before any is parsed (ReadSurveyFile: an SQLite
// survey is opened where it lies, any other read whole), so that one that
// cannot be read stops the open before work is done. A file that passes what
// is left of the limit is OutOfMemory. Throws std::bad_alloc.
SurveyFilesRead ReadSurveyFiles(const std::vector<std::string>& names, const std::atomic<bool>* cancel = nullptr);

}  // namespace brisolde
