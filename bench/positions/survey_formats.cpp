/*
 * Writes a simulated survey in the forms that Wi-Fi scanners leave behind: three as text in memory
 * and a Kismet log straight into an SQLite file. The writers take the observations apart from the
 * survey, so that another list, such as the one without jumps, can be written against the same
 * access points; the survey serves to look up MAC and SSID by index. They share one start time and
 * the same fixes, so their outputs describe the same drive. WriteTextFile puts a finished text on
 * disk.
 */
#include "survey_formats.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unordered_set>

namespace positions {

namespace {

// Seconds into the day. The text writers print clock times from it beside a fixed date, with no
// step to the next day, so a survey must stay below 16 hours, and below 15 for the airodump-ng
// log's local time.
constexpr int kStartSecond = 8 * 3600;
// 2024-05-01 08:00:00 UTC.
constexpr long long kStartUnixSeconds = 1714521600LL + kStartSecond;

void AppendFormat(std::string& out, const char* format, auto... values)
{
    char line[512];
    // snprintf returns the length the whole line would have had, or a negative number on error.
    // The clamp appends nothing after an error and at most 511 characters of a line too long for
    // the buffer.
    const int size = std::snprintf(line, sizeof line, format, values...);
    out.append(line, static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(sizeof line) - 1)));
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

const AccessPoint& AccessPointOf(const SimulatedSurvey& survey, const Observation& o)
{
    // The index isn't checked: the observation must belong to this survey.
    return survey.AccessPoints[static_cast<std::size_t>(o.AccessPoint)];
}

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

const std::vector<InputKindInfo>& InputKinds()
{
    static const std::vector<InputKindInfo> kinds = {
        {InputKind::ScannerText, "scanner text", ".txt"},
        {InputKind::WigleCsv, "WiGLE CSV", ".csv"},
        {InputKind::AirodumpLog, "airodump-ng log", "-01.log.csv"},
        {InputKind::KismetLog, "Kismet log", ".kismet"},
    };
    return kinds;
}

std::string ScannerExport(const SimulatedSurvey& survey, const std::vector<Observation>& observations)
{
    std::string out = "# $Creator: Network Stumbler Version 0.4.0\r\n"
                      "# $Format: wi-scan summary with extensions\r\n"
                      "# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime (GMT)\t[ SNR Sig Noise ]\t"
                      "# ( Name )\tFlags\tChannelbits\tBcnIntvl\tDataRate\tLastChannel\r\n"
                      "# $DateGMT: 2024-05-01\r\n";
    out.reserve(out.size() + observations.size() * 120);
    for (const Observation& o : observations) {
        const AccessPoint& ap = AccessPointOf(survey, o);
        const int when = kStartSecond + o.Second;
        // The scanner's scale: dBm + 149.
        const int signal = o.Dbm + 149;
        // -70 dBm over noise of -98 dBm gives 79 and 51, and the first number in the brackets is
        // their difference, 28.
        const int noise = o.NoiseDbm + 149;
        AppendFormat(out,
                     "%c %.7f\t%c %.7f\t( %s )\tBSS\t( %s )\t%02d:%02d:%02d (GMT)\t[ %d %d %d ]\t# (  )\t0011\t"
                     "00000040\t100\t110\t6\r\n",
                     o.Latitude < 0 ? 'S' : 'N', std::fabs(o.Latitude), o.Longitude < 0 ? 'W' : 'E',
                     std::fabs(o.Longitude), ap.Ssid.c_str(), ap.Mac.c_str(), when / 3600, when / 60 % 60, when % 60,
                     signal - noise, signal, noise);
    }
    return out;
}

CsvRows WigleCsvRows(const SimulatedSurvey& survey, const std::vector<Observation>& observations)
{
    CsvRows csv;
    csv.Head = "WigleWifi-1.6,appRelease=2.80,model=Pixel 7,release=14,device=panther,"
                 "display=UQ1A.240205.004,board=gs201,brand=google,star=Sol,body=3,subBody=0\n"
                 "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                 "AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n";
    csv.Rows.reserve(observations.size());
    for (const Observation& o : observations) {
        const AccessPoint& ap = AccessPointOf(survey, o);
        const int when = kStartSecond + o.Second;
        std::string row;
        // Names go in without quoting, which holds as long as an SSID has no comma or quote, as
        // with the simulated ones (sim-007).
        AppendFormat(row, "%s,%s,[WPA2-PSK-CCMP][RSN-PSK-CCMP][ESS],2024-05-01 %02d:%02d:%02d,6,2437,%d,%.8f,%.8f,"
                          "30.0,%.1f,,,WIFI\n",
                     ap.Mac.c_str(), ap.Ssid.c_str(), when / 3600, when / 60 % 60, when % 60, o.Dbm, o.Latitude,
                     o.Longitude, kGpsNoiseMetres);
        csv.Rows.push_back(std::move(row));
    }
    return csv;
}

std::string WigleCsv(const SimulatedSurvey& survey, const std::vector<Observation>& observations)
{
    CsvRows csv = WigleCsvRows(survey, observations);
    std::string out = std::move(csv.Head);
    out.reserve(out.size() + observations.size() * 130);
    for (const std::string& row : csv.Rows)
        out += row;
    return out;
}

std::string AirodumpLog(const SimulatedSurvey& survey, const std::vector<Observation>& observations)
{
    std::string out = "LocalTime, GPSTime, ESSID, BSSID, Power, Security, Latitude, Longitude, Latitude Error, "
                      "Longitude Error, Type\r\n";
    out.reserve(out.size() + observations.size() * 110);
    std::unordered_set<std::int32_t> seen;
    for (const Observation& o : observations) {
        const AccessPoint& ap = AccessPointOf(survey, o);
        // insert reports true just for the first sighting of an access point: that line has an
        // empty name and a blank security field, later ones carry both.
        const bool first = seen.insert(o.AccessPoint).second;
        const int when = kStartSecond + o.Second;
        const int local = when + 3600;  // the logging computer's clock, an hour east of UTC
        AppendFormat(out, "2024-05-01 %02d:%02d:%02d,2024-05-01 %02d:%02d:%02d,%s,%s,%d,%s,%.6f,%.6f,%.3f,%.3f,AP\r\n",
                     local / 3600, local / 60 % 60, local % 60, when / 3600, when / 60 % 60, when % 60,
                     first ? "" : ap.Ssid.c_str(), Upper(ap.Mac).c_str(), o.Dbm, first ? " " : " WPA2 ", o.Latitude,
                     o.Longitude, kGpsNoiseMetres, kGpsNoiseMetres);
    }
    return out;
}

bool WriteKismetLog(const SimulatedSurvey& survey, const std::vector<Observation>& observations,
                    const std::string& path)
{
    // Tables left in an old file would make CREATE TABLE fail. The result is ignored, since having
    // nothing to remove is fine.
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return false;
    }
    // BEGIN comes last, so the rows below go into one transaction; otherwise each insert would be
    // committed to disk by itself, which is far slower.
    bool written =
        Exec(db, "CREATE TABLE KISMET (kismet_version TEXT, db_version INT, db_module TEXT);"
                 "INSERT INTO KISMET VALUES ('2023-07-R1', 10, 'kismetlog');"
                 "CREATE TABLE devices (first_time INT, last_time INT, devkey TEXT, phyname TEXT, devmac TEXT, "
                 "strongest_signal INT, min_lat REAL, min_lon REAL, max_lat REAL, max_lon REAL, avg_lat REAL, "
                 "avg_lon REAL, bytes_data INT, type TEXT, device BLOB, UNIQUE(phyname, devmac) ON CONFLICT REPLACE);"
                 "CREATE TABLE packets (ts_sec INT, ts_usec INT, phyname TEXT, sourcemac TEXT, destmac TEXT, "
                 "transmac TEXT, frequency REAL, devkey TEXT, lat REAL, lon REAL, alt REAL, speed REAL, "
                 "heading REAL, packet_len INT, signal INT, datasource TEXT, dlt INT, packet BLOB, error INT, "
                 "tags TEXT, datarate REAL, hash INT, packetid INT, packet_full_len INT);"
                 "BEGIN");
    // Null until prepared, because finalize accepts null and is called below even when preparing
    // was never reached.
    sqlite3_stmt* device = nullptr;
    sqlite3_stmt* packet = nullptr;
    written = written
              && sqlite3_prepare_v2(db,
                                    "INSERT INTO devices (first_time, last_time, devkey, phyname, devmac, "
                                    "strongest_signal, type, device) VALUES (?, ?, ?, 'IEEE802.11', ?, -40, "
                                    "'Wi-Fi AP', ?)",
                                    -1, &device, nullptr)
                     == SQLITE_OK
              && sqlite3_prepare_v2(db,
                                    "INSERT INTO packets (ts_sec, ts_usec, phyname, sourcemac, destmac, transmac, "
                                    "frequency, devkey, lat, lon, alt, speed, heading, packet_len, signal, "
                                    "datasource, dlt, error, tags, datarate, hash, packetid, packet_full_len) "
                                    "VALUES (?, 250000, 'IEEE802.11', ?, 'FF:FF:FF:FF:FF:FF', '00:00:00:00:00:00', "
                                    "2437000, ?, ?, ?, 30.0, 11.0, 90.0, 120, ?, "
                                    "'5FE308BD-0000-0000-0000-000000000000', 127, 0, '', 1.0, 0, ?, 120)",
                                    -1, &packet, nullptr)
                     == SQLITE_OK;
    for (std::size_t i = 0; written && i < survey.AccessPoints.size(); ++i) {
        const AccessPoint& ap = survey.AccessPoints[i];
        const std::string mac = Upper(ap.Mac);
        // Put together without escaping, so the SSID must not contain quotes or backslashes.
        const std::string json =
            "{\"kismet.device.base.key\": \"4202770D00000000_" + std::to_string(i)
            + "\", \"kismet.device.base.macaddr\": \"" + mac
            + "\", \"kismet.device.base.phyname\": \"IEEE802.11\", \"kismet.device.base.type\": \"Wi-Fi AP\", "
              "\"kismet.device.base.channel\": \"6\", \"kismet.device.base.crypt\": \"WPA2\", \"dot11.device\": "
              "{\"dot11.device.last_beaconed_ssid_record\": {\"dot11.advertisedssid.ssid\": \""
            + ap.Ssid + "\", \"dot11.advertisedssid.crypt_bitfield\": 8, \"dot11.advertisedssid.beaconrate\": 10}}}";
        sqlite3_bind_int64(device, 1, kStartUnixSeconds);
        sqlite3_bind_int64(device, 2, kStartUnixSeconds);
        // The temporary string dies with this statement; SQLITE_TRANSIENT makes SQLite copy it
        // first. The index as text is the devkey that the packets carry as well.
        sqlite3_bind_text(device, 3, std::to_string(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(device, 4, mac.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(device, 5, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
        // The statement has to be reset before the next round can bind new values. Old bindings
        // survive a reset, but each round sets them all again.
        written = sqlite3_step(device) == SQLITE_DONE && sqlite3_reset(device) == SQLITE_OK;
    }
    std::int64_t id = 0;
    for (const Observation& o : observations) {
        if (!written)
            break;
        const std::string mac = Upper(AccessPointOf(survey, o).Mac);
        sqlite3_bind_int64(packet, 1, kStartUnixSeconds + o.Second);
        sqlite3_bind_text(packet, 2, mac.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(packet, 3, std::to_string(o.AccessPoint).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(packet, 4, o.Latitude);
        sqlite3_bind_double(packet, 5, o.Longitude);
        sqlite3_bind_int(packet, 6, o.Dbm);
        sqlite3_bind_int64(packet, 7, ++id);
        written = sqlite3_step(packet) == SQLITE_DONE && sqlite3_reset(packet) == SQLITE_OK;
    }
    // Both statements must be finalized before the close, which otherwise returns busy and leaves
    // the database open. After a failure there is no COMMIT, so closing rolls the inserted rows
    // back, while the file itself remains.
    sqlite3_finalize(device);
    sqlite3_finalize(packet);
    written = written && Exec(db, "COMMIT");
    // The close stands first so that it runs even when writing failed.
    return sqlite3_close(db) == SQLITE_OK && written;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends as given, also on Windows.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the test flushes the buffer, so a full disk shows up in the result; a file
    // that didn't open is reported the same way.
    file.close();
    return static_cast<bool>(file);
}

}  // namespace positions
