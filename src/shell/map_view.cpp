/*
 * Draws survey data on a Web Mercator map that the user can pan, zoom and click. The view is held
 * as a zoom level and a centre in world coordinates from 0 to 1, from which Viewport() works out
 * pixel positions for painting, hit tests and tile requests alike. Changes to the view end in
 * ViewChanged() and changes to the data in DataChanged(); both mark the rendered layer image stale
 * and schedule a repaint, and ViewChanged() also asks for tiles. paintEvent() then stacks grid,
 * tiles, layer image, ring and panels, rendering the layer again only when it is stale or the
 * widget's size has changed.
 */
#include "map_view.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "dialog_service.h"
#include "map_scale.h"
#include "map_style.h"
#include "selector_model.h"
#include "tile_source.h"

namespace brisolde {

namespace {

constexpr int kOverlayMargin = 6;
constexpr int kGridMinPixels = 110;     // grid lines at least this far apart
constexpr int kScaleBarMaxPixels = 120;
constexpr int kFitMargin = 16;          // around the data after Fit
constexpr int kFitMaxZoom = 17;         // Fit on a single place stops here
constexpr int kWheelStep = 120;         // one notch of a mouse wheel
constexpr int kRingGap = 3;             // between a dot and the current ring
// A place of the current access point nearer than this to the widget's edge counts as out of view.
constexpr int kBringIntoViewMargin = 12;

// An alpha of 215 out of 255 lets about 16 percent of the map through.
const QColor kPanelColor(255, 255, 255, 215);

QString FromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

// The text of a round number of degrees, as the grid labels it.
QString GridText(double degrees, double step, bool latitude)
{
    return QString::fromStdString(GridLabel(degrees, step, latitude));
}

// A panel's frame behind overlay texts, so that they read over any tiles.
void DrawPanel(QPainter& painter, const QRect& rect)
{
    // The painter's pen and brush stay changed afterwards, so callers wrap this in save() and
    // restore() and set a pen of their own before they draw text.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanelColor);
    painter.drawRoundedRect(rect, 3, 3);
}

}  // namespace

// The tile source, the bar and the Fit button are children of this widget, so Qt deletes them with
// it.
MapView::MapView(DialogService& dialogs, QWidget* parent, const QString& tileCacheFolder)
    : QWidget(parent), dialogs_(dialogs), tiles_(new TileSource(tileCacheFolder, this))
{
    setObjectName(QStringLiteral("MapView"));
    // Wheel focus includes focus by click and Tab; the widget needs the focus for + and - to reach
    // keyPressEvent().
    setFocusPolicy(Qt::WheelFocus);
    // Without tracking, move events come only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    // Qt no longer clears the background before a paint, so paintEvent() has to cover the whole
    // widget itself; its first fillRect() does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(160, 120);

    baseMapBar_ = new QWidget(this);
    baseMapBar_->setObjectName(QStringLiteral("BaseMapBar"));
    baseMapBar_->setAutoFillBackground(true);
    // A child widget without a cursor of its own would show the map's open hand.
    baseMapBar_->setCursor(Qt::ArrowCursor);
    auto* barLayout = new QHBoxLayout(baseMapBar_);
    barLayout->setContentsMargins(6, 3, 3, 3);
    auto* offLabel = new QLabel(QStringLiteral("Base map off"), baseMapBar_);
    offLabel->setObjectName(QStringLiteral("BaseMapOffLabel"));
    barLayout->addWidget(offLabel);
    baseMapButton_ = new QPushButton(QStringLiteral("Use OpenStreetMap tiles"), baseMapBar_);
    baseMapButton_->setObjectName(QStringLiteral("UseOpenStreetMapButton"));
    baseMapButton_->setStatusTip(QStringLiteral("Draw OpenStreetMap's map under the survey"));
    barLayout->addWidget(baseMapButton_);
    connect(baseMapButton_, &QPushButton::clicked, this, &MapView::AskForOpenStreetMap);

    fitButton_ = new QToolButton(this);
    fitButton_->setObjectName(QStringLiteral("FitButton"));
    fitButton_->setText(QStringLiteral("Fit"));
    fitButton_->setToolTip(QStringLiteral("Show all observations"));
    fitButton_->setCursor(Qt::ArrowCursor);
    connect(fitButton_, &QToolButton::clicked, this, &MapView::FitToData);

    // An arriving tile only needs a repaint: the layer image isn't marked stale and is drawn again
    // as it is.
    connect(tiles_, &TileSource::TileArrived, this, qOverload<>(&QWidget::update));
    connect(tiles_, &TileSource::LoadFailed, this, &MapView::StatusMessage);
    PlaceOverlays();
}

MapView::~MapView() = default;

// Data ----------------------------------------------------------------------

void MapView::SetObservations(const std::vector<GeoPoint>& observations)
{
    // Builds the trace here and hands it to the overload that takes it ready made; a caller with
    // many observations can do this step on another thread and use that overload directly.
    MapTrace trace;
    trace.SetPlaces(observations);
    SetObservations(std::move(trace));
}

void MapView::SetObservations(MapTrace observations)
{
    layer_.SetObservations(std::move(observations));
    DataChanged();
}

void MapView::SetAccessPoints(MapAccessPoints accessPoints)
{
    SetAccessPoints(PreparedAccessPoints(std::move(accessPoints)));
}

void MapView::SetAccessPoints(PreparedAccessPoints accessPoints)
{
    // The layer must have the new places before FindCurrentPlaces() runs, because currentPlaces_
    // holds indices into them and the old indices mean nothing in the new list.
    layer_.SetAccessPoints(std::move(accessPoints));
    FindCurrentPlaces();
    DataChanged();
}

void MapView::SetTickedAccessPoints(std::vector<bool> tickedById)
{
    // currentPlaces_ isn't searched again here, which counts on a change of ticks leaving the
    // order of layer_.Places() as it was.
    layer_.SetTicks(std::move(tickedById));
    DataChanged();
}

void MapView::SetExcludedAreas(const std::vector<MapArea>& areas)
{
    layer_.SetAreas(areas);
    DataChanged();
}

// For changes that leave the view where it is: the layer is rendered again at the next paint, but
// no tiles are asked for, since the same ones are covered.
void MapView::DataChanged()
{
    layerStale_ = true;
    update();
}

// Has to run whenever currentId_ or the layer's places change. One access point can have several
// places, for instance when every observation of it is shown, so all matches are kept; a negative
// Id leaves the list empty.
void MapView::FindCurrentPlaces()
{
    currentPlaces_.clear();
    if (currentId_ < 0)
        return;
    const std::vector<MapPlace>& places = layer_.Places();
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].Id == currentId_)
            currentPlaces_.push_back(i);
    }
}

