#include "file_messages.h"

#include <cstring>

namespace brisolde {

std::string CannotOpenMessage(const std::string& path, ReadStatus status)
{
    std::string text = "Cannot open file " + path;
    if (status == ReadStatus::OutOfMemory)
        text += ": out of memory";
    return text;
}

std::string CannotCreateMessage(const std::string& path, int error)
{
    std::string text = "Cannot create file " + path;
    if (error != 0)
        text += '\n' + std::string(std::strerror(error));
    return text;
}

std::string OutputOverSurveyMessage(const std::string& survey)
{
    return "Cannot write the map file over the survey " + survey;
}

}  // namespace brisolde
