/*
 * Turns a list of file names into one loaded survey and its list, and reports how that ended in an
 * OpenedFiles. ReadSurveyFiles must succeed for the whole list before OpenSurveys gets its inputs.
 * OpenSurveyFiles wraps this work to catch memory running out, and ReadSurveysAgain goes through
 * it with the old ticks added. The survey and the list are the caller's and are changed in place.
 */
#include "open_files.h"

#include <new>
#include <utility>

#include "messages.h"
#include "open_survey.h"
#include "read_whole_file.h"
#include "survey_file.h"

namespace brisolde {

namespace {

OpenedFiles OutOfMemoryAt(std::size_t file, std::string message, SurveyData& survey, SelectorList& list)
{
    ClearSurvey(survey);
    // Swapping with a temporary hands the old items to it, and they are destroyed at the end of
    // this statement.
    SelectorList().swap(list);
    OpenedFiles opened;
    opened.Outcome = OpenOutcome::OutOfMemory;
    opened.File = file;
    opened.Message = std::move(message);
    return opened;
}

OpenedFiles ReadAndOpen(const std::vector<std::string>& names, SurveyData& survey, SelectorList& list,
                        const OpenSettings& settings)
{
    OpenedFiles opened;
    SurveyFilesRead read = ReadSurveyFiles(names, settings.Cancel);
    switch (read.Status) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::Cancelled:
        opened.Outcome = OpenOutcome::Cancelled;
        return opened;
    case ReadStatus::CannotOpen:
        opened.Outcome = OpenOutcome::CannotOpen;
        opened.File = read.Failed;
        opened.Error = read.Error;
        opened.Message = CannotOpenMessage(names[read.Failed], read.Status, read.Error);
        return opened;
    case ReadStatus::Refused:
        opened.Outcome = OpenOutcome::Refused;
        opened.File = read.Failed;
        opened.Message = std::move(read.Message);
        return opened;
    case ReadStatus::OutOfMemory:
        // Nothing was loaded yet: the survey open before goes too, as when
        // the load runs out.
        return OutOfMemoryAt(read.Failed, CannotOpenMessage(names[read.Failed], read.Status), survey, list);
    }
    // The same cancel stops a database's read, which may be long.
    LoadOptions load = settings.Load;
    load.Cancel = settings.Cancel;
    const SurveyOpenResult result = OpenSurveys(survey, list, std::move(read.Inputs), settings.Selection, load);
    // File is unsigned, so a negative FileIndex is made 0 first: -1 cast directly would become a
    // huge index.
    opened.File = static_cast<std::size_t>(result.FileIndex < 0 ? 0 : result.FileIndex);
    opened.Message = SurveyOpenMessage(result, names);
    // Cases that break have a new survey and go on to the identities and ticks; the others return
    // without them.
    switch (result.Status) {
    case OpenStatus::Opened:
        opened.Outcome = OpenOutcome::Opened;
        break;
    case OpenStatus::FormatError:
    case OpenStatus::PackedDataCut:
        opened.Outcome = OpenOutcome::OpenedUpToError;
        opened.PartialNote = PartialReadNote(result, names);
        break;
    case OpenStatus::NotASurvey:
        opened.Outcome = OpenOutcome::NotASurvey;
        return opened;
    case OpenStatus::OutOfMemory:
    case OpenStatus::TooManyLines:
    case OpenStatus::DatabaseError:
        // Nothing is cleared here, so the empty survey and list that this outcome promises must
        // come from OpenSurveys.
        opened.Outcome = OpenOutcome::OutOfMemory;
        return opened;
    case OpenStatus::Cancelled:
        opened.Outcome = OpenOutcome::Cancelled;
        return opened;
    }
    opened.Identities = std::move(read.Identities);
    if (settings.Ticks)
        settings.Ticks->ApplyTo(survey, list);
    return opened;
}

}  // namespace

OpenedFiles OpenSurveyFiles(const std::vector<std::string>& names, SurveyData& survey, SelectorList& list,
                            const OpenSettings& settings)
{
    try {
        return ReadAndOpen(names, survey, list, settings);
    } catch (const std::bad_alloc&) {
        // The exception does not tell which file was being handled, so the last one is named: File
        // is 2 for three names. An empty list gives 0, as size() - 1 would wrap around.
        const std::string last = names.empty() ? std::string() : names.back();
        return OutOfMemoryAt(names.empty() ? 0 : names.size() - 1, CannotOpenMessage(last, ReadStatus::OutOfMemory),
                             survey, list);
    }
}

OpenedFiles ReadSurveysAgain(const std::vector<std::string>& names, SurveyData& survey, const SelectorList& shown,
                             SelectorList& list, OpenSettings settings)
{
    // Taken before the open, which replaces the survey that `shown` belongs to.
    const KeptTicks ticks(survey, shown);
    // `settings` is this call's own copy, so the pointer to the local ticks does not reach the
    // caller's settings.
    settings.Ticks = &ticks;
    return OpenSurveyFiles(names, survey, list, settings);
}

}  // namespace brisolde
