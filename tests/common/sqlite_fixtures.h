/*
 * Builds throwaway SQLite databases for reader tests through a thin wrapper, Db, whose failure
 * flag is never cleared once set. MakeKismetLog and MakeWigleDatabase each create their tables,
 * fill them from plain structs inside one transaction and return that flag, so a caller checks a
 * single result at the end. The tables are created without IF NOT EXISTS, so the path must name a
 * file that does not hold them yet. MakeMixedWigleDatabase computes its rows, hands them to
 * MakeWigleDatabase, then opens the finished file a second time to delete some of them.
 */
#pragma once

// Small SQLite surveys made by the tests: Kismet logs with the tables Kismet
// creates, the WiGLE app's database with its two tables.

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Owns one SQLite connection and adds up its errors. Any failed open, prepare, step or script sets
// failed_, so a long run of Exec and Insert calls needs just one look at Ok() afterwards.
class Db {
public:
    // With the default flags a file that does not exist is created. A failed open is recorded
    // rather than thrown, and the handle is kept for the destructor, which may close it even when
    // it is null.
    explicit Db(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK)
            failed_ = true;
    }
    ~Db() { sqlite3_close(db_); }
    // Two copies would close the same handle twice.
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* get() const { return db_; }
    bool Ok() const { return !failed_; }

    // The result covers the whole life of the connection: after an earlier failure it is false
    // even when this script ran.
    bool Exec(const std::string& sql)
    {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            failed_ = true;
        return !failed_;
    }

    // Runs `sql` with the values bound in order: text, integers and doubles.
    struct Value {
        // Says which of the three fields below holds the value; Insert reads no other.
        enum Kind { Text, Integer, Real, Null } kind;
        std::string text;
        std::int64_t integer = 0;
        double real = 0;
        // The constructors are implicit so that a braced list can mix strings and numbers. The one
        // for const char* lets a literal convert in a single step, and the one for int keeps a
        // plain 5 from being ambiguous between the 64-bit and the double constructor.
        Value(const char* t) : kind(Text), text(t) {}
        Value(std::string t) : kind(Text), text(std::move(t)) {}
        Value(int i) : kind(Integer), integer(i) {}
        Value(std::int64_t i) : kind(Integer), integer(i) {}
        Value(double d) : kind(Real), real(d) {}
        static Value None()
        {
            // There is no default constructor, so a NULL starts as the integer 0 and then changes
            // its kind.
            Value v(0);
            v.kind = Null;
            return v;
        }
    };
    // Prepares the statement, binds the values to its question marks from left to right and runs
    // it once. A question mark beyond the last value stays NULL, as SQLite leaves unbound
    // parameters.
    bool Insert(const std::string& sql, const std::vector<Value>& values)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            failed_ = true;
            return false;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            // SQLite numbers parameters from 1, so values[0] goes to the first question mark.
            const int at = static_cast<int>(i) + 1;
            const Value& v = values[i];
            // The length is passed, so text may hold zero bytes, and SQLITE_TRANSIENT makes SQLite
            // take its own copy.
            if (v.kind == Value::Text)
                sqlite3_bind_text(statement, at, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
            else if (v.kind == Value::Integer)
                sqlite3_bind_int64(statement, at, v.integer);
            else if (v.kind == Value::Real)
                sqlite3_bind_double(statement, at, v.real);
            else
                sqlite3_bind_null(statement, at);
        }
        // An INSERT returns no rows, so success is SQLITE_DONE; a broken constraint, such as a
        // second network with the same bssid, ends up here as a failure.
        if (sqlite3_step(statement) != SQLITE_DONE)
            failed_ = true;
        // Finalized after a failed step too, because sqlite3_close refuses a connection that still
        // has statements.
        sqlite3_finalize(statement);
        return !failed_;
    }

private:
    sqlite3* db_ = nullptr;
    bool failed_ = false;
};

struct LogDevice {
    std::string Mac;
    std::string Json;  // the device record
    std::string Phy = "IEEE802.11";
};

// One row of the packets table. The defaults make it a Wi-Fi packet on 2437 MHz, which is channel
// 6.
struct LogPacket {
    std::string Mac;
    std::int64_t Second;
    double Latitude;
    double Longitude;
    Db::Value Signal;            // dBm, 0: no reading (or any value the column may hold)
    double FrequencyKhz = 2437000;
    std::string Phy = "IEEE802.11";
    double Altitude = 0;         // metres, 0: none
};

