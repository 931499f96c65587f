#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "survey_point.h"

namespace brisolde {

// Where an access point probably is, from all its observations.
struct PositionEstimate {
    double Latitude = 0;      // degrees
    double Longitude = 0;     // degrees, -180 to below 180
    std::int32_t Observations = 0;  // observations the estimate rests on; 0: there is no estimate
    double RadiusMetres = 0;  // the access point is probably within it; 0 below kRadiusObservations

    bool Exists() const { return Observations > 0; }
    bool HasRadius() const { return RadiusMetres > 0; }
};

// From this many observations on, an estimate carries a radius.
inline constexpr std::int32_t kRadiusObservations = 3;

// An observation counts when it has a GPS fix and a signal reading: a
// signal above the scanner's noise floor of -100 dBm (Signal 49, and what a
// WiGLE file without an RSSI column gives) and below 0 dBm (WiGLE's "no
// reading").
bool HasSignalReading(const TSurveyPoint& point);

// Estimates the position of the access point whose observations are
// `observations` (one run of the table, in any order) and keeps its
// working memory from one run to the next: one per thread.
//
// The observations that count are placed in metres around the strongest
// one. Those more than 20 dB below it are left out, and of those within
// the same 5 m square only the strongest is kept, so that a car parked
// near the access point does not outweigh the drive past it. The estimate
// is the mean of what is kept, each weighted by 10^((dBm - strongest dBm) / 15);
// its radius grows with the spread of the kept observations around it.
class PositionEstimator {
public:
    PositionEstimate Estimate(std::span<const TSurveyPoint> observations);

private:
    // An observation that counts, as the estimate reads it.
    struct Reading {
        double X;   // metres east of the strongest observation
        double Y;   // metres north of it
        double Latitude;
        double Longitude;
        std::int32_t Signal;
        std::uint32_t Sequence;
    };

    std::vector<Reading> readings_;
    std::vector<std::int32_t> cells_;
};

// One estimate with its own working memory.
PositionEstimate EstimatePosition(std::span<const TSurveyPoint> observations);

// Distance in metres between two positions in degrees (on a sphere of the
// earth's mean radius).
double DistanceMetres(double latitudeA, double longitudeA, double latitudeB, double longitudeB);

}  // namespace brisolde
