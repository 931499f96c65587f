/*
 * Composes the texts for files that cannot be opened, created or written over, adding the system's
 * reason on a second line where there is one.
 */
#include "file_messages.h"

#include <cstring>

namespace brisolde {

std::string CannotOpenMessage(const std::string& path, ReadStatus status, int errorNumber)
{
    std::string text = "Cannot open file " + path;
    if (status == ReadStatus::OutOfMemory)
        text += ": out of memory";
    return WithSystemReason(std::move(text), errorNumber);
}

std::string CannotCreateMessage(const std::string& path, int error)
{
    return WithSystemReason("Cannot create file " + path, error);
}

std::string OutputOverSurveyMessage(const std::string& survey)
{
    return "Cannot write the map file over the survey " + survey;
}

std::string WithSystemReason(std::string first, int errorNumber)
{
    // Zero means no system reason, so the text stays a single line.
    if (errorNumber != 0) {
        first += '\n';
        first += std::strerror(errorNumber);
    }
    return first;
}

}  // namespace brisolde
