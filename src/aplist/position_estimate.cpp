#include "position_estimate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "coordinate.h"
#include "field_text.h"

namespace brisolde {

namespace {

constexpr double kEarthRadiusMetres = 6371008.8;  // the mean radius
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kMetresPerDegree = kEarthRadiusMetres * kRadiansPerDegree;

// Observations this far below the strongest say little about where the
// access point is, only that the car was somewhere in its range.
constexpr std::int32_t kWeakestBelowStrongestDb = 20;
// Of the observations in one square of this size only the strongest counts.
constexpr double kCellMetres = 5.0;

// 10^(-dB / 15) for dB = 0 to kWeakestBelowStrongestDb below the strongest.
constexpr int kWeightFalloffDb = 15;
const std::array<double, kWeakestBelowStrongestDb + 1> kWeights = [] {
    std::array<double, kWeakestBelowStrongestDb + 1> weights{};
    for (std::size_t db = 0; db < weights.size(); ++db)
        weights[db] = std::pow(10.0, -static_cast<double>(db) / kWeightFalloffDb);
    return weights;
}();

// A longitude difference or position brought into -180 to below 180 degrees.
double WrapLongitude(double degrees)
{
    if (degrees >= 180.0)
        degrees -= 360.0;
    else if (degrees < -180.0)
        degrees += 360.0;
    return degrees;
}

// Metres east and north of an origin. Away from the poles a degree of
// longitude is taken as long as at the origin, which over the few hundred
// metres an access point is heard is exact to centimetres. Near a pole the
// meridians meet within that range, so the positions are taken to the plane
// that touches the earth at the origin instead.
class LocalPlane {
public:
    LocalPlane(double latitude, double longitude) : latitude_(latitude), longitude_(longitude)
    {
        polar_ = std::fabs(latitude) > kPolarLatitude;
        const double phi = latitude * kRadiansPerDegree;
        const double lambda = longitude * kRadiansPerDegree;
        metresPerLongitudeDegree_ = kMetresPerDegree * std::cos(phi);
        origin_ = UnitVector(latitude, longitude);
        east_ = {-std::sin(lambda), std::cos(lambda), 0.0};
        north_ = {-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda), std::cos(phi)};
    }

    void ToPlane(double latitude, double longitude, double& x, double& y) const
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

    void FromPlane(double x, double y, double& latitude, double& longitude) const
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
            u[i] = up * origin_[i] + e * east_[i] + n * north_[i];
        latitude = std::atan2(u[2], std::hypot(u[0], u[1])) / kRadiansPerDegree;
        longitude = WrapLongitude(std::atan2(u[1], u[0]) / kRadiansPerDegree);
    }

private:
    using Vector = std::array<double, 3>;
    static constexpr double kPolarLatitude = 80.0;

    static Vector UnitVector(double latitude, double longitude)
    {
        const double phi = latitude * kRadiansPerDegree;
        const double lambda = longitude * kRadiansPerDegree;
        return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
    }
    static double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

    double latitude_;
    double longitude_;
    bool polar_;
    double metresPerLongitudeDegree_;
    Vector origin_;
    Vector east_;
    Vector north_;
};

// The square of the cell grid a position in the plane falls in, as one key.
std::uint64_t CellKey(double x, double y)
{
    const auto column = static_cast<std::int32_t>(std::floor(x / kCellMetres));
    const auto row = static_cast<std::int32_t>(std::floor(y / kCellMetres));
    return (std::uint64_t{static_cast<std::uint32_t>(column)} << 32) | static_cast<std::uint32_t>(row);
}

std::size_t CellSlot(std::uint64_t key, std::size_t mask)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// How far from the estimate the access point probably is, from the spread
// of the observations around it: a drive that passes the access point on
// one side only spreads them along the road, about as far as the access
// point is from it. The factors are fitted on simulated drives.
double CalibratedRadius(double spreadMetres, std::int32_t observations)
{
    constexpr double kSpreadFactor = 0.8;
    constexpr double kFloorMetres = 5.0;
    (void)observations;
    return kFloorMetres + kSpreadFactor * spreadMetres;
}

}  // namespace

bool HasSignalReading(const TSurveyPoint& point)
{
    // On the scanner's scale: dBm + 149.
    return point.Signal > 49 && point.Signal < 149;
}

PositionEstimate PositionEstimator::Estimate(std::span<const TSurveyPoint> observations)
{
    readings_.clear();
    // Those below the cut of the strongest seen so far are never read: the
    // cut only rises.
    std::int32_t strongest = 0;  // below every reading
    for (const TSurveyPoint& point : observations) {
        if (!HasSignalReading(point) || point.Signal < strongest - kWeakestBelowStrongestDb)
            continue;
        double latitude = 0;
        double longitude = 0;
        if (!ReadFix(FieldText(point.Latitude), FieldText(point.Longitude), latitude, longitude))
            continue;
        readings_.push_back({0, 0, latitude, longitude, point.Signal, point.Sequence});
        strongest = std::max(strongest, point.Signal);
    }
    if (readings_.empty())
        return {};

    // The strongest reading, of equal ones the earliest line, as Strongest
    // chooses.
    const auto stronger = [](const Reading& a, const Reading& b) {
        return a.Signal != b.Signal ? a.Signal > b.Signal : a.Sequence < b.Sequence;
    };
    const Reading origin = *std::min_element(readings_.begin(), readings_.end(), stronger);
    const LocalPlane plane(origin.Latitude, origin.Longitude);

    // Of each cell the strongest reading.
    std::size_t slots = std::bit_ceil(readings_.size() * 2);
    cells_.assign(slots, -1);
    const std::size_t mask = slots - 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        Reading reading = readings_[i];
        if (reading.Signal < strongest - kWeakestBelowStrongestDb)
            continue;
        plane.ToPlane(reading.Latitude, reading.Longitude, reading.X, reading.Y);
        const std::uint64_t key = CellKey(reading.X, reading.Y);
        std::size_t slot = CellSlot(key, mask);
        for (;; slot = (slot + 1) & mask) {
            const std::int32_t held = cells_[slot];
            if (held < 0) {
                cells_[slot] = static_cast<std::int32_t>(kept);
                readings_[kept++] = reading;
                break;
            }
            Reading& other = readings_[static_cast<std::size_t>(held)];
            if (CellKey(other.X, other.Y) == key) {
                if (stronger(reading, other))
                    other = reading;
                break;
            }
        }
    }

    double weightSum = 0;
    double xSum = 0;
    double ySum = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        const Reading& reading = readings_[i];
        const double weight = kWeights[static_cast<std::size_t>(strongest - reading.Signal)];
        weightSum += weight;
        xSum += weight * reading.X;
        ySum += weight * reading.Y;
    }
    const double x = xSum / weightSum;
    const double y = ySum / weightSum;

    PositionEstimate estimate;
    plane.FromPlane(x, y, estimate.Latitude, estimate.Longitude);
    estimate.Observations = static_cast<std::int32_t>(kept);
    if (estimate.Observations >= kRadiusObservations) {
        double spread = 0;
        for (std::size_t i = 0; i < kept; ++i) {
            const Reading& reading = readings_[i];
            const double weight = kWeights[static_cast<std::size_t>(strongest - reading.Signal)];
            spread += weight * ((reading.X - x) * (reading.X - x) + (reading.Y - y) * (reading.Y - y));
        }
        estimate.RadiusMetres = CalibratedRadius(std::sqrt(spread / weightSum), estimate.Observations);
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