void MapView::SetCurrentAccessPoint(int id)
{
    currentId_ = id;
    FindCurrentPlaces();
    // Needed even when the view stays put, so that the old ring goes and the new one shows. The
    // ring is drawn over the layer image, so that image needn't be rendered again.
    update();
    if (currentPlaces_.empty())
        return;
    const MapViewport viewport = Viewport();
    const QRect inside = rect().adjusted(kBringIntoViewMargin, kBringIntoViewMargin, -kBringIntoViewMargin,
                                         -kBringIntoViewMargin);
    // One place inside the margin is enough to leave the view alone; only when none is there does
    // the map centre on the first place, at the same zoom.
    for (const std::size_t place : currentPlaces_) {
        if (inside.contains(viewport.PixelOf(layer_.WorldPosition(place))))
            return;
    }
    centre_ = layer_.WorldPosition(currentPlaces_.front());
    ViewChanged();
}

// Base map ------------------------------------------------------------------

bool MapView::SetBaseMap(const QString& urlTemplate, const QString& attribution)
{
    const bool usable = tiles_->SetUrlTemplate(urlTemplate);
    // Read after SetUrlTemplate(), since that call decides whether the base map is on. With it
    // off, the credit is dropped and the bar that offers a base map comes back.
    attribution_ = tiles_->IsOn() ? attribution : QString();
    baseMapBar_->setVisible(!tiles_->IsOn());
    ViewChanged();
    return usable;
}

