// Builds an SQLite database from the input, read as SQL (the schema and the
// rows: any tables, views, triggers, bad types, damaged text), and reads it
// as both programs read a survey file: the kind found, the rows read on one
// connection and in parts on several. Whatever the file holds, the read
// ends, and every record it keeps is one the rest of the program can take.
// The script itself runs under a budget, so that the fuzzer's own SQL (a
// recursive query) cannot hang the run, and may not reach other files.

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "parallel_read.h"
#include "survey_data.h"
#include "survey_database.h"

using namespace brisolde;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

template <std::size_t N>
void RequireTerminated(const char (&field)[N])
{
    Require(std::memchr(field, '\0', N) != nullptr);
}

std::string g_folder;

void RemoveFolder()
{
    std::error_code error;
    std::filesystem::remove_all(g_folder, error);
}

const std::string& Folder()
{
    if (g_folder.empty()) {
        std::string name = (std::filesystem::temp_directory_path() / "brisolde-fuzz-XXXXXX").string();
        Require(mkdtemp(name.data()) != nullptr);
        g_folder = name;
        std::atexit(RemoveFolder);
    }
    return g_folder;
}

int StopScript(void* steps)
{
    return ++*static_cast<int*>(steps) > 20000;
}

int RefuseOtherFiles(void*, int action, const char*, const char*, const char*, const char*)
{
    return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

bool BuildDatabase(const std::string& path, const std::string& script)
{
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    int steps = 0;
    sqlite3_progress_handler(db, 100, StopScript, &steps);
    sqlite3_set_authorizer(db, RefuseOtherFiles, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Each statement that fails is passed over, as a hand-made file might.
    const char* tail = script.c_str();
    while (*tail) {
        sqlite3_stmt* statement = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &statement, &next) != SQLITE_OK || next == tail) {
            sqlite3_finalize(statement);
            const char* end = std::strchr(tail, ';');
            if (!end)
                break;
            tail = end + 1;
            continue;
        }
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_finalize(statement);
        tail = next;
    }
    sqlite3_close(db);
    return true;
}

void ReadAsSurvey(const std::string& path, unsigned parts)
{
    DatabaseOpening opening = OpenSurveyDatabase(path, path);
    if (!opening.Database) {
        Require(!opening.Error.empty());
        return;
    }
    SurveyData survey;
    survey.FileNames = {path};
    ReadThreads threads;
    threads.Count = parts;
    threads.MinPartRows = 1;
    const DatabaseRead read = ReadSurveyDatabase(survey, *opening.Database, ReadContext(), threads);
    if (!read.Error.empty())
        return;
    Require(read.Outcome.RecordCount >= 0 && static_cast<std::size_t>(read.Outcome.RecordCount) <= survey.SlotCount);
    for (std::int32_t i = 0; i < read.Outcome.RecordCount; ++i) {
        const TSurveyPoint& point = survey.PointTable.get()[i];
        RequireTerminated(point.Latitude);
        RequireTerminated(point.Longitude);
        RequireTerminated(point.SSID);
        RequireTerminated(point.MAC);
        RequireTerminated(point.Time);
        Require(static_cast<std::uint8_t>(point.Security) <= static_cast<std::uint8_t>(SecurityClass::Unknown));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string script(reinterpret_cast<const char*>(data), size);
    if (script.find('\0') != std::string::npos)
        return 0;
    const std::string path = Folder() + "/survey.sqlite";
    if (!BuildDatabase(path, script))
        return 0;
    ReadAsSurvey(path, 1);
    ReadAsSurvey(path, 3);
    for (const char* side : {"-journal", "-wal", "-shm"})
        std::filesystem::remove(path + side);
    return 0;
}
