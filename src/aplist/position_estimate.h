#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "survey_point.h"

namespace brisolde {

// How sure a region drawn or written around an estimate is meant to be: the
// share of access points that lie within it.
enum class EstimateConfidence : std::uint8_t { Percent68 = 0, Percent95 = 1 };

// 68 or 95.
std::int32_t ConfidencePercent(EstimateConfidence confidence);

// Where an access point probably is, from all its observations.
struct PositionEstimate {
    double Latitude = 0;            // degrees
    double Longitude = 0;           // degrees, -180 to below 180
    std::int32_t Observations = 0;  // observations the estimate rests on; 0: there is no estimate
    // The uncertainty of the place as the ellipse of one standard deviation:
    // the square roots of the covariance's eigenvalues, in metres, and the
    // bearing of the major axis, degrees clockwise from true north, 0 to
    // below 180. 0 where the observations cannot tell (below
    // kRadiusObservations).
    double SigmaMajorMetres = 0;
    double SigmaMinorMetres = 0;
    double BearingDegrees = 0;
    // Heard from one side of a road only: the observations cannot tell on
    // which side of it the access point is, and the uncertainty covers both.
    bool OneSided = false;
    // Heard in places farther apart than any Wi-Fi range (a phone, a car's
    // hotspot, two access points with one MAC): such an access point is not
    // placed. Places counts them (2 or more), SpanMetres is the greatest
    // distance between two of them.
    std::int32_t Places = 0;
    double SpanMetres = 0;

    bool Moving() const { return Places > 1; }
    bool Exists() const { return Observations > 0 && !Moving(); }
    bool HasRadius() const { return Exists() && SigmaMajorMetres > 0; }
};

// The region around an estimate that holds the access point at a level of
// confidence, for one that HasRadius().
struct EstimateRegion {
    double RadiusMetres = 0;     // the circle around the estimate that holds the level
    double SemiMajorMetres = 0;  // the ellipse that holds it
    double SemiMinorMetres = 0;
    double BearingDegrees = 0;   // of the major axis, clockwise from true north, 0 to below 180
    bool Elliptic = false;       // long and thin enough to be drawn and written as the ellipse
};

// The major axis at least this many times the minor makes a region elliptic.
inline constexpr double kEllipticAxisRatio = 1.5;

EstimateRegion RegionAt(const PositionEstimate& estimate, EstimateConfidence confidence);

// From this many observations on, an estimate carries a radius.
inline constexpr std::int32_t kRadiusObservations = 3;

// Whether the record holds a signal reading: a signal above the noise floor
// of -100 dBm (the scanner's Signal 49, which is also what a WiGLE file
// without an RSSI column gives) and below 0 dBm (WiGLE's "no reading").
bool HasSignalReading(const TSurveyPoint& point);

struct EstimateReading;

// Estimates where the access point is whose observations are `observations`
// (its run of the table, in any order: the estimate does not depend on it).
// Only observations with a GPS fix and a signal reading count.
//
// They are placed in metres around the strongest one. Those more than 20 dB
// below it are left out, and of those within the same 5 m square only the
// strongest is kept, so that a car parked near the access point does not
// outweigh the drive past it. Each is weighted by 10^((dBm - strongest dBm) / 15),
// about the inverse square of its distance from the access point, and the
// weighted mean is taken with each observation pulling along the way the
// car was going more than across it: along a road the signal peaks where
// the access point is, while across it one pass cannot tell how far off the
// road it is. With many observations, two damped steps of a fit of the
// signal's fall-off with distance follow. The radius is calibrated on
// simulated drives; it grows with the spread of the observations around
// the estimate and shrinks with their number.
//
// Keeps its working memory from one estimate to the next: one per thread.
class PositionEstimator {
public:
    PositionEstimator();
    ~PositionEstimator();
    PositionEstimator(const PositionEstimator&) = delete;
    PositionEstimator& operator=(const PositionEstimator&) = delete;

    PositionEstimate Estimate(std::span<const TSurveyPoint> observations);

    // The same for a run ordered as Strongest orders it (Signal descending),
    // of which only the observations down to 20 dB below the strongest one
    // with a fix are read.
    PositionEstimate EstimateStrongestFirst(std::span<const TSurveyPoint> observations);

private:
    PositionEstimate Estimate(std::span<const TSurveyPoint> observations, bool strongestFirst);

    std::vector<EstimateReading> readings_;
    std::vector<std::int32_t> cells_;
};

// One estimate with its own working memory.
PositionEstimate EstimatePosition(std::span<const TSurveyPoint> observations);

// Distance in metres between two positions in degrees, on a sphere of the
// earth's mean radius.
double DistanceMetres(double latitudeA, double longitudeA, double latitudeB, double longitudeB);

// Metres east and north of an origin, as the estimate works in them. Away
// from the poles a degree of longitude is taken as long as at the origin,
// which over the few hundred metres an access point is heard is exact to
// centimetres. Near a pole the meridians meet within that range, so the
// positions are taken to the plane that touches the earth at the origin
// instead.
class LocalPlane {
public:
    LocalPlane(double latitude, double longitude);

    void ToPlane(double latitude, double longitude, double& x, double& y) const;
    // The longitude -180 to below 180.
    void FromPlane(double x, double y, double& latitude, double& longitude) const;

private:
    using Vector = std::array<double, 3>;
    static constexpr double kPolarLatitude = 80.0;

    static Vector UnitVector(double latitude, double longitude);
    static double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

    double latitude_;
    double longitude_;
    bool polar_;
    double metresPerLongitudeDegree_;
    Vector up_{};
    Vector east_{};
    Vector north_{};
};

}  // namespace brisolde
