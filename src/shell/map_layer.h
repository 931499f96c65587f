#pragma once

#include <QImage>
#include <QString>
#include <QPoint>
#include <QPointF>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "map_data.h"
#include "map_style.h"
#include "map_trace.h"
#include "web_mercator.h"

namespace brisolde {

// Where the map looks: a zoom level, and the world pixel at the top left
// corner of a view of Width × Height pixels. Left and Top are whole, so that
// tiles and dots land on pixels: a place is drawn in the pixel that holds
// its world pixel.
struct MapViewport {
    int Zoom = 0;
    double Left = 0;
    double Top = 0;
    int Width = 0;
    int Height = 0;

    double Scale() const { return WorldPixels(Zoom); }
    QPointF ToScreen(WorldPoint point) const { return {point.X * Scale() - Left, point.Y * Scale() - Top}; }
    QPoint PixelOf(WorldPoint point) const;
    WorldPoint ToWorld(QPointF screen) const { return {(screen.x() + Left) / Scale(), (screen.y() + Top) / Scale()}; }
};

// Where the places of each dot size begin, band of latitude by band: a
// view visits only the bands it shows.
struct DrawingBands {
    double North = 0;    // world Y of the first band's top
    double PerUnit = 0;  // bands per world unit of Y; 0 when every place lies in the first
    std::vector<std::uint32_t> Starts;  // per size and band, then one more: the end

    // Calls visit(first, end) for each size's run of places in bands that
    // reach from world Y top to bottom, the largest dots first.
    template <typename Visit>
    void ForEachRun(double top, double bottom, Visit&& visit) const;
};

// How a radius is drawn: a circle, or where it is long and thin an ellipse
// whose semi-major axis is the radius (in world units) and whose minor one
// is Minor, its major axis at Bearing radians clockwise from north.
struct RadiusShape {
    float Minor = 0;  // 0: a circle
    float Bearing = 0;
};

// Access points projected and put in the order they are drawn (weaker
// first, so that stronger ones lie on top; then north to south). Many of
// them take a while: they can be prepared away from the window's thread.
class PreparedAccessPoints {
public:
    PreparedAccessPoints() = default;
    explicit PreparedAccessPoints(MapAccessPoints accessPoints);

private:
    friend class MapLayer;
    std::vector<MapPlace> places_;
    std::vector<WorldPoint> world_;
    std::vector<double> radii_;  // in world units (the square's side is 1); 0 for none
    std::vector<RadiusShape> shapes_;
    std::vector<QString> labels_;
    std::vector<bool> ticked_;
    DrawingBands bands_;
};

// The survey's part of the map, projected once and drawn for any viewport:
// the observations as a faint trace counted per pixel, the excluded areas
// hatched, the radii as circles or ellipses and the ticked access points as dots
// coloured by security and sized by signal.
class MapLayer {
public:
    MapLayer();

    void SetObservations(MapTrace trace) { trace_ = std::move(trace); }
    void SetAccessPoints(PreparedAccessPoints accessPoints);
    // Ticks each access point whose Id has a true entry, unticks the others.
    void SetTicks(std::vector<bool> tickedById);
    void SetAreas(const std::vector<MapArea>& areas);

    // The places of the access points, in the order they are drawn.
    const std::vector<MapPlace>& Places() const { return places_; }
    WorldPoint WorldPosition(std::size_t index) const { return world_[index]; }
    QString Label(int id) const;

    // The drawn place whose dot covers `pixel`, the top one; its index in
    // Places(), or nothing.
    std::optional<std::size_t> PlaceAt(const MapViewport& viewport, QPoint pixel) const;

    // The world rectangle that holds every observation and access point.
    struct Bounds {
        WorldPoint TopLeft;
        WorldPoint BottomRight;
    };
    std::optional<Bounds> DataBounds() const;

    // Draws onto `image` (ARGB32 premultiplied, the viewport's size, made
    // transparent first).
    void Render(const MapViewport& viewport, QImage& image);

private:
    void RenderObservations(const MapViewport& viewport, QImage& image);
    void RenderAreasAndRadii(const MapViewport& viewport, QImage& image) const;
    void RenderAccessPoints(const MapViewport& viewport, QImage& image);

    void ChooseDotImages();

    MapTrace trace_;
    std::vector<MapPlace> places_;
    std::vector<WorldPoint> world_;
    std::vector<double> radii_;
    std::vector<RadiusShape> shapes_;
    std::vector<QString> labels_;
    std::vector<bool> ticked_;
    DrawingBands bands_;
    std::vector<std::uint8_t> sprites_;  // the dot image of each place, if it is drawn
    struct Area {
        WorldPoint Centre;
        double Radius = 0;  // in world units
    };
    std::vector<Area> areas_;

    // One dot image per security class and size code, with the pixels of
    // each of its rows that are not transparent.
    struct Dot {
        int Radius = 0;
        QImage Image;  // 2 * Radius + 1 pixels a side
        std::vector<std::pair<int, int>> Footprint;  // [first, end) of each row
    };
    std::array<Dot, kSecurityClassCount * kSizeCodeCount> dots_;
    std::vector<std::uint8_t> counts_;  // per pixel: observations there, up to 255
    std::vector<std::uint64_t> covered_;  // a bit per pixel: opaque already
    struct ShownDot {
        int X = 0;
        int Y = 0;
        std::uint8_t Sprite = 0;
    };
    std::vector<std::uint8_t> largestCentred_;  // per pixel: the largest radius of a dot centred there
    std::vector<ShownDot> shownDots_;          // the dots in view, the top one first
    std::vector<std::uint32_t> stripStarts_;  // where each strip's dots begin in stripDots_
    std::vector<std::uint32_t> stripDots_;    // indices into shownDots_, strip by strip
};

}  // namespace brisolde
