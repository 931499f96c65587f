// The WiGLE app's database, as its "Backup database" writes it: a row per
// network in `network`, a row per observation in `location`.

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "capability_table.h"
#include "channel.h"
#include "coordinate.h"
#include "dbm_signal.h"
#include "parallel_read.h"
#include "radio_kind.h"
#include "record_text.h"
#include "run_parts.h"
#include "sqlite_rows.h"
#include "survey_data.h"
#include "survey_database.h"
#include "utc_time.h"
#include "wigle_reader.h"

namespace brisolde {

namespace {

struct Network {
    bool Read;  // type 'W', and 'B' and 'E' (Bluetooth) where asked for; the others are cells
    char Mac[20];  // the bssid as a record holds it
    char Ssid[40];
    SecurityClass Security;
    std::uint16_t Channel;
    std::uint16_t Frequency;
    std::uint16_t Capabilities;
};

// The kind of a network's type; none for the cells' types.
std::optional<RadioKind> KindOfType(std::string_view type)
{
    for (const RadioKindInfo& kind : kRadioKinds) {
        if (type.size() == 1 && type[0] == kind.WigleDatabaseType)
            return kind.Kind;
    }
    return std::nullopt;
}

// Found by the row's text, without a string made of it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using Networks = std::unordered_map<std::string, Network, TextHash, std::equal_to<>>;

// The last time written, for the rows of the same second that follow it.
struct LastTime {
    std::int64_t Seconds = INT64_MIN;
    std::uint32_t Date = 0;
    char Time[12] = {};
};

void WriteRowTime(std::int64_t seconds, TSurveyPoint& point, LastTime& last)
{
    if (seconds != last.Seconds) {
        WriteUtcTime(seconds, last.Date, last.Time);
        last.Seconds = seconds;
    }
    point.Date = last.Date;
    std::memcpy(point.Time, last.Time, sizeof point.Time);
}

// A column of metres read as it stands; NULL is no reading.
void ReadMetresColumn(sqlite3_stmt* s, int column, float& metres, std::uint8_t bit, std::uint8_t& measured)
{
    if (sqlite3_column_type(s, column) == SQLITE_NULL) {
        metres = 0;
        return;
    }
    metres = static_cast<float>(sqlite3_column_double(s, column));
    measured |= bit;
}

// A stretch of the table made ready for a part: it has room for a record per
// rowid of the part's range, which is as many rows as a sound table can have
// there.
class PartRecords {
public:
    PartRecords(TSurveyPoint* table, std::size_t room) : table_(table), room_(room) {}

    bool HasRoom() const { return count_ < room_; }
    TSurveyPoint& Next() { return table_[count_]; }
    void Keep() { ++count_; }
    std::size_t Count() const { return count_; }

private:
    TSurveyPoint* table_;
    std::size_t room_;
    std::size_t count_ = 0;
};

// What a part of `location` read.
struct PartRead {
    std::uint64_t Rows = 0;
    std::size_t Records = 0;
    SurveySummary Summary;
    bool Overfilled = false;  // more rows than rowids: a damaged table
};

// The rows of `statement` into `records`, numbered from `firstSequence`.
template <typename Records>
void ReadLocationRows(SqlStatement& statement, const Networks& networks, const ReadContext& context,
                      std::uint32_t firstSequence, Records& records, PartRead& part)
{
    std::uint64_t row = 0;
    LastTime time;
    const std::pair<const std::string, Network>* last = nullptr;
    for (; statement.NextRow(); ++row) {
        sqlite3_stmt* const s = statement.get();
        const std::string_view bssid = ColumnText(s, 1);
        if (!last || last->first != bssid) {
            const auto found = networks.find(bssid);
            last = found == networks.end() ? nullptr : &*found;
        }
        if (!last) {
            // An observation of a network the file does not have.
            part.Summary.AddUnreadable(context.FileIndex, static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)), true);
            continue;
        }
        const Network& network = last->second;
        if (!network.Read) {
            ++part.Summary.OtherRadioRows;
            continue;
        }
        if (!records.HasRoom()) {
            part.Overfilled = true;
            break;
        }
        const double latitude = sqlite3_column_double(s, 3);
        const double longitude = sqlite3_column_double(s, 4);
        // An infinite or NaN position (which SQLite stores as NULL) is a
        // phone without a fix to give: an observation without one, which has
        // no position to keep even with --keep-no-fix.
        const bool noNumber = sqlite3_column_type(s, 3) == SQLITE_NULL || sqlite3_column_type(s, 4) == SQLITE_NULL;
        if (noNumber || !std::isfinite(latitude) || !std::isfinite(longitude)) {
            ++part.Summary.NoFixLeftOut;
            continue;
        }
        TSurveyPoint& point = records.Next();
        const PositionKind position = WritePosition(point.Latitude, point.Longitude, latitude, longitude);
        std::memcpy(point.MAC, network.Mac, sizeof point.MAC);
        if (position == PositionKind::NotNumbers || point.MAC[0] == '\0') {
            part.Summary.AddUnreadable(context.FileIndex, static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)), true);
            continue;
        }
        if (!context.KeepNoFix && position != PositionKind::Fix) {
            ++part.Summary.NoFixLeftOut;
            continue;
        }
        std::memcpy(point.SSID, network.Ssid, sizeof point.SSID);
        WriteRowTime(sqlite3_column_int64(s, 5) / 1000, point, time);
        SetSignalFromDbm(point, IntegerColumn(s, 2));  // the level is the RSSI; the app has no noise
        point.Security = network.Security;
        point.Flags = PrivacyFlag(network.Security);
        point.ChannelBits = 0;
        point.Channel = network.Channel;
        point.Frequency = network.Frequency;
        point.Capabilities = network.Capabilities;
        ReadMetresColumn(s, 6, point.Altitude, kMeasuredAltitude, point.Measured);
        ReadMetresColumn(s, 7, point.Accuracy, kMeasuredAccuracy, point.Measured);
        point.Sequence = static_cast<std::uint32_t>(firstSequence + row);
        point.FileIndex = context.FileIndex;
        records.Keep();
    }
    part.Rows = row;
    part.Records = records.Count();
}

