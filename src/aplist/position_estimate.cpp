#include "position_estimate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "coordinate.h"
#include "falloff_fit.h"
#include "field_text.h"
#include "utc_time.h"

namespace brisolde {

// An observation that counts, as the estimate reads it.
struct EstimateReading {
    double Latitude;
    double Longitude;
    std::int32_t Signal;
    std::int64_t Second;  // UTC, -1 when not known
};

// The readings of one 5 m square summed in whole units of kFixedPerMetre,
// so that the sums are the same in whatever order the readings come.
struct EstimateCellSums {
    std::int64_t X;
    std::int64_t Y;
    std::int64_t Signal;
    std::int32_t Count;
    std::int32_t Strongest;
    std::int32_t Place;
    std::uint64_t Key;
};

// Squares within kPlaceMetres of the first one of the place (the strongest).
struct EstimatePlace {
    double X;
    double Y;
    std::int32_t Readings;
};

namespace {

constexpr double kEarthRadiusMetres = 6371008.8;  // the mean radius
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kMetresPerDegree = kEarthRadiusMetres * kRadiansPerDegree;

// Observations this far below the strongest say little about where the
// access point is, only that the car was somewhere in its range.
constexpr std::int32_t kWeakestBelowStrongestDb = 20;
// The readings of one square of this size count as one observation.
constexpr double kCellMetres = 5.0;
constexpr double kFixedPerMetre = 256.0;
// Readings in one square of 8 x 8 cells (40 m) share their shadowing:
// what a place's walls and trees do to the signal stays when the car comes
// back, so driving there again tells nothing new.
constexpr int kCellsPerStretchShift = 3;

// Farther apart than any Wi-Fi range: not the same place. A place needs
// this many readings; fewer far from the others are a fix that jumped.
constexpr double kPlaceMetres = 1500.0;
constexpr std::int32_t kPlaceReadings = 3;
constexpr std::size_t kMostPlaces = 256;
// No access point is heard louder than this at 1 m, nor falls off slower
// than in free space (20 dB for ten times the distance): what a reading
// gives as its greatest distance from the access point.
constexpr double kLoudestReachDbm = -5.0;

// The first guess at the place: the mean of the squares, one dB below the
// strongest weighing 10^(-dB / 15), about the inverse square of its
// distance from the access point. Where the strongest is weak the
// differences tell more of how the signal was shadowed than of distance:
// below kWeakDbm the falloff grows by kFalloffGrowth dB per dB.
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

// Squares that lie within kLineMetres (standard deviation) of one line
// cannot tell on which side of it the access point is. The likeliest place
// on one side is found in at most kFitIterations steps from kSideStartMetres
// off the estimate; it and its mirror image are the two possibilities the
// uncertainty covers, their distance from the estimate taken kModeShare
// times (the likeliest distance off the line is itself uncertain, and the
// access point is nearer the line as often as farther).
constexpr double kLineMetres = 8.0;
constexpr int kFitIterations = 12;
constexpr double kSideStartMetres = 20.0;
constexpr double kModeShare = 0.8;
// Along the line the fit of one side is surer than it should be: where the
// access point is abreast is as uncertain as the shadowing along the road.
constexpr double kSidedInflation = 1.6;
// The covariance along a road rests on a few stretches of it; heard once,
// the readings' own scatter holds it, but heard pass after pass on the same
// stretches the shadowing they share is all it is read from. The 95 %
// region then reaches as far as Hotelling's for the stretches less
// kSpentStretches degrees of freedom would, raised to kRepeatTailsPower
// times the share of readings that repeat a square.
constexpr double kSpentStretches = 2.0;
constexpr double kLeastFreedom = 2.5;
constexpr double kRepeatTailsPower = 1.5;
constexpr double kNormalSquared95 = 5.991464547107979;  // chi-square, 2 degrees of freedom

double RepeatTails95(double stretches, double readingsPerSquare)
{
    const double nu = std::max(stretches - kSpentStretches, kLeastFreedom);
    const double hotelling = nu * (std::pow(0.05, -2.0 / (nu - 1)) - 1);
    const double repeated = 1 - 1 / std::max(1.0, readingsPerSquare);
    return std::pow(std::sqrt(hotelling / kNormalSquared95), kRepeatTailsPower * repeated);
}

// The uncertainty the fit finds, made wider by kInflation for what it
// cannot see (shadowing shared beyond a stretch, the fall-off's own
// shape), and by what the GPS is off by. Calibrated on simulated surveys
// (seeds 11 to 13 and 21 to 23) so that the 68 and 95 % regions hold
// about as many access points as they say.
constexpr double kInflation = 1.25;
constexpr double kGpsMetres = 1.0;

// A longitude difference or position brought into -180 to below 180 degrees.
double WrapLongitude(double degrees)
{
    if (degrees >= 180.0)
        degrees -= 360.0;
    else if (degrees < -180.0)
        degrees += 360.0;
    return degrees;
}

// Stronger first; of equal ones by their place, so that the choice depends
// on the readings alone.
bool Stronger(const EstimateReading& a, const EstimateReading& b)
{
    if (a.Signal != b.Signal)
        return a.Signal > b.Signal;
    return a.Latitude != b.Latitude ? a.Latitude < b.Latitude : a.Longitude < b.Longitude;
}

// The whole number at or below `value`, for a value within the 32-bit range,
// without the library call that std::floor is on processors before SSE4.1.
std::int32_t FloorToInt(double value)
{
    const auto truncated = static_cast<std::int32_t>(value);
    return value < static_cast<double>(truncated) ? truncated - 1 : truncated;
}

std::uint64_t KeyOf(std::int32_t column, std::int32_t row)
{
    return (std::uint64_t{static_cast<std::uint32_t>(column)} << 32) | static_cast<std::uint32_t>(row);
}

// The square of the grid of cells a position falls in, as one key.
std::uint64_t CellKey(double x, double y)
{
    constexpr double kPerMetre = 1.0 / kCellMetres;
    return KeyOf(FloorToInt(x * kPerMetre), FloorToInt(y * kPerMetre));
}

// The stretch a cell lies in.
std::uint64_t StretchKey(std::uint64_t cell)
{
    const auto column = static_cast<std::int32_t>(static_cast<std::uint32_t>(cell >> 32));
    const auto row = static_cast<std::int32_t>(static_cast<std::uint32_t>(cell));
    return KeyOf(column >> kCellsPerStretchShift, row >> kCellsPerStretchShift);
}

std::size_t CellSlot(std::uint64_t key, std::size_t mask)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// A latitude or longitude far outside the 32-bit cell grid cannot occur
// within the earth, but a plane coordinate is kept in range anyway.
double Bounded(double metres)
{
    constexpr double kLimit = 1e9;
    return std::clamp(metres, -kLimit, kLimit);
}

struct Point {
    double X;
    double Y;
};

// The damped fit of the signal's fall-off, dBm = A - 10 n log10(distance),
// with n and A from the observations: from this many observations on, in
// this many steps, each taken half way and at most this long. Where the
// readings scatter about the fall-off by more than kFitScatterDb the fit
// wanders as much as the scatter's square, so it waits for as many more
// observations: (scatter / kFitScatterDb)^2 times.
constexpr std::int32_t kFitObservations = 12;
constexpr double kFitScatterDb = 5.0;
constexpr int kFitSteps = 2;
constexpr double kFitStepShare = 0.5;
constexpr double kLongestFitStepMetres = 15.0;
constexpr double kFitDamping = 0.1;
constexpr double kAntennaHeightMetres = 3.0;
constexpr double kLeastExponent = 2.0;
constexpr double kGreatestExponent = 4.5;

struct Matrix2 {
    double XX = 0;
    double XY = 0;
    double YY = 0;
};

// 10 log10 of the square of the distance from `at`, with the antenna's height.
double TenLogSquaredDistance(const EstimateCell& r, Point at)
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
    double SignalAt(const EstimateCell& from, Point at) const
    {
        return Reference - Exponent / 2.0 * TenLogSquaredDistance(from, at);
    }
};

FallOff FitFallOff(std::span<const EstimateCell> readings, Point at)
{
    // The signal against L = 10 log10 of the squared distance, whose slope is -n / 2.
    double sumL = 0;
    double sumS = 0;
    double sumLL = 0;
    double sumLS = 0;
    for (const EstimateCell& r : readings) {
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
double ScatterDb(std::span<const EstimateCell> readings, Point at, const FallOff& fallOff)
{
    double squares = 0;
    for (const EstimateCell& r : readings) {
        const double residual = r.Signal - fallOff.SignalAt(r, at);
        squares += residual * residual;
    }
    return std::sqrt(squares / static_cast<double>(readings.size()));
}

// One damped Gauss-Newton step of the fit of the fall-off from `at`, with
// `fallOff` (A and n) fitted for the present position.
Point FitStep(std::span<const EstimateCell> readings, Point at, const FallOff& fallOff)
{
    const double exponent = fallOff.Exponent;
    Matrix2 normal;
    Point gradient{0, 0};
    for (const EstimateCell& r : readings) {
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

// The eigenvalues of a covariance and the direction of the larger one's axis.
void Axes(const Covariance2& c, double& major, double& minor, double& angle)
{
    const double mean = (c.XX + c.YY) / 2;
    const double half = std::hypot((c.XX - c.YY) / 2, c.XY);
    major = mean + half;
    minor = std::max(0.0, mean - half);
    angle = 0.5 * std::atan2(2 * c.XY, c.XX - c.YY);  // from east, counter-clockwise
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
// with standard deviations 1 and `minor` (at most 1) along its axes, that
// lies within `radius` of the origin: over the minor axis's value z, the
// share of the major one within sqrt(radius^2 - (minor z)^2). Where the
// circle ends within the distribution's reach the substitution z =
// (radius / minor) sin t makes the integrand smooth; beyond 8 standard
// deviations nothing is left to count. Simpson's rule over kShareSteps.
double ShareWithin(double radius, double minor)
{
    constexpr int kShareSteps = 96;
    constexpr double kReach = 8.0;
    const double reach = radius / minor;
    const auto majorShare = [&](double z) {
        const double left = radius * radius - minor * minor * z * z;
        return left > 0 ? std::erf(std::sqrt(left / 2)) : 0.0;
    };
    const auto density = [](double z) { return std::exp(-z * z / 2) / std::sqrt(2 * std::numbers::pi); };
    double sum = 0;
    if (reach < kReach) {
        const double h = std::numbers::pi / kShareSteps;
        for (int i = 0; i <= kShareSteps; ++i) {
            const double t = -std::numbers::pi / 2 + h * i;
            const double z = reach * std::sin(t);
            const double f = majorShare(z) * density(z) * reach * std::cos(t);
            sum += (i == 0 || i == kShareSteps ? 1 : i % 2 ? 4 : 2) * f;
        }
        return sum * h / 3;
    }
    const double h = 2 * kReach / kShareSteps;
    for (int i = 0; i <= kShareSteps; ++i) {
        const double z = -kReach + h * i;
        sum += (i == 0 || i == kShareSteps ? 1 : i % 2 ? 4 : 2) * majorShare(z) * density(z);
    }
    return sum * h / 3;
}

// The radius, in major standard deviations, of the circle that holds
// `share` of a normal distribution in the plane whose axes are 1 and
// `ratio` (0 to 1): between the ellipse's semi-axes.
double SolveCircleRadius(double share, double ratio)
{
    const double scale = CircleScale(share);
    const double minor = std::max(ratio, 1e-6);
    // The Illinois variant of regula falsi: a handful of steps.
    double low = minor * scale;
    double high = scale;
    double lowShare = ShareWithin(low, minor) - share;
    double highShare = ShareWithin(high, minor) - share;
    if (!(lowShare < 0))
        return low;
    if (!(highShare > 0))
        return high;
    int kept = 0;
    double middle = (low + high) / 2;
    for (int i = 0; i < 40 && high - low > 1e-10 * high; ++i) {
        middle = (low * highShare - high * lowShare) / (highShare - lowShare);
        const double middleShare = ShareWithin(middle, minor) - share;
        if (middleShare == 0)
            return middle;
        if (middleShare < 0) {
            low = middle;
            lowShare = middleShare;
            highShare = kept == -1 ? highShare / 2 : highShare;
            kept = -1;
        } else {
            high = middle;
            highShare = middleShare;
            lowShare = kept == 1 ? lowShare / 2 : lowShare;
            kept = 1;
        }
        if (std::fabs(middleShare) < 1e-12)
            break;
    }
    return middle;
}

// The same from a table of kRatioSteps + 1 ratios, made once for each
// level: writing and drawing call it for every access point. Cubic
// interpolation between the entries keeps it to a millionth.
constexpr int kRatioSteps = 128;
using RadiusTable = std::array<double, kRatioSteps + 3>;  // one more entry each side

RadiusTable MakeRadiusTable(double share)
{
    RadiusTable table{};
    for (int i = 0; i <= kRatioSteps; ++i)
        table[static_cast<std::size_t>(i + 1)] = SolveCircleRadius(share, static_cast<double>(i) / kRatioSteps);
    // Beyond the ends, continued straight.
    table[0] = 2 * table[1] - table[2];
    table[kRatioSteps + 2] = 2 * table[kRatioSteps + 1] - table[kRatioSteps];
    return table;
}

double CircleRadius(EstimateConfidence confidence, double ratio)
{
    static const RadiusTable k68 = MakeRadiusTable(LevelShare(EstimateConfidence::Percent68));
    static const RadiusTable k95 = MakeRadiusTable(LevelShare(EstimateConfidence::Percent95));
    const RadiusTable& table = confidence == EstimateConfidence::Percent95 ? k95 : k68;
    // A ratio that is no number (an endless ellipse) is taken as round.
    const double at = (std::isnan(ratio) ? 1.0 : std::clamp(ratio, 0.0, 1.0)) * kRatioSteps;
    const int i = std::min(static_cast<int>(at), kRatioSteps - 1);
    const double t = at - i;
    // Catmull-Rom through the entries i - 1 to i + 2 (shifted by one).
    const double p0 = table[static_cast<std::size_t>(i)];
    const double p1 = table[static_cast<std::size_t>(i + 1)];
    const double p2 = table[static_cast<std::size_t>(i + 2)];
    const double p3 = table[static_cast<std::size_t>(i + 3)];
    return p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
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
    const double level = confidence == EstimateConfidence::Percent95 ? kWiderTails95 * estimate.Tails95 : 1.0;
    const double major = level * estimate.SigmaMajorMetres;
    const double minor = std::max(level * estimate.SigmaMinorMetres, major * 1e-6);
    // The ellipse of a normal distribution in the plane that holds `share`
    // is the one-sigma ellipse scaled as the round one's circle is.
    const double scale = CircleScale(share);
    region.SemiMajorMetres = major * scale;
    region.SemiMinorMetres = minor * scale;
    region.BearingDegrees = estimate.BearingDegrees;
    region.Elliptic = major >= kEllipticAxisRatio * minor;
    region.RadiusMetres = major * CircleRadius(confidence, minor / major);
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

PositionEstimator::PositionEstimator() : fitter_(std::make_unique<FallOffFitter>()) {}
PositionEstimator::~PositionEstimator() = default;

PositionEstimate PositionEstimator::EstimateStrongestFirst(std::span<const TSurveyPoint> observations)
{
    return Estimate(observations);
}

void PositionEstimator::MakeCells()
{
    const EstimateReading origin = *std::min_element(readings_.begin(), readings_.end(), Stronger);
    originLatitude_ = origin.Latitude;
    originLongitude_ = origin.Longitude;
    strongest_ = origin.Signal;
    const LocalPlane plane(originLatitude_, originLongitude_);

    const std::size_t slots = std::bit_ceil(readings_.size() * 2);
    slots_.assign(slots, -1);
    sums_.clear();
    const std::size_t mask = slots - 1;
    for (const EstimateReading& reading : readings_) {
        double x = 0;
        double y = 0;
        plane.ToPlane(reading.Latitude, reading.Longitude, x, y);
        x = Bounded(x);
        y = Bounded(y);
        const std::uint64_t key = CellKey(x, y);
        std::size_t slot = CellSlot(key, mask);
        while (slots_[slot] >= 0 && sums_[static_cast<std::size_t>(slots_[slot])].Key != key)
            slot = (slot + 1) & mask;
        if (slots_[slot] < 0) {
            slots_[slot] = static_cast<std::int32_t>(sums_.size());
            sums_.push_back({0, 0, 0, 0, 0, 0, key});
        }
        EstimateCellSums& sums = sums_[static_cast<std::size_t>(slots_[slot])];
        sums.X += std::llround(x * kFixedPerMetre);
        sums.Y += std::llround(y * kFixedPerMetre);
        sums.Signal += reading.Signal;
        sums.Strongest = std::max(sums.Strongest, reading.Signal);
        ++sums.Count;
    }
    cells_.clear();
    for (std::size_t i = 0; i < sums_.size(); ++i) {
        const EstimateCellSums& sums = sums_[i];
        const double count = sums.Count;
        cells_.push_back({static_cast<double>(sums.X) / (kFixedPerMetre * count),
                          static_cast<double>(sums.Y) / (kFixedPerMetre * count),
                          static_cast<double>(sums.Signal) / count, sums.Count, sums.Key, StretchKey(sums.Key),
                          static_cast<std::int32_t>(i), 0});
    }
    // Stronger first, then by square: an order of the values alone, in
    // which every sum below comes out the same however the rows came.
    std::sort(cells_.begin(), cells_.end(), [](const EstimateCell& a, const EstimateCell& b) {
        return a.Signal != b.Signal ? a.Signal > b.Signal : a.Key < b.Key;
    });
}

bool PositionEstimator::KeepOnePlace(PositionEstimate& estimate)
{
    places_.clear();
    std::size_t last = 0;
    for (EstimateCell& cell : cells_) {
        const auto near = [&](const EstimatePlace& place) {
            const double dx = cell.X - place.X;
            const double dy = cell.Y - place.Y;
            return dx * dx + dy * dy <= kPlaceMetres * kPlaceMetres;
        };
        std::size_t found = places_.size();
        if (!places_.empty() && near(places_[last])) {
            found = last;
        } else {
            for (std::size_t i = 0; i < places_.size() && found == places_.size(); ++i)
                if (near(places_[i]))
                    found = i;
        }
        if (found == places_.size()) {
            if (places_.size() < kMostPlaces) {
                places_.push_back({cell.X, cell.Y, 0});
            } else {
                // Beyond what any survey has: joined to the nearest.
                double nearest = 0;
                for (std::size_t i = 0; i < places_.size(); ++i) {
                    const double d = std::hypot(cell.X - places_[i].X, cell.Y - places_[i].Y);
                    if (i == 0 || d < nearest) {
                        nearest = d;
                        found = i;
                    }
                }
            }
        }
        places_[found].Readings += cell.Count;
        cell.Place = static_cast<std::int32_t>(found);
        last = found;
    }
    if (places_.size() == 1) {
        if (HeardTooFar(0, estimate))
            return false;
        for (EstimateCellSums& sums : sums_)
            sums.Place = 0;
        return true;
    }

    std::int32_t real = 0;
    std::size_t chosen = places_.size();
    std::size_t busiest = 0;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (places_[i].Readings >= kPlaceReadings) {
            ++real;
            if (chosen == places_.size())
                chosen = i;
        }
        if (places_[i].Readings > places_[busiest].Readings)
            busiest = i;
    }
    if (real >= 2) {
        const LocalPlane plane(originLatitude_, originLongitude_);
        double span = 0;
        for (std::size_t i = 0; i < places_.size(); ++i) {
            if (places_[i].Readings < kPlaceReadings)
                continue;
            double latitudeA = 0;
            double longitudeA = 0;
            plane.FromPlane(places_[i].X, places_[i].Y, latitudeA, longitudeA);
            for (std::size_t j = i + 1; j < places_.size(); ++j) {
                if (places_[j].Readings < kPlaceReadings)
                    continue;
                double latitudeB = 0;
                double longitudeB = 0;
                plane.FromPlane(places_[j].X, places_[j].Y, latitudeB, longitudeB);
                span = std::max(span, DistanceMetres(latitudeA, longitudeA, latitudeB, longitudeB));
            }
        }
        estimate.Latitude = originLatitude_;
        estimate.Longitude = originLongitude_;
        estimate.Observations = static_cast<std::int32_t>(cells_.size());
        estimate.Places = real;
        estimate.SpanMetres = span;
        return false;
    }
    if (chosen == places_.size())
        chosen = busiest;
    if (HeardTooFar(chosen, estimate))
        return false;

    // The readings of the other places left out.
    for (const EstimateCell& cell : cells_)
        sums_[static_cast<std::size_t>(cell.Sums)].Place = cell.Place == static_cast<std::int32_t>(chosen) ? 0 : 1;
    return true;
}

bool PositionEstimator::HeardTooFar(std::size_t place, PositionEstimate& estimate) const
{
    // A reading of S dBm lies at most ReachMetres(S) from the access point,
    // so two readings farther apart than their reaches together come from
    // one that moved (or rides along, heard as loud everywhere).
    const auto reach = [](double signal) {
        return std::pow(10.0, (kLoudestReachDbm - (signal - 149.0)) / 20.0);
    };
    const EstimateCell* loudest = nullptr;
    for (const EstimateCell& cell : cells_) {
        if (cell.Place == static_cast<std::int32_t>(place)) {
            loudest = &cell;
            break;
        }
    }
    if (loudest == nullptr)
        return false;
    const double loudestReach = reach(loudest->Signal);
    std::int32_t beyond = 0;
    double span = 0;
    for (const EstimateCell& cell : cells_) {
        if (cell.Place != static_cast<std::int32_t>(place))
            continue;
        const double d = std::hypot(cell.X - loudest->X, cell.Y - loudest->Y);
        if (d > loudestReach + reach(cell.Signal)) {
            beyond += cell.Count;
            span = std::max(span, d);
        }
    }
    if (beyond < kPlaceReadings)
        return false;
    estimate.Latitude = originLatitude_;
    estimate.Longitude = originLongitude_;
    estimate.Observations = static_cast<std::int32_t>(cells_.size());
    estimate.Places = 2;
    estimate.SpanMetres = span;
    return true;
}

bool PositionEstimator::LeaveOutOthers()
{
    // Only the place's readings down to the cut below its strongest count;
    // the squares laid out again around its strongest.
    std::int32_t strongest = 0;
    for (const EstimateCellSums& sums : sums_)
        if (sums.Place == 0)
            strongest = std::max(strongest, sums.Strongest);
    const std::int32_t cut = strongest - kWeakestBelowStrongestDb;
    const bool others = std::any_of(sums_.begin(), sums_.end(), [](const EstimateCellSums& sums) { return sums.Place != 0; });
    const bool weak = std::any_of(readings_.begin(), readings_.end(),
                                  [&](const EstimateReading& reading) { return reading.Signal < cut; });
    if (!others && !weak)
        return false;
    if (!others) {
        std::erase_if(readings_, [&](const EstimateReading& reading) { return reading.Signal < cut; });
        return true;
    }
    const LocalPlane plane(originLatitude_, originLongitude_);
    const std::size_t mask = slots_.size() - 1;
    std::erase_if(readings_, [&](const EstimateReading& reading) {
        if (reading.Signal < cut)
            return true;
        double x = 0;
        double y = 0;
        plane.ToPlane(reading.Latitude, reading.Longitude, x, y);
        const std::uint64_t key = CellKey(Bounded(x), Bounded(y));
        std::size_t slot = CellSlot(key, mask);
        while (sums_[static_cast<std::size_t>(slots_[slot])].Key != key)
            slot = (slot + 1) & mask;
        return sums_[static_cast<std::size_t>(slots_[slot])].Place != 0;
    });
    return true;
}

void PositionEstimator::Place(PositionEstimate& estimate)
{
    const std::span<const EstimateCell> cells(cells_);
    estimate.Observations = static_cast<std::int32_t>(cells.size());

    // On the scanner's scale: dBm + 149.
    const std::int32_t belowWeak = kWeakDbm + 149 - strongest_;
    const Weights& weightOf =
        belowWeak > 0 ? kWeakWeights[std::min(static_cast<std::size_t>(belowWeak), kWeakLevels - 1)] : kStrongWeights;
    Point guess{0, 0};
    double weights = 0;
    Point centre{0, 0};
    for (const EstimateCell& cell : cells) {
        const auto below = static_cast<std::size_t>(std::clamp<long>(std::lround(strongest_ - cell.Signal), 0,
                                                                      kWeakestBelowStrongestDb));
        const double w = weightOf[below];
        guess.X += w * cell.X;
        guess.Y += w * cell.Y;
        weights += w;
        centre.X += cell.X;
        centre.Y += cell.Y;
    }
    guess = {guess.X / weights, guess.Y / weights};
    const LocalPlane plane(originLatitude_, originLongitude_);
    if (estimate.Observations < kRadiusObservations) {
        plane.FromPlane(guess.X, guess.Y, estimate.Latitude, estimate.Longitude);
        return;
    }

    Point at = guess;
    if (cells.size() >= static_cast<std::size_t>(kFitObservations)) {
        FallOff fallOff = FitFallOff(cells, at);
        const double scatter = ScatterDb(cells, at, fallOff) / kFitScatterDb;
        if (static_cast<double>(cells.size()) >= kFitObservations * std::max(1.0, scatter * scatter)) {
            for (int step = 0; step < kFitSteps; ++step) {
                if (step > 0)
                    fallOff = FitFallOff(cells, at);
                at = FitStep(cells, at, fallOff);
            }
        }
    }
    // The uncertainty of the place from the likelihood of the readings there.
    const FallOffFit fit = fitter_->Fit(cells, at.X, at.Y, 0);
    Covariance2 covariance{kInflation * kInflation * fit.Place.XX, kInflation * kInflation * fit.Place.XY,
                           kInflation * kInflation * fit.Place.YY};

    // Squares along one line cannot tell on which side of it the access
    // point is: the likeliest place on one side, and its mirror image on the
    // other, are the two possibilities the uncertainty covers.
    const auto count = static_cast<double>(cells.size());
    centre = {centre.X / count, centre.Y / count};
    Covariance2 spread;
    for (const EstimateCell& cell : cells) {
        spread.XX += (cell.X - centre.X) * (cell.X - centre.X) / count;
        spread.XY += (cell.X - centre.X) * (cell.Y - centre.Y) / count;
        spread.YY += (cell.Y - centre.Y) * (cell.Y - centre.Y) / count;
    }
    double major = 0;
    double minor = 0;
    double angle = 0;
    Axes(spread, major, minor, angle);
    if (minor <= kLineMetres * kLineMetres) {
        estimate.OneSided = true;
        const Point across{-std::sin(angle), std::cos(angle)};
        const double off = (at.X - centre.X) * across.X + (at.Y - centre.Y) * across.Y;
        const double side = off >= 0 ? 1.0 : -1.0;
        const Point start{at.X + side * kSideStartMetres * across.X, at.Y + side * kSideStartMetres * across.Y};
        const FallOffFit sided = fitter_->Fit(cells, start.X, start.Y, kFitIterations);
        // The two modes about the estimate, with the fit's covariance
        // averaged with its mirror image: only the parts along and across
        // the line stay.
        const Covariance2& p = sided.Place;
        const Point along{std::cos(angle), std::sin(angle)};
        const double alongVariance = kSidedInflation * kSidedInflation * (
            along.X * along.X * p.XX + 2 * along.X * along.Y * p.XY + along.Y * along.Y * p.YY);
        const double acrossVariance =
            across.X * across.X * p.XX + 2 * across.X * across.Y * p.XY + across.Y * across.Y * p.YY;
        const double sidedOff = (sided.X - centre.X) * across.X + (sided.Y - centre.Y) * across.Y;
        const Point modes[2] = {{sided.X, sided.Y},
                                {sided.X - 2 * sidedOff * across.X, sided.Y - 2 * sidedOff * across.Y}};
        covariance = {};
        for (const Point& mode : modes) {
            const double dx = kModeShare * (mode.X - at.X);
            const double dy = kModeShare * (mode.Y - at.Y);
            covariance.XX += dx * dx / 2;
            covariance.XY += dx * dy / 2;
            covariance.YY += dy * dy / 2;
        }
        double readings = 0;
        for (const EstimateCell& cell : cells)
            readings += cell.Count;
        estimate.Tails95 = RepeatTails95(sided.Stretches, readings / count);
        covariance.XX += alongVariance * along.X * along.X + acrossVariance * across.X * across.X;
        covariance.XY += alongVariance * along.X * along.Y + acrossVariance * across.X * across.Y;
        covariance.YY += alongVariance * along.Y * along.Y + acrossVariance * across.Y * across.Y;
    }

    plane.FromPlane(at.X, at.Y, estimate.Latitude, estimate.Longitude);
    covariance.XX += kGpsMetres * kGpsMetres;
    covariance.YY += kGpsMetres * kGpsMetres;
    Axes(covariance, major, minor, angle);
    estimate.SigmaMajorMetres = std::sqrt(major);
    estimate.SigmaMinorMetres = std::sqrt(minor);
    // Clockwise from north, 0 to below 180.
    double bearing = 90.0 - angle / kRadiansPerDegree;
    bearing = std::fmod(bearing, 180.0);
    if (bearing < 0)
        bearing += 180.0;
    estimate.BearingDegrees = bearing >= 180.0 ? 0.0 : bearing;
}

PositionEstimate PositionEstimator::Estimate(std::span<const TSurveyPoint> observations)
{
    // Every reading counts toward the places an access point was heard in;
    // of the place it is estimated in, those down to the cut below its
    // strongest.
    readings_.clear();
    for (const TSurveyPoint& point : observations) {
        if (!HasSignalReading(point))
            continue;
        double latitude = 0;
        double longitude = 0;
        if (!ReadFix(FieldText(point.Latitude), FieldText(point.Longitude), latitude, longitude))
            continue;
        const std::int64_t second =
            HasLocalTime(point) ? -1 : UtcSeconds(point.Date, FieldText(point.Time));
        readings_.push_back({latitude, longitude, point.Signal, second});
    }
    if (readings_.empty())
        return {};
    // The observations are of one MAC, and so of one kind of radio.
    fitter_->SetPriors(FallOffPriorsFor(observations.front().Security));

    MakeCells();
    PositionEstimate estimate;
    if (!KeepOnePlace(estimate))
        return estimate;
    if (LeaveOutOthers())
        MakeCells();
    Place(estimate);
    for (const EstimateReading& reading : readings_) {
        if (reading.Second < 0)
            continue;
        if (estimate.FirstSecond < 0 || reading.Second < estimate.FirstSecond)
            estimate.FirstSecond = reading.Second;
        estimate.LastSecond = std::max(estimate.LastSecond, reading.Second);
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
