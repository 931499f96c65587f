#include "position_estimate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "coordinate.h"
#include "field_text.h"

namespace brisolde {

// An observation that counts, as the estimate reads it.
struct EstimateReading {
    double X;  // metres east of the strongest observation
    double Y;  // metres north of it
    double Latitude;
    double Longitude;
    std::int32_t Signal;
    std::uint32_t Sequence;
};

namespace {

constexpr double kEarthRadiusMetres = 6371008.8;  // the mean radius
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kMetresPerDegree = kEarthRadiusMetres * kRadiansPerDegree;

// Observations this far below the strongest say little about where the
// access point is, only that the car was somewhere in its range.
constexpr std::int32_t kWeakestBelowStrongestDb = 20;
// Of the observations in one square of this size only the strongest counts.
constexpr double kCellMetres = 5.0;
// An observation dB below the strongest weighs 10^(-dB / 15), about the
// inverse square of its distance from the access point. Where the strongest
// is weak the differences tell more of how the signal was shadowed than of
// distance: below kWeakDbm the falloff grows by kFalloffGrowth dB per dB.
constexpr double kWeightFalloffDb = 15.0;
constexpr std::int32_t kWeakDbm = -75;
constexpr double kFalloffGrowth = 2.0;
using Weights = std::array<double, kWeakestBelowStrongestDb + 1>;

Weights WeightsFor(double falloffDb)
{
    Weights weights{};
    for (std::size_t db = 0; db < weights.size(); ++db)
        weights[db] = std::pow(10.0, -static_cast<double>(db) / falloffDb);
    return weights;
}

const Weights kStrongWeights = WeightsFor(kWeightFalloffDb);

// The weights where the strongest reading is weak, by how far below kWeakDbm
// it is (down to the weakest reading, -99 dBm).
constexpr std::size_t kWeakLevels = kWeakDbm - (-100) + 1;
const std::array<Weights, kWeakLevels> kWeakWeights = [] {
    std::array<Weights, kWeakLevels> weights{};
    for (std::size_t below = 1; below < kWeakLevels; ++below)
        weights[below] = WeightsFor(kWeightFalloffDb + kFalloffGrowth * static_cast<double>(below));
    return weights;
}();

// How much an observation pulls across the way the car was going, against
// along it. Its neighbours in time give that way when they lie at least
// kLeastStepMetres and at most kLongestStepMetres from it; an observation
// without one (a parked car, a lone fix) pulls the same in every direction.
constexpr double kAcrossPull = 0.5;
constexpr double kLeastStepMetres = 0.5;
constexpr double kLongestStepMetres = 40.0;

// The fit of the signal's fall-off, dBm = A - 10 n log10(distance), with n
// and A from the observations: from this many observations on, in this
// many steps, each taken half way and at most this long. Damped toward the
// mean: the fit is sure of itself only where the observations surround the
// access point. Where the readings scatter about the fall-off by more than
// kFitScatterDb the fit wanders as much as the scatter's square, so it
// waits for as many more observations: (scatter / kFitScatterDb)^2 times.
constexpr std::int32_t kFitObservations = 12;
constexpr double kFitScatterDb = 5.0;
constexpr int kFitSteps = 2;
constexpr double kFitStepShare = 0.5;
constexpr double kLongestFitStepMetres = 15.0;
constexpr double kFitDamping = 0.1;
constexpr double kAntennaHeightMetres = 3.0;  // above the road, so that no distance is 0
constexpr double kLeastExponent = 2.0;
constexpr double kGreatestExponent = 4.5;

// The radius: kRadiusScale * (spread / observations)^kRadiusPower metres,
// at least kLeastRadiusMetres (what the GPS itself is off by). Fitted on
// simulated drives so that about 70 percent of access points lie within it.
constexpr double kRadiusScale = 7.7;
constexpr double kRadiusPower = 0.625;
constexpr double kLeastRadiusMetres = 5.0;

// A longitude difference or position brought into -180 to below 180 degrees.
double WrapLongitude(double degrees)
{
    if (degrees >= 180.0)
        degrees -= 360.0;
    else if (degrees < -180.0)
        degrees += 360.0;
    return degrees;
}

// Stronger first; of equal ones the earlier line, as Strongest chooses.
bool Stronger(const EstimateReading& a, const EstimateReading& b)
{
    return a.Signal != b.Signal ? a.Signal > b.Signal : a.Sequence < b.Sequence;
}

// The whole number at or below `value`, for a value within the 32-bit range,
// without the library call that std::floor is on processors before SSE4.1.
std::int32_t FloorToInt(double value)
{
    const auto truncated = static_cast<std::int32_t>(value);
    return value < static_cast<double>(truncated) ? truncated - 1 : truncated;
}

// The square of the grid of cells a position falls in, as one key.
std::uint64_t CellKey(const EstimateReading& reading)
{
    constexpr double kPerMetre = 1.0 / kCellMetres;
    const std::int32_t column = FloorToInt(reading.X * kPerMetre);
    const std::int32_t row = FloorToInt(reading.Y * kPerMetre);
    return (std::uint64_t{static_cast<std::uint32_t>(column)} << 32) | static_cast<std::uint32_t>(row);
}

std::size_t CellSlot(std::uint64_t key, std::size_t mask)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

struct Point {
    double X;
    double Y;
};

// A symmetric 2 x 2 matrix and its sums.
struct Matrix2 {
    double XX = 0;
    double XY = 0;
    double YY = 0;
};

// The way the car was going at `readings[i]`, from its neighbours in time
// (the readings are in time order); (0, 0) when they do not tell.
Point Heading(std::span<const EstimateReading> readings, std::size_t i)
{
    const auto near = [&](std::size_t j) {
        const double dx = readings[j].X - readings[i].X;
        const double dy = readings[j].Y - readings[i].Y;
        const double squared = dx * dx + dy * dy;
        return squared >= kLeastStepMetres * kLeastStepMetres && squared <= kLongestStepMetres * kLongestStepMetres;
    };
    const EstimateReading& from = i > 0 && near(i - 1) ? readings[i - 1] : readings[i];
    const EstimateReading& to = i + 1 < readings.size() && near(i + 1) ? readings[i + 1] : readings[i];
    const double dx = to.X - from.X;
    const double dy = to.Y - from.Y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < kLeastStepMetres)
        return {0, 0};
    return {dx / length, dy / length};
}

// The weighted mean in which each reading pulls along its heading fully and
// across it by kAcrossPull: the point where the sum of the weighted pulls
// is zero.
Point DirectedMean(std::span<const EstimateReading> readings, std::int32_t strongest, const Weights& weightOf)
{
    Matrix2 sum;
    Point pulled{0, 0};
    double weights = 0;
    Point plain{0, 0};
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const EstimateReading& r = readings[i];
        const double w = weightOf[static_cast<std::size_t>(strongest - r.Signal)];
        const Point t = Heading(readings, i);
        Matrix2 pull{1, 0, 1};
        if (t.X != 0 || t.Y != 0) {
            // t t' + kAcrossPull n n', with n the normal of t.
            pull = {t.X * t.X + kAcrossPull * t.Y * t.Y, (1 - kAcrossPull) * t.X * t.Y,
                    t.Y * t.Y + kAcrossPull * t.X * t.X};
        }
        sum.XX += w * pull.XX;
        sum.XY += w * pull.XY;
        sum.YY += w * pull.YY;
        pulled.X += w * (pull.XX * r.X + pull.XY * r.Y);
        pulled.Y += w * (pull.XY * r.X + pull.YY * r.Y);
        weights += w;
        plain.X += w * r.X;
        plain.Y += w * r.Y;
    }
    const double det = sum.XX * sum.YY - sum.XY * sum.XY;
    const double trace = sum.XX + sum.YY;
    if (!(det > 1e-12 * trace * trace))
        return {plain.X / weights, plain.Y / weights};
    return {(sum.YY * pulled.X - sum.XY * pulled.Y) / det, (sum.XX * pulled.Y - sum.XY * pulled.X) / det};
}

