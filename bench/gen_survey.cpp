// Writes a large, realistic survey: a drive past many access points, each
// heard several times with varying signal, in time order. By default the
// scanner's text export; with --wigle a WiGLE CSV 1.6 file as the WiGLE app
// writes it, with a few Bluetooth and cell rows, quoted names and rows
// recorded before the GPS had a fix; with --airodump airodump-ng's log.csv,
// with client rows, names with commas and the first row of each access point
// written before its beacon was read.
//
//   brisolde-gen-survey [--wigle|--airodump] LINES [ACCESS_POINTS] [SEED] > survey

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Names are drawn evenly from this table, so even a small survey has many access points sharing
// one. The empty entry gives networks without a name, unless a number is added later. Adding or
// removing an entry changes what a given seed produces.
const char* const kNames[] = {"linksys", "default", "NETGEAR", "home network", "wifi", "", "dlink", "Belkin54g",
                              "airport", "SMC", "tsunami", "WLAN", "Cafe Net", "office", "_guest", "HOME"};
// Names that need quoting in CSV, as some networks are called.
const char* const kQuotedNames[] = {"Cafe, Bar & Grill", "Joe's \"Free\" WiFi", "FRITZ!Box 7590, 5 GHz"};
// Used by the WiGLE format only, and drawn without regard to an access point's flags.
const char* const kAuthModes[] = {"[WPA2-PSK-CCMP][RSN-PSK-CCMP][ESS]",
                                  "[WPA2-PSK-CCMP][RSN-PSK-CCMP][ESS][WPS]",
                                  "[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][RSN-PSK-CCMP+TKIP][ESS]",
                                  "[RSN-SAE-CCMP][ESS]",
                                  "[WPA2-EAP/SHA1-CCMP][RSN-EAP/SHA1-CCMP][ESS]",
                                  "[ESS]",
                                  "[WEP][ESS]"};
// Every entry has to be above 14: main tells the two bands apart by that when it works out the
// frequency.
const int kChannels5[] = {36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 132, 136, 140, 149, 153, 157, 161, 165};

// What stays fixed for one access point through the whole survey. Each row adds its own signal and
// a small shift of the position.
struct AccessPoint {
    std::string ssid;  // as the file writes it (quoted where it has to be)
    std::string mac;
    unsigned flags;
    // One bit for the channel first drawn. The WiGLE branch may change the channel afterwards
    // without touching this, which only the scanner's rows print.
    unsigned channelBits;
    int channel;
    int frequency;
    const char* authMode;
    double lat;
    double lon;
};

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// Joe's "Free" WiFi becomes "Joe's ""Free"" WiFi". An empty name stays empty, without quotes.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Writes four lines, and main starts counting rows at 4 to match. The date stands here because the
// scanner's rows carry only a time of day.
void WriteScannerHeader()
{
    std::printf("# $Creator: Network Stumbler Version 0.4.0\r\n");
    std::printf("# $Format: wi-scan summary with extensions\r\n");
    std::printf("# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime (GMT)\t[ SNR Sig Noise ]\t"
                "# ( Name )\tFlags\tChannelbits\tBcnIntvl\tDataRate\tLastChannel\r\n");
    std::printf("# $DateGMT: 2004-06-05\r\n");
}

// Writes two lines, matched by the 2 that main starts from. The second names the 14 columns that
// each WiGLE row has to fill, empty ones included.
void WriteWigleHeader()
{
    std::printf("WigleWifi-1.6,appRelease=2.80,model=Pixel 7,release=14,device=panther,display=UQ1A.240205.004,"
                "board=gs201,brand=google,star=Sol,body=3,subBody=0\n");
    std::printf("MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                "AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n");
}

}  // namespace

