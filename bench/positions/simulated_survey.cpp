/*
 * Builds a made-up Wi-Fi survey whose true answers are known: access points at drawn places, a
 * drive past them, and the signal readings a receiver in the car would record. SimulateSurvey
 * turns the scenario's shape into a list of corners, which Route measures and Drive samples once a
 * second; the signal at such a place then follows from distance, shadowing and rounding. Two
 * random engines are handed on by reference, so the order of the draws is part of the result: an
 * extra draw changes what follows it in that engine. Places stay in metres until LatitudeOf and
 * LongitudeOf turn them into degrees.
 */
#include "simulated_survey.h"

#include <algorithm>
#include <array>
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

constexpr double kSidewalkMetres = 5.0;   // no access point is closer to a street
constexpr double kHighwayMetres = 10000.0;
constexpr double kHighwayEndsMetres = 500.0;  // no access point near the ends of the highway
constexpr double kHighwayNearest = 10.0;
constexpr double kHighwayFarthest = 60.0;
constexpr double kStreetMetres = 3000.0;
constexpr double kStreetEndsMetres = 250.0;
constexpr double kStreetNearest = 5.0;
constexpr double kStreetFarthest = 40.0;
constexpr double kNoiseFloorDbm = -98.0;
constexpr double kNoiseSpreadDb = 2.0;
constexpr int kFieldWaves = 48;            // cosines that make a shadowing field
constexpr double kJumpEverySeconds = 120;  // a GPS jump on average this often
constexpr double kKerbNearest = 5.0;       // a parked hotspot's distance from the street
constexpr double kKerbFarthest = 15.0;

// Every street of the grid driven once, end to end: the east-west streets
// one after the other in alternating directions, then the north-south ones,
// the legs between them along the grid's edge.
std::vector<GroundPoint> GridRoute(double block, int blocks)
{
    // With 6 blocks of 120 m the side is 720 m and there are 7 streets each way, since both edges
    // count. Seven rows and the six legs between them make 5760 m, the columns the same again:
    // 11520 m in all.
    const double side = blocks * block;
    std::vector<GroundPoint> route;
    for (int row = 0; row <= blocks; ++row) {
        const double y = row * block;
        const bool eastward = row % 2 == 0;
        route.push_back({eastward ? 0.0 : side, y});
        route.push_back({eastward ? side : 0.0, y});
    }
    // The last row ends at the east edge when the number of blocks is even, and the columns must
    // start from that corner or the route would cut across the grid. The first column thus repeats
    // the last row's end, a leg of length zero that Route::At has to cope with.
    const bool fromEast = route.back().X > 0;
    for (int i = 0; i <= blocks; ++i) {
        const double x = fromEast ? side - i * block : i * block;
        const bool southward = i % 2 == 0;
        route.push_back({x, southward ? side : 0.0});
        route.push_back({x, southward ? 0.0 : side});
    }
    return route;
}

// A straight road along the x axis, driven there and back `passes` times in all.
std::vector<GroundPoint> StraightRoute(double length, int passes)
{
    std::vector<GroundPoint> route{{0.0, 0.0}};
    for (int pass = 0; pass < std::max(passes, 1); ++pass)
        route.push_back({pass % 2 == 0 ? length : 0.0, 0.0});
    return route;
}

// A route with the distance along it at each of its corners.
class Route {
public:
    explicit Route(std::vector<GroundPoint> corners) : corners_(std::move(corners))
    {
        // along_[i] is the distance from the start to corners_[i], so along_ never decreases. The
        // list of corners must not be empty, because At falls back on its last entry.
        along_.push_back(0.0);
        for (std::size_t i = 1; i < corners_.size(); ++i)
            along_.push_back(along_.back() + std::hypot(corners_[i].X - corners_[i - 1].X,
                                                        corners_[i].Y - corners_[i - 1].Y));
    }

    double Length() const { return along_.back(); }

