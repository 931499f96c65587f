#pragma once

#include <memory>
#include <string>

namespace brisolde {

// A folder of this process's own in the temporary folder, for a private
// copy of a survey or an unpacked database: made anew (never one that was
// there), readable by the user alone, named
// "brisolde-PID-START-RANDOM" with the process's id and start time, and
// removed with its files when this object goes, or by the handler of
// SIGTERM, SIGINT and SIGHUP if the process is ended first. Its files may
// only have the names of temporary_cleanup::kPrivateFileNames.
class PrivateFolder {
public:
    // A new folder, or null with the system's reason (an errno value) in
    // `error`.
    static std::unique_ptr<PrivateFolder> Make(int& error);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string PathOf(const char* name) const { return path_ + '/' + name; }

    // Makes the file `name` in the folder, which must not be there yet,
    // readable and writable by the user alone, and returns it open for
    // writing; -1 with the system's reason in `error`.
    int CreateFile(const char* name, int& error) const;

private:
    PrivateFolder() = default;
    std::string path_;
    std::string name_;
    int parent_ = -1;  // the temporary folder, open
    int folder_ = -1;  // this folder, open
    int cleanupSlot_ = -1;
};

// Removes the private folders that processes of this user left in the
// temporary folder and that no longer run (ended by SIGKILL or a power cut):
// each "brisolde-PID-START-RANDOM" folder owned by the user whose process
// is gone or is another process with the same id (its start time differs).
// Only the files directly in such a folder are removed, and then the folder;
// a link is never followed. Both programs call it when they start.
void RemoveAbandonedPrivateFolders();

// Closes a file CreateFile made; false with the system's reason in `error`.
bool CloseFile(int fd, int& error);

// Writes all of `size` bytes to `fd`; false with the system's reason in
// `error`.
bool WriteAll(int fd, const char* data, std::size_t size, int& error);

}  // namespace brisolde
