/*
 * Reduces an estimate to the text it is written as, counts the access points on which two sets of
 * placements differ in that text, and tests whether a place falls in an estimate's region. Since
 * text is compared, a difference too small to change a printed digit does not count. Both the text
 * and the region test take their regions from RegionAt, and nothing is kept between calls.
 */
#include "estimate_checks.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace positions {

std::string WrittenEstimate(const brisolde::PositionEstimate& e)
{
    char text[256];
    if (e.Moving()) {
        std::snprintf(text, sizeof text, "moving %d %.0f", e.Places, e.SpanMetres);
        return text;
    }
    if (!e.Exists())
        return "none";
    int size = std::snprintf(text, sizeof text, "%.7f %.7f %d%s", e.Latitude, e.Longitude, e.Observations,
                             e.OneSided ? " one-sided" : "");
    if (e.HasRadius()) {
        for (const brisolde::EstimateConfidence level :
             {brisolde::EstimateConfidence::Percent68, brisolde::EstimateConfidence::Percent95}) {
            const brisolde::EstimateRegion r = brisolde::RegionAt(e, level);
            // size is the offset of the terminating zero, so each level's text is written over it.
            size += std::snprintf(text + size, sizeof text - static_cast<std::size_t>(size), " %.0f %.0f %.0f %.0f%s",
                                  r.RadiusMetres, r.SemiMajorMetres, r.SemiMinorMetres, r.BearingDegrees,
                                  r.Elliptic ? " elliptic" : "");
        }
    }
    return text;
}

std::size_t WrittenDifferently(const Placements& a, const Placements& b)
{
    std::size_t differences = 0;
    for (const auto& [mac, placed] : a) {
        const auto other = b.find(mac);
        if (other == b.end() || WrittenEstimate(placed.Estimate) != WrittenEstimate(other->second.Estimate))
            ++differences;
    }
    // The first loop has counted what b lacks, so this adds only what a lacks: {p, q} against {q,
    // r}, with q written alike, gives 1 for p and 1 for r, 2 in all.
    for (const auto& [mac, placed] : b)
        differences += a.count(mac) ? 0 : 1;
    return differences;
}

bool InsideRegion(double latitude, double longitude, const brisolde::PositionEstimate& estimate,
                  brisolde::EstimateConfidence level)
{
    const brisolde::EstimateRegion region = brisolde::RegionAt(estimate, level);
    if (!region.Elliptic)
        return brisolde::DistanceMetres(latitude, longitude, estimate.Latitude, estimate.Longitude)
               <= region.RadiusMetres;
    const brisolde::LocalPlane plane(estimate.Latitude, estimate.Longitude);
    double east = 0;
    double north = 0;
    plane.ToPlane(latitude, longitude, east, north);
    // The major axis points along the bearing, clockwise from north.
    const double bearing = region.BearingDegrees * std::numbers::pi / 180.0;
    // Turns east and north into the ellipse's axes: at bearing 90 a place 30 m east has along = 30
    // and across = 0. The sign of across does not matter, as it is squared below.
    const double along = east * std::sin(bearing) + north * std::cos(bearing);
    const double across = east * std::cos(bearing) - north * std::sin(bearing);
    const double a = along / region.SemiMajorMetres;
    const double b = across / region.SemiMinorMetres;
    return a * a + b * b <= 1.0;
}

}  // namespace positions
