#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace brisolde {

struct TileKey {
    int Zoom = 0;
    int X = 0;
    int Y = 0;
    friend bool operator==(const TileKey&, const TileKey&) = default;
};

inline size_t qHash(const TileKey& key, size_t seed = 0)
{
    return ::qHashMulti(seed, key.Zoom, key.X, key.Y);
}

// OpenStreetMap's standard tiles and the credit they ask for.
inline constexpr char kOpenStreetMapTileUrl[] = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr char kOpenStreetMapAttribution[] = "\xc2\xa9 OpenStreetMap contributors";

// Raster tiles of a base map from a tile server, fetched as the tile usage
// policies of the public servers ask: a User-Agent that names this program
// and its version, at most two requests (so two connections) at once, only
// the tiles a view shows and never ahead of it, kept on disk with the
// server's own cache headers honoured, and a failed tile not asked for
// again for a minute.
class TileSource final : public QObject {
    Q_OBJECT

public:
    // The tiles are kept on disk in `cacheFolder`; empty: in the user's
    // cache location.
    explicit TileSource(const QString& cacheFolder = {}, QObject* parent = nullptr);
    ~TileSource() override;

    // A URL with {z}, {x} and {y} in it, over http or https; an empty text
    // turns the tiles off. Returns false, tiles off, for any other text.
    bool SetUrlTemplate(const QString& urlTemplate);
    QString UrlTemplate() const { return urlTemplate_; }
    bool IsOn() const { return !urlTemplate_.isEmpty(); }
    static bool IsUsableUrlTemplate(const QString& urlTemplate);
    QUrl TileUrl(TileKey key) const;

    // The tiles a view shows, the most wanted first. The ones not at hand
    // are fetched; any that an earlier view still waited for are no longer.
    void Want(const std::vector<TileKey>& tiles);

    // A tile at hand, or a null image.
    QImage Tile(TileKey key) const;

    static QString UserAgent();

signals:
    void TileArrived();
    // "Map tiles could not be loaded from HOST", once for a URL.
    void LoadFailed(const QString& message);

private:
    void StartRequests();
    void TakeReply(QNetworkReply* reply);
    void NoteFailure(TileKey key);

    QNetworkAccessManager* network_ = nullptr;
    QString urlTemplate_;
    std::deque<TileKey> wanted_;
    QHash<QNetworkReply*, TileKey> inFlight_;
    QCache<TileKey, QImage> tiles_;
    QHash<TileKey, qint64> failedAt_;  // when each tile last failed, on clock_
    QElapsedTimer clock_;
    bool failureReported_ = false;
};

}  // namespace brisolde
