#include "simulated_survey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace positions {

namespace {

constexpr double kMetresPerDegree = 6371008.8 * std::numbers::pi / 180.0;
// Where the survey's local metres start.
constexpr double kOriginLatitude = 47.6062;
constexpr double kOriginLongitude = -122.3321;

constexpr int kGridBlocks = 6;            // blocks along each side of the street grid
constexpr double kSidewalkMetres = 5.0;   // no access point is closer to a street
constexpr double kHighwayMetres = 10000.0;
constexpr double kHighwayEndsMetres = 500.0;  // no access point near the ends of the highway
constexpr double kHighwayNearest = 10.0;
constexpr double kHighwayFarthest = 60.0;
constexpr double kNoiseFloorDbm = -98.0;
constexpr double kNoiseSpreadDb = 2.0;

struct Point2 {
    double X;
    double Y;
};

// Every street of the grid driven once, end to end: the east-west streets
// one after the other in alternating directions, then the north-south ones,
// the legs between them along the grid's edge.
std::vector<Point2> GridRoute(double block)
{
    const double side = kGridBlocks * block;
    std::vector<Point2> route;
    for (int row = 0; row <= kGridBlocks; ++row) {
        const double y = row * block;
        const bool eastward = row % 2 == 0;
        route.push_back({eastward ? 0.0 : side, y});
        route.push_back({eastward ? side : 0.0, y});
    }
    const bool fromEast = route.back().X > 0;
    for (int i = 0; i <= kGridBlocks; ++i) {
        const double x = fromEast ? side - i * block : i * block;
        const bool southward = i % 2 == 0;
        route.push_back({x, southward ? side : 0.0});
        route.push_back({x, southward ? 0.0 : side});
    }
    return route;
}

std::vector<Point2> HighwayRoute()
{
    return {{0.0, 0.0}, {kHighwayMetres, 0.0}};
}

// A route with the distance along it at each of its corners.
class Route {
public:
    explicit Route(std::vector<Point2> corners) : corners_(std::move(corners))
    {
        along_.push_back(0.0);
        for (std::size_t i = 1; i < corners_.size(); ++i)
            along_.push_back(along_.back() + std::hypot(corners_[i].X - corners_[i - 1].X,
                                                        corners_[i].Y - corners_[i - 1].Y));
    }

    double Length() const { return along_.back(); }

