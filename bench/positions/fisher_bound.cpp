#include "fisher_bound.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace positions {

namespace {

// A reading is heard when it rounds to kWeakestHeardDbm or more.
constexpr double kThresholdDbm = kWeakestHeardDbm - 0.5;
constexpr double kRoundingVariance = 1.0 / 12.0;
// Places where the access point is heard less often than this tell nothing.
constexpr double kFarthestZ = 6.0;

using Matrix = std::array<std::array<double, 4>, 4>;

double NormalDensity(double z)
{
    return std::exp(-0.5 * z * z) / std::sqrt(2.0 * std::numbers::pi);
}

double NormalBelow(double z)
{
    return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}

// The Fisher information of one place about the mean reading there, times
// the variance, for z = (threshold - mean) / sigma: the reading is heard
// with probability (1 - missed)(1 - Phi(z)), and when it is not, only that
// is known.
double CensoredInformation(double z, double missed)
{
    const double below = NormalBelow(z);
    const double density = NormalDensity(z);
    const double heard = (1.0 - missed) * ((1.0 - below) + z * density);
    const double notHeard = missed + (1.0 - missed) * below;
    const double censored = notHeard > 1e-300 ? (1.0 - missed) * density * (1.0 - missed) * density / notHeard : 0.0;
    return heard + censored;
}

// The sum of the diagonal of the top-left 2 x 2 block of the inverse; false
// when the matrix is singular.
bool PositionTrace(Matrix m, double& trace)
{
    Matrix inverse{};
    for (int i = 0; i < 4; ++i)
        inverse[i][i] = 1.0;
    double scale = 0;
    for (int i = 0; i < 4; ++i)
        scale = std::max(scale, std::fabs(m[i][i]));
    if (!(scale > 0))
        return false;
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(m[row][column]) > std::fabs(m[pivot][column]))
                pivot = row;
        if (std::fabs(m[pivot][column]) <= 1e-13 * scale)
            return false;
        std::swap(m[pivot], m[column]);
        std::swap(inverse[pivot], inverse[column]);
        const double divisor = m[column][column];
        for (int k = 0; k < 4; ++k) {
            m[column][k] /= divisor;
            inverse[column][k] /= divisor;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            const double factor = m[row][column];
            for (int k = 0; k < 4; ++k) {
                m[row][k] -= factor * m[column][k];
                inverse[row][k] -= factor * inverse[column][k];
            }
        }
    }
    trace = inverse[0][0] + inverse[1][1];
    return trace > 0;
}

}  // namespace

double PositionBound(const AccessPoint& ap, const Scenario& scenario, const std::vector<GroundPoint>& route)
{
    struct Place {
        GroundPoint At;
        std::array<double, 4> Gradient;  // of the mean reading by x, y, A, n
        double Information;              // about the mean reading
    };
    const double n = scenario.PathLossExponent;
    const double slopeFactor = 10.0 * n / std::numbers::ln10;
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<Place> places;
    for (const GroundPoint& p : route) {
        const double dx = ap.Place.X - p.X;
        const double dy = ap.Place.Y - p.Y;
        const double metres = std::max(1.0, std::hypot(dx, dy));
        const double mean = ap.ReferenceDbm - 10.0 * n * std::log10(metres);
        const double slope = slopeFactor / metres;  // dB per metre
        const double variance = scenario.ShadowingDb * scenario.ShadowingDb
                                + kGpsNoiseMetres * kGpsNoiseMetres * slope * slope + kRoundingVariance;
        const double sigma = std::sqrt(variance);
        const double z = (kThresholdDbm - mean) / sigma;
        if (z > kFarthestZ)
            continue;
        const double squared = metres * metres;
        places.push_back({p,
                          {-slopeFactor * dx / squared, -slopeFactor * dy / squared, 1.0, -10.0 * std::log10(metres)},
                          CensoredInformation(z, scenario.MissedShare) / variance});
    }
    if (scenario.ShadowingKind == Shadowing::FixedInSpace) {
        // The shadowing a place shares with its neighbours is told once.
        std::vector<double> shared(places.size(), 0.0);
        for (std::size_t i = 0; i < places.size(); ++i) {
            for (std::size_t j = i; j < places.size(); ++j) {
                const double metres = std::hypot(places[i].At.X - places[j].At.X, places[i].At.Y - places[j].At.Y);
                const double correlation = std::exp(-metres / kShadowingCorrelationMetres);
                shared[i] += correlation;
                if (j != i)
                    shared[j] += correlation;
            }
        }
        for (std::size_t i = 0; i < places.size(); ++i)
            places[i].Information /= shared[i];
    }
    Matrix information{};
    for (const Place& place : places)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                information[i][j] += place.Information * place.Gradient[i] * place.Gradient[j];
    double trace = 0;
    return PositionTrace(information, trace) ? std::sqrt(trace) : infinity;
}

}  // namespace positions