    GroundPoint At(double distance) const
    {
        // upper_bound finds the first corner strictly beyond the distance, so along_[i - 1] <=
        // distance < along_[i] and the division below never meets a leg of length zero. The
        // distance must not be negative, or no corner would come before the one found. With
        // corners at 0, 720 and 840 m, a distance of 750 gives i = 2 and a share of 30 / 120 =
        // 0.25.
        const auto next = std::upper_bound(along_.begin(), along_.end(), distance);
        if (next == along_.end())
            return corners_.back();
        const auto i = static_cast<std::size_t>(next - along_.begin());
        const double share = (distance - along_[i - 1]) / (along_[i] - along_[i - 1]);
        return {corners_[i - 1].X + share * (corners_[i].X - corners_[i - 1].X),
                corners_[i - 1].Y + share * (corners_[i].Y - corners_[i - 1].Y)};
    }

private:
    std::vector<GroundPoint> corners_;
    std::vector<double> along_;
};

// Where the car is each second: along the route at the scenario's speed,
// standing still for a minute at each stop.
std::vector<GroundPoint> Drive(const Route& route, const Scenario& scenario, std::mt19937_64& random)
{
    // 40 km/h is 11.11 m a second. The speed must be above zero, or the loop below would never
    // reach the route's end.
    const double metresPerSecond = scenario.SpeedKmh / 3.6;
    std::uniform_real_distribution<double> anywhere(0.0, route.Length());
    std::vector<double> stops;
    for (int i = 0; i < scenario.ParkedStops; ++i)
        stops.push_back(anywhere(random));
    std::sort(stops.begin(), stops.end());

    std::vector<GroundPoint> places;
    std::size_t nextStop = 0;
    for (double distance = 0; distance <= route.Length(); distance += metresPerSecond) {
        const GroundPoint place = route.At(distance);
        places.push_back(place);
        // The place is already in the list once, so a stop adds 59 seconds to make 60. It takes
        // effect at the first sampled place at or beyond it, and two stops reached in the same
        // step give 1 + 59 + 59 = 119 seconds there.
        for (; nextStop < stops.size() && stops[nextStop] <= distance; ++nextStop)
            places.insert(places.end(), kParkedSeconds - 1, place);
    }
    return places;
}

struct PlacedAccessPoint {
    GroundPoint Place;
    double ReferenceDbm;
};

std::vector<PlacedAccessPoint> PlaceAccessPoints(const Scenario& scenario, std::mt19937_64& random)
{
    std::vector<PlacedAccessPoint> placed;
    std::normal_distribution<double> reference(kReferenceDbm, kReferenceSpreadDb);
    if (scenario.Shape == RouteShape::StreetGrid) {
        const double block = scenario.BlockMetres;
        std::uniform_real_distribution<double> coordinate(0.0, scenario.GridBlocks * block);
        const auto offStreet = [&](double v) {
            const double inBlock = std::fmod(v, block);
            return inBlock >= kSidewalkMetres && inBlock <= block - kSidewalkMetres;
        };
        // Refused points are drawn again until the list is full; with 120 m blocks about 84 in 100
        // pass. A block must be wider than two sidewalks, 10 m, or this would never end.
        while (placed.size() < kAccessPoints) {
            const GroundPoint p{coordinate(random), coordinate(random)};
            if (offStreet(p.X) && offStreet(p.Y))
                placed.push_back({p, reference(random)});
        }
    } else if (scenario.Shape == RouteShape::Highway) {
        std::uniform_real_distribution<double> along(kHighwayEndsMetres, kHighwayMetres - kHighwayEndsMetres);
        std::uniform_real_distribution<double> off(kHighwayNearest, kHighwayFarthest);
        std::bernoulli_distribution north(0.5);
        while (placed.size() < kAccessPoints) {
            const double x = along(random);
            const double y = off(random) * (north(random) ? 1.0 : -1.0);
            placed.push_back({{x, y}, reference(random)});
        }
    } else {
        std::uniform_real_distribution<double> along(kStreetEndsMetres, kStreetMetres - kStreetEndsMetres);
        std::uniform_real_distribution<double> off(kStreetNearest, kStreetFarthest);
        while (placed.size() < kAccessPoints) {
            const double x = along(random);
            placed.push_back({{x, off(random)}, reference(random)});
        }
    }
    return placed;
}