QString MapView::BaseMapUrl() const
{
    return tiles_->UrlTemplate();
}

QString MapView::ShownAttribution() const
{
    // An empty attribution_ with tiles on falls back to the host name; the default tile key serves
    // only to form a URL to read the host from.
    if (!tiles_->IsOn())
        return {};
    // A server's tiles are never shown without a credit.
    return attribution_.isEmpty() ? QStringLiteral("Tiles: %1").arg(tiles_->TileUrl({}).host()) : attribution_;
}

void MapView::AskForOpenStreetMap()
{
    const QString text = QStringLiteral(
        "A base map is made of tiles that this program fetches from a tile server while you look at the map. "
        "Each request tells the server which area you are looking at, so OpenStreetMap (tile.openstreetmap.org) "
        "will learn where your surveys were made.\n\n"
        "The tiles are kept in this computer's cache and fetched again only when they are out of date.\n\n"
        "Use OpenStreetMap tiles?");
    // Anything but a yes leaves the base map as it was, and no tile is requested before the user
    // has agreed.
    if (!dialogs_.AskYesNo(this, text, QStringLiteral("Base map")))
        return;
    const QString url = FromUtf8(kOpenStreetMapTileUrl);
    const QString attribution = FromUtf8(kOpenStreetMapAttribution);
    SetBaseMap(url, attribution);
    // Sent after the change, so a receiver that asks this widget finds the new base map in place.
    // SetBaseMap() itself sends nothing, so a receiver may call it without setting off another
    // signal.
    emit BaseMapChosen(url, attribution);
}

// The view ------------------------------------------------------------------

MapViewport MapView::Viewport() const
{
    MapViewport viewport;
    viewport.Zoom = zoom_;
    viewport.Width = width();
    viewport.Height = height();
    const double scale = viewport.Scale();
    // Rounded down to whole world pixels, so that tiles and dots don't shift against each other by
    // fractions of a pixel. With the centre at 0.5, a world 1024 pixels wide and a widget of 801,
    // 512 - 400.5 = 111.5 becomes 111.
    viewport.Left = std::floor(centre_.X * scale - width() / 2.0);
    viewport.Top = std::floor(centre_.Y * scale - height() / 2.0);
    return viewport;
}

void MapView::SetView(int zoom, GeoPoint centre)
{
    // A centre that isn't a valid place leaves both zoom and centre unchanged.
    if (!IsPlace(centre))
        return;
    zoom_ = std::clamp(zoom, kMinMapZoom, kMaxMapZoom);
    centre_ = ToWorld(centre);
    ViewChanged();
}

void MapView::ZoomAt(QPointF pixel, int steps)
{
    const int zoom = std::clamp(zoom_ + steps, kMinMapZoom, kMaxMapZoom);
    // At either end of the zoom range nothing moves, and no repaint or tile request follows.
    if (zoom == zoom_)
        return;
    // Must be read before zoom_ changes, because Viewport() uses the current zoom.
    const WorldPoint under = Viewport().ToWorld(pixel);
    const double scale = WorldPixels(zoom);
    zoom_ = zoom;
    // Solves for the centre that puts the same world point back under the pixel. Zooming from 2 to
    // 3 at x = 600 in a widget 800 wide: the point is (112 + 600) / 1024 = 0.6953, and the new
    // centre is 0.6953 - 200 / 2048 = 0.5977. Near the world's edge the clamp in ViewChanged() can
    // still shift it.
    centre_ = {(under.X * scale - pixel.x() + width() / 2.0) / scale,
               (under.Y * scale - pixel.y() + height() / 2.0) / scale};
    ViewChanged();
}

