#pragma once

#include <string>

#include "private_file_names.h"

namespace brisolde::temporary_cleanup {

// Names a temporary file, by its full path, for the console's control
// handler: Ctrl+C, Ctrl+Break, closing the console, logging off and shutting
// down remove it before the process ends as it would without us. Returns a
// slot for Forget, or -1 when the name cannot be held.
int Remember(const std::wstring& path);

// Names a private folder for the same handler, which removes the files of
// kPrivateFileNames in it and then the folder. Returns a slot, or -1.
int RememberFolder(const std::wstring& path);

void Forget(int slot);

}  // namespace brisolde::temporary_cleanup