// Shadowing fixed over the ground with the covariance
// sigma^2 exp(-distance / kShadowingCorrelationMetres): a sum of cosines whose
// wave vectors are drawn from that covariance's spectrum (in the plane a
// Student t with one degree of freedom), so that it is the same at a place
// however often the car comes back to it.
class ShadowingField {
public:
    ShadowingField(double sigmaDb, std::mt19937_64& random)
    {
        std::normal_distribution<double> unit(0.0, 1.0);
        std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
        // A cosine with a random phase has a variance of 1/2, so 48 of them scaled by this have 48
        // / 2 * sigma^2 * 2 / 48 = sigma^2. For 6 dB the amplitude is about 1.22 dB a wave.
        amplitude_ = sigmaDb * std::sqrt(2.0 / kFieldWaves);
        for (Wave& wave : waves_) {
            double g = 0;
            // One g serves both components of the wave vector, which gives their joint
            // distribution its heavy tail and keeps it the same in every direction. It is a
            // divisor, so an exact zero is drawn again.
            while (g == 0)
                g = std::fabs(unit(random));
            wave.Kx = unit(random) / (kShadowingCorrelationMetres * g);
            wave.Ky = unit(random) / (kShadowingCorrelationMetres * g);
            wave.Phase = phase(random);
        }
    }

    double At(const GroundPoint& p) const
    {
        double sum = 0;
        for (const Wave& wave : waves_)
            sum += std::cos(wave.Kx * p.X + wave.Ky * p.Y + wave.Phase);
        return amplitude_ * sum;
    }

private:
    struct Wave {
        double Kx, Ky, Phase;
    };
    std::array<Wave, kFieldWaves> waves_{};
    double amplitude_ = 0;
};

// A place 5 to 15 m from a point of the route on a street of the given
// direction (east-west or north-south) of the grid.
GroundPoint KerbPlace(const Scenario& scenario, bool eastWest, std::mt19937_64& random)
{
    const double side = scenario.GridBlocks * scenario.BlockMetres;
    std::uniform_real_distribution<double> along(0.0, side);
    std::uniform_int_distribution<int> street(0, scenario.GridBlocks);
    std::uniform_real_distribution<double> off(kKerbNearest, kKerbFarthest);
    std::bernoulli_distribution before(0.5);
    // The clamp keeps the place inside the grid: street 0 with an offset of -10 m comes out as 0.
    const double across =
        std::clamp(street(random) * scenario.BlockMetres + off(random) * (before(random) ? -1.0 : 1.0), 0.0, side);
    const double a = along(random);
    return eastWest ? GroundPoint{a, across} : GroundPoint{across, a};
}

double Quantised(double degrees)
{
    return std::round(degrees * 1e6) / 1e6;
}

// The FNV-1a hash. The scenario's name goes through it into the seeds, so renaming a scenario
// changes its survey.
std::uint64_t NameHash(const char* name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (; *name; ++name)
        hash = (hash ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
    return hash;
}

// seed_seq uses 32 bits of each value, so both numbers go in as halves and keep all their bits. It
// can't be copied; returning the temporary works because it is built directly in the caller's
// variable.
std::seed_seq SeedsOf(std::uint64_t seed, std::uint64_t name)
{
    return std::seed_seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                         static_cast<std::uint32_t>(name), static_cast<std::uint32_t>(name >> 32)};
}

}  // namespace

double LatitudeOf(const GroundPoint& p)
{
    return kOriginLatitude + p.Y / kMetresPerDegree;
}

double LongitudeOf(const GroundPoint& p)
{
    // A degree of longitude shrinks with the cosine of the latitude, to about 74970 m here. The
    // origin's latitude serves for the whole survey, so the conversion is linear and an offset in
    // metres is the same number of degrees wherever it is added.
    static const double metresPerLongitudeDegree =
        kMetresPerDegree * std::cos(kOriginLatitude * std::numbers::pi / 180.0);
    return kOriginLongitude + p.X / metresPerLongitudeDegree;
}

