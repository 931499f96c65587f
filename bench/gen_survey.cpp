// Writes a large, realistic survey text export: a drive past many access
// points, each heard several times with varying signal, in time order.
//
//   brisolde-gen-survey LINES [ACCESS_POINTS] [SEED] > survey.txt

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kNames[] = {"linksys", "default", "NETGEAR", "home network", "wifi", "", "dlink", "Belkin54g",
                              "airport", "SMC", "tsunami", "WLAN", "Cafe Net", "office", "_guest", "HOME"};

struct AccessPoint {
    std::string ssid;
    std::string mac;
    unsigned flags;
    unsigned channelBits;
    double lat;
    double lon;
};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LINES [ACCESS_POINTS] [SEED]\n", argv[0]);
        return 2;
    }
    const long lines = std::atol(argv[1]);
    const long apCount = argc > 2 ? std::atol(argv[2]) : (lines / 25 > 0 ? lines / 25 : 1);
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
        aps.push_back({ssid, mac, (rng() % 2 ? 0x11u : 0x01u) | (rng() % 4 ? 0x400u : 0u),
                       1u << channel(rng), 47.7 + offset(rng), -91.0 + offset(rng)});
    }

    std::printf("# $Creator: Network Stumbler Version 0.4.0\r\n");
    std::printf("# $Format: wi-scan summary with extensions\r\n");
    std::printf("# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime (GMT)\t[ SNR Sig Noise ]\t"
                "# ( Name )\tFlags\tChannelbits\tBcnIntvl\tDataRate\tLastChannel\r\n");
    std::printf("# $DateGMT: 2004-06-05\r\n");

    // The drive moves through the access points in bursts: a handful of
    // neighbours heard again and again before moving on.
    std::uniform_int_distribution<long> pick(0, apCount - 1);
    std::normal_distribution<double> jitter(0.0, 0.0004);
    std::uniform_int_distribution<int> signal(5, 95);
    long current = pick(rng);
    for (long i = 4; i < lines; ++i) {
        if (rng() % 8 == 0)
            current = pick(rng);
        const long index = (current + static_cast<long>(rng() % 5)) % apCount;
        const AccessPoint& ap = aps[static_cast<std::size_t>(index)];
        const long seconds = 3600 + i * 86000 / lines;
        const int sig = signal(rng);
        const double lat = ap.lat + jitter(rng);
        const double lon = ap.lon + jitter(rng);
        std::printf("%c %.7f\t%c %.7f\t( %s )\tBSS\t( %s )\t%02ld:%02ld:%02ld (GMT)\t[ %d %d %d ]\t# (  )\t%04x\t%08x\t"
                    "100\t110\t%d\r\n",
                    lat < 0 ? 'S' : 'N', lat < 0 ? -lat : lat, lon < 0 ? 'W' : 'E', lon < 0 ? -lon : lon,
                    ap.ssid.c_str(), ap.mac.c_str(), seconds / 3600, seconds / 60 % 60, seconds % 60, sig - 49, sig,
                    49, ap.flags, ap.channelBits, 6);
    }
    return 0;
}