    Point2 At(double distance) const
    {
        const auto next = std::upper_bound(along_.begin(), along_.end(), distance);
        if (next == along_.end())
            return corners_.back();
        const auto i = static_cast<std::size_t>(next - along_.begin());
        const double share = (distance - along_[i - 1]) / (along_[i] - along_[i - 1]);
        return {corners_[i - 1].X + share * (corners_[i].X - corners_[i - 1].X),
                corners_[i - 1].Y + share * (corners_[i].Y - corners_[i - 1].Y)};
    }

private:
    std::vector<Point2> corners_;
    std::vector<double> along_;
};

// Where the car is each second: along the route at the scenario's speed,
// standing still for a minute at each stop.
std::vector<Point2> Drive(const Route& route, const Scenario& scenario, std::mt19937_64& random)
{
    const double metresPerSecond = scenario.SpeedKmh / 3.6;
    std::uniform_real_distribution<double> anywhere(0.0, route.Length());
    std::vector<double> stops;
    for (int i = 0; i < scenario.ParkedStops; ++i)
        stops.push_back(anywhere(random));
    std::sort(stops.begin(), stops.end());

    std::vector<Point2> places;
    std::size_t nextStop = 0;
    for (double distance = 0; distance <= route.Length(); distance += metresPerSecond) {
        const Point2 place = route.At(distance);
        places.push_back(place);
        for (; nextStop < stops.size() && stops[nextStop] <= distance; ++nextStop)
            places.insert(places.end(), kParkedSeconds - 1, place);
    }
    return places;
}

struct PlacedAccessPoint {
    Point2 Place;
    double ReferenceDbm;
};

std::vector<PlacedAccessPoint> PlaceAccessPoints(const Scenario& scenario, std::mt19937_64& random)
{
    std::vector<PlacedAccessPoint> placed;
    std::normal_distribution<double> reference(kReferenceDbm, kReferenceSpreadDb);
    if (scenario.Shape == RouteShape::StreetGrid) {
        const double block = scenario.BlockMetres;
        std::uniform_real_distribution<double> coordinate(0.0, kGridBlocks * block);
        const auto offStreet = [&](double v) {
            const double inBlock = std::fmod(v, block);
            return inBlock >= kSidewalkMetres && inBlock <= block - kSidewalkMetres;
        };
        while (placed.size() < kAccessPoints) {
            const Point2 p{coordinate(random), coordinate(random)};
            if (offStreet(p.X) && offStreet(p.Y))
                placed.push_back({p, reference(random)});
        }
    } else {
        std::uniform_real_distribution<double> along(kHighwayEndsMetres, kHighwayMetres - kHighwayEndsMetres);
        std::uniform_real_distribution<double> off(kHighwayNearest, kHighwayFarthest);
        std::bernoulli_distribution north(0.5);
        while (placed.size() < kAccessPoints) {
            const double x = along(random);
            const double y = off(random) * (north(random) ? 1.0 : -1.0);
            placed.push_back({{x, y}, reference(random)});
        }
    }
    return placed;
}

double LatitudeOf(const Point2& p)
{
    return kOriginLatitude + p.Y / kMetresPerDegree;
}

double LongitudeOf(const Point2& p)
{
    static const double metresPerLongitudeDegree =
        kMetresPerDegree * std::cos(kOriginLatitude * std::numbers::pi / 180.0);
    return kOriginLongitude + p.X / metresPerLongitudeDegree;
}

std::uint64_t NameHash(const char* name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (; *name; ++name)
        hash = (hash ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
    return hash;
}

void AppendFormat(std::string& out, const char* format, auto... values)
{
    char line[512];
    const int size = std::snprintf(line, sizeof line, format, values...);
    out.append(line, static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(sizeof line) - 1)));
}

constexpr int kStartSecond = 8 * 3600;

}  // namespace

const std::vector<Scenario>& Scenarios()
{
    static const std::vector<Scenario> scenarios = {
        {"grid 120 m, 40 km/h, n 3.0, 6 dB", RouteShape::StreetGrid, 120, 40, 3.0, 6, 0, true},
        {"grid 120 m, 40 km/h, n 2.5, 4 dB", RouteShape::StreetGrid, 120, 40, 2.5, 4, 0, true},
        {"grid 120 m, 40 km/h, n 3.5, 8 dB", RouteShape::StreetGrid, 120, 40, 3.5, 8, 0, true},
        {"grid, parked 8 x 60 s", RouteShape::StreetGrid, 120, 40, 3.0, 6, 8, true},
        {"walk 80 m, 5 km/h", RouteShape::StreetGrid, 80, 5, 3.0, 6, 0, true},
        {"highway, 100 km/h, one pass", RouteShape::Highway, 0, 100, 3.0, 6, 0, false},
    };
    return scenarios;
}