const std::vector<Scenario>& Scenarios()
{
    using enum RouteShape;
    using enum Shadowing;
    // Rows are filled by position, so they must follow the order of Scenario's fields. The name
    // also seeds the random engines, so rows that otherwise differ just in Passes get different
    // access points for the same seed.
    static const std::vector<Scenario> scenarios = {
        {"grid 120 m, 40 km/h, n 3.0, 6 dB", StreetGrid, 6, 120, 40, 3.0, 6, Independent, 0, 1, 0, false, 0, true, 10, 22},
        {"grid 120 m, 40 km/h, n 2.5, 4 dB", StreetGrid, 6, 120, 40, 2.5, 4, Independent, 0, 1, 0, false, 0, true, 6, 13},
        {"grid 120 m, 40 km/h, n 3.5, 8 dB", StreetGrid, 6, 120, 40, 3.5, 8, Independent, 0, 1, 0, false, 0, true, 16, 38},
        {"grid, parked 8 x 60 s", StreetGrid, 6, 120, 40, 3.0, 6, Independent, 8, 1, 0, false, 0, true, 11, 24},
        {"walk 80 m, 5 km/h", StreetGrid, 6, 80, 5, 3.0, 6, Independent, 0, 1, 0, false, 0, true, 4, 8},
        {"highway, 100 km/h, one pass", Highway, 0, 0, 100, 3.0, 6, Independent, 0, 1, 0, false, 0, false, 38, 63},
        {"grid, shadowing fixed in space", StreetGrid, 6, 120, 40, 3.0, 6, FixedInSpace, 0, 1, 0, false, 0, true, 0, 0},
        {"highway, fixed shadowing, 1 pass", Highway, 0, 0, 100, 3.0, 6, FixedInSpace, 0, 1, 0, false, 0, false, 0, 0},
        {"highway, fixed shadowing, 3 passes", Highway, 0, 0, 100, 3.0, 6, FixedInSpace, 0, 3, 0, false, 0, false, 0, 0},
        {"highway, fixed shadowing, 10 passes", Highway, 0, 0, 100, 3.0, 6, FixedInSpace, 0, 10, 0, false, 0, false, 0, 0},
        {"highway, fixed shadowing, 30 passes", Highway, 0, 0, 100, 3.0, 6, FixedInSpace, 0, 30, 0, false, 0, false, 0, 0},
        {"street, access points on one side", OneSidedStreet, 0, 0, 40, 3.0, 6, Independent, 0, 1, 0, false, 0, false, 0, 0},
        {"grid, a third of readings missed", StreetGrid, 6, 120, 40, 3.0, 6, Independent, 0, 1, 1.0 / 3.0, false, 0, true, 0, 0},
        {"grid, GPS jumps of 5 km", StreetGrid, 6, 120, 40, 3.0, 6, Independent, 0, 1, 0, true, 0, true, 0, 0},
        {"grid 12 x 12, 10 hotspots in cars", StreetGrid, 12, 120, 40, 3.0, 6, Independent, 0, 1, 0, false, 10, true, 0, 0},
    };
    return scenarios;
}

