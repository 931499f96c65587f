// The WiGLE app's database, as its "Backup database" writes it: a row per
// network in `network`, a row per observation in `location`.

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "capability_table.h"
#include "channel.h"
#include "coordinate.h"
#include "dbm_signal.h"
#include "record_text.h"
#include "sqlite_rows.h"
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
    std::uint16_t Frequency;
    std::uint16_t Capabilities;
};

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

}  // namespace

DatabaseRead ReadWigleDatabase(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context)
{
    DatabaseRead read;
    sqlite3* const db = database.Connection();
    SurveySummary& summary = survey.Summary;

    std::unordered_map<std::string, Network> networks;
    CapabilityTable capabilities(survey.CapabilityTexts);
    {
        SqlStatement statement(db, "SELECT bssid, ssid, frequency, capabilities, type FROM network");
        while (statement.NextRow()) {
            sqlite3_stmt* const s = statement.get();
            Network network;
            network.Wifi = ColumnText(s, 4) == "W";
            CopyCleanText(network.Ssid, ColumnText(s, 1));
            network.Security = SecurityFromAuthMode(ColumnText(s, 3));
            network.Channel = static_cast<std::uint16_t>(ChannelFromFrequency(sqlite3_column_int64(s, 2)));
            network.Frequency = FrequencyMhz(sqlite3_column_int64(s, 2));
            network.Capabilities = capabilities.Number(ColumnText(s, 3));
            networks[std::string(ColumnText(s, 0))] = network;
        }
        if (StoppedEarly(statement.Done(), db, read))
            return read;
    }

    // Room for every row: the largest rowid is found at once, where a count
    // would read the whole table once more.
    NewRecords records(survey, QueryNumber(db, "SELECT max(rowid) FROM location"));

    // Backups of every app version have both; a table without them reads as without readings.
    const bool altitudes = HasColumns(db, "location", {"altitude", "accuracy"});
    SqlStatement statement(db, std::string("SELECT rowid, bssid, level, lat, lon, time, ")
                                   + (altitudes ? "altitude, accuracy" : "NULL, NULL") + " FROM location");
    std::uint64_t row = 0;
    std::string key;
    const std::pair<const std::string, Network>* last = nullptr;
    for (; statement.NextRow(); ++row) {
        sqlite3_stmt* const s = statement.get();
        const std::string_view bssid = ColumnText(s, 1);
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
        TSurveyPoint& point = records.Next();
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
        point.Measured = kMeasuredSignal;  // the level is the RSSI; the app has no noise
        point.Security = network.Security;
        point.Flags = network.Security == SecurityClass::Open ? 0 : kWepFlag;
        point.ChannelBits = 0;
        point.Channel = network.Channel;
        point.Frequency = network.Frequency;
        point.Capabilities = network.Capabilities;
        ReadMetresColumn(s, 6, point.Altitude, kMeasuredAltitude, point.Measured);
        ReadMetresColumn(s, 7, point.Accuracy, kMeasuredAccuracy, point.Measured);
        point.Sequence = static_cast<std::uint32_t>(context.FirstSequence + row);
        point.FileIndex = context.FileIndex;
        records.Keep();
    }
    FinishRead(statement.Done(), db, read, records.Count(), row);
    survey.CapabilityTexts = capabilities.Texts();
    return read;
}

}  // namespace brisolde
