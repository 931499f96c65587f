#pragma once

// Surveys made up from access points at known places and a route driven or
// walked past them, with known radio physics.

#include <cstdint>
#include <string>
#include <vector>

namespace positions {

enum class RouteShape {
    StreetGrid,     // every street of a grid of blocks, once
    Highway,        // a straight road, access points on both sides
    OneSidedStreet, // a straight street, access points on its north side only
};

enum class Shadowing {
    Independent,   // drawn afresh for every observation
    FixedInSpace,  // a field over the ground for each access point: the same at a place on every pass
};

// One kind of survey: a route, the physics along it and what goes wrong.
struct Scenario {
    const char* Name;
    RouteShape Shape;
    int GridBlocks;           // street grid: blocks along each side
    double BlockMetres;       // street grid: distance between streets
    double SpeedKmh;
    double PathLossExponent;
    double ShadowingDb;       // standard deviation of the shadowing
    Shadowing ShadowingKind;
    int ParkedStops;          // 60 s stops along the route
    int Passes;               // straight roads: driven there and back this many times in all
    double MissedShare;       // readings in range the scanner misses at random (channel hopping)
    bool GpsJumps;            // now and then one fix lands 5 km off
    int MovingAccessPoints;   // hotspots in cars, heard in two places far apart
    bool PassesOnSeveralSides;  // the route goes round the access points
    // The estimate's median and 90th percentile error on seeds 1-3 as the
    // README's table had them before the estimate's uncertainty was
    // modelled; 0 for the scenarios added since.
    double EarlierMedian;
    double EarlierPercentile90;
};

// The scenarios of the table, in its order.
const std::vector<Scenario>& Scenarios();

inline constexpr int kAccessPoints = 200;
inline constexpr int kParkedSeconds = 60;
inline constexpr double kReferenceDbm = -40.0;         // at 1 m, the mean over access points
inline constexpr double kReferenceSpreadDb = 4.0;      // standard deviation between access points
inline constexpr double kGpsNoiseMetres = 3.0;         // standard deviation east and north
inline constexpr double kGpsNoiseSeconds = 10.0;       // how long a GPS error lasts (correlation time)
inline constexpr double kWeakestHeardDbm = -92.0;      // readings are whole dBm: below -92.5 nothing is heard
inline constexpr double kShadowingCorrelationMetres = 30.0;  // FixedInSpace: exp(-distance / this)
inline constexpr double kGpsJumpMetres = 5000.0;
inline constexpr double kMovedMetres = 1600.0;         // a moving access point's two places at least this far apart

// Metres east and north of the survey's origin.
struct GroundPoint {
    double X;
    double Y;
};

struct AccessPoint {
    std::string Mac;   // lower case
    std::string Ssid;
    double Latitude;   // where it is; for a moving one, its first place
    double Longitude;
    GroundPoint Place;
    double ReferenceDbm;  // at 1 m
    bool Moving = false;
};

// One observation: where the GPS said the car was, and what was heard. The
// fix has 6 decimals, as a receiver gives it and airodump-ng writes it, so
// that every input kind carries the same coordinates.
struct Observation {
    std::int32_t Second;   // since the start of the survey
    std::int32_t AccessPoint;
    double Latitude;
    double Longitude;
    std::int32_t Dbm;
    std::int32_t NoiseDbm;
};

struct SimulatedSurvey {
    std::vector<AccessPoint> AccessPoints;
    std::vector<Observation> Observations;  // in time order
    // Where the car truly was each second.
    std::vector<GroundPoint> Route;
    // With GpsJumps: the same observations with every fix where the GPS had it
    // right, and how many observations the jumps moved.
    std::vector<Observation> WithoutJumps;
    std::int32_t JumpedObservations = 0;
};

SimulatedSurvey SimulateSurvey(const Scenario& scenario, std::uint64_t seed);

// The survey's ground metres at a position, and back.
double LatitudeOf(const GroundPoint& p);
double LongitudeOf(const GroundPoint& p);

}  // namespace positions