SimulatedSurvey SimulateSurvey(const Scenario& scenario, std::uint64_t seed)
{
    const std::uint64_t name = NameHash(scenario.Name);
    std::seed_seq seeds{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                        static_cast<std::uint32_t>(name), static_cast<std::uint32_t>(name >> 32)};
    std::mt19937_64 random(seeds);

    const Route route(scenario.Shape == RouteShape::StreetGrid ? GridRoute(scenario.BlockMetres) : HighwayRoute());
    const std::vector<PlacedAccessPoint> placed = PlaceAccessPoints(scenario, random);
    const std::vector<Point2> places = Drive(route, scenario, random);

    SimulatedSurvey survey;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:5b:%02x:%02x:%02x:%02x", static_cast<unsigned>(seed & 0xFF),
                      static_cast<unsigned>(random() & 0xFF), static_cast<unsigned>(i >> 8),
                      static_cast<unsigned>(i & 0xFF));
        char ssid[32];
        std::snprintf(ssid, sizeof ssid, "sim-%03zu", i);
        survey.AccessPoints.push_back({mac, ssid, LatitudeOf(placed[i].Place), LongitudeOf(placed[i].Place)});
    }

    // The GPS error wanders: each second it keeps most of the last one's.
    std::normal_distribution<double> unit(0.0, 1.0);
    const double keep = std::exp(-1.0 / kGpsNoiseSeconds);
    const double fresh = kGpsNoiseMetres * std::sqrt(1.0 - keep * keep);
    Point2 gpsError{kGpsNoiseMetres * unit(random), kGpsNoiseMetres * unit(random)};
    std::normal_distribution<double> shadowing(0.0, scenario.ShadowingDb);
    std::normal_distribution<double> noise(kNoiseFloorDbm, kNoiseSpreadDb);
    for (std::size_t second = 0; second < places.size(); ++second) {
        const Point2 car = places[second];
        if (second > 0)
            gpsError = {keep * gpsError.X + fresh * unit(random), keep * gpsError.Y + fresh * unit(random)};
        const Point2 fix{car.X + gpsError.X, car.Y + gpsError.Y};
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const double metres = std::max(1.0, std::hypot(car.X - placed[i].Place.X, car.Y - placed[i].Place.Y));
            const double dbm = placed[i].ReferenceDbm - 10.0 * scenario.PathLossExponent * std::log10(metres)
                               + shadowing(random);
            const auto heard = static_cast<std::int32_t>(std::lround(dbm));
            if (heard < kWeakestHeardDbm)
                continue;
            survey.Observations.push_back({static_cast<std::int32_t>(second), static_cast<std::int32_t>(i),
                                           LatitudeOf(fix), LongitudeOf(fix), heard,
                                           static_cast<std::int32_t>(std::lround(noise(random)))});
        }
    }
    return survey;
}

std::string ScannerExport(const SimulatedSurvey& survey)
{
    std::string out = "# $Creator: Network Stumbler Version 0.4.0\r\n"
                      "# $Format: wi-scan summary with extensions\r\n"
                      "# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime (GMT)\t[ SNR Sig Noise ]\t"
                      "# ( Name )\tFlags\tChannelbits\tBcnIntvl\tDataRate\tLastChannel\r\n"
                      "# $DateGMT: 2024-05-01\r\n";
    out.reserve(out.size() + survey.Observations.size() * 120);
    for (const Observation& o : survey.Observations) {
        const AccessPoint& ap = survey.AccessPoints[static_cast<std::size_t>(o.AccessPoint)];
        const int when = kStartSecond + o.Second;
        // The scanner's scale: dBm + 149.
        const int signal = o.Dbm + 149;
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

std::string WigleCsv(const SimulatedSurvey& survey)
{
    std::string out = "WigleWifi-1.6,appRelease=2.80,model=Pixel 7,release=14,device=panther,"
                      "display=UQ1A.240205.004,board=gs201,brand=google,star=Sol,body=3,subBody=0\n"
                      "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                      "AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n";
    out.reserve(out.size() + survey.Observations.size() * 130);
    for (const Observation& o : survey.Observations) {
        const AccessPoint& ap = survey.AccessPoints[static_cast<std::size_t>(o.AccessPoint)];
        const int when = kStartSecond + o.Second;
        AppendFormat(out, "%s,%s,[WPA2-PSK-CCMP][RSN-PSK-CCMP][ESS],2024-05-01 %02d:%02d:%02d,6,2437,%d,%.8f,%.8f,"
                          "30.0,%.1f,,,WIFI\n",
                     ap.Mac.c_str(), ap.Ssid.c_str(), when / 3600, when / 60 % 60, when % 60, o.Dbm, o.Latitude,
                     o.Longitude, kGpsNoiseMetres);
    }
    return out;
}

}  // namespace positions
