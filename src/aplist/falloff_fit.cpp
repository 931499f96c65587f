#include "falloff_fit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace brisolde {

namespace {

// The antenna above the road, so that no distance is 0.
constexpr double kHeightSquared = 3.0 * 3.0;
// dB per unit of the natural logarithm of the squared distance: 10 log10 d = kDbPerLog * ln(d^2).
constexpr double kDbPerLog = 5.0 / std::numbers::ln10;

// What access points typically have: -40 dBm at 1 m (on the scanner's
// scale, dBm + 149) give or take 6 dB, and a fall-off exponent of 3 give
// or take 0.7 (2 in the open, 4 and more through walls).
constexpr double kTypicalReference = -40.0 + 149.0;
constexpr double kReferenceSpreadDb = 6.0;
constexpr double kTypicalExponent = 3.0;
constexpr double kBluetoothReference = -60.0 + 149.0;
constexpr double kExponentSpread = 0.7;
constexpr double kLeastExponent = 1.5;
constexpr double kGreatestExponent = 6.0;
// No access point is heard much farther than this from where it is: it
// keeps the place from running off where the readings cannot tell.
constexpr double kPlaceSpreadMetres = 300.0;

// The spread of a square's mean reading about the fall-off, before the fit
// has seen it, and how many squares that guess weighs.
constexpr double kTypicalScaleDb = 4.0;
constexpr double kScaleWeight = 2.0;
constexpr double kLeastScaleDb = 0.5;
constexpr double kWinsorScale = 3.0;
constexpr double kStartScaleDb = 8.0;

// Readings farther off the fall-off than kRobustScale times the spread
// pull less (as the absolute value, not the square), those beyond
// kRejectedScale not at all: a fix that jumped, a reflection.
constexpr double kRobustScale = 2.0;
constexpr double kRejectedScale = 6.0;

// Shadowing that walls and trees fix in space is shared by readings near
// one another, falling off as exp(-distance / kShadowingMetres); it moves
// the place as one and does not average out along a pass. Its share of the
// scatter is read from squares within kNeighbourMetres of each other (from
// kLeastNeighbourPairs such pairs on), and squares farther apart than
// kShadowingReach correlation distances are taken as independent.
constexpr double kShadowingMetres = 30.0;
constexpr double kNeighbourMetres = 15.0;
constexpr int kLeastNeighbourPairs = 8;
constexpr double kShadowingReach = 4.0;
// A shared share below this is what independent readings show by chance.
constexpr double kLeastSharedShare = 0.45;
constexpr double kSharedGain = 1.0;
// Near the access point the signal's slope turns the GPS error into a
// scatter shared by neighbours too: the share is read from squares at
// least this far from it.
constexpr double kFarMetres = 30.0;
constexpr std::size_t kMostSharedSquares = 1024;

constexpr double kLongestStepMetres = 25.0;
constexpr double kConvergedMetres = 0.01;

// The robust loss of a residual of `u` spreads.
double Loss(double u)
{
    const double a = std::fabs(u);
    if (a <= kRobustScale)
        return u * u;
    return 2.0 * kRobustScale * std::min(a, kRejectedScale) - kRobustScale * kRobustScale;
}

double RobustWeight(double u)
{
    const double a = std::fabs(u);
    if (a <= kRobustScale)
        return 1.0;
    return a <= kRejectedScale ? kRobustScale / a : 0.0;
}

constexpr std::array<double, 4> kPriorPrecision{
    1.0 / (kPlaceSpreadMetres * kPlaceSpreadMetres), 1.0 / (kPlaceSpreadMetres * kPlaceSpreadMetres),
    1.0 / (kReferenceSpreadDb * kReferenceSpreadDb), 1.0 / (kExponentSpread * kExponentSpread)};

// The residual and its derivatives by the place, the power and the exponent.
struct Term {
    double Residual;
    std::array<double, 4> Slope;  // of the modelled reading
};

Term TermOf(const EstimateCell& cell, const std::array<double, 4>& theta)
{
    const double dx = theta[0] - cell.X;
    const double dy = theta[1] - cell.Y;
    const double squared = dx * dx + dy * dy + kHeightSquared;
    const double logSquared = std::log(squared);
    const double modelled = theta[2] - kDbPerLog * theta[3] * logSquared;
    const double radial = -2.0 * kDbPerLog * theta[3] / squared;
    return {cell.Signal - modelled, {radial * dx, radial * dy, 1.0, -kDbPerLog * logSquared}};
}

// Solves the symmetric positive definite `a` x = b by Cholesky; false when
// `a` is not.
bool Solve(std::array<double, 16> a, std::array<double, 4>& x)
{
    for (int j = 0; j < 4; ++j) {
        double diagonal = a[j * 4 + j];
        for (int k = 0; k < j; ++k)
            diagonal -= a[j * 4 + k] * a[j * 4 + k];
        if (!(diagonal > 0))
            return false;
        a[j * 4 + j] = std::sqrt(diagonal);
        for (int i = j + 1; i < 4; ++i) {
            double value = a[i * 4 + j];
            for (int k = 0; k < j; ++k)
                value -= a[i * 4 + k] * a[j * 4 + k];
            a[i * 4 + j] = value / a[j * 4 + j];
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < i; ++k)
            x[i] -= a[i * 4 + k] * x[k];
        x[i] /= a[i * 4 + i];
    }
    for (int i = 3; i >= 0; --i) {
        for (int k = i + 1; k < 4; ++k)
            x[i] -= a[k * 4 + i] * x[k];
        x[i] /= a[i * 4 + i];
    }
    return true;
}

bool Invert(const std::array<double, 16>& a, std::array<double, 16>& inverse)
{
    for (int column = 0; column < 4; ++column) {
        std::array<double, 4> unit{};
        unit[column] = 1.0;
        if (!Solve(a, unit))
            return false;
        for (int row = 0; row < 4; ++row)
            inverse[row * 4 + column] = unit[row];
    }
    return true;
}

std::size_t Slot(std::uint64_t key, std::size_t mask)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

double FallOffFitter::ScaleAt(std::span<const EstimateCell> cells, const Vector4& theta, double previousDb) const
{
    // The spread of the squares, each residual held to kWinsorScale times
    // the previous spread, with the typical spread as kScaleWeight squares
    // more.
    const double limit = kWinsorScale * kWinsorScale * previousDb * previousDb;
    double squares = kScaleWeight * kTypicalScaleDb * kTypicalScaleDb;
    double count = kScaleWeight;
    for (const EstimateCell& cell : cells) {
        const double r = TermOf(cell, theta).Residual;
        squares += std::min(r * r, limit);
        count += 1;
    }
    return std::max(kLeastScaleDb, std::sqrt(squares / count));
}

void FallOffFitter::BestFallOff(std::span<const EstimateCell> cells, Vector4& theta, double scaleDb) const
{
    // The reading is A + n z with z = -10 log10 d: least squares in A and n
    // with their priors, the robust weights of the present fit.
    const double s2 = scaleDb * scaleDb;
    double w = s2 * kPriorPrecision[2];
    double wz = 0;
    double wzz = s2 * kPriorPrecision[3];
    double ws = s2 * kPriorPrecision[2] * prior_[2];
    double wzs = s2 * kPriorPrecision[3] * prior_[3];
    for (const EstimateCell& cell : cells) {
        const Term term = TermOf(cell, theta);
        const double rho = RobustWeight(term.Residual / scaleDb);
        const double z = term.Slope[3];
        w += rho;
        wz += rho * z;
        wzz += rho * z * z;
        ws += rho * cell.Signal;
        wzs += rho * z * cell.Signal;
    }
    const double det = w * wzz - wz * wz;
    if (!(det > 0))
        return;
    theta[2] = (wzz * ws - wz * wzs) / det;
    theta[3] = std::clamp((w * wzs - wz * ws) / det, kLeastExponent, kGreatestExponent);
}

double FallOffFitter::Cost(std::span<const EstimateCell> cells, const Vector4& theta, double scaleDb) const
{
    double cost = 0;
    for (const EstimateCell& cell : cells)
        cost += Loss(TermOf(cell, theta).Residual / scaleDb);
    for (int k = 0; k < 4; ++k)
        cost += kPriorPrecision[k] * (theta[k] - prior_[k]) * (theta[k] - prior_[k]);
    return cost;
}

double FallOffFitter::Normal(std::span<const EstimateCell> cells, const Vector4& theta, double scaleDb,
                             Matrix4& normal, Vector4& gradient) const
{
    normal.fill(0);
    gradient.fill(0);
    double cost = 0;
    const double precision = 1.0 / (scaleDb * scaleDb);
    for (const EstimateCell& cell : cells) {
        const Term term = TermOf(cell, theta);
        const double u = term.Residual / scaleDb;
        cost += Loss(u);
        const double rho = RobustWeight(u) * precision;
        if (rho == 0)
            continue;
        for (int i = 0; i < 4; ++i) {
            gradient[i] += rho * term.Slope[i] * term.Residual;
            for (int j = 0; j <= i; ++j)
                normal[i * 4 + j] += rho * term.Slope[i] * term.Slope[j];
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < i; ++j)
            normal[j * 4 + i] = normal[i * 4 + j];
        normal[i * 4 + i] += kPriorPrecision[i];
        gradient[i] -= kPriorPrecision[i] * (theta[i] - prior_[i]);
        cost += kPriorPrecision[i] * (theta[i] - prior_[i]) * (theta[i] - prior_[i]);
    }
    return cost;
}

FallOffPriors FallOffPriorsFor(SecurityClass security)
{
    if (RadioKindOf(security) != RadioKind::WiFi)
        return {kBluetoothReference, kTypicalExponent};
    return {kTypicalReference, kTypicalExponent};
}

FallOffFit FallOffFitter::Fit(std::span<const EstimateCell> cells, double x, double y, int iterations)
{
    prior_ = {x, y, priors_.Reference, priors_.Exponent};
    Vector4 theta = prior_;
    double scale = kStartScaleDb;
    BestFallOff(cells, theta, scale);
    scale = ScaleAt(cells, theta, scale);
    double damping = 1e-3;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        Matrix4 normal;
        Vector4 gradient;
        const double cost = Normal(cells, theta, scale, normal, gradient);
        bool accepted = false;
        double moved = 0;
        for (int attempt = 0; attempt < 8 && !accepted; ++attempt) {
            Matrix4 damped = normal;
            for (int i = 0; i < 4; ++i)
                damped[i * 4 + i] *= 1.0 + damping;
            Vector4 step = gradient;
            if (!Solve(damped, step))
                break;
            const double length = std::hypot(step[0], step[1]);
            if (length > kLongestStepMetres) {
                for (double& s : step)
                    s *= kLongestStepMetres / length;
            }
            Vector4 next = theta;
            for (int i = 0; i < 4; ++i)
                next[i] += step[i];
            next[3] = std::clamp(next[3], kLeastExponent, kGreatestExponent);
            if (Cost(cells, next, scale) <= cost) {
                accepted = true;
                moved = std::hypot(next[0] - theta[0], next[1] - theta[1]);
                theta = next;
                damping = std::max(damping * 0.1, 1e-6);
            } else {
                damping *= 10.0;
            }
        }
        if (!accepted || moved < kConvergedMetres)
            break;
        scale = ScaleAt(cells, theta, scale);
    }

