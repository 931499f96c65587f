#include "map_layer.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace brisolde {

namespace {

// The trace grows darker with the observations in a pixel.
constexpr int kTraceAlphaFirst = 60;
constexpr int kTraceAlphaStep = 30;
constexpr int kTraceAlphaMost = 210;

// The dot image of an access point that is not drawn.
constexpr std::uint8_t kUntickedSprite = 0xFF;

// Dots are drawn in strips of this many rows of the view.
constexpr int kStripRows = 32;

// Among dots of one size the southern ones lie on top; the latitudes of the
// access points are cut into this many bands for that order.
constexpr std::uint32_t kDrawingBands = 4096;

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

// Whether every pixel x0 <= x < x1 of a row of the coverage bitmap is set;
// the run spans at most two words.
inline bool AllCovered(const std::uint64_t* row, int x0, int x1)
{
    for (int x = x0; x < x1;) {
        const int bit = x & 63;
        const int count = std::min(64 - bit, x1 - x);
        const std::uint64_t mask = (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1)) << bit;
        if ((row[x >> 6] & mask) != mask)
            return false;
        x += count;
    }
    return true;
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

// An ellipse as a polygon that strays less than half a pixel from it: semi-
// axes `major` and `minor` pixels, the major axis `bearing` radians clockwise
// from the view's up.
QPolygonF EllipsePolygon(QPointF centre, double major, double minor, double bearing)
{
    const QPointF along(std::sin(bearing), -std::cos(bearing));
    const QPointF across(-along.y(), along.x());  // a quarter turn clockwise
    const int corners =
        std::clamp(static_cast<int>(std::ceil(std::numbers::pi / std::acos(std::max(0.0, 1.0 - 0.5 / major)))), 16, 8192);
    QPolygonF polygon;
    polygon.reserve(corners);
    for (int i = 0; i < corners; ++i) {
        const double angle = 2 * std::numbers::pi * i / corners;
        polygon.append(centre + major * std::cos(angle) * along + minor * std::sin(angle) * across);
    }
    return polygon;
}

}  // namespace

template <typename Visit>
void DrawingBands::ForEachRun(double top, double bottom, Visit&& visit) const
{
    if (Starts.empty())
        return;
    // A band more on each side: a place's band was cut from its own Y.
    auto bandOf = [this](double y) {
        return static_cast<std::uint32_t>(std::clamp<double>(std::floor((y - North) * PerUnit), 0, kDrawingBands - 1));
    };
    const std::uint32_t first = bandOf(top) == 0 ? 0 : bandOf(top) - 1;
    const std::uint32_t last = std::min<std::uint32_t>(kDrawingBands - 1, bandOf(bottom) + 1);
    for (std::uint32_t size = kSizeCodeCount; size-- > 0;) {
        const std::uint32_t begin = Starts[size * kDrawingBands + first];
        const std::uint32_t end = Starts[size * kDrawingBands + last + 1];
        if (begin < end)
            visit(begin, end);
    }
}

QPoint MapViewport::PixelOf(WorldPoint point) const
{
    const QPointF screen = ToScreen(point);
    return {static_cast<int>(std::floor(screen.x())), static_cast<int>(std::floor(screen.y()))};
}

MapLayer::MapLayer()
{
    for (std::size_t security = 0; security < kSecurityClassCount; ++security) {
        for (int size = 0; size < kSizeCodeCount; ++size) {
            Dot& dot = dots_[DotImageIndex(static_cast<SecurityClass>(security), size)];
            dot.Radius = DotRadius(size);
            dot.Image = MakeDotImage(QColor::fromRgb(kSecurityColors[security]), dot.Radius);
            for (int y = 0; y < dot.Image.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(dot.Image.constScanLine(y));
                int first = 0;
                while (first < dot.Image.width() && qAlpha(line[first]) == 0)
                    ++first;
                int end = dot.Image.width();
                while (end > first && qAlpha(line[end - 1]) == 0)
                    --end;
                dot.Footprint.emplace_back(first, end);
            }
        }
    }
}

