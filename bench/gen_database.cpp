// Writes an SQLite survey for the benchmarks. "kismet": a Kismet log
// (.kismet) with the tables Kismet creates (db_version 10): access points
// beaconing about ten times a second while in reach, some clients and
// Bluetooth devices, packet payloads of 60 to 400 bytes and device JSON of 2
// to 8 KB. "wigle": the WiGLE app's database with its network and location
// tables, a few Bluetooth and cell networks among the Wi-Fi ones.
//
//   brisolde-gen-database kismet PACKETS ACCESS_POINTS OUT.kismet
//   brisolde-gen-database wigle LOCATIONS NETWORKS OUT.sqlite

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs a whole script of statements separated by semicolons, stopping at the first one that fails,
// so the statements before it have already taken effect. The message is allocated by SQLite and
// must go back through sqlite3_free; it can be null, hence the fallback text.
bool Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s\n", error ? error : "sqlite error");
    sqlite3_free(error);
    return false;
}

// Spreads the low 24 bits of the index over bytes three to five between fixed bytes, so Mac(0x02,
// 258) gives 02:1A:00:01:02:42. Indexes that differ only above bit 23 give the same address. The
// prefix must fit in one byte, as the buffer holds exactly 17 characters and the terminator.
std::string Mac(unsigned prefix, unsigned index)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", prefix, 0x1A, (index >> 16) & 0xFF,
                  (index >> 8) & 0xFF, index & 0xFF, 0x42);
    return text;
}

// A device record shaped like Kismet's: the fields the reader looks at among
// many others (signal and packet histories make most of a real record).
std::string DeviceJson(const std::string& mac, const char* type, unsigned index, std::mt19937& random, bool ap)
{
    // Kept as text because the values are pasted unquoted into the JSON as numbers. The last one
    // is above the largest signed 64-bit integer and fits only an unsigned one.
    static const char* const kCrypt[] = {"342052888586", "0", "26", "1", "6", "9223372378907664394"};
    static const char* const kChannel[] = {"1", "6", "11", "36", "149", "5W6e", "37W6e"};
    // The object opened here stays open until the last line of the function, so whatever is
    // appended in between has to start with a comma.
    std::string json = "{\"kismet.device.base.key\": \"4202770D00000000_" + std::to_string(index)
                       + "\", \"kismet.device.base.macaddr\": \"" + mac
                       + "\", \"kismet.device.base.phyname\": \"IEEE802.11\", \"kismet.device.base.type\": \"" + type
                       + "\", \"kismet.device.base.channel\": \"" + kChannel[index % 7]
                       + "\", \"kismet.device.base.first_time\": 1700000000, \"kismet.device.base.crypt\": \"WPA2\"";
    if (ap) {
        std::string ssid = "net-" + std::to_string(index);
        if (index % 50 == 0)
            ssid = "caf\\\\u00c3\\\\u00a9 \\\\\\\"" + std::to_string(index) + "\\\\\\\"";
        // Comes after the escaped name so that an index divisible by both 50 and 97, such as 0 or
        // 4850, ends up with an empty name.
        if (index % 97 == 0)
            ssid.clear();
        json += ", \"dot11.device\": {\"dot11.device.last_beaconed_ssid_record\": {\"dot11.advertisedssid.ssid\": \""
                + ssid + "\", \"dot11.advertisedssid.crypt_bitfield\": " + kCrypt[index % 6]
                + ", \"dot11.advertisedssid.beaconrate\": 10}}";
    }
    json += ", \"kismet.device.base.packets.rrd\": {\"kismet.common.rrd.minute_vec\": [";
    // Between 2000 and 7999 bytes. The finished record runs a few bytes over, since the loop stops
    // after the number that reaches the target and the brackets follow.
    const std::size_t target = 2000 + random() % 6000;
    // The fixed text is well short of 2000 bytes, so at least one number is written. How many are
    // drawn depends on the length of that text: changing a field above shifts every later value
    // taken from the same generator.
    for (bool first = true; json.size() < target; first = false)
        json += (first ? "" : ", ") + std::to_string(random() % 1000);
    // Closes the array, the packet history object and the record itself, in that order.
    return json + "]}}";
}

}  // namespace

