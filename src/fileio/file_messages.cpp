#include "file_messages.h"

namespace brisolde {

std::string CannotOpenMessage(const std::string& path, ReadStatus status)
{
    std::string text = "Cannot open file " + path;
    if (status == ReadStatus::OutOfMemory)
        text += ": out of memory";
    return text;
}

std::string CannotCreateMessage(const std::string& path)
{
    return "Cannot create file " + path;
}

}  // namespace brisolde
