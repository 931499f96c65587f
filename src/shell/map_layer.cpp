#include "map_layer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace brisolde {

namespace {

// The trace grows darker with the observations in a pixel.
constexpr int kTraceAlphaFirst = 60;
constexpr int kTraceAlphaStep = 30;
constexpr int kTraceAlphaMost = 210;

// The dots of access points hide radii smaller than themselves.
constexpr double kSmallestRadiusPixels = kLargestDotRadius + 1;

// A premultiplied pixel over another.
inline QRgb Over(QRgb source, QRgb destination)
{
    const std::uint32_t inverse = 255 - qAlpha(source);
    std::uint32_t rb = (destination & 0x00FF00FFu) * inverse;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((destination >> 8) & 0x00FF00FFu) * inverse;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
    return source + (rb | ag);
}

std::size_t DotImageIndex(SecurityClass security, int sizeCode)
{
    const auto securityIndex = std::min(static_cast<std::size_t>(security), kSecurityClassCount - 1);
    return securityIndex * kSizeCodeCount + static_cast<std::size_t>(DotRadius(sizeCode) - DotRadius(0));
}

QImage MakeDotImage(QColor fill, int radius)
{
    const int side = 2 * radius + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 170), 1.0));
    painter.setBrush(fill);
    // Centred on the middle pixel's centre; the outline's outer edge meets
    // the image's edge.
    const double r = radius - 0.5;
    painter.drawEllipse(QPointF(radius + 0.5, radius + 0.5), r, r);
    return image;
}

// Whether a circle shows in a view of the given size, and whether it covers
// all of it.
enum class CircleInView { Outside, Crossing, Covering };
CircleInView PlaceCircle(QPointF centre, double radius, int width, int height)
{
    const double nearX = std::clamp(centre.x(), 0.0, static_cast<double>(width));
    const double nearY = std::clamp(centre.y(), 0.0, static_cast<double>(height));
    if (std::hypot(centre.x() - nearX, centre.y() - nearY) > radius)
        return CircleInView::Outside;
    const double farX = std::max(std::abs(centre.x()), std::abs(centre.x() - width));
    const double farY = std::max(std::abs(centre.y()), std::abs(centre.y() - height));
    return std::hypot(farX, farY) <= radius ? CircleInView::Covering : CircleInView::Crossing;
}

// A circle of any size as a polygon that strays less than half a pixel from
// it: the painter's own ellipses lose their shape at the sizes a large area
// reaches when the map is zoomed in.
QPolygonF CirclePolygon(QPointF centre, double radius)
{
    const int corners =
        std::clamp(static_cast<int>(std::ceil(std::numbers::pi / std::acos(std::max(0.0, 1.0 - 0.5 / radius)))), 16, 8192);
    QPolygonF polygon;
    polygon.reserve(corners);
    for (int i = 0; i < corners; ++i) {
        const double angle = 2 * std::numbers::pi * i / corners;
        polygon.append(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    }
    return polygon;
}

}  // namespace

QPoint MapViewport::PixelOf(WorldPoint point) const
{
    const QPointF screen = ToScreen(point);
    return {static_cast<int>(std::floor(screen.x())), static_cast<int>(std::floor(screen.y()))};
}

MapLayer::MapLayer()
{
    for (std::size_t security = 0; security < kSecurityClassCount; ++security) {
        for (int size = 0; size < kSizeCodeCount; ++size) {
            dotImages_[DotImageIndex(static_cast<SecurityClass>(security), size)] =
                MakeDotImage(QColor::fromRgb(kSecurityColors[security]), DotRadius(size));
        }
    }
}

void MapLayer::SetObservations(const std::vector<GeoPoint>& observations)
{
    observations_.clear();
    observations_.reserve(observations.size());
    for (const GeoPoint& point : observations)
        observations_.push_back(ToWorld(point));
}