// 10 log10 of the square of the distance from `at`, with the antenna's height.
double TenLogSquaredDistance(const EstimateReading& r, Point at)
{
    const double dx = at.X - r.X;
    const double dy = at.Y - r.Y;
    return 10.0 * std::log10(dx * dx + dy * dy + kAntennaHeightMetres * kAntennaHeightMetres);
}

// The fall-off dBm = A - 10 n log10(distance) that fits the readings best
// for an access point at `at`: n and A by least squares.
struct FallOff {
    double Exponent;  // n
    double Reference;  // A
    // What the fall-off says the reading at `from` should have been.
    double SignalAt(const EstimateReading& from, Point at) const
    {
        return Reference - Exponent / 2.0 * TenLogSquaredDistance(from, at);
    }
};

FallOff FitFallOff(std::span<const EstimateReading> readings, Point at)
{
    // The signal against L = 10 log10 of the squared distance, whose slope is -n / 2.
    double sumL = 0;
    double sumS = 0;
    double sumLL = 0;
    double sumLS = 0;
    for (const EstimateReading& r : readings) {
        const double l = TenLogSquaredDistance(r, at);
        sumL += l;
        sumS += r.Signal;
        sumLL += l * l;
        sumLS += l * r.Signal;
    }
    const auto count = static_cast<double>(readings.size());
    const double varianceL = sumLL / count - (sumL / count) * (sumL / count);
    double exponent = varianceL > 1e-9 ? -2.0 * (sumLS / count - (sumL / count) * (sumS / count)) / varianceL : 3.0;
    exponent = std::clamp(exponent, kLeastExponent, kGreatestExponent);
    return {exponent, sumS / count + exponent / 2.0 * sumL / count};
}

