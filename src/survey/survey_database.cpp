#include "survey_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <set>
#include <system_error>
#include <vector>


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

std::string SystemReason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// Copies the file at `from` into a new file `name` of the private folder;
// false with the system's reason in `error`.
bool CopyInto(const PrivateFolder& folder, const std::string& from, const char* name, int& error)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        error = errno ? errno : ENOENT;
        return false;
    }
    const int out = folder.CreateFile(name, error);
    if (out < 0)
        return false;
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    while (ok && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        ok = WriteAll(out, buffer.data(), got, error);
    }
    if (ok && in.bad()) {
        error = EIO;
        ok = false;
    }
    int closeError = 0;
    if (!CloseFile(out, closeError) && ok) {
        error = closeError;
        ok = false;
    }
    return ok;
}

// Copies the file and the journal or write-ahead log beside it into a
// private folder, file by file: for a file whose writer is gone. Returns
// the copy's path, or empty with the system's reason in `error`.
std::string CopyPrivately(const std::string& path, std::string_view sidecar,
                          std::unique_ptr<PrivateFolder>& folder, int& error)
{
    folder = PrivateFolder::Make(error);
    if (!folder)
        return std::string();
    if (!CopyInto(*folder, path, "survey", error))
        return std::string();
    const std::string side = path + std::string(sidecar);
    const std::string copySide = "survey" + std::string(sidecar);
    if (Exists(side) && !CopyInto(*folder, side, copySide.c_str(), error))
        return std::string();
    return folder->PathOf("survey");
}

// Copies a WAL file whose writer may still be writing it with SQLite's
// online backup, in one read transaction, so that the copy is one commit
// of it; its write-ahead index is only read, so nothing is made beside it.
// Returns the copy's path, or empty (SQLite's reason in `reason`) when the
// file cannot be read so, as when no writer left an index.
std::string BackUpPrivately(const std::string& path, const std::unique_ptr<PrivateFolder>& folder,
                            std::string& reason)
{
    int error = 0;
    const int made = folder->CreateFile("survey", error);
    if (made < 0) {
        reason = SystemReason(error);
        return std::string();
    }
    CloseFile(made, error);
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(FileUri(path, "mode=ro&readonly_shm=1").c_str(), &source,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        const ConnectionGuard guard(source);
        sqlite3_busy_timeout(source, kBusyMilliseconds);
        rc = sqlite3_open_v2(FileUri(folder->PathOf("survey"), "").c_str(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
            if (backup) {
                rc = sqlite3_backup_step(backup, -1);
                sqlite3_backup_finish(backup);
                rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            } else {
                rc = sqlite3_errcode(copy);
            }
        }
        if (rc != SQLITE_OK)
            reason = sqlite3_errmsg(copy && sqlite3_errcode(copy) != SQLITE_OK ? copy : source);
    } else {
        reason = sqlite3_errmsg(source);
    }
    sqlite3_close(copy);
    sqlite3_close(source);
    if (rc == SQLITE_NOMEM)
        throw std::bad_alloc();
    return rc == SQLITE_OK ? folder->PathOf("survey") : std::string();
}

std::string CannotOpen(const std::string& name, std::string_view reason)
{
    return "Cannot open file " + name + ": " + std::string(reason);
}

// The tables of the file, names folded to upper case; in `others` the names
// of its views and virtual tables, which a survey's tables are never.
int ReadTables(sqlite3* db, std::set<std::string>& tables, std::set<std::string>& others)
{
    SqlStatement statement(db, "SELECT name, type = 'table' AND coalesce(upper(substr(ltrim(sql), 1, 14)), '') "
                               "<> 'CREATE VIRTUAL' FROM sqlite_master WHERE type IN ('table', 'view')");
    while (statement.NextRow()) {
        std::string name(ColumnText(statement.get(), 0));
        for (char& c : name)
            c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
        (sqlite3_column_int(statement.get(), 1) ? tables : others).insert(std::move(name));
    }
    return statement.Done() ? SQLITE_OK : sqlite3_extended_errcode(db);
}

bool AllTables(const std::set<std::string>& tables, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!tables.count(name))
            return false;
    return true;
}

bool AnyOf(const std::set<std::string>& others, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (others.count(name))
            return true;
    return false;
}

// The Kismet log's version, or 0 when the file is not a Kismet log.
int KismetLogVersion(sqlite3* db)
{
    SqlStatement statement(db, "SELECT db_version, db_module FROM KISMET");
    // Read whole: a number beyond the 32 bits is no older layout cut short.
    const std::int64_t number = statement.NextRow() && ColumnText(statement.get(), 1) == "kismetlog"
                                    ? sqlite3_column_int64(statement.get(), 0)
                                    : 0;
    const int version = number <= 0 ? 0 : number > INT_MAX ? INT_MAX : static_cast<int>(number);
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
    guard_.reset();
    sqlite3_close(db_);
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
    std::unique_ptr<SurveyDatabase> database(new SurveyDatabase);
    int error = 0;
    // The folder is checked first: nothing is made anywhere else.
    database->privateFolder_ = PrivateFolder::Make(error);
    const auto cannotUnpack = [&] {
        return DatabaseOpening{nullptr, CannotOpen(name, "cannot unpack it to a temporary file: " + SystemReason(error))};
    };
    if (!database->privateFolder_)
        return cannotUnpack();
    const int file = database->privateFolder_->CreateFile("unpacked", error);
    if (file < 0)
        return cannotUnpack();
    bool written = WriteAll(file, bytes.data(), bytes.size(), error);
    int closeError = 0;
    if (!CloseFile(file, closeError) && written) {
        error = closeError;
        written = false;
    }
    if (!written)
        return cannotUnpack();
    return SurveyDatabase::Open(std::move(database), database->privateFolder_->PathOf("unpacked"), name);
}

