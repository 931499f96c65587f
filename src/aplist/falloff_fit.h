#pragma once

// The fit of an access point's place to its readings: the signal falls off
// as dBm = A - 10 n log10(distance), with shadowing about it; the power A
// and the exponent n are unknown, held by what Wi-Fi access points
// typically have, and the place is where the readings are likeliest.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "survey_point.h"

namespace brisolde {

// The power at 1 m (on the scanner's scale, dBm + 149) and the exponent a
// fit starts from and is held to: what devices of the class typically have.
struct FallOffPriors {
    double Reference;
    double Exponent;
};

// Wi-Fi access points: -40 dBm at 1 m and an exponent of 3. Bluetooth
// devices send far weaker (phones and watches at about 1 mW, beacons less):
// about -60 dBm at 1 m, through the same walls and bodies.
FallOffPriors FallOffPriorsFor(SecurityClass security);

// The readings of one 5 m square, as the fit reads them: the square counts
// as one observation however many readings it holds, so that a car parked
// for a minute weighs no more than one pass.
struct EstimateCell {
    double X;             // mean position, metres east of the estimate's origin
    double Y;             // metres north of it
    double Signal;        // mean reading, on the scanner's scale (dBm + 149)
    std::int32_t Count;   // readings
    std::uint64_t Key;    // the 5 m square
    std::uint64_t Stretch;  // the larger square it lies in, whose readings share their shadowing
    std::int32_t Sums;    // the estimator's own: where its readings were summed
    std::int32_t Place;   // and which place it belongs to
};

// A symmetric 2 x 2 matrix: a covariance in square metres, x east, y north.
struct Covariance2 {
    double XX = 0;
    double XY = 0;
    double YY = 0;
};

struct FallOffFit {
    double X = 0;
    double Y = 0;
    double Reference = 0;  // A, on the scanner's scale at 1 m
    double Exponent = 0;   // n
    double ScaleDb = 0;    // the spread of the squares' readings about the fall-off
    // The robust cost of the fit (minus twice the log-likelihood, the priors
    // included).
    double Cost = 0;
    // Of the place, with the power and the exponent marginalised: from the
    // scatter of the readings in each stretch of the route, so that readings
    // of one place, which share their shadowing, count as one.
    Covariance2 Place;
    // The stretches of the route the readings fall into: how many
    // independent looks at the shadowing the covariance rests on.
    double Stretches = 0;
};

class FallOffFitter {
public:
    // The fit in at most `iterations` steps from the place (x, y), the power
    // and exponent best for it; 0 steps: the power, exponent and
    // uncertainty at (x, y) itself.
    FallOffFit Fit(std::span<const EstimateCell> cells, double x, double y, int iterations);

    // The priors of the fits that follow (at first those of Wi-Fi).
    void SetPriors(FallOffPriors priors) { priors_ = priors; }

private:
    using Vector4 = std::array<double, 4>;
    using Matrix4 = std::array<double, 16>;

    // The normal equations of the fit at `theta` with the robust weights
    // and scale fixed; the cost there.
    double Normal(std::span<const EstimateCell> cells, const Vector4& theta, double scaleDb, Matrix4& normal,
                  Vector4& gradient) const;
    double Cost(std::span<const EstimateCell> cells, const Vector4& theta, double scaleDb) const;
    // The power and exponent best for the place in `theta`, given its scale.
    void BestFallOff(std::span<const EstimateCell> cells, Vector4& theta, double scaleDb) const;
    double ScaleAt(std::span<const EstimateCell> cells, const Vector4& theta, double previousDb) const;
    void PlaceCovariance(std::span<const EstimateCell> cells, const Vector4& theta, double scaleDb,
                         FallOffFit& fit);

    // The error shadowing shared between nearby squares puts on the place,
    // added to the meat of the sandwich.
    void AddSharedShadowing(std::span<const EstimateCell> cells, const Vector4& theta, double scaleDb, Matrix4& meat);

    struct SquareTerm {
        double X;
        double Y;
        bool Far;  // from the place: its shadowing shows, not the GPS error
        double Residual;
        Vector4 Score;  // the slopes of the modelled reading, weighted
    };

    Vector4 prior_{};
    std::vector<SquareTerm> terms_;  // the place the fit started from, and the typical power and exponent
    FallOffPriors priors_ = FallOffPriorsFor(SecurityClass::Unknown);
    std::vector<std::int32_t> slots_;
    std::vector<Vector4> scores_;
    std::vector<std::uint64_t> stretchKeys_;
};

}  // namespace brisolde