// How far, in dB (root mean square), the readings lie from `fallOff`, the
// fall-off that fits them best for an access point at `at`.
double ScatterDb(std::span<const EstimateReading> readings, Point at, const FallOff& fallOff)
{
    double squares = 0;
    for (const EstimateReading& r : readings) {
        const double residual = r.Signal - fallOff.SignalAt(r, at);
        squares += residual * residual;
    }
    return std::sqrt(squares / static_cast<double>(readings.size()));
}

// One damped Gauss-Newton step of the fit of the fall-off from `at`, with
// `fallOff` (A and n) fitted for the present position.
Point FitStep(std::span<const EstimateReading> readings, Point at, const FallOff& fallOff)
{
    const double exponent = fallOff.Exponent;
    Matrix2 normal;
    Point gradient{0, 0};
    for (const EstimateReading& r : readings) {
        const double dx = at.X - r.X;
        const double dy = at.Y - r.Y;
        const double squared = dx * dx + dy * dy + kAntennaHeightMetres * kAntennaHeightMetres;
        const double residual = r.Signal - fallOff.SignalAt(r, at);
        const double slope = -exponent * 10.0 / std::numbers::ln10 / squared;
        const double jx = slope * dx;
        const double jy = slope * dy;
        normal.XX += jx * jx;
        normal.XY += jx * jy;
        normal.YY += jy * jy;
        gradient.X += jx * residual;
        gradient.Y += jy * residual;
    }
    const double damping = kFitDamping * (normal.XX + normal.YY);
    normal.XX += damping;
    normal.YY += damping;
    const double det = normal.XX * normal.YY - normal.XY * normal.XY;
    if (!(det > 1e-12))
        return at;
    Point step{(normal.YY * gradient.X - normal.XY * gradient.Y) / det,
               (normal.XX * gradient.Y - normal.XY * gradient.X) / det};
    const double length = std::sqrt(step.X * step.X + step.Y * step.Y);
    if (length > kLongestFitStepMetres) {
        step.X *= kLongestFitStepMetres / length;
        step.Y *= kLongestFitStepMetres / length;
    }
    return {at.X + kFitStepShare * step.X, at.Y + kFitStepShare * step.Y};
}

double CalibratedRadius(std::span<const EstimateReading> readings, std::int32_t strongest, const Weights& weightOf,
                        Point at)
{
    double weights = 0;
    double squares = 0;
    for (const EstimateReading& r : readings) {
        const double w = weightOf[static_cast<std::size_t>(strongest - r.Signal)];
        weights += w;
        squares += w * ((r.X - at.X) * (r.X - at.X) + (r.Y - at.Y) * (r.Y - at.Y));
    }
    const double spread = std::sqrt(squares / weights);
    const double radius = kRadiusScale * std::pow(spread / static_cast<double>(readings.size()), kRadiusPower);
    return std::max(radius, kLeastRadiusMetres);
}

// The radius, in standard deviations, of the circle that holds `share` of a
// round normal distribution in the plane.
double CircleScale(double share)
{
    return std::sqrt(-2.0 * std::log(1.0 - share));
}

double LevelShare(EstimateConfidence confidence)
{
    return confidence == EstimateConfidence::Percent95 ? 0.95 : 0.68;
}

