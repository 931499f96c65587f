#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
    // How much farther than a normal distribution's the 95 % region reaches
    // (1 or more): where the same stretches are heard pass after pass the
    // uncertainty is read from few independent looks and its tails are long.
    double Tails95 = 1.0;
    // Heard in places farther apart than any Wi-Fi range (a phone, a car's
    // hotspot, two access points with one MAC): such an access point is not
    // placed. Places counts them (2 or more), SpanMetres is the greatest
    // distance between two of them.
    std::int32_t Places = 0;
    double SpanMetres = 0;
    // The first and the last of the observations the estimate rests on that
    // have a date and time in UTC, as seconds since 1970-01-01 00:00:00 UTC;
    // -1 when none has.
    std::int64_t FirstSecond = -1;
    std::int64_t LastSecond = -1;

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

// The errors of estimates have wider tails than a normal distribution's:
// the region that holds 95 percent is this much wider than the normal
// distribution's, calibrated on simulated drives with the covariance's own
// inflation. The 68 percent region is the normal distribution's.
inline constexpr double kWiderTails95 = 1.18;

// From this many observations on, an estimate carries a radius.
inline constexpr std::int32_t kRadiusObservations = 3;

// Whether the record holds a signal reading: a signal above the noise floor
// of -100 dBm (the scanner's Signal 49, which is also what a WiGLE file
// without an RSSI column gives) and below 0 dBm (WiGLE's "no reading").
bool HasSignalReading(const TSurveyPoint& point);

struct EstimateReading;
struct EstimateCell;
struct EstimateCellSums;
struct EstimatePlace;
class FallOffFitter;

// Estimates where the access point is whose observations are `observations`
// (its run of the table, in any order: the estimate depends only on the
// observations' own values). Only observations with a GPS fix and a signal
// reading count, and of those only the ones at most 20 dB below the
// strongest of the place the estimate is made in.
//
// The readings of each 5 m square are taken together as one observation
// (their mean place and mean reading), so that a car parked near the access
// point does not outweigh the drive past it. Observations of one MAC in
// places farther apart than any Wi-Fi range are not averaged (the estimate
// is Moving()); a fix that lies alone far from the others (a GPS jump) is
// left out. The place is the likeliest under the signal's fall-off with
// distance, dBm = A - 10 n log10(distance) with normal shadowing, the power
// A and the exponent n unknown but held to what access points typically
// have; its uncertainty comes from how the readings scatter about that
// fall-off along each stretch of the route, so that driving the same road
// again does not make it surer. Where the route passes on one side only
// and the readings fit as well with the access point on the other side,
// the estimate lies between the two and is OneSided.
//
// Keeps its working memory from one estimate to the next: one per thread.
class PositionEstimator {
public:
    PositionEstimator();
    ~PositionEstimator();
    PositionEstimator(const PositionEstimator&) = delete;
    PositionEstimator& operator=(const PositionEstimator&) = delete;

    PositionEstimate Estimate(std::span<const TSurveyPoint> observations);

    // The same for a run ordered as Strongest orders it (Signal descending).
    // Every observation is read: the weaker ones tell of other places the
    // MAC was heard in.
    PositionEstimate EstimateStrongestFirst(std::span<const TSurveyPoint> observations);

private:
    // The squares of the readings, in the plane around the strongest one.
    void MakeCells();
    // The readings grouped into places; false when there are several.
    bool KeepOnePlace(PositionEstimate& estimate);
    // Whether readings of the place lie farther apart than any access
    // point heard as loud could reach: one that moves with the surveyor.
    bool HeardTooFar(std::size_t place, PositionEstimate& estimate) const;
    // Leaves out the readings of other places and below the cut; false
    // when none is.
    bool LeaveOutOthers();
    void Place(PositionEstimate& estimate);

    std::vector<EstimateReading> readings_;
    std::vector<std::int32_t> slots_;
    std::vector<EstimateCellSums> sums_;
    std::vector<EstimateCell> cells_;
    std::vector<EstimatePlace> places_;
    std::unique_ptr<FallOffFitter> fitter_;
    double originLatitude_ = 0;
    double originLongitude_ = 0;
    std::int32_t strongest_ = 0;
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