void MapLayer::SetAccessPoints(std::vector<MapAccessPoint> accessPoints)
{
    // Weaker first: the stronger dots are drawn over them.
    std::stable_sort(accessPoints.begin(), accessPoints.end(),
                     [](const MapAccessPoint& a, const MapAccessPoint& b) { return a.SizeCode < b.SizeCode; });
    accessPoints_ = std::move(accessPoints);
    accessPointPlaces_.clear();
    radii_.clear();
    sprites_.clear();
    accessPointPlaces_.reserve(accessPoints_.size());
    radii_.reserve(accessPoints_.size());
    sprites_.reserve(accessPoints_.size());
    for (const MapAccessPoint& point : accessPoints_) {
        accessPointPlaces_.push_back(ToWorld(point.Position));
        const double radius = point.RadiusMetres.value_or(0);
        radii_.push_back(radius > 0 ? MetresToWorld(radius, point.Position.Latitude) : 0);
        sprites_.push_back(static_cast<std::uint8_t>(DotImageIndex(point.Security, point.SizeCode)));
    }
}

void MapLayer::SetAreas(const std::vector<MapArea>& areas)
{
    areas_.clear();
    for (const MapArea& area : areas) {
        if (area.RadiusMetres > 0)
            areas_.push_back({ToWorld(area.Centre), MetresToWorld(area.RadiusMetres, area.Centre.Latitude)});
    }
}

std::optional<std::size_t> MapLayer::AccessPointAt(const MapViewport& viewport, QPoint pixel) const
{
    // The last drawn is on top.
    for (std::size_t i = accessPoints_.size(); i-- > 0;) {
        if (!accessPoints_[i].Ticked)
            continue;
        const QPoint centre = viewport.PixelOf(accessPointPlaces_[i]);
        const int radius = DotRadius(accessPoints_[i].SizeCode);
        const int dx = pixel.x() - centre.x();
        const int dy = pixel.y() - centre.y();
        if (dx * dx + dy * dy <= radius * radius)
            return i;
    }
    return std::nullopt;
}

std::optional<MapLayer::Bounds> MapLayer::DataBounds() const
{
    if (observations_.empty() && accessPointPlaces_.empty())
        return std::nullopt;
    Bounds bounds{{1, 1}, {0, 0}};
    auto take = [&bounds](WorldPoint point) {
        bounds.TopLeft.X = std::min(bounds.TopLeft.X, point.X);
        bounds.TopLeft.Y = std::min(bounds.TopLeft.Y, point.Y);
        bounds.BottomRight.X = std::max(bounds.BottomRight.X, point.X);
        bounds.BottomRight.Y = std::max(bounds.BottomRight.Y, point.Y);
    };
    std::for_each(observations_.begin(), observations_.end(), take);
    std::for_each(accessPointPlaces_.begin(), accessPointPlaces_.end(), take);
    return bounds;
}

void MapLayer::Render(const MapViewport& viewport, QImage& image)
{
    image.fill(Qt::transparent);
    if (viewport.Width <= 0 || viewport.Height <= 0)
        return;
    RenderObservations(viewport, image);
    RenderAreasAndRadii(viewport, image);
    RenderAccessPoints(viewport, image);
}

void MapLayer::RenderObservations(const MapViewport& viewport, QImage& image)
{
    const int width = viewport.Width;
    const int height = viewport.Height;
    counts_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const double scale = viewport.Scale();
    const double left = viewport.Left;
    const double top = viewport.Top;
    for (const WorldPoint& point : observations_) {
        const double x = point.X * scale - left;
        const double y = point.Y * scale - top;
        if (x >= 0 && y >= 0 && x < width && y < height) {
            std::uint8_t& count = counts_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(x)];
            count = static_cast<std::uint8_t>(count + (count != 255));
        }
    }

    std::array<QRgb, 256> shades{};
    for (int count = 1; count < 256; ++count) {
        const int alpha = std::min(kTraceAlphaMost, kTraceAlphaFirst + kTraceAlphaStep * (count - 1));
        shades[static_cast<std::size_t>(count)] = qPremultiply(qRgba(qRed(kDriveColor), qGreen(kDriveColor),
                                                                     qBlue(kDriveColor), alpha));
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* counts = counts_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (counts[x])
                line[x] = shades[counts[x]];
        }
    }
}