// The share of a normal distribution in the plane, centred on the origin
// with standard deviations `major` and `minor` along its axes, that lies
// within `radius` of the origin. In polar coordinates the radial integral
// is closed, and the angular one is periodic and smooth, where the
// trapezoid rule converges fast.
double ShareWithin(double radius, double major, double minor)
{
    constexpr int kSteps = 64;
    double sum = 0;
    for (int i = 0; i < kSteps; ++i) {
        const double angle = 2.0 * std::numbers::pi * (i + 0.5) / kSteps;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double q = c * c / (major * major) + s * s / (minor * minor);
        sum += -std::expm1(-radius * radius * q / 2.0) / q;
    }
    return sum / kSteps / (major * minor);
}

}  // namespace

std::int32_t ConfidencePercent(EstimateConfidence confidence)
{
    return confidence == EstimateConfidence::Percent95 ? 95 : 68;
}

EstimateRegion RegionAt(const PositionEstimate& estimate, EstimateConfidence confidence)
{
    EstimateRegion region;
    if (!estimate.HasRadius())
        return region;
    const double share = LevelShare(confidence);
    const double major = estimate.SigmaMajorMetres;
    const double minor = std::max(estimate.SigmaMinorMetres, major * 1e-6);
    // The ellipse of a normal distribution in the plane that holds `share`
    // is the one-sigma ellipse scaled as the round one's circle is.
    const double scale = CircleScale(share);
    region.SemiMajorMetres = major * scale;
    region.SemiMinorMetres = minor * scale;
    region.BearingDegrees = estimate.BearingDegrees;
    region.Elliptic = major >= kEllipticAxisRatio * minor;
    if (major == minor) {
        region.RadiusMetres = major * scale;
        return region;
    }
    // The circle's radius lies between the ellipse's two semi-axes.
    double low = minor * scale;
    double high = major * scale;
    for (int i = 0; i < 60 && high - low > 1e-9 * high; ++i) {
        const double middle = (low + high) / 2;
        (ShareWithin(middle, major, minor) < share ? low : high) = middle;
    }
    region.RadiusMetres = (low + high) / 2;
    return region;
}

LocalPlane::LocalPlane(double latitude, double longitude)
    : latitude_(latitude),
      longitude_(longitude),
      polar_(std::fabs(latitude) > kPolarLatitude),
      metresPerLongitudeDegree_(kMetresPerDegree * std::cos(latitude * kRadiansPerDegree))
{
    if (!polar_)
        return;
    const double phi = latitude * kRadiansPerDegree;
    const double lambda = longitude * kRadiansPerDegree;
    up_ = UnitVector(latitude, longitude);
    east_ = {-std::sin(lambda), std::cos(lambda), 0.0};
    north_ = {-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda), std::cos(phi)};
}

void LocalPlane::ToPlane(double latitude, double longitude, double& x, double& y) const
{
    if (!polar_) {
        x = WrapLongitude(longitude - longitude_) * metresPerLongitudeDegree_;
        y = (latitude - latitude_) * kMetresPerDegree;
        return;
    }
    const Vector u = UnitVector(latitude, longitude);
    x = Dot(u, east_) * kEarthRadiusMetres;
    y = Dot(u, north_) * kEarthRadiusMetres;
}

void LocalPlane::FromPlane(double x, double y, double& latitude, double& longitude) const
{
    if (!polar_) {
        latitude = latitude_ + y / kMetresPerDegree;
        longitude = WrapLongitude(longitude_ + x / metresPerLongitudeDegree_);
        return;
    }
    const double e = x / kEarthRadiusMetres;
    const double n = y / kEarthRadiusMetres;
    const double up = std::sqrt(std::max(0.0, 1.0 - e * e - n * n));
    Vector u{};
    for (std::size_t i = 0; i < 3; ++i)
        u[i] = up * up_[i] + e * east_[i] + n * north_[i];
    latitude = std::atan2(u[2], std::hypot(u[0], u[1])) / kRadiansPerDegree;
    longitude = WrapLongitude(std::atan2(u[1], u[0]) / kRadiansPerDegree);
}

