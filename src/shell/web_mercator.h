#pragma once

// Web Mercator, the projection of the usual raster tile servers: at zoom z
// the world is a square of 256 * 2^z pixels, x growing eastward from 180°W
// and y southward from the latitude where the square ends (about 85.05°N).

namespace brisolde {

inline constexpr double kMaxMercatorLatitude = 85.0511287798066;
inline constexpr int kTileSize = 256;
inline constexpr int kMinMapZoom = 0;
inline constexpr int kMaxMapZoom = 19;

struct GeoPoint {
    double Latitude = 0;
    double Longitude = 0;
};

// A place on the world square of side 1: (0, 0) is its north-west corner.
struct WorldPoint {
    double X = 0;
    double Y = 0;
};

// Whether both coordinates are numbers: anything else has no place on the map.
bool IsPlace(GeoPoint point);

// Latitudes beyond the square's edge are taken at the edge, longitudes
// beyond ±180° at ±180°. `point` must be a place.
WorldPoint ToWorld(GeoPoint point);
GeoPoint ToGeo(WorldPoint point);

// The side of the world square at a zoom level, in pixels.
double WorldPixels(int zoom);

// Ground metres per pixel at a latitude (the projection's scale there).
double MetresPerPixel(double latitude, int zoom);

// A ground length near a latitude in world units (the square's side is 1).
double MetresToWorld(double metres, double latitude);

// The tiles, inclusive, that cover a rectangle given in world pixels,
// clipped to the world; empty when the rectangle misses it.
struct TileRange {
    int FirstX = 0;
    int FirstY = 0;
    int LastX = -1;
    int LastY = -1;
    bool IsEmpty() const { return LastX < FirstX || LastY < FirstY; }
};
TileRange TilesCovering(int zoom, double left, double top, double width, double height);

}  // namespace brisolde
