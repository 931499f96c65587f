#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "private_folder.h"
#include "sqlite_guard.h"
#include "survey_readers.h"

struct sqlite3;

namespace brisolde {

struct SurveyData;
struct ReadThreads;

// The SQLite surveys: Kismet's log (.kismet) and the WiGLE app's database.
enum class DatabaseKind : std::uint8_t { KismetLog, WigleDatabase };

// An SQLite file starts with "SQLite format 3" and a NUL, whatever its name.
bool IsSqliteFile(std::string_view firstBytes);
inline constexpr std::size_t kSqliteMagicSize = 16;

struct DatabaseOpening;
DatabaseOpening OpenSurveyDatabase(const std::string& path, const std::string& name);
DatabaseOpening OpenUnpackedDatabase(std::string_view bytes, const std::string& name);

// An SQLite survey opened for reading where it lies. Nothing is written to
// the file or beside it: a log its writer left in the middle of a change
// (a hot journal) is read from a private copy, recovered there and removed
// with this object; so is a WAL file with its write-ahead log beside it.
class SurveyDatabase {
public:
    SurveyDatabase(const SurveyDatabase&) = delete;
    SurveyDatabase& operator=(const SurveyDatabase&) = delete;
    ~SurveyDatabase();

    DatabaseKind Kind() const { return kind_; }
    int KismetVersion() const { return kismetVersion_; }
    sqlite3* Connection() const { return db_; }
    // One more connection to what Connection() reads (the private copy when
    // one was made), for reading a table in parts side by side, guarded as
    // Connection() is; it waits for no writer's lock. Null when it cannot be
    // opened.
    struct CloseConnection {
        void operator()(sqlite3* db) const;
    };
    using OwnedConnection = std::unique_ptr<sqlite3, CloseConnection>;
    OwnedConnection OpenAnotherConnection() const;
    // What bounds the reads of Connection(); its cancel is the read's.
    ConnectionGuard& Guard() const { return *guard_; }
    // The file was not closed cleanly: it is read as its writer last committed it.
    bool Recovered() const { return recovered_; }
    std::string_view Writer() const;  // "Kismet", "the WiGLE app"

private:
    friend DatabaseOpening OpenSurveyDatabase(const std::string&, const std::string&);
    friend DatabaseOpening OpenUnpackedDatabase(std::string_view, const std::string&);
    static DatabaseOpening Open(std::unique_ptr<SurveyDatabase> database, const std::string& path,
                                const std::string& name);
    SurveyDatabase() = default;

    // Declared first, so that it goes last, after the connection on its files.
    std::unique_ptr<PrivateFolder> privateFolder_;  // the private copy's folder
    sqlite3* db_ = nullptr;
    std::unique_ptr<ConnectionGuard> guard_;
    DatabaseKind kind_ = DatabaseKind::KismetLog;
    int kismetVersion_ = 0;
    bool recovered_ = false;
    std::string uri_;            // what db_ was opened on, and how
    int flags_ = 0;
};

struct DatabaseOpening {
    std::unique_ptr<SurveyDatabase> Database;
    std::string Error;  // why it could not be opened, naming the file
};

// OpenSurveyDatabase (declared above, for the class's friendship) opens the
// SQLite file at `path` (named `name` in messages) and finds its kind,
// waiting up to 5 s for a writer's lock. Errors: "NAME is an SQLite file but
// not a Kismet log or a WiGLE database", or "Cannot open file NAME: " and
// SQLite's own text ("file is not a database"); "Cannot open file NAME: its
// tables are views or queries that do not end" when a table it reads is a
// view or a virtual table. OpenUnpackedDatabase does the same for a
// database's bytes (an unpacked gzip file), written to a private temporary
// file first.

// The reasons given for a read that SQLite was made to stop.
inline constexpr std::string_view kEndlessQueryReason = "its tables are views or queries that do not end";
inline constexpr std::string_view kCancelledReason = "cancelled";

struct DatabaseRead {
    ReadOutcome Outcome;  // LineCount: rows read
    std::string Error;    // SQLite's text when the file turned out damaged while it was read
    bool Cancelled = false;  // the read's cancel stopped it
    std::size_t Parts = 1;  // connections that read its rows side by side
};

// Reads the database's observations into the survey's table after its
// PointCount records, growing the table, and adds its counts to the survey's
// summary (`context` gives the file's index, its first Sequence and the
// options); a large table may be read in parts as `threads` allow. Throws
// std::bad_alloc.
DatabaseRead ReadSurveyDatabase(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context,
                                const ReadThreads& threads);

// The two readers, each in its own file.
DatabaseRead ReadKismetLog(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context,
                           const ReadThreads& threads);
DatabaseRead ReadWigleDatabase(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context,
                               const ReadThreads& threads);

// One SQLite survey kind: what it is to the user ("Kismet logs"), the
// program that writes it ("Kismet") and its reader.
struct DatabaseReader {
    DatabaseKind Kind;
    std::string_view Name;
    std::string_view Writer;
    DatabaseRead (*Read)(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context,
                         const ReadThreads& threads);
};

// The SQLite readers, in the order their kinds are named to the user.
std::span<const DatabaseReader> DatabaseReaders();

// The records a database reader adds after the survey's PointCount: room
// is made for `expected` at first and doubled whenever more come.
class NewRecords {
public:
    NewRecords(SurveyData& survey, std::int64_t expected);

    TSurveyPoint& operator[](std::size_t index) const { return table_[index]; }
    std::size_t Count() const { return count_; }
    bool HasRoom() const { return true; }  // Next() makes it
    // The slot after the last record; Keep() makes it one.
    TSurveyPoint& Next();
    void Keep() { ++count_; }

private:
    SurveyData& survey_;
    std::size_t filled_;
    TSurveyPoint* table_;
    std::size_t count_ = 0;
};

// SQLite's reason for a statement that stopped before its last row, into
// `read`; false when every row was read.
bool StoppedEarly(bool done, sqlite3* db, DatabaseRead& read);

// The end of a table's read: SQLite's reason when the statement stopped
// before its last row, else the records kept and the rows read.
void FinishRead(bool done, sqlite3* db, DatabaseRead& read, std::size_t records, std::uint64_t rows);

}  // namespace brisolde
