/*
 * Maps latitude and longitude to a unit square and back, and scales that square to pixels and
 * tiles. WorldPixels gives the scale to both MetresPerPixel and TilesCovering, so its zoom clamp
 * holds for them too. No state is kept between calls.
 */
#include "web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brisolde {

namespace {

constexpr double kEquatorMetres = 40075016.685578488;  // 2π × 6,378,137 m, the projection's sphere

}  // namespace

bool IsPlace(GeoPoint point)
{
    return !std::isnan(point.Latitude) && !std::isnan(point.Longitude);
}

WorldPoint ToWorld(GeoPoint point)
{
    // Clamped before the sine is taken: at a pole one side of the fraction below would reach 0.
    // The equator gives a logarithm of 0, so y is 0.5.
    const double latitude = std::clamp(point.Latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    const double longitude = std::clamp(point.Longitude, -180.0, 180.0);
    const double sine = std::sin(latitude * std::numbers::pi / 180.0);
    const double y = 0.5 - std::log((1.0 + sine) / (1.0 - sine)) / (4.0 * std::numbers::pi);
    return {(longitude + 180.0) / 360.0, std::clamp(y, 0.0, 1.0)};
}

GeoPoint ToGeo(WorldPoint point)
{
    const double n = std::numbers::pi * (1.0 - 2.0 * point.Y);
    return {std::atan(std::sinh(n)) * 180.0 / std::numbers::pi, point.X * 360.0 - 180.0};
}

double WorldPixels(int zoom)
{
    return std::ldexp(static_cast<double>(kTileSize), std::clamp(zoom, kMinMapZoom, kMaxMapZoom));
}

double MetresPerPixel(double latitude, int zoom)
{
    const double clamped = std::clamp(latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    return kEquatorMetres * std::cos(clamped * std::numbers::pi / 180.0) / WorldPixels(zoom);
}

double MetresToWorld(double metres, double latitude)
{
    // At zoom 0 the world is one tile wide, so the divisor is the whole parallel: about 20,037,508
    // m at 60°.
    return metres / (MetresPerPixel(latitude, 0) * kTileSize);
}

TileRange TilesCovering(int zoom, double left, double top, double width, double height)
{
    const double tiles = WorldPixels(zoom) / kTileSize;
    const double right = left + width;
    const double bottom = top + height;
    // Tested before the clamp below, which would turn a rectangle off the world into edge tiles.
    if (width <= 0 || height <= 0 || right <= 0 || bottom <= 0 || left >= tiles * kTileSize ||
        top >= tiles * kTileSize)
        return {};
    const int last = static_cast<int>(tiles) - 1;
    // At zoom 1, left 0 and width 256 end just under 256, in tile 0; 256 itself would add tile 1.
    auto tile = [last](double pixels) { return std::clamp(static_cast<int>(std::floor(pixels / kTileSize)), 0, last); };
    // The right and bottom edges are outside the rectangle.
    return {tile(left), tile(top), tile(std::nextafter(right, left)), tile(std::nextafter(bottom, top))};
}

}  // namespace brisolde
