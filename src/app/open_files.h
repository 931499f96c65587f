#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file_identity.h"
#include "kept_ticks.h"
#include "point_selection.h"
#include "selector_list.h"
#include "survey_data.h"

namespace brisolde {

// How an open of survey files ended.
enum class OpenOutcome : std::uint8_t {
    Opened,          // every file was read whole
    OpenedUpToError, // a format error (or a cut packed stream) in File: the records before it are kept
    NotASurvey,      // File is no survey: the survey and the list stay as they were
    CannotOpen,      // File could not be opened or read (Error): nothing changed
    Refused,         // File cannot be read as a survey (an SQLite file of another kind, on a pipe...): nothing changed
    OutOfMemory,     // memory ran out, the lines were too many, or a database turned out damaged while read:
                     // the survey and the list are empty
    Cancelled,       // the caller gave up waiting for a file: nothing changed
};

struct OpenedFiles {
    OpenOutcome Outcome = OpenOutcome::Opened;
    std::size_t File = 0;  // the file the outcome names
    int Error = 0;         // the system's error number for CannotOpen
    std::string Message;   // what to tell the user; empty for Opened and Cancelled
    std::string PartialNote;  // for OpenedUpToError, what is kept in sight: PartialReadNote
    std::vector<FileIdentity> Identities;  // of each file read, when the survey was replaced
};

// What an open reads the files with.
struct OpenSettings {
    PointSelection Selection = PointSelection::All;
    LoadOptions Load;
    const std::atomic<bool>* Cancel = nullptr;  // ends a read that waits
    // The ticks to keep by MAC; without them every item is ticked.
    const KeptTicks* Ticks = nullptr;
};

// Opens `names` (as the system takes them; "-" is standard input) as one
// survey: every file is read before any is parsed, then loaded in order,
// ordered for the selection, and the list made. Nothing is printed or shown.
OpenedFiles OpenSurveyFiles(const std::vector<std::string>& names, SurveyData& survey, SelectorList& list,
                            const OpenSettings& settings);

// Reads the open surveys again under changed reading options: the ticks of
// `shown` (the list of `survey` as it is) are kept by MAC into `list`.
OpenedFiles ReadSurveysAgain(const std::vector<std::string>& names, SurveyData& survey, const SelectorList& shown,
                             SelectorList& list, OpenSettings settings);

// Whether the survey was replaced by the open (and the list is its own).
inline bool SurveyReplaced(OpenOutcome outcome)
{
    return outcome == OpenOutcome::Opened || outcome == OpenOutcome::OpenedUpToError;
}

}  // namespace brisolde