LocalPlane::Vector LocalPlane::UnitVector(double latitude, double longitude)
{
    const double phi = latitude * kRadiansPerDegree;
    const double lambda = longitude * kRadiansPerDegree;
    return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

bool HasSignalReading(const TSurveyPoint& point)
{
    // On the scanner's scale: dBm + 149.
    return point.Signal > 49 && point.Signal < 149;
}

PositionEstimator::PositionEstimator() = default;
PositionEstimator::~PositionEstimator() = default;

PositionEstimate PositionEstimator::Estimate(std::span<const TSurveyPoint> observations)
{
    return Estimate(observations, false);
}

PositionEstimate PositionEstimator::EstimateStrongestFirst(std::span<const TSurveyPoint> observations)
{
    return Estimate(observations, true);
}

PositionEstimate PositionEstimator::Estimate(std::span<const TSurveyPoint> observations, bool strongestFirst)
{
    readings_.clear();
    // Observations below the cut of the strongest seen so far are never
    // read: the cut only rises. Strongest first, none after the first of
    // them is above it.
    std::int32_t strongest = 0;  // below every reading
    for (const TSurveyPoint& point : observations) {
        if (!HasSignalReading(point))
            continue;
        if (point.Signal < strongest - kWeakestBelowStrongestDb) {
            if (strongestFirst)
                break;
            continue;
        }
        double latitude = 0;
        double longitude = 0;
        if (!ReadFix(FieldText(point.Latitude), FieldText(point.Longitude), latitude, longitude))
            continue;
        readings_.push_back({0, 0, latitude, longitude, point.Signal, point.Sequence});
        strongest = std::max(strongest, point.Signal);
    }
    if (readings_.empty())
        return {};

    const EstimateReading origin = *std::min_element(readings_.begin(), readings_.end(), Stronger);
    const LocalPlane plane(origin.Latitude, origin.Longitude);

    // Of each cell the strongest reading, moved to the front.
    const std::size_t slots = std::bit_ceil(readings_.size() * 2);
    cells_.assign(slots, -1);
    const std::size_t mask = slots - 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        EstimateReading reading = readings_[i];
        if (reading.Signal < strongest - kWeakestBelowStrongestDb)
            continue;
        plane.ToPlane(reading.Latitude, reading.Longitude, reading.X, reading.Y);
        const std::uint64_t key = CellKey(reading);
        for (std::size_t slot = CellSlot(key, mask);; slot = (slot + 1) & mask) {
            const std::int32_t held = cells_[slot];
            if (held < 0) {
                cells_[slot] = static_cast<std::int32_t>(kept);
                readings_[kept++] = reading;
                break;
            }
            EstimateReading& other = readings_[static_cast<std::size_t>(held)];
            if (CellKey(other) == key) {
                if (Stronger(reading, other))
                    other = reading;
                break;
            }
        }
    }
    // In time order, which also makes the sums below the same whatever the
    // order of the observations.
    const std::span<EstimateReading> used(readings_.data(), kept);
    std::sort(used.begin(), used.end(), [](const EstimateReading& a, const EstimateReading& b) {
        return a.Sequence != b.Sequence ? a.Sequence < b.Sequence : Stronger(a, b);
    });

    // On the scanner's scale: dBm + 149.
    const std::int32_t belowWeak = kWeakDbm + 149 - strongest;
    const Weights& weightOf =
        belowWeak > 0 ? kWeakWeights[std::min(static_cast<std::size_t>(belowWeak), kWeakLevels - 1)] : kStrongWeights;

    Point at = DirectedMean(used, strongest, weightOf);
    if (kept >= static_cast<std::size_t>(kFitObservations)) {
        FallOff fallOff = FitFallOff(used, at);
        const double scatter = ScatterDb(used, at, fallOff) / kFitScatterDb;
        if (static_cast<double>(kept) >= kFitObservations * std::max(1.0, scatter * scatter)) {
            for (int step = 0; step < kFitSteps; ++step) {
                if (step > 0)
                    fallOff = FitFallOff(used, at);
                at = FitStep(used, at, fallOff);
            }
        }
    }

    PositionEstimate estimate;
    plane.FromPlane(at.X, at.Y, estimate.Latitude, estimate.Longitude);
    estimate.Observations = static_cast<std::int32_t>(kept);
    if (estimate.Observations >= kRadiusObservations) {
        const double radius = CalibratedRadius(used, strongest, weightOf, at);
        estimate.SigmaMajorMetres = estimate.SigmaMinorMetres = radius / CircleScale(0.68);
    }
    return estimate;
}

PositionEstimate EstimatePosition(std::span<const TSurveyPoint> observations)
{
    PositionEstimator estimator;
    return estimator.Estimate(observations);
}

double DistanceMetres(double latitudeA, double longitudeA, double latitudeB, double longitudeB)
{
    const double phiA = latitudeA * kRadiansPerDegree;
    const double phiB = latitudeB * kRadiansPerDegree;
    const double dPhi = phiB - phiA;
    const double dLambda = WrapLongitude(longitudeB - longitudeA) * kRadiansPerDegree;
    const double h = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                     std::cos(phiA) * std::cos(phiB) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace brisolde