void MapView::FitToData()
{
    // Without any data there are no bounds, and the view stays as it is.
    const std::optional<MapLayer::Bounds> bounds = layer_.DataBounds();
    if (!bounds)
        return;
    const double spanX = bounds->BottomRight.X - bounds->TopLeft.X;
    const double spanY = bounds->BottomRight.Y - bounds->TopLeft.Y;
    // At least 1, so that a widget narrower than its two margins still gives a usable limit.
    const int roomX = std::max(1, width() - 2 * kFitMargin);
    const int roomY = std::max(1, height() - 2 * kFitMargin);
    int zoom = kFitMaxZoom;
    // Steps down from the closest zoom until both spans fit. A span of 0.01 of the world with 768
    // pixels of room needs 1311 pixels at zoom 9 and 655 at zoom 8, so it ends at 8. A single
    // place has a span of 0 and stays at kFitMaxZoom; at kMinMapZoom the loop ends whether or not
    // the data fits.
    while (zoom > kMinMapZoom && (spanX * WorldPixels(zoom) > roomX || spanY * WorldPixels(zoom) > roomY))
        --zoom;
    zoom_ = zoom;
    centre_ = {(bounds->TopLeft.X + bounds->BottomRight.X) / 2, (bounds->TopLeft.Y + bounds->BottomRight.Y) / 2};
    ViewChanged();
}

// Every change of zoom_, centre_ or the widget's size has to end here. The centre is kept on the
// world square, though the view around it may reach past the edge.
void MapView::ViewChanged()
{
    centre_.X = std::clamp(centre_.X, 0.0, 1.0);
    centre_.Y = std::clamp(centre_.Y, 0.0, 1.0);
    layerStale_ = true;
    WantVisibleTiles();
    update();
}

void MapView::WantVisibleTiles()
{
    // A hidden map asks for nothing.
    if (!tiles_->IsOn() || !isVisible())
        return;
    const MapViewport viewport = Viewport();
    const TileRange range = TilesCovering(viewport.Zoom, viewport.Left, viewport.Top, viewport.Width, viewport.Height);
    std::vector<TileKey> keys;
    for (int y = range.FirstY; y <= range.LastY; ++y) {
        for (int x = range.FirstX; x <= range.LastX; ++x)
            keys.push_back({viewport.Zoom, x, y});
    }
    // The middle of the view first.
    const double middleX = (viewport.Left + viewport.Width / 2.0) / kTileSize - 0.5;
    const double middleY = (viewport.Top + viewport.Height / 2.0) / kTileSize - 0.5;
    // Tiles at equal distance keep their row order, so the same view gives the same order of
    // requests.
    std::stable_sort(keys.begin(), keys.end(), [=](const TileKey& a, const TileKey& b) {
        return std::hypot(a.X - middleX, a.Y - middleY) < std::hypot(b.X - middleX, b.Y - middleY);
    });
    tiles_->Want(keys);
}

QString MapView::ToolTipAt(QPoint pixel) const
{
    const std::optional<std::size_t> found = layer_.PlaceAt(Viewport(), pixel);
    if (!found)
        return {};
    // The place is looked up by its index, but its label by its Id, which several places may
    // share.
    const MapPlace& place = layer_.Places()[*found];
    const QString named = layer_.Label(place.Id) + QLatin1Char('\n') + SecurityText(place.Security);
    // arg() applies to the short literal alone, so a percent sign in an access point's name is
    // left as it is. A place without a signal ends after its security text.
    return place.SignalDbm ? named + QStringLiteral(", %1 dBm").arg(*place.SignalDbm) : named;
}

// Painting ------------------------------------------------------------------

void MapView::paintEvent(QPaintEvent*)
{
    const MapViewport viewport = Viewport();
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kMapBackground));
    // The grid lies under the tiles, so it shows wherever a tile is still missing and with the
    // base map off.
    DrawGrid(painter, viewport);
    DrawTiles(painter, viewport);

    // Repaints caused by a tile or a new current access point reuse the image. A new size also
    // needs a new image, as the old one wouldn't cover the widget.
    if (layerStale_ || layerImage_.size() != size()) {
        if (layerImage_.size() != size())
            layerImage_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        layer_.Render(viewport, layerImage_);
        layerStale_ = false;
    }
    painter.drawImage(0, 0, layerImage_);

    DrawCurrentRing(painter, viewport);
    DrawLegend(painter);
    DrawScaleBar(painter, viewport);
    DrawAttribution(painter);
}

