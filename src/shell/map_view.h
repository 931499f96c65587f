#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "map_data.h"
#include "map_layer.h"
#include "web_mercator.h"

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace brisolde {

class DialogService;
class TileSource;

// The map pane: the observations, the access points and the excluded areas
// in Web Mercator over a latitude/longitude grid, or over a base map of
// raster tiles once the user has chosen one. The wheel and + and - zoom
// about the pointer, a drag pans, "Fit" shows all the data, a click on an
// access point names it, and the current access point is ringed.
class MapView final : public QWidget {
    Q_OBJECT

public:
    // Tiles are kept on disk in `tileCacheFolder` (empty: the user's cache
    // location). The base map's question goes through `dialogs`.
    explicit MapView(DialogService& dialogs, QWidget* parent = nullptr, const QString& tileCacheFolder = {});
    ~MapView() override;

    void SetObservations(const std::vector<GeoPoint>& observations);
    void SetAccessPoints(MapAccessPoints accessPoints);
    // The same, prepared beforehand (away from the window's thread when
    // they are many).
    void SetObservations(MapTrace observations);
    void SetAccessPoints(PreparedAccessPoints accessPoints);
    // A change of ticks alone: the access points whose Id has a true entry
    // are drawn, the others not.
    void SetTickedAccessPoints(std::vector<bool> tickedById);
    void SetExcludedAreas(const std::vector<MapArea>& areas);

    // Rings the access point with this Id (-1: none) and brings it into
    // view when none of its places shows.
    void SetCurrentAccessPoint(int id);
    int CurrentAccessPoint() const { return currentId_; }

    // A tile URL with {z}, {x} and {y}, and the credit its server asks for;
    // an empty URL turns the base map off. Returns false, and the base map
    // is off, for a URL that is not one.
    bool SetBaseMap(const QString& urlTemplate, const QString& attribution);
    QString BaseMapUrl() const;
    QString BaseMapAttribution() const { return attribution_; }
    // The credit shown while tiles show; empty with the base map off.
    QString ShownAttribution() const;

    // Shows every observation and access point, as close as they fit.
    void FitToData();
    void SetView(int zoom, GeoPoint centre);
    // Zooms by `steps` levels keeping the place under `pixel` where it is.
    void ZoomAt(QPointF pixel, int steps);
    int Zoom() const { return zoom_; }
    GeoPoint Centre() const { return ToGeo(centre_); }
    MapViewport Viewport() const;

    // The tool tip of the access point under `pixel`, as plain text; empty
    // when there is none.
    QString ToolTipAt(QPoint pixel) const;

    TileSource& Tiles() { return *tiles_; }
    // "Map tiles could not be loaded from HOST", drawn at the map's top left
    // from a failed load until a tile arrives or the base map changes.
    const QString& TileFailureShown() const { return tileFailure_; }

signals:
    void AccessPointClicked(int id);
    // A line for the status bar.
    void StatusMessage(const QString& text);
    // The user chose a base map here (the OpenStreetMap button).
    void BaseMapChosen(const QString& urlTemplate, const QString& attribution);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ViewChanged();
    void DataChanged();
    void WantVisibleTiles();
    void FindCurrentPlaces();
    void PlaceOverlays();
    void AskForOpenStreetMap();

    void DrawTiles(QPainter& painter, const MapViewport& viewport) const;
    void DrawGrid(QPainter& painter, const MapViewport& viewport) const;
    void DrawCurrentRing(QPainter& painter, const MapViewport& viewport) const;
    void DrawLegend(QPainter& painter) const;
    void DrawScaleBar(QPainter& painter, const MapViewport& viewport) const;
    void DrawAttribution(QPainter& painter) const;
    void DrawTileFailure(QPainter& painter) const;

    DialogService& dialogs_;
    TileSource* tiles_ = nullptr;
    QString attribution_;
    MapLayer layer_;
    QImage layerImage_;
    bool layerStale_ = true;

    int zoom_ = 2;
    WorldPoint centre_{0.5, 0.5};
    int currentId_ = -1;
    std::vector<std::size_t> currentPlaces_;  // indices into layer_.Places()

    std::optional<QPointF> pressPoint_;
    WorldPoint pressCentre_;
    bool dragging_ = false;
    int wheelDelta_ = 0;
    QTimer* wheelSettle_ = nullptr;  // runs from a wheel's zoom until its tiles are asked for
    QString tileFailure_;

    QWidget* baseMapBar_ = nullptr;
    QPushButton* baseMapButton_ = nullptr;
    QToolButton* fitButton_ = nullptr;
};

}  // namespace brisolde
