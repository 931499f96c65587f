/*
 * Decides how each survey file reaches the load: as an opened database or as bytes in memory. The
 * choice rests on the leading bytes, not on the file's name, and a gzip stream is unpacked just
 * far enough to see what it holds. Reading several files repeats this in order, passing on what
 * remains of one shared limit and stopping at the first failure.
 */
#include "survey_file.h"

#include <fstream>
#include <utility>

#include <sys/stat.h>

#include "messages.h"
#include "gzip_input.h"
#include "read_whole_file.h"
#include "survey_database.h"

namespace brisolde {

namespace {

bool IsRegularFile(const std::string& name)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts as one.
    return name != "-" && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first bytes of a regular file, without reading the rest.
std::string FirstBytes(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    std::string bytes(kSqliteMagicSize, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that is short or cannot be opened gives fewer bytes or none, instead of zero padding.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

// A null Database means the opening failed, and its Error becomes the refusal's message.
SurveyFileRead FromOpening(DatabaseOpening opening, const std::string& name, const FileIdentity& identity)
{
    SurveyFileRead read;
    if (!opening.Database) {
        read.Status = ReadStatus::Refused;
        read.Message = std::move(opening.Error);
        return read;
    }
    read.Input.Name = name;
    read.Input.Database = std::move(opening.Database);
    // Recorded like any survey read, so that no map file is written over it.
    read.Identity = identity;
    return read;
}

SurveyFileRead Refused(std::string message)
{
    SurveyFileRead read;
    read.Status = ReadStatus::Refused;
    read.Message = std::move(message);
    return read;
}

}  // namespace

SurveyFileRead ReadSurveyFile(const std::string& name, const ReadOptions& options)
{
    // Only a regular file is peeked at: bytes taken from a pipe would be missing from the full
    // read below.
    if (IsRegularFile(name) && IsSqliteFile(FirstBytes(name)))
        return FromOpening(OpenSurveyDatabase(name, name), name, IdentityOfFile(name));

    SurveyFileRead read;
    ReadResult whole = ReadWholeFile(name, options);
    if (whole.Status != ReadStatus::Ok) {
        read.Status = whole.Status;
        read.Error = whole.Error;
        return read;
    }
    const std::string_view bytes = whole.Bytes.view();
    // Packed text fails this test and goes on below still packed.
    if (IsGzip(bytes) && IsSqliteFile(UnpackGzipHead(bytes, kSqliteMagicSize))) {
        const UnpackedText unpacked = UnpackGzip(bytes, options.Limit ? options.Limit : ReadLimit());
        if (unpacked.Damaged)
            return Refused(PackedDatabaseDamagedMessage(name));
        // The identity is that of the packed file the user named, not of the unpacked copy.
        return FromOpening(OpenUnpackedDatabase(unpacked.Text.view(), name), name, whole.Identity);
    }
    // SQLite reads files, not streams.
    if (IsSqliteFile(bytes))
        return Refused(DatabaseNotInAFileMessage(name));
    read.Input.Name = name;
    read.Input.Bytes = std::move(whole.Bytes);
    read.Identity = whole.Identity;
    return read;
}

SurveyFilesRead ReadSurveyFiles(const std::vector<std::string>& names, const std::atomic<bool>* cancel)
{
    SurveyFilesRead read;
    read.Inputs.reserve(names.size());
    read.Identities.reserve(names.size());
    std::size_t left = ReadLimit();
    for (std::size_t file = 0; file < names.size(); ++file) {
        ReadOptions options;
        options.Cancel = cancel;
        // A limit of 0 would mean the default: one byte makes an input that
        // is not empty too large.
        options.Limit = left > 0 ? left : 1;
        SurveyFileRead result = ReadSurveyFile(names[file], options);
        // With a limit of 100, files of 60 and 40 bytes leave 0. A third file holding one byte can
        // pass the substitute limit of 1 and is turned down here, while an empty one is accepted.
        if (result.Status == ReadStatus::Ok && left == 0 && result.Input.Bytes.size() > 0)
            result.Status = ReadStatus::OutOfMemory;
        if (result.Status != ReadStatus::Ok) {
            read.Status = result.Status;
            read.Failed = file;
            read.Error = result.Error;
            read.Message = std::move(result.Message);
            return read;
        }
        // An opened database leaves Bytes unfilled, so it takes nothing from the limit.
        left -= result.Input.Bytes.size();
        // Both vectors grow together, so entry i of each belongs to names[i].
        read.Identities.push_back(result.Identity);
        read.Inputs.push_back(std::move(result.Input));
    }
    return read;
}

}  // namespace brisolde
