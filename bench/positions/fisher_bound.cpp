#include "fisher_bound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace positions {

namespace {

// A reading is heard when it rounds to kWeakestHeardDbm or more.
constexpr double kThresholdDbm = kWeakestHeardDbm - 0.5;
constexpr double kRoundingVariance = 1.0 / 12.0;
// Places where the access point is heard less often than this tell nothing
// (z = (threshold - mean) / sigma: heard once in 3.5 million).
constexpr double kFarthestZ = 5.0;
// Where the shadowing is shared between places, those heard once in 740 or
// more often are taken together with their covariance; those heard more
// rarely, a few per cent of the information, each weighs as much less as the
// shadowing it shares with them (divided by the sum of its correlations):
// less than they tell, and far cheaper.
constexpr double kJointZ = 3.0;

using Matrix = std::array<std::array<double, 4>, 4>;

struct Place {
    GroundPoint At;
    std::array<double, 4> Gradient;  // of the mean reading by x, y, A, n
    double OwnVariance;              // what is not shadowing: the GPS error's share and the rounding
    double Variance;                 // all of it
    double Efficiency;               // the share of a full reading's information the censoring leaves
    double Z;                        // (threshold - mean) / sigma
};

double NormalDensity(double z)
{
    return std::exp(-0.5 * z * z) / std::sqrt(2.0 * std::numbers::pi);
}

double NormalBelow(double z)
{
    return 0.5 * std::erfc(-z / std::numbers::sqrt2);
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

// The information of readings whose shadowing is shared between places,
// sigma^2 exp(-distance / kShadowingCorrelationMetres), their own variance
// beside it: G' E^1/2 C^-1 E^1/2 G, C the readings' covariance and E the
// censoring's efficiency of each, exact without censoring and where the
// shadowing is independent. False when C is not positive definite.
bool CorrelatedInformation(const std::vector<Place>& places, double sigmaDb, Matrix& information)
{
    const std::size_t m = places.size();
    std::vector<double> c(m * m);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            const double metres = std::hypot(places[i].At.X - places[j].At.X, places[i].At.Y - places[j].At.Y);
            c[i * m + j] = sigmaDb * sigmaDb * std::exp(-metres / kShadowingCorrelationMetres)
                           + (i == j ? places[i].OwnVariance : 0.0);
        }
    }
    // Cholesky, the lower triangle in place.
    for (std::size_t j = 0; j < m; ++j) {
        double diagonal = c[j * m + j];
        for (std::size_t k = 0; k < j; ++k)
            diagonal -= c[j * m + k] * c[j * m + k];
        if (!(diagonal > 0))
            return false;
        const double root = std::sqrt(diagonal);
        c[j * m + j] = root;
        for (std::size_t i = j + 1; i < m; ++i) {
            double value = c[i * m + j];
            for (std::size_t k = 0; k < j; ++k)
                value -= c[i * m + k] * c[j * m + k];
            c[i * m + j] = value / root;
        }
    }
    // Y = L^-1 E^1/2 G, and the information Y'Y.
    std::vector<std::array<double, 4>> y(m);
    for (std::size_t i = 0; i < m; ++i) {
        const double scale = std::sqrt(places[i].Efficiency);
        for (int p = 0; p < 4; ++p) {
            double value = scale * places[i].Gradient[static_cast<std::size_t>(p)];
            for (std::size_t k = 0; k < i; ++k)
                value -= c[i * m + k] * y[k][static_cast<std::size_t>(p)];
            y[i][static_cast<std::size_t>(p)] = value / c[i * m + i];
        }
    }
    for (const auto& row : y)
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                information[a][b] += row[static_cast<std::size_t>(a)] * row[static_cast<std::size_t>(b)];
    return true;
}

}  // namespace

double CensoredInformation(double z, double missed)
{
    const double below = NormalBelow(z);
    const double density = NormalDensity(z);
    const double heard = (1.0 - missed) * ((1.0 - below) + z * density);
    const double notHeard = missed + (1.0 - missed) * below;
    const double censored = notHeard > 1e-300 ? (1.0 - missed) * density * (1.0 - missed) * density / notHeard : 0.0;
    return heard + censored;
}

double PositionBound(const AccessPoint& ap, const Scenario& scenario, const std::vector<GroundPoint>& route)
{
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
                          variance - scenario.ShadowingDb * scenario.ShadowingDb, variance,
                          CensoredInformation(z, scenario.MissedShare), z});
    }
    Matrix information{};
    if (scenario.ShadowingKind == Shadowing::Independent) {
        for (const Place& place : places)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    information[i][j] += place.Efficiency / place.Variance * place.Gradient[i] * place.Gradient[j];
    } else {
        const auto rare = std::partition(places.begin(), places.end(), [](const Place& p) {
            return p.Z <= kJointZ;
        });
        const std::vector<Place> joint(places.begin(), rare);
        const std::vector<Place> apart(rare, places.end());
        if (!CorrelatedInformation(joint, scenario.ShadowingDb, information))
            return infinity;
        for (std::size_t i = 0; i < apart.size(); ++i) {
            double shared = 0;
            for (const Place& other : apart)
                shared += std::exp(-std::hypot(apart[i].At.X - other.At.X, apart[i].At.Y - other.At.Y)
                                   / kShadowingCorrelationMetres);
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b)
                    information[a][b] += apart[i].Efficiency / (apart[i].Variance * shared) * apart[i].Gradient[a]
                                         * apart[i].Gradient[b];
        }
    }
    double trace = 0;
    return PositionTrace(information, trace) ? std::sqrt(trace) : infinity;
}

}  // namespace positions