    FallOffFit fit;
    fit.X = theta[0];
    fit.Y = theta[1];
    fit.Reference = theta[2];
    fit.Exponent = theta[3];
    fit.ScaleDb = scale;
    fit.Cost = Cost(cells, theta, scale);
    PlaceCovariance(cells, theta, scale, fit);
    return fit;
}

void FallOffFitter::AddSharedShadowing(std::span<const EstimateCell> cells, const Vector4& theta, double scaleDb,
                                       Matrix4& meat)
{
    terms_.clear();
    const double precision = 1.0 / (scaleDb * scaleDb);
    double squares = 0;
    for (const EstimateCell& cell : cells) {
        const Term term = TermOf(cell, theta);
        const double rho = RobustWeight(term.Residual / scaleDb) * precision;
        if (rho == 0)
            continue;
        const double residual = std::clamp(term.Residual, -kRobustScale * scaleDb, kRobustScale * scaleDb);
        squares += residual * residual;
        const bool far = std::hypot(cell.X - theta[0], cell.Y - theta[1]) >= kFarMetres;
        terms_.push_back({cell.X, cell.Y, far, residual, {rho * term.Slope[0], rho * term.Slope[1], rho * term.Slope[2],
                                                     rho * term.Slope[3]}});
    }
    if (terms_.size() < 2)
        return;
    const double variance = squares / static_cast<double>(terms_.size());
    // The pairs below cost the square of the squares: beyond
    // kMostSharedSquares an even share of them stands for the rest.
    if (terms_.size() > kMostSharedSquares) {
        const std::size_t stride = (terms_.size() + kMostSharedSquares - 1) / kMostSharedSquares;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < terms_.size(); i += stride) {
            terms_[kept] = terms_[i];
            for (double& score : terms_[kept].Score)
                score *= static_cast<double>(stride);
            ++kept;
        }
        terms_.resize(kept);
    }
    // The covariance of neighbours' residuals, brought back to distance 0.
    double products = 0;
    double correlations = 0;
    int pairs = 0;
    for (std::size_t i = 0; i < terms_.size(); ++i) {
        for (std::size_t j = i + 1; j < terms_.size(); ++j) {
            const double d = std::hypot(terms_[i].X - terms_[j].X, terms_[i].Y - terms_[j].Y);
            if (d > kNeighbourMetres || !terms_[i].Far || !terms_[j].Far)
                continue;
            products += terms_[i].Residual * terms_[j].Residual;
            correlations += std::exp(-d / kShadowingMetres);
            ++pairs;
        }
    }
    if (pairs < kLeastNeighbourPairs || !(variance > 0))
        return;
    const double shared = std::min(variance, kSharedGain * products / correlations);
    if (!(shared > kLeastSharedShare * variance))
        return;
    const double reach = kShadowingReach * kShadowingMetres;
    for (std::size_t i = 0; i < terms_.size(); ++i) {
        for (std::size_t j = i + 1; j < terms_.size(); ++j) {
            const double d = std::hypot(terms_[i].X - terms_[j].X, terms_[i].Y - terms_[j].Y);
            if (d > reach)
                continue;
            const double c = shared * std::exp(-d / kShadowingMetres);
            const Vector4& a = terms_[i].Score;
            const Vector4& b = terms_[j].Score;
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                    meat[k * 4 + l] += c * (a[k] * b[l] + b[k] * a[l]);
        }
    }
}

