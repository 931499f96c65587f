#pragma once

#include "excluded_area.h"
#include "position_estimate.h"

namespace brisolde {

// The distance in a plane from the point (x east, y north) to the filled
// ellipse centred on the origin with semi-axes `semiMajor` >= `semiMinor`
// > 0, its major axis at `bearingDegrees` clockwise from north: 0 for a
// point inside or on it.
double DistanceToEllipse(double x, double y, double semiMajor, double semiMinor, double bearingDegrees);

// Whether the region around a place at `latitude`, `longitude` comes to
// `area`: the place itself inside (haversine, as observations are
// measured), or either shape of the region reaching into it, the circle of
// RadiusMetres (which files give as a radius) or the ellipse (which is drawn
// where the region is Elliptic): each is written or drawn somewhere, so
// neither may cross an area. The circle is measured on the sphere; the
// ellipse in the plane that touches the earth at the place (LocalPlane),
// where the area's centre must lie within its radius of the ellipse. A
// distance equal to the radius reaches in. A region without a radius is the
// place alone.
bool RegionReachesArea(double latitude, double longitude, const EstimateRegion& region, const ExcludedArea& area);

}  // namespace brisolde
