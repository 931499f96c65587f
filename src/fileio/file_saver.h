#pragma once

#include <string>
#include <string_view>

#include "byte_sink.h"
#include "file_identity.h"

namespace brisolde {

// Saves a file so that it is either complete or untouched: the bytes go to a
// temporary file in the target's folder, which is synced and then renamed
// over the target. Every step is checked; a failure at any step removes the
// temporary file and leaves an old file exactly as it was.
//
// (QSaveFile of Qt 6.4 misses the error of its final flush and ignores sync
// errors, so a full disk could report success and leave a cut file.)
//
// - The target is opened for writing first, as the shell's ">" would open
//   it: what the system refuses there (a file the user may not write, a link
//   that the rules for links in sticky folders forbid) fails the save with
//   the system's reason.
// - The target's folder is opened once; the temporary file is made, named
//   and renamed relative to it, so that the folder swapped for another (or
//   for a link) while the save runs changes nothing.
// - The temporary file is readable by its owner alone until every byte is
//   in it; its name is short, whatever the target's length.
// - A new file gets mode 0666 less the umask; a replaced file keeps its
//   permission bits, and its owner and group where the program may set them.
// - A symbolic link stays; the file it leads to is replaced, in its own
//   folder, once it is known to be the file that opening the link reached.
// - A target that is not a regular file (a device, a FIFO, a socket, a
//   terminal) is written in place, with no temporary file, rename or sync.
// - "-" is standard output, and "/dev/stdout", "/dev/fd/N" and the like are
//   their descriptors: written in place (appending where the descriptor
//   appends), never resolved to a name and replaced.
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

    // After Open: the regular file that the save writes in place or
    // replaces; unknown for a new file and for what is not a regular file.
    const FileIdentity& TargetIdentity() const { return targetIdentity_; }

private:
    enum class Mode {
        Closed,
        Replace,   // a temporary file that replaces the target
        InPlace,   // a device, FIFO, socket or terminal opened by its name
        Borrowed,  // a descriptor of the process ("-" is standard output)
    };

    bool Fail(int error);
    bool Borrow(int descriptor);
    bool OpenTemporary();
    bool CommitReplace();
    bool StartWriteback();
    bool GiveFinalAttributes();

    Mode mode_ = Mode::Closed;
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
    FileIdentity targetIdentity_;
    std::string target_;     // the file replaced: on Windows its path, else its name in folder_
    std::string temporary_;  // name of the temporary file once it has one
    int folder_ = -1;        // the replaced file's folder, held open
    int cleanupSlot_ = -1;   // its place among the names removed on a signal
    int finalMode_ = -1;     // permission bits the file gets at the end
    long long keptOwner_ = -1;  // owner and group of the file replaced; -1 for a new file
    long long keptGroup_ = -1;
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
// Makes Commit stop the process (SIGSTOP) before it gives the temporary file
// its final mode and syncs it, with every byte put in the temporary file;
// the save goes on when the process is continued.
void PauseBeforeCommitForTesting(bool on);

}  // namespace brisolde