void MapLayer::RenderAreasAndRadii(const MapViewport& viewport, QImage& image) const
{
    const double scale = viewport.Scale();
    QPainter painter(&image);
    const QColor areaColor = QColor::fromRgb(kAreaColor);
    QColor hatch = areaColor;
    hatch.setAlpha(150);
    for (const Area& area : areas_) {
        const QPointF centre = viewport.ToScreen(area.Centre);
        const double radius = area.Radius * scale;
        switch (PlaceCircle(centre, radius, viewport.Width, viewport.Height)) {
        case CircleInView::Outside:
            break;
        case CircleInView::Covering:
            painter.fillRect(QRect(0, 0, viewport.Width, viewport.Height), QBrush(hatch, Qt::BDiagPattern));
            break;
        case CircleInView::Crossing:
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(areaColor, 1.5));
            painter.setBrush(QBrush(hatch, Qt::BDiagPattern));
            painter.drawPolygon(CirclePolygon(centre, radius));
            break;
        }
    }

    // Radii are many: thin, plain circles.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    std::size_t lastSecurity = kSecurityClassCount;
    for (std::size_t i = 0; i < accessPoints_.size(); ++i) {
        const double radius = radii_[i] * scale;
        if (!accessPoints_[i].Ticked || radius < kSmallestRadiusPixels)
            continue;
        const QPointF centre = viewport.ToScreen(accessPointPlaces_[i]);
        const CircleInView place = PlaceCircle(centre, radius, viewport.Width, viewport.Height);
        if (place != CircleInView::Crossing)
            continue;
        const auto security = static_cast<std::size_t>(accessPoints_[i].Security);
        if (security != lastSecurity) {
            QColor color = QColor::fromRgb(kSecurityColors[std::min(security, kSecurityClassCount - 1)]);
            color.setAlpha(200);
            painter.setPen(QPen(color, 1.0));
            lastSecurity = security;
        }
        const QPoint pixel = viewport.PixelOf(accessPointPlaces_[i]);
        if (radius < viewport.Width + viewport.Height)
            painter.drawEllipse(QPointF(pixel.x() + 0.5, pixel.y() + 0.5), radius, radius);
        else
            painter.drawPolygon(CirclePolygon(QPointF(pixel.x() + 0.5, pixel.y() + 0.5), radius));
    }
}

void MapLayer::RenderAccessPoints(const MapViewport& viewport, QImage& image)
{
    const int width = viewport.Width;
    const int height = viewport.Height;
    // A dot drawn again on the same pixel changes nothing: every
    // observation of an access point parked in one place is drawn once.
    stamps_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const double scale = viewport.Scale();
    const int margin = kLargestDotRadius;
    for (std::size_t i = 0; i < accessPoints_.size(); ++i) {
        if (!accessPoints_[i].Ticked)
            continue;
        const double fx = std::floor(accessPointPlaces_[i].X * scale - viewport.Left);
        const double fy = std::floor(accessPointPlaces_[i].Y * scale - viewport.Top);
        if (fx < -margin || fy < -margin || fx >= width + margin || fy >= height + margin)
            continue;
        const int cx = static_cast<int>(fx);
        const int cy = static_cast<int>(fy);
        const std::uint8_t stamp = static_cast<std::uint8_t>(sprites_[i] + 1);
        if (cx >= 0 && cy >= 0 && cx < width && cy < height) {
            std::uint8_t& last = stamps_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(width) +
                                         static_cast<std::size_t>(cx)];
            if (last == stamp)
                continue;
            last = stamp;
        }
        const QImage& dot = dotImages_[sprites_[i]];
        const int radius = dot.width() / 2;
        const int x0 = std::max(0, cx - radius);
        const int x1 = std::min(width, cx + radius + 1);
        const int y0 = std::max(0, cy - radius);
        const int y1 = std::min(height, cy + radius + 1);
        for (int y = y0; y < y1; ++y) {
            const auto* source = reinterpret_cast<const QRgb*>(dot.constScanLine(y - cy + radius));
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = x0; x < x1; ++x) {
                const QRgb pixel = source[x - cx + radius];
                const int alpha = qAlpha(pixel);
                if (alpha == 255)
                    line[x] = pixel;
                else if (alpha != 0)
                    line[x] = Over(pixel, line[x]);
            }
        }
    }
}

}  // namespace brisolde