// A read transaction held from the first read to the end: the rows are read
// as the file was when it began. On a file in rollback-journal mode its
// shared lock also keeps any writer from committing while it lasts.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(db), begun_(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {}
    ~ReadTransaction()
    {
        if (begun_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    bool Begun() const { return begun_; }

private:
    sqlite3* db_;
    bool begun_;
};

// Another connection reading `location` in a transaction of its own.
struct PartConnection {
    SurveyDatabase::OwnedConnection Db;
    std::unique_ptr<ReadTransaction> Transaction;
};

// The most rowids a table read in parts may span: each has its slot.
constexpr std::uint64_t kMaxPartRows = std::uint64_t(1) << 24;

// Up to `wanted` more connections reading `location` in transactions of
// their own, begun while the first connection's transaction holds writers
// off, so that all see the same rows; as a check, each must find the same
// largest rowid. A connection that cannot begin at once (a writer waits to
// commit) or that finds otherwise is left out, and fewer parts are read.
std::vector<PartConnection> OpenPartConnections(const SurveyDatabase& database, std::size_t wanted,
                                                std::int64_t maxRowid)
{
    std::vector<PartConnection> connections;
    for (std::size_t k = 0; k < wanted; ++k) {
        PartConnection connection;
        connection.Db = database.OpenAnotherConnection();
        if (!connection.Db)
            break;
        connection.Transaction = std::make_unique<ReadTransaction>(connection.Db.get());
        if (!connection.Transaction->Begun()
            || QueryNumber(connection.Db.get(), "SELECT max(rowid) FROM location") != maxRowid)
            break;
        connections.push_back(std::move(connection));
    }
    return connections;
}

std::string LocationQuery(bool altitudes, std::string_view where)
{
    return std::string("SELECT rowid, bssid, level, lat, lon, time, ") + (altitudes ? "altitude, accuracy" : "NULL, NULL")
           + " FROM location" + std::string(where);
}

}  // namespace

