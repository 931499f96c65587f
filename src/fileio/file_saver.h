#pragma once

#include <string>
#include <string_view>

#include "byte_sink.h"

namespace brisolde {

// Saves a file so that it is either complete or untouched: the bytes go to a
// temporary file in the target's folder, which is synced and then renamed
// over the target. Every step is checked; a failure at any step removes the
// temporary file and leaves an old file exactly as it was.
//
// (QSaveFile of Qt 6.4 misses the error of its final flush and ignores sync
// errors, so a full disk could report success and leave a cut file.)
//
// - A new file gets mode 0666 less the umask; a replaced file keeps its
//   permission bits.
// - A symbolic link stays; the file it leads to is replaced.
// - An existing target that is not a regular file (a device, a FIFO, a
//   socket) is written in place, with no temporary file, rename or sync.
// - "-" is standard output, written in place.
// - While a named temporary file exists, SIGTERM, SIGINT and SIGHUP remove it
//   before the signal takes its course.
//
// Paths are bytes as the system takes them (on Windows, UTF-8).
class FileSaver final : public ByteSink {
public:
    FileSaver() = default;
    ~FileSaver() override;  // cancels a save that was not committed
    FileSaver(const FileSaver&) = delete;
    FileSaver& operator=(const FileSaver&) = delete;

    // Starts a save to `path`. False when the file cannot be created.
    bool Open(const std::string& path);
    // Writes all the bytes. False, now and for every later call, once a
    // write failed.
    bool Put(std::string_view bytes) override;
    // Ends the save: the target now holds every byte put. False when any
    // step failed; the old file then stays as it was.
    bool Commit();
    // Drops the save: the temporary file goes, the old file stays.
    void Cancel();

    // The system's error number of the step that failed; 0 when none did.
    int Error() const { return error_; }

private:
    enum class Mode {
        Closed,
        Replace,         // a temporary file that replaces the target
        InPlace,         // an existing device, FIFO or socket
        StandardOutput,  // "-"
    };

    bool Fail(int error);
    bool OpenTemporary(const std::string& folder, int keptMode);
    bool CommitReplace();
    bool StartWriteback();

    Mode mode_ = Mode::Closed;
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
    std::string target_;     // the file replaced, symbolic links followed
    std::string temporary_;  // name of the temporary file once it has one
    int cleanupSlot_ = -1;   // its place among the names removed on a signal
    std::size_t written_ = 0;         // bytes put since Open
    std::size_t writebackStart_ = 0;  // of the bytes whose writeback is not yet started
};

// Saves the bytes with a FileSaver. On failure returns false and, when
// `error` is given, stores the system's error number there.
bool SaveWholeFile(const std::string& path, std::string_view bytes, int* error = nullptr);

// Test hooks ----------------------------------------------------------------

enum class SaveStep { Write, Sync, Rename };

// Makes the `nth` system call (1 = the next one) of `step` fail with `error`
// instead of running. One fault per step is held; nth 0 clears it.
void InjectSaveFaultForTesting(SaveStep step, int nth, int error);
void ClearSaveFaultsForTesting();
// Always uses a named temporary file, as on file systems that cannot make
// unnamed ones.
void ForceNamedTemporaryForTesting(bool on);
// Makes Commit wait for a signal before it syncs, with every byte put in the
// temporary file.
void PauseBeforeCommitForTesting(bool on);

}  // namespace brisolde
