#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace brisolde {

// A file name as the bytes the file layer and the core take (UTF-8 on
// Windows, the system's encoding of file names elsewhere).
std::string NativePath(const QString& path);

// A text of the core that names files by those bytes (a message, the survey
// summary) for display.
QString FromNativeText(std::string_view text);

}  // namespace brisolde
