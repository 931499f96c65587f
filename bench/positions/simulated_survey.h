#pragma once

// Surveys made up from access points at known places and a route driven or
// walked past them, with known radio physics, written as the scanner's text
// export and as WiGLE CSV.

#include <cstdint>
#include <string>
#include <vector>

namespace positions {

enum class RouteShape { StreetGrid, Highway };

// One kind of survey: a route and the physics along it.
struct Scenario {
    const char* Name;
    RouteShape Shape;
    double BlockMetres;       // street grid: distance between streets
    double SpeedKmh;
    double PathLossExponent;
    double ShadowingDb;       // standard deviation of the shadowing of each observation
    int ParkedStops;          // 60 s stops along the route
    bool PassesOnSeveralSides;  // the route goes round the access points
};

// The six scenarios of the table, in its order.
const std::vector<Scenario>& Scenarios();

inline constexpr int kAccessPoints = 200;
inline constexpr int kParkedSeconds = 60;
inline constexpr double kReferenceDbm = -40.0;         // at 1 m, the mean over access points
inline constexpr double kReferenceSpreadDb = 4.0;      // standard deviation between access points
inline constexpr double kGpsNoiseMetres = 3.0;         // standard deviation east and north
inline constexpr double kGpsNoiseSeconds = 10.0;       // how long a GPS error lasts (correlation time)
inline constexpr double kWeakestHeardDbm = -92.0;

struct AccessPoint {
    std::string Mac;
    std::string Ssid;
    double Latitude;
    double Longitude;
};

// One observation: where the GPS said the car was, and what was heard.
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
};

SimulatedSurvey SimulateSurvey(const Scenario& scenario, std::uint64_t seed);

// The survey as the scanner's text export and as a WiGLE CSV 1.6 file.
std::string ScannerExport(const SimulatedSurvey& survey);
std::string WigleCsv(const SimulatedSurvey& survey);

}  // namespace positions