PreparedAccessPoints::PreparedAccessPoints(MapAccessPoints accessPoints)
    : labels_(std::move(accessPoints.Labels)), ticked_(std::move(accessPoints.Ticked))
{
    // Drawn weaker first, so that the stronger dots lie on top, and among
    // dots of one size from north to south, as markers on a map overlap.
    // Places that are not numbers are left out.
    std::vector<MapPlace>& given = accessPoints.Places;
    std::erase_if(given, [](const MapPlace& place) { return !IsPlace(place.Position); });
    std::vector<WorldPoint> world(given.size());
    double north = 1;
    double south = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        world[i] = ToWorld(given[i].Position);
        north = std::min(north, world[i].Y);
        south = std::max(south, world[i].Y);
    }
    const double band = south > north ? kDrawingBands / (south - north) : 0;
    std::vector<std::uint32_t> keys(given.size());
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(kSizeCodeCount) * kDrawingBands + 1, 0);
    for (std::size_t i = 0; i < given.size(); ++i) {
        const auto size = static_cast<std::uint32_t>(DotRadius(given[i].SizeCode) - DotRadius(0));
        const auto row = static_cast<std::uint32_t>(std::min<double>(kDrawingBands - 1, (world[i].Y - north) * band));
        keys[i] = size * kDrawingBands + row;
        ++starts[keys[i] + 1];
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    bands_.North = north;
    bands_.PerUnit = band;
    bands_.Starts = starts;

    places_.resize(given.size());
    world_.resize(given.size());
    radii_.assign(given.size(), 0);
    shapes_.assign(given.size(), RadiusShape{});
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::uint32_t slot = starts[keys[i]]++;
        const MapPlace& place = given[i];
        places_[slot] = place;
        world_[slot] = world[i];
        // A radius that is not a finite number is none.
        if (place.RadiusMetres > 0 && std::isfinite(place.RadiusMetres)) {
            const double latitude = place.Position.Latitude;
            radii_[slot] = MetresToWorld(place.RadiusMetres, latitude);
            if (place.SemiMinorMetres > 0 && place.SemiMinorMetres <= place.RadiusMetres &&
                std::isfinite(place.BearingDegrees))
                shapes_[slot] = {static_cast<float>(MetresToWorld(place.SemiMinorMetres, latitude)),
                                 static_cast<float>(place.BearingDegrees * (std::numbers::pi / 180.0))};
        }
    }
}

void MapLayer::SetAccessPoints(PreparedAccessPoints accessPoints)
{
    places_ = std::move(accessPoints.places_);
    world_ = std::move(accessPoints.world_);
    radii_ = std::move(accessPoints.radii_);
    shapes_ = std::move(accessPoints.shapes_);
    labels_ = std::move(accessPoints.labels_);
    ticked_ = std::move(accessPoints.ticked_);
    bands_ = std::move(accessPoints.bands_);
    ChooseDotImages();
}

void MapLayer::SetTicks(std::vector<bool> tickedById)
{
    ticked_ = std::move(tickedById);
    ChooseDotImages();
}

void MapLayer::ChooseDotImages()
{
    sprites_.resize(places_.size());
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const MapPlace& place = places_[i];
        const bool ticked = place.Id >= 0 && static_cast<std::size_t>(place.Id) < ticked_.size() &&
                            ticked_[static_cast<std::size_t>(place.Id)];
        sprites_[i] = ticked ? static_cast<std::uint8_t>(DotImageIndex(place.Security, place.SizeCode))
                             : kUntickedSprite;
    }
}

QString MapLayer::Label(int id) const
{
    return id >= 0 && static_cast<std::size_t>(id) < labels_.size() ? labels_[static_cast<std::size_t>(id)] : QString();
}

void MapLayer::SetAreas(const std::vector<MapArea>& areas)
{
    areas_.clear();
    for (const MapArea& area : areas) {
        if (area.RadiusMetres > 0 && IsPlace(area.Centre))
            areas_.push_back({ToWorld(area.Centre), MetresToWorld(area.RadiusMetres, area.Centre.Latitude)});
    }
}

std::optional<std::size_t> MapLayer::PlaceAt(const MapViewport& viewport, QPoint pixel) const
{
    // The last drawn is on top.
    std::optional<std::size_t> found;
    const double scale = viewport.Scale();
    bands_.ForEachRun((viewport.Top + pixel.y() - kLargestDotRadius) / scale,
                      (viewport.Top + pixel.y() + kLargestDotRadius + 1) / scale,
                      [&](std::uint32_t first, std::uint32_t end) {
        for (std::size_t i = end; !found && i-- > first;) {
            if (sprites_[i] == kUntickedSprite)
                continue;
            const QPoint centre = viewport.PixelOf(world_[i]);
            const int radius = DotRadius(places_[i].SizeCode);
            const int dx = pixel.x() - centre.x();
            const int dy = pixel.y() - centre.y();
            if (dx * dx + dy * dy <= radius * radius)
                found = i;
        }
    });
    return found;
}