void FallOffFitter::PlaceCovariance(std::span<const EstimateCell> cells, const Vector4& theta, double scaleDb,
                                    FallOffFit& fit)
{
    // The sandwich H^-1 B H^-1: H the information the model claims, B that
    // of the scores summed over each stretch of the route, so that readings
    // sharing their shadowing add up as one. With few stretches B is
    // uncertain itself: it leans on the model's own information then.
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(cells.size() * 2, 8));
    slots_.assign(slots, -1);
    scores_.clear();
    stretchKeys_.clear();
    const std::size_t mask = slots - 1;
    Matrix4 model{};
    const double precision = 1.0 / (scaleDb * scaleDb);
    for (const EstimateCell& cell : cells) {
        const Term term = TermOf(cell, theta);
        const double rho = RobustWeight(term.Residual / scaleDb) * precision;
        if (rho == 0)
            continue;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                model[i * 4 + j] += rho * term.Slope[i] * term.Slope[j];
        std::size_t slot = Slot(cell.Stretch, mask);
        while (slots_[slot] >= 0 && stretchKeys_[static_cast<std::size_t>(slots_[slot])] != cell.Stretch)
            slot = (slot + 1) & mask;
        if (slots_[slot] < 0) {
            slots_[slot] = static_cast<std::int32_t>(scores_.size());
            scores_.push_back({});
            stretchKeys_.push_back(cell.Stretch);
        }
        Vector4& score = scores_[static_cast<std::size_t>(slots_[slot])];
        for (int i = 0; i < 4; ++i)
            score[i] += rho * term.Slope[i] * term.Residual;
    }
    Matrix4 information = model;
    for (int i = 0; i < 4; ++i)
        information[i * 4 + i] += kPriorPrecision[i];
    Matrix4 inverse{};
    if (!Invert(information, inverse)) {
        fit.Place = {kPlaceSpreadMetres * kPlaceSpreadMetres, 0, kPlaceSpreadMetres * kPlaceSpreadMetres};
        return;
    }
    const double stretches = static_cast<double>(scores_.size());
    const double modelShare = kScaleWeight / (kScaleWeight + stretches);
    // Residuals of a fit are smaller than the errors: by the parameters it
    // spends, about the place's two.
    const double correction = stretches > 3 ? stretches / (stretches - 2) : 3.0;
    Matrix4 meat{};
    for (const Vector4& score : scores_)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                meat[i * 4 + j] += score[i] * score[j];
    for (int i = 0; i < 16; ++i)
        meat[i] = (1 - modelShare) * correction * meat[i] + modelShare * model[i];
    for (int i = 0; i < 4; ++i)
        meat[i * 4 + i] += kPriorPrecision[i];
    AddSharedShadowing(cells, theta, scaleDb, meat);
    // The position block of inverse * meat * inverse.
    double c[2][2] = {};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    c[a][b] += inverse[a * 4 + i] * meat[i * 4 + j] * inverse[j * 4 + b];
    fit.Place = {c[0][0], 0.5 * (c[0][1] + c[1][0]), c[1][1]};
    fit.Stretches = stretches;
}

}  // namespace brisolde
