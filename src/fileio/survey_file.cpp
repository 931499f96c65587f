#include "survey_file.h"

#include <fstream>

#include <sys/stat.h>

#include "file_messages.h"
#include "gzip_input.h"
#include "read_whole_file.h"
#include "survey_database.h"

namespace brisolde {

namespace {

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
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

SurveyFileRead FromOpening(DatabaseOpening opening, const std::string& name)
{
    SurveyFileRead read;
    if (!opening.Database) {
        read.Status = SurveyFileStatus::Refused;
        read.Message = std::move(opening.Error);
        return read;
    }
    read.Input.Name = name;
    read.Input.Database = std::move(opening.Database);
    return read;
}

}  // namespace

SurveyFileRead ReadSurveyFile(const std::string& name)
{
    if (IsRegularFile(name) && IsSqliteFile(FirstBytes(name)))
        return FromOpening(OpenSurveyDatabase(name, name), name);

    SurveyFileRead read;
    ReadResult whole = ReadWholeFile(name);
    if (whole.Status != ReadStatus::Ok) {
        read.Status = whole.Status == ReadStatus::OutOfMemory ? SurveyFileStatus::OutOfMemory
                                                              : SurveyFileStatus::CannotOpen;
        return read;
    }
    const std::string_view bytes = whole.Bytes.view();
    if (IsGzip(bytes) && IsSqliteFile(UnpackGzipStart(bytes, kSqliteMagicSize))) {
        const UnpackedText unpacked = UnpackGzip(bytes);
        if (unpacked.Damaged) {
            read.Status = SurveyFileStatus::Refused;
            read.Message = "Cannot open file " + name + ": the gzip stream is cut or damaged";
            return read;
        }
        return FromOpening(OpenUnpackedDatabase(unpacked.Text.view(), name), name);
    }
    if (IsSqliteFile(bytes)) {
        // SQLite reads files, not streams.
        read.Status = SurveyFileStatus::Refused;
        read.Message = name == "-" ? std::string("Standard input holds an SQLite file: name the file instead")
                                   : name + " holds an SQLite file but is not a regular file: name the file instead";
        return read;
    }
    read.Input.Name = name;
    read.Input.Bytes = std::move(whole.Bytes);
    return read;
}

std::string SurveyFileMessage(const std::string& name, const SurveyFileRead& read)
{
    switch (read.Status) {
    case SurveyFileStatus::Ok:
        return std::string();
    case SurveyFileStatus::CannotOpen:
        return CannotOpenMessage(name);
    case SurveyFileStatus::OutOfMemory:
        return CannotOpenMessage(name, ReadStatus::OutOfMemory);
    case SurveyFileStatus::Refused:
        return read.Message;
    }
    return std::string();
}

}  // namespace brisolde
