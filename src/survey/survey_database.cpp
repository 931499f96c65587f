/*
 * Opens SQLite surveys without writing beside the user's file, tells which kind they are and hands
 * them to the matching reader. Both opening functions create a SurveyDatabase and pass it to Open,
 * which picks how to connect, lists the tables and checks the columns. ReadSurveyDatabase then
 * calls the reader listed for that kind. NewRecords gives readers slots behind the survey's
 * PointCount, which it leaves for the caller to raise, and FinishRead turns the end of a statement
 * into counts or an error. The SurveyDatabase owns the connection and any private folder, so both
 * go with it.
 */
#include "survey_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <set>
#include <system_error>

#include "ascii.h"
#include "sqlite_rows.h"
#include "survey_data.h"

namespace brisolde {

namespace {

// The length is given because the text holds a NUL, at which a plain string_view of the literal
// would stop, one byte short.
constexpr std::string_view kMagic("SQLite format 3\0", kSqliteMagicSize);
constexpr int kBusyMilliseconds = 5000;

std::string Quoted(std::string_view text)
{
    // Doubles each quote inside, as SQL expects: it's becomes 'it''s'.
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + '\'';
}

// SQLite URIs take the path percent-encoded where it has ? # % or bytes
// outside the printable ASCII.
std::string FileUri(const std::string& path, std::string_view parameters)
{
    std::string uri = "file:";
    if (!path.empty() && path[0] == '/')
        uri += "//";
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Taken as unsigned so that bytes from 0x80 up give valid indexes into kHex: 0xE9 becomes %E9.
    for (unsigned char c : path) {
        if (c <= ' ' || c >= 0x7F || c == '?' || c == '#' || c == '%') {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + '?' + std::string(parameters);
}

// The byte at offset 18 of the header: 2 for a WAL file.
bool IsWalFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char header[20] = {};
    file.read(header, sizeof header);
    // A file that is missing or shorter than 20 bytes counts as not WAL. It then takes the
    // ordinary way through Open, where SQLite gives the reason it cannot be read.
    return file.gcount() == sizeof header && (header[18] == 2 || header[19] == 2);
}

bool Exists(const std::string& path)
{
    std::error_code error;
    // The overload with an error code does not throw. A path that cannot be examined counts as
    // absent.
    return std::filesystem::exists(path, error);
}

// A new folder of ours in the temporary folder, readable by us alone, or
// empty.
std::string MakePrivateFolder()
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error)
        return std::string();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "brisolde-%08x%08x", random(), random());
        const fs::path folder = base / name;
        // create_directory returns false for a name already taken, so an existing folder is not
        // adopted and another random name is tried.
        if (fs::create_directory(folder, error) && !error) {
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
            return error ? std::string() : folder.string();
        }
    }
    return std::string();
}

// Copies the file and the journal or write-ahead log beside it into a
// private folder; returns the copy's path, or empty.
std::string CopyPrivately(const std::string& path, std::string_view sidecar, std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Stored in the caller's string before anything is copied, so that the folder is removed with
    // the SurveyDatabase even when a copy fails below.
    folder = MakePrivateFolder();
    if (folder.empty())
        return std::string();
    const fs::path copy = fs::path(folder) / "survey";
    if (!fs::copy_file(path, copy, error) || error)
        return std::string();
    // SQLite finds a journal or log by the database's name plus a suffix, so the copy "survey"
    // needs its log as "survey-wal". A missing sidecar is no error.
    const std::string side = path + std::string(sidecar);
    if (Exists(side) && (!fs::copy_file(side, copy.string() + std::string(sidecar), error) || error))
        return std::string();
    return copy.string();
}

std::string CannotOpen(const std::string& name, std::string_view reason)
{
    return "Cannot open file " + name + ": " + std::string(reason);
}

// The tables of the file, names folded to upper case.
int ReadTables(sqlite3* db, std::set<std::string>& tables)
{
    // SQLite matches table names without regard to case, so they are folded here and Open can look
    // for "KISMET" however the file spells it.
    SqlStatement statement(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (statement.NextRow()) {
        std::string name(ColumnText(statement.get(), 0));
        for (char& c : name)
            c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
        tables.insert(std::move(name));
    }
    // The extended code lets Open tell a hot journal from other read-only failures.
    return statement.Done() ? SQLITE_OK : sqlite3_extended_errcode(db);
}

// The Kismet log's version, or 0 when the file is not a Kismet log.
int KismetLogVersion(sqlite3* db)
{
    SqlStatement statement(db, "SELECT db_version, db_module FROM KISMET");
    // Only the first row counts. A version above 0 is still turned into 0 when the packets or
    // devices table lacks a column listed below.
    const int version = statement.NextRow() && ColumnText(statement.get(), 1) == "kismetlog"
                            ? sqlite3_column_int(statement.get(), 0)
                            : 0;
    if (version > 0
        && !(HasColumns(db, "packets", {"ts_sec", "phyname", "sourcemac", "lat", "lon", "signal", "frequency"})
             && HasColumns(db, "devices", {"phyname", "devmac", "device"})))
        return 0;
    return version;
}

bool IsWigleDatabase(sqlite3* db)
{
    return HasColumns(db, "network", {"bssid", "ssid", "frequency", "capabilities", "type"})
           && HasColumns(db, "location", {"bssid", "level", "lat", "lon", "time"});
}

}  // namespace