// Creates the schema, fills both tables and builds the index inside one transaction, and returns
// the exit status for main. The caller keeps ownership of the connection and closes it on failure
// too. The network count must be above zero, because rows pick their network by a remainder.
int WriteWigleDatabase(sqlite3* db, long locations, long networks)
{
    // The closing BEGIN leaves a transaction open for all the inserts below. Without it SQLite
    // would commit each row on its own, which is far slower.
    if (!Exec(db, "CREATE TABLE android_metadata (locale TEXT);"
                  "CREATE TABLE network (bssid text primary key not null, ssid text not null, frequency int not null, "
                  "capabilities text not null, lasttime long not null, lastlat double not null, lastlon double not "
                  "null, type text not null default 'W', bestlevel integer not null default 0, bestlat double not "
                  "null default 0, bestlon double not null default 0, rcois text not null default '', mfgrid integer "
                  "not null default 0, service text not null default '');"
                  "CREATE TABLE location (_id integer primary key autoincrement, bssid text not null, level integer "
                  "not null, lat double not null, lon double not null, altitude double not null, accuracy float not "
                  "null, time long not null, external integer not null default 0, mfgrid integer not null default 0);"
                  "CREATE TABLE route (_id integer primary key autoincrement, run_id integer not null, wifi_visible "
                  "integer not null default 0, cell_visible integer not null default 0, bt_visible integer not null "
                  "default 0, lat double not null, lon double not null, altitude double not null, accuracy float not "
                  "null, time long not null);"
                  "BEGIN"))
        return 1;
    static const char* const kCapabilities[] = {"[WPA2-PSK-CCMP][RSN-PSK-CCMP][ESS]", "[RSN-SAE-CCMP][ESS]", "[ESS]",
                                                "[WEP][ESS]", "[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]"};
    // A fixed seed gives the same database for the same arguments. The values are cut down with
    // remainders instead of the standard distributions, whose results may differ between
    // libraries.
    std::mt19937 random(20240501);
    // Lowers the hex letters by adding 32, the ASCII distance from A to a; digits and colons pass
    // through. Both tables take their addresses from here, so the rows of one network match in
    // each.
    const auto bssid = [](long index) {
        std::string mac = Mac(0x02, static_cast<unsigned>(index));
        for (char& c : mac)
            c = static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
        return mac;
    };
    sqlite3_stmt* network = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO network (bssid, ssid, frequency, capabilities, lasttime, lastlat, lastlon, type) "
                       "VALUES (?, ?, ?, ?, 1714554900000, 51.5, -0.12, ?)",
                       -1, &network, nullptr);
    for (long i = 0; i < networks; ++i) {
        // One network in forty, starting with the first, is not Wi-Fi: it gets frequency 0, its
        // own capabilities text and type E.
        const bool wifi = i % 40 != 0;
        // The comma falls on every hundredth network, whatever its type: 100 is a Wi-Fi network,
        // 200 is not.
        const std::string name = "net-" + std::to_string(i) + (i % 100 == 0 ? ", with a comma" : "");
        // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because the
        // temporary string is gone after this statement. The literals below live as long as the
        // program and are bound without a copy.
        sqlite3_bind_text(network, 1, bssid(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(network, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(network, 3, wifi ? (i % 3 ? 2437 : 5180) : 0);
        sqlite3_bind_text(network, 4, wifi ? kCapabilities[i % 5] : "Misc [LE]", -1, SQLITE_STATIC);
        sqlite3_bind_text(network, 5, wifi ? "W" : "E", -1, SQLITE_STATIC);
        sqlite3_step(network);
        // A statement must be reset before it can be bound again. Its old bindings survive the
        // reset, so each round sets all five.
        sqlite3_reset(network);
    }
    sqlite3_finalize(network);
    sqlite3_stmt* location = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO location (bssid, level, lat, lon, altitude, accuracy, time) "
                       "VALUES (?, ?, ?, ?, 35.5, 4.0, ?)",
                       -1, &location, nullptr);
    for (long n = 0; n < locations; ++n) {
        // A window of five neighbouring networks that moves on by one every eight rows: row 80
        // picks from 10 to 14. A network stays in the window for 40 rows and is drawn in about a
        // fifth of them, so it gets some eight records per pass. The remainder wraps the window
        // back to the start.
        const long index = (n / 8 + static_cast<long>(random() % 5)) % networks;
        sqlite3_bind_text(location, 1, bssid(index).c_str(), -1, SQLITE_TRANSIENT);
        // Levels run from -30 down to -89.
        sqlite3_bind_int(location, 2, -30 - static_cast<int>(random() % 60));
        // Every 500th row, the first included, stands for a record without a fix. Latitude and
        // longitude use the same test so that they are zero together.
        sqlite3_bind_double(location, 3, n % 500 == 0 ? 0.0 : 51.5 + index * 1e-5 + (random() % 100) * 1e-7);
        sqlite3_bind_double(location, 4, n % 500 == 0 ? 0.0 : -0.12 + index * 1e-5);
        // Milliseconds, 250 apart, so four records fall in each second and the times rise with the
        // row id.
        sqlite3_bind_int64(location, 5, 1714554900000 + n * 250);
        sqlite3_step(location);
        sqlite3_reset(location);
    }
    sqlite3_finalize(location);
    // The index the app makes in every database it creates today (older ones lack it).
    return Exec(db, "CREATE INDEX IF NOT EXISTS idx_location_bssid__id ON location(bssid, _id);"
                    "COMMIT")
               ? 0
               : 1;
}

// Checks the arguments, starts a fresh file and writes one of the two layouts. Exits with 2 for
// bad arguments, 1 when a checked database step fails and 0 otherwise.
int main(int argc, char* argv[])
{
    // The argument count is tested first, here and in the next condition, so argv[1] is not read
    // when it may be missing.
    const bool kismet = argc == 5 && std::string(argv[1]) == "kismet";
    if (argc != 5 || (!kismet && std::string(argv[1]) != "wigle")) {
        std::fprintf(stderr, "usage: %s kismet PACKETS ACCESS_POINTS OUT.kismet\n"
                             "       %s wigle LOCATIONS NETWORKS OUT.sqlite\n", argv[0], argv[0]);
        return 2;
    }
    // atol returns 0 for text that does not start with a number, which the check for positive
    // counts then turns away.
    const long packets = std::atol(argv[2]);
    const long aps = std::atol(argv[3]);
    if (packets <= 0 || aps <= 0) {
        std::fprintf(stderr, "the counts must be positive\n");
        return 2;
    }
    // An existing file would be opened with its tables, and CREATE TABLE would fail on them. When
    // there is no such file the call fails harmlessly.
    std::remove(argv[4]);
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[4], &db) != SQLITE_OK)
        return 1;
    // The same two arguments count locations and networks here, not packets and access points.
    if (!kismet) {
        const int status = WriteWigleDatabase(db, packets, aps);
        sqlite3_close(db);
        return status;
    }
    // The journal mode has to be set before BEGIN, since SQLite does not change it inside a
    // transaction.
    const bool made =
        Exec(db, "PRAGMA journal_mode = PERSIST")
        && Exec(db, "CREATE TABLE KISMET (kismet_version TEXT, db_version INT, db_module TEXT);"
                    "INSERT INTO KISMET VALUES ('2023-07-R1', 10, 'kismetlog');"
                    "CREATE TABLE devices (first_time INT, last_time INT, devkey TEXT, phyname TEXT, devmac TEXT, "
                    "strongest_signal INT, min_lat REAL, min_lon REAL, max_lat REAL, max_lon REAL, avg_lat REAL, "
                    "avg_lon REAL, bytes_data INT, type TEXT, device BLOB, "
                    "UNIQUE(phyname, devmac) ON CONFLICT REPLACE);"
                    "CREATE TABLE packets (ts_sec INT, ts_usec INT, phyname TEXT, sourcemac TEXT, destmac TEXT, "
                    "transmac TEXT, frequency REAL, devkey TEXT, lat REAL, lon REAL, alt REAL, speed REAL, "
                    "heading REAL, packet_len INT, signal INT, datasource TEXT, dlt INT, packet BLOB, error INT, "
                    "tags TEXT, datarate REAL, hash INT, packetid INT, packet_full_len INT);"
                    "CREATE TABLE data (ts_sec INT, ts_usec INT, phyname TEXT, devmac TEXT, lat REAL, lon REAL, "
                    "alt REAL, speed REAL, heading REAL, datasource TEXT, type TEXT, json BLOB);"
                    "CREATE TABLE datasources (uuid TEXT, typestring TEXT, definition TEXT, name TEXT, "
                    "interface TEXT, json BLOB, UNIQUE(uuid) ON CONFLICT REPLACE);"
                    "CREATE TABLE alerts (ts_sec INT, ts_usec INT, phyname TEXT, devmac TEXT, lat REAL, lon REAL, "
                    "header TEXT, json BLOB);"
                    "CREATE TABLE messages (ts_sec INT, lat REAL, lon REAL, msgtype TEXT, message TEXT);"
                    "CREATE TABLE snapshots (ts_sec INT, ts_usec INT, lat REAL, lon REAL, snaptype TEXT, json BLOB);"
                    "BEGIN");
    if (!made)
        return 1;

    // One generator serves the devices first and the packets after them, so the number of devices
    // also decides what the packets contain.
    std::mt19937 random(20231114);
    // A tenth of the devices are clients, a fiftieth Bluetooth.
    const long clients = aps / 10 + 1;
    // The added one keeps both counts above zero for the remainders in the packet loop: 5 access
    // points give 1 client and 1 Bluetooth device, 100 give 11 and 3.
    const long bluetooth = aps / 50 + 1;
    sqlite3_stmt* device = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO devices (first_time, last_time, devkey, phyname, devmac, strongest_signal, "
                       "type, device) VALUES (1700000000, 1700003600, ?, ?, ?, -40, ?, ?)",
                       -1, &device, nullptr);
    // Works on the shared statement and generator by reference, so it can be called only until the
    // statement is finalized. The table replaces a row whose phyname and devmac both repeat, which
    // is why each group of devices needs addresses of its own.
    const auto addDevice = [&](const std::string& mac, const char* phy, const char* type, unsigned index, bool ap) {
        const std::string json = DeviceJson(mac, type, index, random, ap);
        sqlite3_bind_text(device, 1, std::to_string(index).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(device, 2, phy, -1, SQLITE_STATIC);
        sqlite3_bind_text(device, 3, mac.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(device, 4, type, -1, SQLITE_STATIC);
        // Bound as a blob with its length, matching the column's type; no terminator is stored.
        sqlite3_bind_blob(device, 5, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
        sqlite3_step(device);
        sqlite3_reset(device);
    };
    // The first byte tells the three groups apart: 02 for access points, 06 for clients, 0A for
    // Bluetooth. All three have the bit for locally administered addresses set. The packet loop
    // builds its source addresses from the same prefixes, so the two places must change together.
    for (long i = 0; i < aps; ++i)
        addDevice(Mac(0x02, static_cast<unsigned>(i)), "IEEE802.11", "Wi-Fi AP", static_cast<unsigned>(i), true);
    for (long i = 0; i < clients; ++i)
        addDevice(Mac(0x06, static_cast<unsigned>(i)), "IEEE802.11", "Wi-Fi Client", static_cast<unsigned>(i), false);
    for (long i = 0; i < bluetooth; ++i)
        addDevice(Mac(0x0A, static_cast<unsigned>(i)), "Bluetooth", "BR/EDR", static_cast<unsigned>(i), false);
    sqlite3_finalize(device);

    // A drive: the car passes the access points in turn, each in reach for a
    // few seconds, ten beacons a second.
    sqlite3_stmt* packet = nullptr;
    // Parameters are numbered by question mark, not by column: frequency is the seventh column but
    // parameter 5, because the two addresses before it are constants.
    sqlite3_prepare_v2(db,
                       "INSERT INTO packets (ts_sec, ts_usec, phyname, sourcemac, destmac, transmac, frequency, "
                       "devkey, lat, lon, alt, speed, heading, packet_len, signal, datasource, dlt, packet, error, "
                       "tags, datarate, hash, packetid, packet_full_len) VALUES (?, ?, ?, ?, 'FF:FF:FF:FF:FF:FF', "
                       "'00:00:00:00:00:00', ?, '0', ?, ?, 35.5, 12.0, 90.0, ?, ?, "
                       "'5FE308BD-0000-0000-0000-000000000000', 127, ?, 0, '', 1.0, ?, ?, ?)",
                       -1, &packet, nullptr);
    std::vector<unsigned char> payload(400);
    // Packets per access point, at least one. With 1000 packets and 300 access points it is 3; the
    // first 900 cover them all and the last 100 start over from the first. With fewer packets than
    // access points, the later ones are not heard.
    const long perAp = packets / aps > 0 ? packets / aps : 1;
    for (long n = 0; n < packets; ++n) {
        // Packet 905 of that example belongs to access point 301 % 300 = 1 and is its packet
        // number 2, counted from 0.
        const long ap = n / perAp % aps;
        const long step = n % perAp;
        const bool client = n % 23 == 0;
        const bool bt = n % 97 == 0;
        // Bluetooth is tested first, so a packet that meets both conditions, such as 0 or 2231,
        // counts as Bluetooth. The remainders keep each address among the devices written above.
        const std::string mac = bt ? Mac(0x0A, static_cast<unsigned>(ap % bluetooth))
                                   : client ? Mac(0x06, static_cast<unsigned>(ap % clients))
                                            : Mac(0x02, static_cast<unsigned>(ap));
        // Each access point starts three seconds after the one before, at ten packets a second.
        // With more than 30 packets each, neighbours overlap in time as if both were in reach.
        const long second = 1700000000 + ap * 3 + step / 10;
        // Every 200th access point has no position for its first five packets; the longitude below
        // follows the latitude so that both are zero together.
        const double lat = ap % 200 == 0 && step < 5 ? 0.0 : 40.0 + ap * 1e-5 + step * 1e-7;
        const double lon = lat == 0.0 ? 0.0 : -74.0 + ap * 1e-5;
        // 60 to 400 bytes; the upper end equals the size of the payload buffer, so the two must
        // change together.
        const int length = 60 + static_cast<int>(random() % 341);
        for (int i = 0; i < length; ++i)
            payload[static_cast<std::size_t>(i)] = static_cast<unsigned char>(random());
        sqlite3_bind_int64(packet, 1, second);
        // The tenths that the second above leaves out: step 13 is one second and 300000
        // microseconds.
        sqlite3_bind_int64(packet, 2, step * 100000 % 1000000);
        sqlite3_bind_text(packet, 3, bt ? "Bluetooth" : "IEEE802.11", -1, SQLITE_STATIC);
        sqlite3_bind_text(packet, 4, mac.c_str(), -1, SQLITE_TRANSIENT);
        // The same two frequencies as in the WiGLE database, here in kHz.
        sqlite3_bind_double(packet, 5, ap % 3 ? 2437000.0 : 5180000.0);
        sqlite3_bind_double(packet, 6, lat);
        sqlite3_bind_double(packet, 7, lon);
        sqlite3_bind_int(packet, 8, length);
        sqlite3_bind_int(packet, 9, -30 - static_cast<int>(random() % 60));
        // SQLITE_STATIC spares a copy of each payload. It holds because the buffer is not resized
        // and is refilled only after the row has been stepped and reset.
        sqlite3_bind_blob(packet, 10, payload.data(), length, SQLITE_STATIC);
        sqlite3_bind_int64(packet, 11, static_cast<sqlite3_int64>(random()));
        sqlite3_bind_int64(packet, 12, n);
        sqlite3_bind_int(packet, 13, length);
        sqlite3_step(packet);
        sqlite3_reset(packet);
    }
    sqlite3_finalize(packet);
    // Leaving PERSIST for DELETE removes the journal file that PERSIST keeps beside the database.
    // This has to follow the commit.
    const bool done = Exec(db, "COMMIT") && Exec(db, "PRAGMA journal_mode = DELETE");
    // The statements are finalized before this point; sqlite3_close refuses a connection that
    // still has open ones.
    sqlite3_close(db);
    return done ? 0 : 1;
}
