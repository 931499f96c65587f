#include "region_in_area.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brisolde {

double DistanceToEllipse(double x, double y, double semiMajor, double semiMinor, double bearingDegrees)
{
    const double bearing = bearingDegrees * std::numbers::pi / 180;
    // Along the major axis and across it; the quarter with both positive
    // holds the nearest point of a point there.
    const double u = std::fabs(x * std::sin(bearing) + y * std::cos(bearing));
    const double v = std::fabs(x * std::cos(bearing) - y * std::sin(bearing));
    // Axes out of order or too thin to divide by are taken as near as can be.
    const double a = std::max(semiMajor, semiMinor);
    const double b = std::max(std::min(semiMajor, semiMinor), a * 1e-12);
    if (!(a > 0))
        return std::hypot(x, y);
    if ((u / a) * (u / a) + (v / b) * (v / b) <= 1)
        return 0;
    // The nearest point is (a^2 u / (t + a^2), b^2 v / (t + b^2)) for the t
    // >= 0 where it lies on the ellipse. The excess below falls from
    // positive at t = 0 to negative at `high`, steadily: halving the bracket
    // finds it to the last bit.
    const auto excess = [&](double t) {
        const double p = a * u / (t + a * a);
        const double q = b * v / (t + b * b);
        return p * p + q * q - 1;
    };
    double low = 0;
    double high = std::sqrt(a * a * u * u + b * b * v * v);
    for (int i = 0; i < 200 && low < high; ++i) {
        const double middle = low + (high - low) / 2;
        if (middle <= low || middle >= high)
            break;
        (excess(middle) > 0 ? low : high) = middle;
    }
    const double t = low + (high - low) / 2;
    return std::hypot(u - a * a * u / (t + a * a), v - b * b * v / (t + b * b));
}

bool RegionReachesArea(double latitude, double longitude, const EstimateRegion& region, const ExcludedArea& area)
{
    const double distance = SphereDistance(area.Latitude, area.Longitude, latitude, longitude);
    if (distance <= area.Radius)
        return true;
    // The circle: files give its radius whatever shape is drawn.
    if (region.RadiusMetres > 0 && distance - region.RadiusMetres <= area.Radius)
        return true;
    const double reach = region.SemiMajorMetres;
    if (!(reach > 0) || !(region.SemiMinorMetres >= 0))
        return false;
    // No point of the ellipse is farther than its semi-major axis from the
    // place. Over the few hundred kilometres at most that pass this the
    // plane's distances stay well within a tenth of the sphere's.
    if (distance > (area.Radius + reach) * 1.1 + 1)
        return false;
    const LocalPlane plane(latitude, longitude);
    double x = 0;
    double y = 0;
    plane.ToPlane(area.Latitude, area.Longitude, x, y);
    return DistanceToEllipse(x, y, region.SemiMajorMetres, region.SemiMinorMetres, region.BearingDegrees)
           <= area.Radius;
}

}  // namespace brisolde