DatabaseOpening SurveyDatabase::Open(std::unique_ptr<SurveyDatabase> database, const std::string& path,
                                     const std::string& name)
{
    DatabaseOpening opening;
    const auto cannotCopy = [&name](const std::string& reason) {
        return DatabaseOpening{nullptr, CannotOpen(name, "cannot make a private copy: " + reason)};
    };

    // A WAL file without its write-ahead log is a finished file: read it as
    // immutable, so that SQLite makes no shared-memory file beside it. With
    // the log beside it, a writer may be at work: it is copied with SQLite's
    // online backup into a private folder, as of one commit, and read there.
    std::string uri;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (IsWalFile(path)) {
        if (Exists(path + "-wal") && !database->privateFolder_) {
            int error = 0;
            database->privateFolder_ = PrivateFolder::Make(error);
            if (!database->privateFolder_)
                return cannotCopy(SystemReason(error));
            std::string reason;
            std::string copy = BackUpPrivately(path, database->privateFolder_, reason);
            // No write-ahead index to read (its writer is gone): the files
            // stand still and are copied as they are.
            if (copy.empty()) {
                database->privateFolder_.reset();
                copy = CopyPrivately(path, "-wal", database->privateFolder_, error);
                if (copy.empty())
                    return cannotCopy(SystemReason(error));
            }
            uri = FileUri(copy, "");
            flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
        } else {
            uri = FileUri(path, "immutable=1");
        }
    } else {
        uri = FileUri(path, "mode=ro");
    }

    std::set<std::string> tables;
    std::set<std::string> others;
    for (int attempt = 0;; ++attempt) {
        database->guard_.reset();
        sqlite3_close(database->db_);
        database->db_ = nullptr;
        tables.clear();
        others.clear();
        int rc = sqlite3_open_v2(uri.c_str(), &database->db_, flags, nullptr);
        if (rc == SQLITE_NOMEM || !database->db_)
            throw std::bad_alloc();
        if (rc == SQLITE_OK) {
            database->guard_ = std::make_unique<ConnectionGuard>(database->db_);
            sqlite3_extended_result_codes(database->db_, 1);
            sqlite3_busy_timeout(database->db_, kBusyMilliseconds);
            rc = ReadTables(database->db_, tables, others);
        }
        // A hot journal: the writer stopped in the middle of a change, which
        // a read-only connection cannot roll back. A private copy can.
        if (rc == SQLITE_READONLY_ROLLBACK && attempt == 0 && !database->privateFolder_) {
            int error = 0;
            const std::string copy = CopyPrivately(path, "-journal", database->privateFolder_, error);
            if (copy.empty())
                return cannotCopy(SystemReason(error));
            uri = FileUri(copy, "");
            flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
            database->recovered_ = true;
            continue;
        }
        if (rc == SQLITE_NOMEM)
            throw std::bad_alloc();
        if (rc != SQLITE_OK)
            return {nullptr, CannotOpen(name, sqlite3_errmsg(database->db_))};
        break;
    }
    database->uri_ = uri;
    database->flags_ = flags;

    // The tables a reader reads must be tables: a view or a virtual table
    // may run any query, without end.
    if (AnyOf(others, {"KISMET", "PACKETS", "DEVICES", "NETWORK", "LOCATION"}))
        return {nullptr, CannotOpen(name, kEndlessQueryReason)};
    sqlite3* const db = database->db_;
    if (AllTables(tables, {"KISMET", "PACKETS", "DEVICES"}) && (database->kismetVersion_ = KismetLogVersion(db)) > 0) {
        database->kind_ = DatabaseKind::KismetLog;
    } else if (AllTables(tables, {"NETWORK", "LOCATION"}) && IsWigleDatabase(db)) {
        database->kind_ = DatabaseKind::WigleDatabase;
    } else {
        std::string message = name + " is an SQLite file but not a Kismet log or a WiGLE database";
        // SQLite's reason where it could not even look (an unknown module).
        if (sqlite3_errcode(db) != SQLITE_OK && sqlite3_errcode(db) != SQLITE_ROW
            && sqlite3_errcode(db) != SQLITE_DONE)
            message += std::string(": ") + sqlite3_errmsg(db);
        return {nullptr, message};
    }
    opening.Database = std::move(database);
    return opening;
}

void SurveyDatabase::CloseConnection::operator()(sqlite3* db) const
{
    delete ConnectionGuard::Of(db);
    sqlite3_close(db);
}

SurveyDatabase::OwnedConnection SurveyDatabase::OpenAnotherConnection() const
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri_.c_str(), &db, flags_, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    new ConnectionGuard(db, guard_->Cancel());
    sqlite3_extended_result_codes(db, 1);
    return OwnedConnection(db);
}

DatabaseRead ReadSurveyDatabase(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context,
                                const ReadThreads& threads)
{
    database.Guard().SetCancel(context.Cancel);
    DatabaseRead read = ReaderOf(database.Kind()).Read(survey, database, context, threads);
    database.Guard().SetCancel(nullptr);
    read.Cancelled = !read.Error.empty() && context.Cancel && context.Cancel->load();
    if (read.Error.empty() && database.Recovered())
        survey.Summary.UncleanFiles.push_back({context.FileIndex, std::string(database.Writer())});
    return read;
}

std::string SqliteFailure(sqlite3* db)
{
    if (sqlite3_errcode(db) == SQLITE_NOMEM)
        throw std::bad_alloc();
    if (const ConnectionGuard* guard = ConnectionGuard::Of(db)) {
        if (guard->Stop() == GuardStop::Cancelled)
            return std::string(kCancelledReason);
        if (guard->Stop() == GuardStop::NoRowsInBudget)
            return std::string(kEndlessQueryReason);
    }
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
