// The WiGLE app's database, as its "Backup database" writes it: a row per
// network in `network`, a row per observation in `location`.

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "channel.h"
#include "coordinate.h"
#include "dbm_signal.h"
#include "record_text.h"
#include "survey_data.h"
#include "survey_database.h"
#include "utc_time.h"
#include "wigle_reader.h"

namespace brisolde {

namespace {

struct Network {
    bool Wifi;  // type 'W'; the others are Bluetooth and cells
    char Ssid[40];
    SecurityClass Security;
    std::uint16_t Channel;
};

std::string_view Text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

struct Statement {
    sqlite3_stmt* Handle = nullptr;
    ~Statement() { sqlite3_finalize(Handle); }
};

std::string Failure(sqlite3* db)
{
    if (sqlite3_errcode(db) == SQLITE_NOMEM)
        throw std::bad_alloc();
    return sqlite3_errmsg(db);
}

}  // namespace

DatabaseRead ReadWigleDatabase(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context)
{
    DatabaseRead read;
    sqlite3* const db = database.Connection();
    SurveySummary& summary = survey.Summary;

    std::unordered_map<std::string, Network> networks;
    {
        Statement statement;
        int rc = sqlite3_prepare_v2(db, "SELECT bssid, ssid, frequency, capabilities, type FROM network", -1,
                                    &statement.Handle, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(statement.Handle)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            Network network;
            network.Wifi = Text(statement.Handle, 4) == "W";
            CopyCleanText(network.Ssid, Text(statement.Handle, 1));
            network.Security = SecurityFromAuthMode(Text(statement.Handle, 3));
            network.Channel = static_cast<std::uint16_t>(ChannelFromFrequency(sqlite3_column_int64(statement.Handle, 2)));
            networks[std::string(Text(statement.Handle, 0))] = network;
        }
        if (rc != SQLITE_DONE) {
            read.Error = Failure(db);
            return read;
        }
    }

    std::size_t capacity = 0;
    {
        Statement statement;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM location", -1, &statement.Handle, nullptr) == SQLITE_OK
            && sqlite3_step(statement.Handle) == SQLITE_ROW)
            capacity = static_cast<std::size_t>(std::clamp<sqlite3_int64>(sqlite3_column_int64(statement.Handle, 0),
                                                                          0, 1 << 24));
    }
    const auto filled = static_cast<std::size_t>(survey.PointCount);
    TSurveyPoint* table = ReserveRecords(survey, filled, capacity);
    std::size_t count = 0;

    Statement statement;
    int rc = sqlite3_prepare_v2(db, "SELECT rowid, bssid, level, lat, lon, time FROM location", -1,
                                &statement.Handle, nullptr);
    std::uint64_t row = 0;
    std::string key;
    const std::pair<const std::string, Network>* last = nullptr;
    for (; rc == SQLITE_OK && (rc = sqlite3_step(statement.Handle)) == SQLITE_ROW; ++row) {
        rc = SQLITE_OK;
        sqlite3_stmt* const s = statement.Handle;
        const std::string_view bssid = Text(s, 1);
        if (!last || last->first != bssid) {
            key.assign(bssid);
            const auto found = networks.find(key);
            last = found == networks.end() ? nullptr : &*found;
        }
        if (!last) {
            // An observation of a network the file does not have.
            summary.AddUnreadable(context.FileIndex, static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)), true);
            continue;
        }
        const Network& network = last->second;
        if (!network.Wifi) {
            ++summary.OtherRadioRows;
            continue;
        }
        if (count == capacity) {
            capacity = std::max<std::size_t>(capacity * 2, 1024);
            table = ReserveRecords(survey, filled, capacity);
        }
        TSurveyPoint& point = table[count];
        WriteDegrees(point.Latitude, sqlite3_column_double(s, 3));
        WriteDegrees(point.Longitude, sqlite3_column_double(s, 4));
        CopyCleanText(point.MAC, bssid);
        const PositionKind position = ClassifyPosition(point.Latitude, point.Longitude);
        if (position == PositionKind::NotNumbers || point.MAC[0] == '\0' || sqlite3_column_type(s, 3) == SQLITE_NULL
            || sqlite3_column_type(s, 4) == SQLITE_NULL) {
            summary.AddUnreadable(context.FileIndex, static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)), true);
            continue;
        }
        if (!context.KeepNoFix && position != PositionKind::Fix) {
            ++summary.NoFixLeftOut;
            continue;
        }
        std::memcpy(point.SSID, network.Ssid, sizeof point.SSID);
        WriteUtcTime(sqlite3_column_int64(s, 5) / 1000, point.Date, point.Time);
        SetSignalFromDbm(point, sqlite3_column_int64(s, 2));
        point.Security = network.Security;
        point.Flags = network.Security == SecurityClass::Open ? 0 : kWepFlag;
        point.ChannelBits = 0;
        point.Channel = network.Channel;
        point.Sequence = static_cast<std::uint32_t>(context.FirstSequence + row);
        point.FileIndex = context.FileIndex;
        ++count;
    }
    if (rc != SQLITE_DONE) {
        read.Error = Failure(db);
        return read;
    }
    read.Outcome.RecordCount = static_cast<std::int32_t>(count);
    read.Outcome.LineCount = row;
    return read;
}

}  // namespace brisolde