void MapView::DrawTiles(QPainter& painter, const MapViewport& viewport) const
{
    if (!tiles_->IsOn())
        return;
    const TileRange range = TilesCovering(viewport.Zoom, viewport.Left, viewport.Top, viewport.Width, viewport.Height);
    for (int y = range.FirstY; y <= range.LastY; ++y) {
        for (int x = range.FirstX; x <= range.LastX; ++x) {
            const QImage tile = tiles_->Tile({viewport.Zoom, x, y});
            // A tile that isn't there yet is skipped; TileArrived brings a repaint later.
            if (!tile.isNull()) {
                painter.drawImage(QPointF(x * static_cast<double>(kTileSize) - viewport.Left,
                                          y * static_cast<double>(kTileSize) - viewport.Top),
                                  tile);
            }
        }
    }
}

void MapView::DrawGrid(QPainter& painter, const MapViewport& viewport) const
{
    const double scale = viewport.Scale();
    // Pixels per degree are those of longitude, which also hold for latitude at the equator.
    // Mercator stretches latitude away from it, so those lines only get further apart. At zoom 2,
    // 1024 / 360 = 2.84 pixels per degree, so 110 pixels need a step of at least 38.7 degrees.
    const double step = GridStepDegrees(scale / 360.0, kGridMinPixels);
    const GeoPoint northWest = ToGeo(viewport.ToWorld(QPointF(0, 0)));
    const GeoPoint southEast = ToGeo(viewport.ToWorld(QPointF(viewport.Width, viewport.Height)));
    // The view can reach past the world's edge; the limits keep lines off the area outside it.
    const double west = std::max(-180.0, northWest.Longitude);
    const double east = std::min(180.0, southEast.Longitude);
    const double north = std::min(kMaxMercatorLatitude, northWest.Latitude);
    const double south = std::max(-kMaxMercatorLatitude, southEast.Latitude);

    painter.setPen(QPen(QColor::fromRgb(kGridColor), 1.0));
    const QFontMetrics metrics = painter.fontMetrics();
    std::vector<std::pair<QPointF, QString>> labels;
    // Counting in whole steps rather than adding the step up keeps rounding errors from building
    // up. With a step of 10 and a west edge at 12.3, k starts at 2, so the first line is at 20.
    for (long long k = static_cast<long long>(std::ceil(west / step)); k * step <= east; ++k) {
        const double longitude = static_cast<double>(k) * step;
        // Half a pixel puts a line one pixel wide on the middle of its pixel column.
        const double x = viewport.PixelOf(ToWorld({0, longitude})).x() + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, viewport.Height));
        labels.emplace_back(QPointF(x + 3, metrics.ascent() + 2), GridText(longitude, step, false));
    }
    for (long long k = static_cast<long long>(std::ceil(south / step)); k * step <= north; ++k) {
        const double latitude = static_cast<double>(k) * step;
        const double y = viewport.PixelOf(ToWorld({latitude, 0})).y() + 0.5;
        painter.drawLine(QPointF(0, y), QPointF(viewport.Width, y));
        labels.emplace_back(QPointF(3, y - 3), GridText(latitude, step, true));
    }
    painter.setPen(QColor::fromRgb(kGridTextColor));
    // Labels are drawn after all the lines, so that no line crosses a text.
    for (const auto& [where, text] : labels)
        painter.drawText(where, text);
}

