#pragma once

namespace brisolde::temporary_cleanup {

// The only names a private folder's files have: the survey's copy or the
// unpacked database, and what SQLite makes beside a database.
inline constexpr const char* kPrivateFileNames[] = {
    "survey", "survey-journal", "survey-wal", "survey-shm",
    "unpacked", "unpacked-journal", "unpacked-wal", "unpacked-shm",
};

}  // namespace brisolde::temporary_cleanup