std::optional<MapLayer::Bounds> MapLayer::DataBounds() const
{
    const std::optional<MapTrace::Bounds> traced = trace_.PlaceBounds();
    if (!traced && world_.empty())
        return std::nullopt;
    Bounds bounds{{1, 1}, {0, 0}};
    auto take = [&bounds](WorldPoint point) {
        bounds.TopLeft.X = std::min(bounds.TopLeft.X, point.X);
        bounds.TopLeft.Y = std::min(bounds.TopLeft.Y, point.Y);
        bounds.BottomRight.X = std::max(bounds.BottomRight.X, point.X);
        bounds.BottomRight.Y = std::max(bounds.BottomRight.Y, point.Y);
    };
    if (traced) {
        take(traced->TopLeft);
        take(traced->BottomRight);
    }
    std::for_each(world_.begin(), world_.end(), take);
    return bounds;
}

void MapLayer::Render(const MapViewport& viewport, QImage& image)
{
    image.fill(Qt::transparent);
    if (viewport.Width <= 0 || viewport.Height <= 0)
        return;
    // From the top down: the dots hide most of what lies under them where
    // they crowd, and what is hidden is never drawn.
    RenderAccessPoints(viewport, image);
    RenderAreasAndRadii(viewport, image);
    RenderObservations(viewport, image);
}

void MapLayer::RenderObservations(const MapViewport& viewport, QImage& image)
{
    const int width = viewport.Width;
    const int height = viewport.Height;
    counts_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    trace_.CountPixels(viewport.Zoom, static_cast<std::int64_t>(viewport.Left), static_cast<std::int64_t>(viewport.Top),
                       width, height, counts_.data());

    std::array<QRgb, 256> shades{};
    for (int count = 1; count < 256; ++count) {
        const int alpha = std::min(kTraceAlphaMost, kTraceAlphaFirst + kTraceAlphaStep * (count - 1));
        shades[static_cast<std::size_t>(count)] = qPremultiply(qRgba(qRed(kDriveColor), qGreen(kDriveColor),
                                                                     qBlue(kDriveColor), alpha));
    }
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Under what is drawn already; eight pixels at a time where none has
    // an observation, as most have not.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* counts = counts_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, counts + x, sizeof eight);
            if (eight == 0)
                continue;
            for (int i = x; i < x + 8; ++i) {
                if (counts[i])
                    line[i] = Over(line[i], shades[counts[i]]);
            }
        }
        for (; x < width; ++x) {
            if (counts[x])
                line[x] = Over(line[x], shades[counts[x]]);
        }
    }
}

void MapLayer::RenderAreasAndRadii(const MapViewport& viewport, QImage& image) const
{
    const double scale = viewport.Scale();
    QPainter painter(&image);
    // Under the dots drawn before.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);

    // Radii are many: thin, plain circles.
    painter.setBrush(Qt::NoBrush);
    std::size_t lastSecurity = kSecurityClassCount;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const double radius = radii_[i] * scale;
        if (sprites_[i] == kUntickedSprite || radius < kSmallestRadiusPixels)
            continue;
        const QPointF centre = viewport.ToScreen(world_[i]);
        const double minor = shapes_[i].Minor * scale;
        if (minor > 0) {
            // An ellipse lies within the circle of its major axis and covers
            // the one of its minor.
            if (PlaceCircle(centre, radius, viewport.Width, viewport.Height) == CircleInView::Outside ||
                PlaceCircle(centre, minor, viewport.Width, viewport.Height) == CircleInView::Covering)
                continue;
        } else if (PlaceCircle(centre, radius, viewport.Width, viewport.Height) != CircleInView::Crossing) {
            continue;
        }
        const auto security = static_cast<std::size_t>(places_[i].Security);
        if (security != lastSecurity) {
            QColor color = QColor::fromRgb(kSecurityColors[std::min(security, kSecurityClassCount - 1)]);
            color.setAlpha(200);
            painter.setPen(QPen(color, 1.0));
            lastSecurity = security;
        }
        const QPoint pixel = viewport.PixelOf(world_[i]);
        if (minor > 0)
            painter.drawPolygon(EllipsePolygon(QPointF(pixel.x() + 0.5, pixel.y() + 0.5), radius, minor,
                                               shapes_[i].Bearing));
        else if (radius < viewport.Width + viewport.Height)
            painter.drawEllipse(QPointF(pixel.x() + 0.5, pixel.y() + 0.5), radius, radius);
        else
            painter.drawPolygon(CirclePolygon(QPointF(pixel.x() + 0.5, pixel.y() + 0.5), radius));
    }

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
}