SimulatedSurvey SimulateSurvey(const Scenario& scenario, std::uint64_t seed)
{
    const std::uint64_t name = NameHash(scenario.Name);
    std::seed_seq seeds = SeedsOf(seed, name);
    std::mt19937_64 random(seeds);
    // What the first six scenarios did not have draws from its own stream,
    // so that theirs stay as they were.
    std::seed_seq extraSeeds = SeedsOf(seed, name ^ 0x9E3779B97F4A7C15ull);
    std::mt19937_64 extra(extraSeeds);

    const Route route(scenario.Shape == RouteShape::StreetGrid ? GridRoute(scenario.BlockMetres, scenario.GridBlocks)
                      : scenario.Shape == RouteShape::Highway  ? StraightRoute(kHighwayMetres, scenario.Passes)
                                                               : StraightRoute(kStreetMetres, scenario.Passes));
    // Placing, driving, the MAC bytes and the signals draw from one engine in this order; another
    // order would give other surveys.
    const std::vector<PlacedAccessPoint> placed = PlaceAccessPoints(scenario, random);
    const std::vector<GroundPoint> places = Drive(route, scenario, random);

    SimulatedSurvey survey;
    survey.Route = places;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        char mac[18];
        // The last two bytes are the index, which keeps the addresses distinct within a survey up
        // to 65536 access points. 17 characters and the terminator fill the buffer exactly.
        std::snprintf(mac, sizeof mac, "02:5b:%02x:%02x:%02x:%02x", static_cast<unsigned>(seed & 0xFF),
                      static_cast<unsigned>(random() & 0xFF), static_cast<unsigned>(i >> 8),
                      static_cast<unsigned>(i & 0xFF));
        char ssid[32];
        std::snprintf(ssid, sizeof ssid, "sim-%03zu", i);
        survey.AccessPoints.push_back({mac, ssid, LatitudeOf(placed[i].Place), LongitudeOf(placed[i].Place),
                                       placed[i].Place, placed[i].ReferenceDbm, false});
    }

    // Moving access points, spread over the list: the first rides in the
    // surveyor's own car, the others are parked at a kerb for the first half
    // of the survey and at another, far away, for the second.
    std::vector<GroundPoint> secondPlace(placed.size());
    std::vector<bool> inOwnCar(placed.size(), false);
    const std::size_t switchSecond = places.size() / 2;
    if (scenario.MovingAccessPoints > 0) {
        // 10 moving ones among 200 give a step of 20: indices 0, 20 and so on to 180. The count
        // must not exceed the number of access points, or the step would be 0 and the loop would
        // not advance.
        const std::size_t every = placed.size() / static_cast<std::size_t>(scenario.MovingAccessPoints);
        for (std::size_t i = 0; i < placed.size(); i += every) {
            AccessPoint& ap = survey.AccessPoints[i];
            ap.Moving = true;
            if (i == 0) {
                inOwnCar[i] = true;
                continue;
            }
            GroundPoint first{};
            GroundPoint second{};
            // Drawn again until the two places are 1600 m apart, so the grid must be large enough:
            // 12 blocks of 120 m have a diagonal of about 2036 m, while 6 blocks reach 1018 m and
            // this would never end.
            do {
                first = KerbPlace(scenario, true, extra);
                second = KerbPlace(scenario, false, extra);
            } while (std::hypot(first.X - second.X, first.Y - second.Y) < kMovedMetres);
            // The survey's entry changes but placed[i] keeps the old place, so the signal loop has
            // to pick the right one.
            ap.Place = first;
            ap.Latitude = LatitudeOf(first);
            ap.Longitude = LongitudeOf(first);
            secondPlace[i] = second;
        }
    }
    std::vector<ShadowingField> fields;
    if (scenario.ShadowingKind == Shadowing::FixedInSpace)
        for (std::size_t i = 0; i < placed.size(); ++i)
            fields.emplace_back(scenario.ShadowingDb, extra);
    std::bernoulli_distribution missed(scenario.MissedShare);

    // The GPS error wanders: each second it keeps most of the last one's.
    std::normal_distribution<double> unit(0.0, 1.0);
    // keep is exp(-0.1), about 0.905, and fresh about 1.28 m. The variances add up to 0.819 * 9 +
    // 1.63 = 9, so the error's spread stays 3 m however long the survey runs.
    const double keep = std::exp(-1.0 / kGpsNoiseSeconds);
    const double fresh = kGpsNoiseMetres * std::sqrt(1.0 - keep * keep);
    GroundPoint gpsError{kGpsNoiseMetres * unit(random), kGpsNoiseMetres * unit(random)};
    std::normal_distribution<double> shadowing(0.0, scenario.ShadowingDb);
    std::normal_distribution<double> noise(kNoiseFloorDbm, kNoiseSpreadDb);
    // A fixed field never lifts a reading by more than this, in practice.
    const double fieldReach = 6.0 * scenario.ShadowingDb;
    for (std::size_t second = 0; second < places.size(); ++second) {
        const GroundPoint car = places[second];
        if (second > 0)
            gpsError = {keep * gpsError.X + fresh * unit(random), keep * gpsError.Y + fresh * unit(random)};
        const GroundPoint fix{car.X + gpsError.X, car.Y + gpsError.Y};
        const double latitude = Quantised(LatitudeOf(fix));
        const double longitude = Quantised(LongitudeOf(fix));
        for (std::size_t i = 0; i < placed.size(); ++i) {
            GroundPoint at = placed[i].Place;
            if (inOwnCar[i])
                at = car;
            else if (survey.AccessPoints[i].Moving)
                at = second < switchSecond ? survey.AccessPoints[i].Place : secondPlace[i];
            // Below 1 m the logarithm would turn negative, and at 0 m run to infinity; the access
            // point in the car is therefore heard as if at 1 m. With a reference of -40 dBm and an
            // exponent of 3.0, 100 m gives -40 - 30 * 2 = -100 dBm.
            const double metres = std::max(1.0, std::hypot(car.X - at.X, car.Y - at.Y));
            const double mean = placed[i].ReferenceDbm - 10.0 * scenario.PathLossExponent * std::log10(metres);
            double dbm = mean;
            if (scenario.ShadowingKind == Shadowing::Independent) {
                dbm += shadowing(random);
            } else {
                // Saves the 48 cosines where a reading could hardly be heard: with 6 dB, where the
                // mean is below -92.5 - 36 = -128.5 dBm. The field draws nothing at random when
                // asked, so skipping it doesn't shift later draws.
                if (mean + fieldReach < kWeakestHeardDbm - 0.5)
                    continue;
                dbm += fields[i].At(car);
            }
            // lround takes halves away from zero: -92.4 becomes -92 and is kept, -92.5 becomes -93
            // and is dropped.
            const auto heard = static_cast<std::int32_t>(std::lround(dbm));
            if (heard < kWeakestHeardDbm)
                continue;
            // The share is tested first so that scenarios without misses draw nothing from the
            // extra engine here.
            if (scenario.MissedShare > 0 && missed(extra))
                continue;
            survey.Observations.push_back({static_cast<std::int32_t>(second), static_cast<std::int32_t>(i), latitude,
                                           longitude, heard, static_cast<std::int32_t>(std::lround(noise(random)))});
        }
    }

    if (scenario.GpsJumps) {
        survey.WithoutJumps = survey.Observations;
        std::bernoulli_distribution jumps(1.0 / kJumpEverySeconds);
        std::uniform_real_distribution<double> direction(0.0, 2.0 * std::numbers::pi);
        std::vector<GroundPoint> jumped(places.size(), GroundPoint{0, 0});
        std::vector<bool> jumpsAt(places.size(), false);
        // Jumps are drawn per second, not per reading, so the readings of one second move
        // together. At one in 120, a drive of 1037 seconds has between 8 and 9 on average.
        for (std::size_t second = 0; second < places.size(); ++second) {
            if (!jumps(extra))
                continue;
            const double angle = direction(extra);
            jumpsAt[second] = true;
            jumped[second] = {kGpsJumpMetres * std::sin(angle), kGpsJumpMetres * std::cos(angle)};
        }
        // The same factor as in LongitudeOf, so the shift is right although it is added to degrees
        // already converted.
        static const double metresPerLongitudeDegree =
            kMetresPerDegree * std::cos(kOriginLatitude * std::numbers::pi / 180.0);
        for (Observation& o : survey.Observations) {
            const auto second = static_cast<std::size_t>(o.Second);
            if (!jumpsAt[second])
                continue;
            o.Latitude = Quantised(o.Latitude + jumped[second].Y / kMetresPerDegree);
            o.Longitude = Quantised(o.Longitude + jumped[second].X / metresPerLongitudeDegree);
            ++survey.JumpedObservations;
        }
    }
    return survey;
}

}  // namespace positions
