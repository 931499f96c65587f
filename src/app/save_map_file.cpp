#include "save_map_file.h"

#include <new>

#include "file_saver.h"
#include "messages.h"

namespace brisolde {

std::optional<std::size_t> SurveyFileAt(const FileIdentity& file, const OpenSurveyFileSet& surveys)
{
    if (const std::optional<std::size_t> read = FindSameFile(file, surveys.Identities))
        return read;
    // The file under a survey's name now, should it have been replaced since.
    // Standard input has no name to look at.
    for (std::size_t i = 0; i < surveys.Names.size(); ++i) {
        if (surveys.Names[i] != "-" && SameFile(file, IdentityOfFile(surveys.Names[i])))
            return i;
    }
    return std::nullopt;
}

SavedMapFile SaveMapFile(const std::string& path, SurveyData& survey, const SelectorList& list,
                         const ExportOptions& options, const OpenSurveyFileSet& surveys)
{
    SavedMapFile saved;
    // The saver drops its temporary file on any failure, so the old file
    // stays as it was.
    FileSaver saver;
    if (!saver.Open(path)) {
        saved.Outcome = SaveOutcome::CannotCreate;
        saved.Error = saver.Error();
        saved.Message = CannotCreateMessage(path, saved.Error);
        return saved;
    }
    if (const std::optional<std::size_t> over = SurveyFileAt(saver.TargetIdentity(), surveys)) {
        saved.Outcome = SaveOutcome::OverSurvey;
        saved.Survey = *over;
        saved.Message = OutputOverSurveyMessage(surveys.Names[*over]);
        return saved;
    }
    try {
        saved.Written = WriteMapFile(survey, list, options, saver);
    } catch (const std::bad_alloc&) {
        saved.Outcome = SaveOutcome::OutOfMemory;
        saved.Message = OutOfMemoryMessage();
        return saved;
    }
    if (saved.Written.SinkFailed || !saver.Commit()) {
        saved.Outcome = SaveOutcome::CannotCreate;
        saved.Error = saver.Error();
        saved.Message = CannotCreateMessage(path, saved.Error);
    }
    return saved;
}

}  // namespace brisolde
