/*
 * Tells what a survey file is from its first bytes and gets it ready accordingly. A regular SQLite
 * file is opened by name; anything else is read whole, and a gzip stream that turns out to hold a
 * database is unpacked and opened. Other bytes are handed on as they were read. The outcome
 * travels in a SurveyFileRead, whose status, error and message the two message functions turn into
 * text.
 */
#include "survey_file.h"

#include <fstream>
#include <utility>

#include <sys/stat.h>

#include "file_messages.h"
#include "gzip_input.h"
#include "read_whole_file.h"
#include "survey_database.h"

namespace brisolde {

namespace {

// A "-" is turned down before stat, even if a file of that name exists, because it means standard
// input. Since stat follows symbolic links, a link to a regular file counts as one.
bool IsRegularFile(const std::string& name)
{
    struct stat info;
    return name != "-" && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first bytes of a regular file, without reading the rest.
std::string FirstBytes(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    std::string bytes(kSqliteMagicSize, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the magic leaves a shorter string, and one that cannot be opened leaves
    // an empty one, so no padding zeros are taken for content.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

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

std::string FailureMessage(const std::string& name, ReadStatus status, int error, const std::string& refusal)
{
    switch (status) {
    case ReadStatus::Ok:
        return std::string();
    case ReadStatus::Refused:
        return refusal;
    case ReadStatus::CannotOpen:
        return CannotOpenMessage(name, status, error);
    case ReadStatus::OutOfMemory:
    case ReadStatus::Cancelled:
        return CannotOpenMessage(name, status);
    }
    return std::string();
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
    // IsRegularFile has to come first: opening a FIFO just to look at its head could wait for a
    // writer, and would take bytes that ReadWholeFile needs.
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
    // Unpacking only the head settles the kind cheaply. A gzip stream without a database inside
    // falls through and is passed on still packed.
    if (IsGzip(bytes) && IsSqliteFile(UnpackGzipHead(bytes, kSqliteMagicSize))) {
        const UnpackedText unpacked = UnpackGzip(bytes, options.Limit ? options.Limit : ReadLimit());
        if (unpacked.Damaged)
            return Refused("Cannot open file " + name + ": the gzip stream is cut or damaged");
        return FromOpening(OpenUnpackedDatabase(unpacked.Text.view(), name), name, whole.Identity);
    }
    // SQLite reads files, not streams.
    if (IsSqliteFile(bytes))
        return Refused(name == "-" ? std::string("Standard input holds an SQLite file: name the file instead")
                                   : name + " holds an SQLite file but is not a regular file: name the file instead");
    read.Input.Name = name;
    // The view in `bytes` refers to this buffer, so it must not be used once the buffer has been
    // moved.
    read.Input.Bytes = std::move(whole.Bytes);
    read.Identity = whole.Identity;
    return read;
}

std::string SurveyFileMessage(const std::string& name, const SurveyFileRead& read)
{
    return FailureMessage(name, read.Status, read.Error, read.Message);
}

std::string SurveyFilesMessage(const std::vector<std::string>& names, const SurveyFilesRead& read)
{
    // An index past the end of `names` gives an empty message instead of a read out of range.
    if (read.Status == ReadStatus::Ok || read.Failed >= names.size())
        return std::string();
    return FailureMessage(names[read.Failed], read.Status, read.Error, read.Message);
}

}  // namespace brisolde