// The JSON Kismet writes for a device, with only the fields the reader
// looks at; `ssidRecord` holds the fields of the last beaconed SSID record
// (already JSON: "\"dot11.advertisedssid.ssid\": \"x\", ...").
inline std::string DeviceJson(const std::string& type, const std::string& channel, const std::string& ssidRecord,
                              const std::string& baseCrypt = std::string())
{
    // The parts are joined without escaping, so each argument must already be valid inside a JSON
    // string. An empty baseCrypt or ssidRecord leaves its whole key out instead of writing an
    // empty one.
    std::string json = "{\"kismet.device.base.type\": \"" + type + "\", \"kismet.device.base.channel\": \"" + channel
                       + "\", \"kismet.device.base.name\": \"x\"";
    if (!baseCrypt.empty())
        json += ", \"kismet.device.base.crypt\": \"" + baseCrypt + "\"";
    if (!ssidRecord.empty())
        json += ", \"dot11.device\": {\"dot11.device.num_advertised_ssids\": 1, "
                "\"dot11.device.last_beaconed_ssid_record\": {"
                + ssidRecord + "}}";
    return json + ", \"kismet.device.base.signal\": {\"kismet.common.signal.max_signal\": -40}}";
}

// A Kismet log as Kismet makes it: db_version 4 stores positions as whole
// 1/100000 degrees, later versions as degrees.
inline bool MakeKismetLog(const std::string& path, int version, const std::vector<LogDevice>& devices,
                          const std::vector<LogPacket>& packets)
{
    Db db(path);
    // The version decides the column type here and the form of the bound values below; the two
    // must change together.
    const bool real = version >= 5;
    const std::string position = real ? "REAL" : "INT";
    db.Exec("CREATE TABLE KISMET (kismet_version TEXT, db_version INT, db_module TEXT)");
    db.Insert("INSERT INTO KISMET VALUES ('2023-07-R1', ?, 'kismetlog')", {version});
    db.Exec("CREATE TABLE devices (first_time INT, last_time INT, devkey TEXT, phyname TEXT, devmac TEXT, "
            "strongest_signal INT, min_lat REAL, min_lon REAL, max_lat REAL, max_lon REAL, avg_lat REAL, "
            "avg_lon REAL, bytes_data INT, type TEXT, device BLOB, UNIQUE(phyname, devmac) ON CONFLICT REPLACE)");
    // From version 8 the table has four more columns. The INSERT below names its columns, so it
    // fits both shapes and leaves the extra ones NULL.
    db.Exec("CREATE TABLE packets (ts_sec INT, ts_usec INT, phyname TEXT, sourcemac TEXT, destmac TEXT, "
            "transmac TEXT, frequency REAL, devkey TEXT, lat "
            + position + ", lon " + position + ", alt " + position
            + ", speed REAL, heading REAL, packet_len INT, signal INT, datasource TEXT, dlt INT, packet BLOB, "
              "error INT, tags TEXT"
            + (version >= 8 ? ", datarate REAL, hash INT, packetid INT, packet_full_len INT" : "") + ")");
    db.Exec("CREATE TABLE data (ts_sec INT, ts_usec INT, phyname TEXT, devmac TEXT, lat REAL, lon REAL, "
            "alt REAL, speed REAL, heading REAL, datasource TEXT, type TEXT, json BLOB)");
    // One transaction for all rows, so SQLite does not sync the file after each of them.
    db.Exec("BEGIN");
    for (const LogDevice& device : devices)
        db.Insert("INSERT INTO devices (first_time, last_time, devkey, phyname, devmac, type, device) "
                  "VALUES (1700000000, 1700000100, '4202770D00000000_0', ?, ?, 'Wi-Fi AP', CAST(? AS BLOB))",
                  {device.Phy, device.Mac, device.Json});
    for (const LogPacket& packet : packets) {
        // In the old form 1.5 degrees becomes 150000. Rounding, not cutting, keeps a product that
        // falls just below a whole number from losing one unit.
        const Db::Value lat = real ? Db::Value(packet.Latitude)
                                   : Db::Value(static_cast<std::int64_t>(std::llround(packet.Latitude * 100000)));
        const Db::Value lon = real ? Db::Value(packet.Longitude)
                                   : Db::Value(static_cast<std::int64_t>(std::llround(packet.Longitude * 100000)));
        db.Insert("INSERT INTO packets (ts_sec, ts_usec, phyname, sourcemac, destmac, transmac, frequency, devkey, "
                  "lat, lon, alt, speed, heading, packet_len, signal, datasource, dlt, packet, error, tags) "
                  "VALUES (?, 0, ?, ?, 'FF:FF:FF:FF:FF:FF', '00:00:00:00:00:00', ?, '0', ?, ?, ?, 0, 0, 60, ?, "
                  "'5FE308BD-0000-0000-0000-000000000000', 127, zeroblob(60), 0, '')",
                  {packet.Second, packet.Phy, packet.Mac, packet.FrequencyKhz, lat, lon, packet.Altitude,
                   packet.Signal});
    }
    db.Exec("COMMIT");
    return db.Ok();
}

struct WigleNetwork {
    std::string Bssid;
    std::string Ssid;
    int Frequency;
    std::string Capabilities;
    std::string Type = "W";
};