void MapLayer::RenderAccessPoints(const MapViewport& viewport, QImage& image)
{
    const int width = viewport.Width;
    const int height = viewport.Height;
    const int strips = (height + kStripRows - 1) / kStripRows;

    // The dots in view from the top one down, and which of them touch each
    // strip of rows. A dot centred where one as large or larger lies over it
    // is hidden: of every observation of an access point parked in one
    // place, one dot is drawn.
    shownDots_.clear();
    stripStarts_.assign(static_cast<std::size_t>(strips) + 1, 0);
    largestCentred_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const double scale = viewport.Scale();
    const int margin = kLargestDotRadius;
    auto stripsOf = [&](const ShownDot& dot) {
        const int radius = dots_[dot.Sprite].Radius;
        return std::pair(std::max(0, dot.Y - radius) / kStripRows, std::min(height - 1, dot.Y + radius) / kStripRows);
    };
    auto consider = [&](std::size_t i) {
        if (sprites_[i] == kUntickedSprite)
            return;
        const double fx = std::floor(world_[i].X * scale - viewport.Left);
        const double fy = std::floor(world_[i].Y * scale - viewport.Top);
        if (fx < -margin || fy < -margin || fx >= width + margin || fy >= height + margin)
            return;
        const ShownDot dot{static_cast<int>(fx), static_cast<int>(fy), sprites_[i]};
        if (dot.X >= 0 && dot.Y >= 0 && dot.X < width && dot.Y < height) {
            std::uint8_t& largest = largestCentred_[static_cast<std::size_t>(dot.Y) * static_cast<std::size_t>(width) +
                                                    static_cast<std::size_t>(dot.X)];
            const auto radius = static_cast<std::uint8_t>(dots_[dot.Sprite].Radius);
            if (largest >= radius)
                return;
            largest = radius;
        }
        shownDots_.push_back(dot);
        const auto [first, last] = stripsOf(dot);
        for (int strip = first; strip <= last; ++strip)
            ++stripStarts_[static_cast<std::size_t>(strip) + 1];
    };
    bands_.ForEachRun((viewport.Top - margin) / scale, (viewport.Top + height + margin) / scale,
                      [&](std::uint32_t first, std::uint32_t end) {
        for (std::size_t i = end; i-- > first;)
            consider(i);
    });
    std::partial_sum(stripStarts_.begin(), stripStarts_.end(), stripStarts_.begin());
    stripDots_.resize(stripStarts_.back());
    std::vector<std::uint32_t> next(stripStarts_.begin(), stripStarts_.end() - 1);
    for (std::size_t i = 0; i < shownDots_.size(); ++i) {
        const auto [first, last] = stripsOf(shownDots_[i]);
        for (int strip = first; strip <= last; ++strip)
            stripDots_[next[static_cast<std::size_t>(strip)]++] = static_cast<std::uint32_t>(i);
    }

    // Strip by strip, so that the rows being drawn stay in the cache (a dot
    // across two strips is drawn in each, cut at their border), and within
    // a strip from the top dot down: each dot goes under those drawn before
    // it, and rows of a dot that are covered already are left out.
    const std::size_t words = (static_cast<std::size_t>(width) + 63) / 64;
    covered_.assign(words * static_cast<std::size_t>(height), 0);
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int strip = 0; strip < strips; ++strip) {
        const int top = strip * kStripRows;
        const int bottom = std::min(height, top + kStripRows);
        for (std::uint32_t k = stripStarts_[static_cast<std::size_t>(strip)];
             k < stripStarts_[static_cast<std::size_t>(strip) + 1]; ++k) {
            const ShownDot& shown = shownDots_[stripDots_[k]];
            const Dot& dot = dots_[shown.Sprite];
            const int radius = dot.Radius;
            const int offset = shown.X - radius;  // dot pixel d lies at x = d + offset
            const int y0 = std::max(top, shown.Y - radius);
            const int y1 = std::min(bottom, shown.Y + radius + 1);
            for (int y = y0; y < y1; ++y) {
                const int row = y - shown.Y + radius;
                const auto [footFirst, footEnd] = dot.Footprint[static_cast<std::size_t>(row)];
                const int x0 = std::max(0, footFirst + offset);
                const int x1 = std::min(width, footEnd + offset);
                if (x0 >= x1)
                    continue;
                std::uint64_t* coveredRow = covered_.data() + static_cast<std::size_t>(y) * words;
                if (AllCovered(coveredRow, x0, x1))
                    continue;
                const auto* source = reinterpret_cast<const QRgb*>(dot.Image.constScanLine(row));
                auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
                for (int x = x0; x < x1; ++x) {
                    const std::uint64_t bit = std::uint64_t{1} << (x & 63);
                    std::uint64_t& word = coveredRow[x >> 6];
                    if (word & bit)
                        continue;
                    const QRgb below = source[x - offset];
                    const QRgb above = line[x];
                    const QRgb result = above == 0 ? below : Over(above, below);
                    line[x] = result;
                    if (qAlpha(result) == 255)
                        word |= bit;
                }
            }
        }
    }
}

}  // namespace brisolde
