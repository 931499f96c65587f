#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export_options.h"
#include "file_identity.h"
#include "map_export.h"
#include "selector_list.h"
#include "survey_data.h"

namespace brisolde {

// How a save of the ticked items as a map file ended.
enum class SaveOutcome : std::uint8_t {
    Saved,         // Written tells what was written and left out
    CannotCreate,  // the file could not be created, written or put in place (Error)
    OverSurvey,    // the file is one of the open surveys (Survey): nothing was written
    OutOfMemory,   // the old file, if any, stays as it was
};

struct SavedMapFile {
    SaveOutcome Outcome = SaveOutcome::Saved;
    int Error = 0;            // the system's error number for CannotCreate
    std::size_t Survey = 0;   // the survey the file is, for OverSurvey
    MapFileResult Written;
    std::string Message;      // what to tell the user when the save failed
};

// The open surveys: their names as given and the files read for them.
struct OpenSurveyFileSet {
    const std::vector<std::string>& Names;
    const std::vector<FileIdentity>& Identities;
};

// Saves the ticked items of `list` to `path` (as the system takes it; "-"
// is standard output), streamed into a temporary file that replaces the
// old one only when whole. Never writes over one of `surveys`, whether the
// file is the one read or the one under a survey's name now.
SavedMapFile SaveMapFile(const std::string& path, SurveyData& survey, const SelectorList& list,
                         const ExportOptions& options, const OpenSurveyFileSet& surveys);

// Which of the surveys `file` is, by the file read or by its name now.
std::optional<std::size_t> SurveyFileAt(const FileIdentity& file, const OpenSurveyFileSet& surveys);

}  // namespace brisolde