bool HasColumns(sqlite3* db, std::string_view table, std::initializer_list<std::string_view> columns)
{
    // std::less<> allows a lookup by string_view without building a string. Names are compared
    // exactly, case included.
    std::set<std::string, std::less<>> found;
    // A table that does not exist gives no rows here, so the answer is false for a non-empty list
    // of columns.
    SqlStatement statement(db, "SELECT name FROM pragma_table_info(" + Quoted(table) + ")");
    while (statement.NextRow())
        found.emplace(ColumnText(statement.get(), 0));
    for (std::string_view column : columns)
        if (found.find(column) == found.end())
            return false;
    return true;
}

bool IsSqliteFile(std::string_view firstBytes)
{
    // Fewer than 16 bytes give a shorter view, which does not match.
    return firstBytes.substr(0, kMagic.size()) == kMagic;
}

SurveyDatabase::~SurveyDatabase()
{
    // Closed before the folder is removed, since Windows does not delete files that are open.
    // Closing a null connection does nothing, and a failed removal is ignored. Connections from
    // OpenAnotherConnection may read the same copy, so their callers need to close them first.
    sqlite3_close(db_);
    std::error_code error;
    if (!privateFolder_.empty())
        std::filesystem::remove_all(privateFolder_, error);
}

std::span<const DatabaseReader> DatabaseReaders()
{
    // Static, so the returned span and references to its entries stay valid after the call.
    static constexpr DatabaseReader kReaders[] = {
        {DatabaseKind::KismetLog, "Kismet logs", "Kismet", ReadKismetLog},
        {DatabaseKind::WigleDatabase, "WiGLE app databases", "the WiGLE app", ReadWigleDatabase},
    };
    return kReaders;
}

namespace {

const DatabaseReader& ReaderOf(DatabaseKind kind)
{
    for (const DatabaseReader& reader : DatabaseReaders())
        if (reader.Kind == kind)
            return reader;
    // Reached only for a kind with no entry in the table. It gives the first reader, so a new kind
    // needs its own entry.
    return DatabaseReaders().front();
}

}  // namespace

std::string_view SurveyDatabase::Writer() const
{
    return ReaderOf(kind_).Writer;
}

DatabaseOpening OpenSurveyDatabase(const std::string& path, const std::string& name)
{
    // The constructor is private, which std::make_unique cannot reach but this friend can.
    return SurveyDatabase::Open(std::unique_ptr<SurveyDatabase>(new SurveyDatabase), path, name);
}

DatabaseOpening OpenUnpackedDatabase(std::string_view bytes, const std::string& name)
{
    // Made before the folder, so that the early return below also removes what was written.
    std::unique_ptr<SurveyDatabase> database(new SurveyDatabase);
    database->privateFolder_ = MakePrivateFolder();
    const std::string path = database->privateFolder_ + "/unpacked";
    std::ofstream file(path, std::ios::binary);
    if (database->privateFolder_.empty() || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))
        || !file.flush())
        return {nullptr, CannotOpen(name, "cannot unpack it to a temporary file")};
    // All bytes must have left the stream before SQLite opens the file by its path.
    file.close();
    // privateFolder_ is already set, which keeps Open from making a second copy.
    return SurveyDatabase::Open(std::move(database), path, name);
}