struct WigleLocation {
    std::string Bssid;
    Db::Value Level;  // the RSSI in dBm (or any value the column may hold)
    double Latitude;
    double Longitude;
    std::int64_t TimeMs;
};

// The WiGLE app's database as its backup writes it.
inline bool MakeWigleDatabase(const std::string& path, const std::vector<WigleNetwork>& networks,
                              const std::vector<WigleLocation>& locations)
{
    Db db(path);
    db.Exec("CREATE TABLE android_metadata (locale TEXT)");
    // The bssid is the primary key here, while the location table has no foreign key, so a
    // location may name a network that does not exist; the mixed database uses that.
    db.Exec("CREATE TABLE network (bssid text primary key not null, ssid text not null, frequency int not null, "
            "capabilities text not null, lasttime long not null, lastlat double not null, lastlon double not null, "
            "type text not null default 'W', bestlevel integer not null default 0, bestlat double not null default 0, "
            "bestlon double not null default 0, rcois text not null default '', mfgrid integer not null default 0, "
            "service text not null default '')");
    db.Exec("CREATE TABLE location (_id integer primary key autoincrement, bssid text not null, level integer not "
            "null, lat double not null, lon double not null, altitude double not null, accuracy float not null, "
            "time long not null, external integer not null default 0, mfgrid integer not null default 0)");
    db.Exec("BEGIN");
    for (const WigleNetwork& n : networks)
        db.Insert("INSERT INTO network (bssid, ssid, frequency, capabilities, lasttime, lastlat, lastlon, type) "
                  "VALUES (?, ?, ?, ?, 0, 0, 0, ?)",
                  {n.Bssid, n.Ssid, n.Frequency, n.Capabilities, n.Type});
    for (const WigleLocation& l : locations)
        db.Insert("INSERT INTO location (bssid, level, lat, lon, altitude, accuracy, time) VALUES (?, ?, ?, ?, 12.5, "
                  "4, ?)",
                  {l.Bssid, l.Level, l.Latitude, l.Longitude, l.TimeMs});
    db.Exec("COMMIT");
    return db.Ok();
}

// A WiGLE database of 3000 observations with every kind of row a reader
// skips (the unreadable ones only in the later half), rowids missing here
// and there and a long run of them missing.
inline bool MakeMixedWigleDatabase(const std::string& path)
{
    std::vector<WigleLocation> locations;
    const char* const wifi[] = {"00:11:22:33:44:55", "66:77:88:99:aa:bb", "0a:0b:0c:0d:0e:0f", "12:34:56:78:9a:bc"};
    const std::int64_t t = 1714554900000;
    // The first matching branch decides the row, so their order matters: 17 ends in 7 and gets
    // position 0,0, while 34 reaches the test for 17 and gets latitude 95. Row 46 gets a longitude
    // of 4e-18 and row 69 one of -180. Row 2500 matches no earlier test and gets latitude 1e300.
    for (int i = 1; i <= 3000; ++i) {
        WigleLocation row{wifi[i % 4], -40 - i % 50, 40 + i * 1e-5, -73 - i * 1e-5, t + i * 1000};
        if (i % 10 == 3)
            row.Bssid = "cc:dd:ee:ff:00:11";  // Bluetooth
        else if (i % 10 == 5 && i > 1700)
            row.Bssid = "de:ad:be:ef:00:00";  // a network the file does not have
        else if (i % 29 == 0 && i > 1700)
            row.Bssid = "";  // a network without an address
        else if (i % 10 == 7)
            row.Latitude = row.Longitude = 0;
        else if (i % 17 == 0)
            row.Latitude = 95;
        else if (i % 23 == 0)
            row.Longitude = 4e-18 - 180.0 * (i % 2);
        else if (i == 2500)
            row.Latitude = 1e300;
        locations.push_back(row);
    }
    if (!MakeWigleDatabase(path,
                                     {{wifi[0], "Cafe", 2437, "[WPA2-PSK-CCMP][ESS]"},
                                      {wifi[1], "", 5180, "[ESS]"},
                                      {wifi[2], "Lab", 5955, "[RSN-SAE-CCMP][ESS]"},
                                      {wifi[3], "Home", 2412, "[WEP][ESS]"},
                                      {"", "Nameless", 2462, "[ESS]"},
                                      {"cc:dd:ee:ff:00:11", "Headphones", 0, "Misc [BT]", "B"}},
                                     locations))
        return false;
    // The rowids were given out in order from 1, so _id equals the i of the loop. 428 multiples of
    // 7 and 601 rows of the long run go, 86 of them counted in both, which leaves 2057 rows; 2500
    // is among them.
    Db db(path);
    return db.Exec("DELETE FROM location WHERE _id % 7 = 0 OR _id BETWEEN 1000 AND 1600") && db.Ok();
}

}  // namespace fixtures