void MapView::DrawCurrentRing(QPainter& painter, const MapViewport& viewport) const
{
    if (currentPlaces_.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const std::size_t place : currentPlaces_) {
        const QPoint pixel = viewport.PixelOf(layer_.WorldPosition(place));
        const QPointF centre(pixel.x() + 0.5, pixel.y() + 0.5);
        // The ring follows the size of the dot it surrounds and leaves the gap between the two.
        const double radius = DotRadius(layer_.Places()[place].SizeCode) + kRingGap;
        // The wider white stroke goes first, so the black one leaves a pixel of white on either
        // side and the ring stands out on light and dark ground.
        painter.setPen(QPen(Qt::white, 4));
        painter.drawEllipse(centre, radius, radius);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

void MapView::DrawLegend(QPainter& painter) const
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int swatch = metrics.height() - 4;
    int textWidth = 0;
    // The widest text sets the panel's width, so the legend follows the font and the texts.
    for (std::size_t i = 0; i < kSecurityClassCount; ++i)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(SecurityText(static_cast<SecurityClass>(i))));
    const int rowHeight = metrics.height();
    const QSize box(swatch + textWidth + 14, rowHeight * static_cast<int>(kSecurityClassCount) + 8);
    // Hangs below the Fit button, so it depends on PlaceOverlays() having placed the button for
    // the current width.
    const QRect frame(width() - box.width() - kOverlayMargin, fitButton_->geometry().bottom() + kOverlayMargin,
                      box.width(), box.height());
    painter.save();
    DrawPanel(painter, frame);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < kSecurityClassCount; ++i) {
        const int top = frame.top() + 4 + static_cast<int>(i) * rowHeight;
        painter.setPen(QPen(QColor(0, 0, 0, 170), 1));
        // The same index picks the colour and the text, so kSecurityColors must follow the order
        // of SecurityClass.
        painter.setBrush(QColor::fromRgb(kSecurityColors[i]));
        painter.drawEllipse(QRectF(frame.left() + 5, top + (rowHeight - swatch) / 2.0, swatch, swatch));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(frame.left() + swatch + 10, top, textWidth + 2, rowHeight), Qt::AlignVCenter,
                         SecurityText(static_cast<SecurityClass>(i)));
    }
    painter.restore();
}

void MapView::DrawScaleBar(QPainter& painter, const MapViewport& viewport) const
{
    // In Mercator the metres per pixel shrink away from the equator, so the bar holds for the
    // middle of the view and changes as the map is panned north or south.
    const GeoPoint middle = ToGeo(viewport.ToWorld(QPointF(viewport.Width / 2.0, viewport.Height / 2.0)));
    const ScaleBar bar = ChooseScaleBar(MetresPerPixel(middle.Latitude, viewport.Zoom), kScaleBarMaxPixels);
    if (bar.Pixels <= 0)
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    const QString text = QString::fromStdString(bar.Text);
    const int textWidth = metrics.horizontalAdvance(text);
    // The 16 pixels are 5 before the bar, 6 between bar and text and 5 after it. PlaceOverlays()
    // counts on this height, the font's plus 6, to keep the base map bar clear of it.
    const QRect frame(kOverlayMargin, height() - kOverlayMargin - metrics.height() - 6,
                      bar.Pixels + textWidth + 16, metrics.height() + 6);
    painter.save();
    DrawPanel(painter, frame);
    const int y = frame.center().y() + 2;
    const int x0 = frame.left() + 5;
    const int x1 = x0 + bar.Pixels;
    // Flat caps end the line at its end points; square caps would make the bar longer than the
    // distance it stands for.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(x0, y, x1, y);
    painter.drawLine(x0, y - 4, x0, y);
    painter.drawLine(x1, y - 4, x1, y);
    painter.drawText(QPoint(x1 + 6, frame.top() + 3 + metrics.ascent()), text);
    painter.restore();
}

void MapView::DrawAttribution(QPainter& painter) const
{
    const QString text = ShownAttribution();
    if (text.isEmpty())
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect frame(width() - metrics.horizontalAdvance(text) - 10 - kOverlayMargin,
                      height() - metrics.height() - 4 - kOverlayMargin, metrics.horizontalAdvance(text) + 10,
                      metrics.height() + 4);
    painter.save();
    DrawPanel(painter, frame);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(frame, Qt::AlignCenter, text);
    painter.restore();
}

// Has to run again after a change of size, font or style, since the positions come from all three.
void MapView::PlaceOverlays()
{
    fitButton_->adjustSize();
    fitButton_->move(width() - fitButton_->width() - kOverlayMargin, kOverlayMargin);
    baseMapBar_->adjustSize();
    // The height of DrawScaleBar()'s frame plus its margin: with a font 16 pixels high, 16 + 6 + 6
    // = 28. The two must change together or the bar covers the scale.
    const int scaleBarHeight = fontMetrics().height() + 6 + kOverlayMargin;
    baseMapBar_->move(kOverlayMargin, height() - scaleBarHeight - baseMapBar_->height() - kOverlayMargin);
}