DatabaseRead ReadWigleDatabase(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context,
                               const ReadThreads& threads)
{
    DatabaseRead read;
    sqlite3* const db = database.Connection();
    const ReadTransaction transaction(db);

    Networks networks;
    CapabilityTable capabilities(survey.CapabilityTexts);
    {
        SqlStatement statement(db, "SELECT bssid, ssid, frequency, capabilities, type FROM network");
        while (statement.NextRow()) {
            sqlite3_stmt* const s = statement.get();
            Network network;
            const std::optional<RadioKind> kind = KindOfType(ColumnText(s, 4));
            network.Read = kind == RadioKind::WiFi || (kind && context.IncludeBluetooth);
            CopyCleanText(network.Mac, ColumnText(s, 0));
            CopyCleanText(network.Ssid, ColumnText(s, 1));
            network.Security = SecurityFromAuthMode(ColumnText(s, 3));
            network.Channel = static_cast<std::uint16_t>(ChannelFromFrequency(sqlite3_column_int64(s, 2)));
            network.Frequency = FrequencyMhz(sqlite3_column_int64(s, 2));
            // A Bluetooth device's frequency column holds its device class.
            if (kind && *kind != RadioKind::WiFi) {
                network.Security = RadioKindInfoOf(*kind).Class;
                network.Channel = network.Frequency = 0;
            }
            network.Capabilities = capabilities.Number(ColumnText(s, 3));
            networks[std::string(ColumnText(s, 0))] = network;
        }
        if (StoppedEarly(statement.Done(), db, read))
            return read;
    }
    survey.CapabilityTexts = capabilities.Texts();

    // Backups of every app version have both; a table without them reads as without readings.
    const bool altitudes = HasColumns(db, "location", {"altitude", "accuracy"});
    // Room for every row from the rowids' range, found at once, where a count
    // would read the whole table once more.
    const std::int64_t minRowid = QueryNumber(db, "SELECT min(rowid) FROM location");
    const std::int64_t maxRowid = QueryNumber(db, "SELECT max(rowid) FROM location");

    // A large table is read in ranges of rowids, each on a connection of its
    // own, into a stretch of the table with room for every rowid of its range.
    std::size_t parts = 1;
    std::uint64_t span = 0;
    if (transaction.Begun() && sqlite3_threadsafe() && maxRowid > minRowid
        && static_cast<std::uint64_t>(maxRowid) - static_cast<std::uint64_t>(minRowid) < kMaxPartRows) {
        span = static_cast<std::uint64_t>(maxRowid) - static_cast<std::uint64_t>(minRowid) + 1;
        parts = ThreadsFor(static_cast<std::size_t>(span), threads.MinPartRows, threads.Count);
    }
    std::vector<PartConnection> connections;
    if (parts > 1)
        connections = OpenPartConnections(database, parts - 1, maxRowid);
    parts = connections.size() + 1;

    if (parts == 1) {
        NewRecords records(survey, maxRowid);
        SqlStatement statement(db, LocationQuery(altitudes, ""));
        PartRead part;
        ReadLocationRows(statement, networks, context, context.FirstSequence, records, part);
        survey.Summary.AddCounts(part.Summary);
        FinishRead(statement.Done(), db, read, records.Count(), part.Rows);
        return read;
    }

    NewRecords room(survey, static_cast<std::int64_t>(span));
    TSurveyPoint* const table = &room[0];
    // Part k reads the rowids from minRowid + starts[k] to minRowid + starts[k + 1] - 1.
    std::vector<std::size_t> starts(parts + 1);
    for (std::size_t k = 0; k <= parts; ++k)
        starts[k] = static_cast<std::size_t>(span * k / parts);
    const auto rowid = [&](std::size_t offset) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(minRowid) + offset);
    };
    std::vector<PartRead> reads(parts);
    std::vector<std::string> errors(parts);
    RunParts(parts, [&](std::size_t k) {
        sqlite3* const partDb = k == 0 ? db : connections[k - 1].Db.get();
        SqlStatement statement(partDb, LocationQuery(altitudes, " WHERE rowid BETWEEN ?1 AND ?2"));
        sqlite3_bind_int64(statement.get(), 1, rowid(starts[k]));
        sqlite3_bind_int64(statement.get(), 2, rowid(starts[k + 1] - 1));
        PartRecords records(table + starts[k], starts[k + 1] - starts[k]);
        ReadLocationRows(statement, networks, context, 0, records, reads[k]);
        if (reads[k].Overfilled)
            errors[k] = sqlite3_errstr(SQLITE_CORRUPT);
        else if (!statement.Done())
            errors[k] = SqliteFailure(partDb);
    });

    // Joined in rowid order, as one reading of the table would have left them.
    std::size_t records = 0;
    std::uint64_t rows = 0;
    for (std::size_t k = 0; k < parts; ++k) {
        if (!errors[k].empty()) {
            read.Error = errors[k];
            return read;
        }
        TSurveyPoint* const from = table + starts[k];
        TSurveyPoint* const to = table + records;
        const auto sequence = static_cast<std::uint32_t>(context.FirstSequence + rows);
        if (from != to && reads[k].Records > 0)
            std::memmove(to, from, reads[k].Records * sizeof(TSurveyPoint));
        if (sequence != 0)
            for (std::size_t i = 0; i < reads[k].Records; ++i)
                to[i].Sequence += sequence;
        survey.Summary.AddCounts(reads[k].Summary);
        records += reads[k].Records;
        rows += reads[k].Rows;
    }
    read.Outcome.RecordCount = static_cast<std::int32_t>(records);
    read.Outcome.LineCount = rows;
    read.Parts = parts;
    return read;
}

}  // namespace brisolde