int main(int argc, char* argv[])
{
    bool wigle = false;
    bool airodump = false;
    if (argc > 1 && (std::strcmp(argv[1], "--wigle") == 0 || std::strcmp(argv[1], "--airodump") == 0)) {
        // The third character is enough, as only the two known options get this far. Dropping the
        // option then puts LINES at argv[1] whichever way the program was called.
        wigle = argv[1][2] == 'w';
        airodump = !wigle;
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: brisolde-gen-survey [--wigle|--airodump] LINES [ACCESS_POINTS] [SEED]\n");
        return 2;
    }
    // Counts the header's lines too: 100 with --wigle gives 98 rows.
    const long lines = std::atol(argv[1]);
    // Without a count, one access point for every 25 lines, but at least one: 1000 lines give 40,
    // and 10 lines give 1.
    const long apCount = argc > 2 ? std::atol(argv[2]) : (lines / 25 > 0 ? lines / 25 : 1);
    // The engine's numbers are fixed by the C++ standard but the distributions' are not, so a seed
    // repeats its survey only with the same standard library.
    std::mt19937_64 rng(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 2004);

    std::vector<AccessPoint> aps;
    aps.reserve(static_cast<std::size_t>(apCount));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> nameIndex(0, sizeof kNames / sizeof *kNames - 1);
    std::uniform_int_distribution<int> channel(1, 14);
    std::uniform_real_distribution<double> offset(-0.2, 0.2);
    for (long i = 0; i < apCount; ++i) {
        char mac[32];
        std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", byte(rng), byte(rng), byte(rng), byte(rng),
                      byte(rng), byte(rng));
        std::string ssid = kNames[nameIndex(rng)];
        if (rng() % 3 == 0)
            ssid += std::to_string(rng() % 1000);
        // Braced lists are evaluated in order: the scanner's survey stays the
        // same for the same seed.
        AccessPoint ap{ssid, mac, (rng() % 2 ? 0x11u : 0x01u) | (rng() % 4 ? 0x400u : 0u), 0, channel(rng), 0, "",
                       47.7 + offset(rng), -91.0 + offset(rng)};
        // Channel 6 gives 0x40; the channels drawn here run from 1 to 14, so bit 0 stays clear.
        ap.channelBits = 1u << ap.channel;
        // These extra draws happen for WiGLE only, so the scanner and airodump formats get the
        // same access points from the same seed and count.
        if (wigle) {
            if (rng() % 200 == 0)
                ap.ssid = kQuotedNames[rng() % 3];
            // Quoted once here, so that the rows can print the name as it is.
            ap.ssid = CsvField(ap.ssid);
            ap.authMode = kAuthModes[rng() % (sizeof kAuthModes / sizeof *kAuthModes)];
            // Channel 14 always moves to the 5 GHz list, because the 2.4 GHz formula below does
            // not hold for it. Channel 6 gives 2437 MHz and channel 36 gives 5180 MHz.
            if (ap.channel == 14 || rng() % 3 == 0)
                ap.channel = kChannels5[rng() % (sizeof kChannels5 / sizeof *kChannels5)];
            ap.frequency = ap.channel > 14 ? 5000 + 5 * ap.channel : 2407 + 5 * ap.channel;
        }
        aps.push_back(ap);
    }

    if (wigle)
        WriteWigleHeader();
    else if (airodump)
        std::printf("LocalTime, GPSTime, ESSID, BSSID, Power, Security, Latitude, Longitude, Latitude Error, "
                    "Longitude Error, Type\r\n");
    else
        WriteScannerHeader();
    const long first = wigle ? 2 : airodump ? 1 : 4;
    // Which access points already have a row; sized, and indexed, for airodump only.
    std::vector<bool> heard(airodump ? aps.size() : 0);

    // The drive moves through the access points in bursts: a handful of
    // neighbours heard again and again before moving on.
    std::uniform_int_distribution<long> pick(0, apCount - 1);
    // In degrees: a standard deviation of about 44 m in latitude.
    std::normal_distribution<double> jitter(0.0, 0.0004);
    std::uniform_int_distribution<int> signal(5, 95);
    long current = pick(rng);
    for (long i = first; i < lines; ++i) {
        if (rng() % 8 == 0)
            current = pick(rng);
        // One of five consecutive entries, wrapping at the end: with 10 access points, 8 plus 3
        // gives 1. They are neighbours in the list only, as their positions were drawn
        // independently.
        const long index = (current + static_cast<long>(rng() % 5)) % apCount;
        const AccessPoint& ap = aps[static_cast<std::size_t>(index)];
        // Time runs from about 01:00 and never goes back. The last rows come close to 89600
        // seconds, which is 00:53:20 on the next day, hence the day worked out from it in the
        // dates below.
        const long seconds = 3600 + i * 86000 / lines;
        const int sig = signal(rng);
        const double lat = ap.lat + jitter(rng);
        const double lon = ap.lon + jitter(rng);
        if (airodump) {
            char gps[32];
            std::snprintf(gps, sizeof gps, "2023-05-%02ld %02ld:%02ld:%02ld", 1 + seconds / 86400,
                          seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
            // Bit 0x400 counts only when 0x10 is set: 0x411 gives WPA2, 0x011 gives WPA2 with WPA,
            // and 0x401 is open.
            const char* const security = ap.flags & 0x10 ? (ap.flags & 0x400 ? " WPA2 " : " WPA2  WPA ") : " OPN";
            // Chosen by index and not by a draw, so an access point keeps its name in all its
            // rows. The comma is left unquoted, which makes such a row 12 fields long instead of
            // 11.
            const std::string name = index % 150 == 0 ? "Cafe, Bar & Grill" : ap.ssid;
            // About one row in twenty is a client with a random address. It leaves before the
            // access point is marked as heard, so that one's nameless first row is still to come.
            if (rng() % 20 == 0) {
                std::printf("2023-05-01 %02ld:%02ld:%02ld,%s,,%02x:%02x:%02x:%02x:%02x:%02x,%d,,%.6f,%.6f,0.000,0.000,"
                            "Client\r\n",
                            seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, gps, byte(rng), byte(rng),
                            byte(rng), byte(rng), byte(rng), byte(rng), sig - 149, lat, lon);
                continue;
            }
            const bool firstRow = !heard[static_cast<std::size_t>(index)];
            heard[static_cast<std::size_t>(index)] = true;
            std::printf("2023-05-01 %02ld:%02ld:%02ld,%s,%s,%s,%d,%s,%.6f,%.6f,3.000,4.000,AP\r\n",
                        seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, gps, firstRow ? "" : name.c_str(),
                        ap.mac.c_str(), sig - 149, firstRow ? " " : security, lat, lon);
            continue;
        }
        if (!wigle) {
            // The sign becomes a letter: -91.0 is written as W 91.0000000. Noise is fixed at 49,
            // so a signal of 60 has an SNR of 11.
            std::printf("%c %.7f\t%c %.7f\t( %s )\tBSS\t( %s )\t%02ld:%02ld:%02ld (GMT)\t[ %d %d %d ]\t# (  )\t%04x\t"
                        "%08x\t100\t110\t%d\r\n",
                        lat < 0 ? 'S' : 'N', lat < 0 ? -lat : lat, lon < 0 ? 'W' : 'E', lon < 0 ? -lon : lon,
                        ap.ssid.c_str(), ap.mac.c_str(), seconds / 3600, seconds / 60 % 60, seconds % 60, sig - 49,
                        sig, 49, ap.flags, ap.channelBits, 6);
            continue;
        }
        char when[32];
        std::snprintf(when, sizeof when, "2023-05-%02ld %02ld:%02ld:%02ld", 1 + seconds / 86400, seconds / 3600 % 24,
                      seconds / 60 % 60, seconds % 60);
        const double altitude = 300.0 + jitter(rng) * 10000.0;
        // Folds the signal into -95 to -30 dBm: 65 gives -30, and 66 starts again at -95.
        const int rssi = -95 + sig % 66;
        // Out of 1000 rows, about 30 are Bluetooth, 10 cell, 1 without a fix and the other 959
        // Wi-Fi.
        const unsigned kind = static_cast<unsigned>(rng() % 1000);
        if (kind < 30) {
            // A Bluetooth LE device nearby.
            std::printf("%02x:%02x:%02x:%02x:%02x:%02x,,Misc [LE],%s,0,7936,%d,%.8f,%.8f,%.1f,%.1f,,76,BLE\n",
                        byte(rng), byte(rng), byte(rng), byte(rng), byte(rng), byte(rng), when, rssi, lat, lon,
                        altitude, 4.0 + (rng() % 40) / 10.0);
        } else if (kind < 40) {
            std::printf("310260_12345_%lu,T-Mobile,LTE;310260,%s,66986,-1,%d,%.8f,%.8f,%.1f,%.1f,,,LTE\n",
                        static_cast<unsigned long>(rng() % 100000000), when, rssi, lat, lon, altitude,
                        4.0 + (rng() % 40) / 10.0);
        } else if (kind < 41) {
            // Recorded before the GPS had a fix.
            std::printf("%s,%s,%s,%s,%d,%d,%d,0.0,0.0,0.0,0.0,,,WIFI\n", ap.mac.c_str(), ap.ssid.c_str(),
                        ap.authMode, when, ap.channel, ap.frequency, rssi);
        } else {
            // The accuracy, last of the numbers, lies between 4.0 and 7.9 m.
            std::printf("%s,%s,%s,%s,%d,%d,%d,%.8f,%.8f,%.1f,%.1f,,,WIFI\n", ap.mac.c_str(), ap.ssid.c_str(),
                        ap.authMode, when, ap.channel, ap.frequency, rssi, lat, lon, altitude,
                        4.0 + (rng() % 40) / 10.0);
        }
    }
    return 0;
}