// Events --------------------------------------------------------------------

void MapView::resizeEvent(QResizeEvent*)
{
    PlaceOverlays();
    // The centre stays and the edges move, so a larger widget can uncover tiles not yet asked for.
    ViewChanged();
}

void MapView::showEvent(QShowEvent*)
{
    // WantVisibleTiles() does nothing while the map is hidden, so changes of view made in that
    // time are caught up here.
    WantVisibleTiles();
}

void MapView::hideEvent(QHideEvent*)
{
    // An empty list tells the source that no tiles are wanted any more.
    tiles_->Want({});
}

bool MapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            // Over empty map any earlier tip is taken down and the event is left ignored.
            event->ignore();
        } else {
            // Names are the survey's: shown as they are, never as markup.
            QString html = text.toHtmlEscaped();
            // Comes after the escaping, which would otherwise turn the <br> itself into visible
            // text.
            html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
            QToolTip::showText(help->globalPos(), QStringLiteral("<p style='white-space:pre'>%1</p>").arg(html), this);
        }
        return true;
    }
    // Both can change the size of the button, the bar and the scale's text. The event still goes
    // on to QWidget below.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        PlaceOverlays();
    return QWidget::event(event);
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressPoint_ = event->position();
    // Kept for the whole drag, because mouseMoveEvent() works out the centre from the press rather
    // than from the previous move.
    pressCentre_ = centre_;
    dragging_ = false;
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressPoint_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->position() - *pressPoint_;
    // Small movements still count as a click. With a drag distance of 10, a move of 6 across and 3
    // down makes 9 and does nothing; once a drag has begun, the limit no longer applies, so moving
    // back to the start keeps working.
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    if (!dragging_) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
    const double scale = WorldPixels(zoom_);
    // Counted from the press each time, so rounding doesn't add up. The map follows the pointer,
    // so the centre moves the other way: 100 pixels to the right at a scale of 1024 takes 0.098
    // off X.
    centre_ = {pressCentre_.X - moved.x() / scale, pressCentre_.Y - moved.y() / scale};
    ViewChanged();
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressPoint_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Must be read before dragging_ is cleared below.
    const bool clicked = !dragging_;
    pressPoint_.reset();
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    if (!clicked)
        return;
    // Rounding down matters left of or above the widget: -0.4 becomes -1, where a plain cast would
    // give 0, a pixel inside.
    const QPoint pixel(static_cast<int>(std::floor(event->position().x())),
                       static_cast<int>(std::floor(event->position().y())));
    if (const std::optional<std::size_t> found = layer_.PlaceAt(Viewport(), pixel))
        emit AccessPointClicked(layer_.Places()[*found].Id);
}

void MapView::wheelEvent(QWheelEvent* event)
{
    // Fine-grained wheels and touch pads add up to whole notches.
    wheelDelta_ += event->angleDelta().y();
    // Division rounds towards zero and the rest keeps its sign, so both directions behave alike.
    // Three turns of 50 add up to 150: one step, with 30 left for the next event.
    const int steps = wheelDelta_ / kWheelStep;
    wheelDelta_ -= steps * kWheelStep;
    if (steps != 0)
        ZoomAt(event->position(), steps);
    // Accepted even when no step came of it, so that a parent that scrolls doesn't move as well.
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event)
{
    int steps = 0;
    switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards + is the shifted = key, so this lets it work without Shift.
    case Qt::Key_Equal:
        steps = 1;
        break;
    case Qt::Key_Minus:
        steps = -1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // A key press can come with the pointer anywhere on the screen; outside the map, the zoom is
    // about the middle of the view instead.
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    ZoomAt(rect().contains(pointer) ? QPointF(pointer) : QPointF(width() / 2.0, height() / 2.0), steps);
}

}  // namespace brisolde