// Owns the database throughout: each early return or exception destroys it, which closes the
// connection and removes the private folder.
DatabaseOpening SurveyDatabase::Open(std::unique_ptr<SurveyDatabase> database, const std::string& path,
                                     const std::string& name)
{
    DatabaseOpening opening;

    // A WAL file without its write-ahead log is a finished file: read it as
    // immutable, so that SQLite makes no shared-memory file beside it. With
    // the log beside it, both are read from a private copy.
    std::string uri;
    // NOMUTEX leaves out the connection's own lock, so only one thread at a time may use it.
    // Threads reading in parallel need a connection each.
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (IsWalFile(path)) {
        if (Exists(path + "-wal") && database->privateFolder_.empty()) {
            const std::string copy = CopyPrivately(path, "-wal", database->privateFolder_);
            if (copy.empty())
                return {nullptr, CannotOpen(name, "cannot make a private copy")};
            uri = FileUri(copy, "");
            // The copy is opened for writing because SQLite has to create files beside it and may
            // change it. The user's file is not touched by that.
            flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
        } else {
            uri = FileUri(path, "immutable=1");
        }
    } else {
        uri = FileUri(path, "mode=ro");
    }

    std::set<std::string> tables;
    // Runs at most twice: a second pass comes only after a hot journal led to a private copy.
    for (int attempt = 0;; ++attempt) {
        // A failed open can leave a handle that still has to be closed. On the first pass db_ is
        // null and this does nothing.
        sqlite3_close(database->db_);
        database->db_ = nullptr;
        int rc = sqlite3_open_v2(uri.c_str(), &database->db_, flags, nullptr);
        if (rc == SQLITE_NOMEM || !database->db_)
            throw std::bad_alloc();
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(database->db_, 1);
            sqlite3_busy_timeout(database->db_, kBusyMilliseconds);
            // SQLite opens lazily, so a damaged file, a writer's lock or a hot journal shows only
            // at this first query.
            rc = ReadTables(database->db_, tables);
        }
        // A hot journal: the writer stopped in the middle of a change, which
        // a read-only connection cannot roll back. A private copy can.
        if (rc == SQLITE_READONLY_ROLLBACK && attempt == 0 && database->privateFolder_.empty()) {
            const std::string copy = CopyPrivately(path, "-journal", database->privateFolder_);
            if (copy.empty())
                return {nullptr, CannotOpen(name, "cannot make a private copy")};
            uri = FileUri(copy, "");
            flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
            // Set only for a hot journal, not for a copied WAL file. ReadSurveyDatabase lists the
            // file as unclean because of it.
            database->recovered_ = true;
            continue;
        }
        if (rc == SQLITE_NOMEM)
            throw std::bad_alloc();
        if (rc != SQLITE_OK)
            return {nullptr, CannotOpen(name, sqlite3_errmsg(database->db_))};
        break;
    }
    // Kept only after a successful open, so OpenAnotherConnection reaches the same file, the
    // private copy included.
    database->uri_ = uri;
    database->flags_ = flags;

    // The table names come first, so the columns are queried only where the tables exist. The
    // version stays 0 for a file that is not a Kismet log.
    if (tables.count("KISMET") && (database->kismetVersion_ = KismetLogVersion(database->db_)) > 0) {
        database->kind_ = DatabaseKind::KismetLog;
    } else if (tables.count("NETWORK") && tables.count("LOCATION") && IsWigleDatabase(database->db_)) {
        database->kind_ = DatabaseKind::WigleDatabase;
    } else {
        return {nullptr, name + " is an SQLite file but not a Kismet log or a WiGLE database"};
    }
    opening.Database = std::move(database);
    return opening;
}

sqlite3* SurveyDatabase::OpenAnotherConnection() const
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri_.c_str(), &db, flags_, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 usually hands back a handle even when it fails, and that has to be
        // closed as well.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

DatabaseRead ReadSurveyDatabase(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context,
                                const ReadThreads& threads)
{
    DatabaseRead read = ReaderOf(database.Kind()).Read(survey, database, context, threads);
    // Noted only after a read without error, as a failed one makes LoadSurveysWith clear the
    // survey.
    if (read.Error.empty() && database.Recovered())
        survey.Summary.UncleanFiles.push_back({context.FileIndex, std::string(database.Writer())});
    return read;
}

std::string SqliteFailure(sqlite3* db)
{
    // Reads the connection's latest error, so call it before anything else runs on that
    // connection. Lack of memory is thrown, so it is not reported as a damaged file.
    if (sqlite3_errcode(db) == SQLITE_NOMEM)
        throw std::bad_alloc();
    return sqlite3_errmsg(db);
}

NewRecords::NewRecords(SurveyData& survey, std::int64_t expected)
    : survey_(survey), filled_(static_cast<std::size_t>(survey.PointCount))
{
    // The estimate is held between 1024 and 16777216. With 5000 records filled, 5500 slots and 300
    // expected, 1024 more are wanted, so the table grows to 6024 slots.
    const auto more = static_cast<std::size_t>(std::clamp<std::int64_t>(expected, 1024, 1 << 24));
    if (filled_ + more > survey_.SlotCount) {
        survey_.PointTable.Grow(filled_ + more, filled_);
        survey_.SlotCount = filled_ + more;
    }
    table_ = survey_.PointTable.get() + filled_;
}

TSurveyPoint& NewRecords::Next()
{
    // Until Keep() is called the same slot is returned, so a rejected row is simply overwritten.
    // In the example of 6024 slots, the call after 1024 kept records doubles them to 12048.
    if (filled_ + count_ == survey_.SlotCount) {
        survey_.SlotCount *= 2;
        survey_.PointTable.Grow(survey_.SlotCount, filled_ + count_);
        // Growing can move the table, so references from earlier calls must not be used after this
        // one.
        table_ = survey_.PointTable.get() + filled_;
    }
    return table_[count_];
}

bool StoppedEarly(bool done, sqlite3* db, DatabaseRead& read)
{
    // `done` has to be taken from the statement that ran on `db`, as the reason is read from that
    // connection.
    if (!done)
        read.Error = SqliteFailure(db);
    return !done;
}

void FinishRead(bool done, sqlite3* db, DatabaseRead& read, std::size_t records, std::uint64_t rows)
{
    if (StoppedEarly(done, db, read))
        return;
    // Set only for a complete read; after an error the outcome is left as it was. `rows` also
    // counts rows that were not kept, and LoadSurveysWith adds it to the sequence and checks it
    // against the line limit.
    read.Outcome.RecordCount = static_cast<std::int32_t>(records);
    read.Outcome.LineCount = rows;
}

}  // namespace brisolde
