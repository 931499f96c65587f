/*
 * Saves a byte string in one call, chaining open, put and commit until one fails.
 */
#include "file_saver.h"

namespace brisolde {

bool SaveWholeFile(const std::string& path, std::string_view bytes, int* error)
{
    FileSaver saver;
    const bool saved = saver.Open(path) && saver.Put(bytes) && saver.Commit();
    if (!saved && error)
        *error = saver.Error();
    return saved;
}

}  // namespace brisolde
