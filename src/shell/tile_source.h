#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <deque>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace brisolde {

class TileDiskCache;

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

// What a tile server may cost. The defaults are the program's; tests set
// shorter times.
struct TileLimits {
    qint64 LargestTileBytes = 2 << 20;      // a reply past this is cut off: not a tile
    int IdleTimeoutMs = 20000;              // no byte for this long ends a request
    int DeadlineMs = 30000;                 // from the request to the last byte
    qint64 LongestServerWaitMs = 600000;    // the most of a Retry-After that is honoured
    qint64 FailedTileWaitMs = 60000;        // a failed tile is not asked for sooner, nor a server
                                            // that asked to wait without saying how long
};

// OpenStreetMap's standard tiles and the credit they ask for.
inline constexpr char kOpenStreetMapTileUrl[] = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr char kOpenStreetMapAttribution[] = "\xc2\xa9 OpenStreetMap contributors";

// Raster tiles of a base map from a tile server, fetched as the tile usage
// policies of the public servers ask: a User-Agent that names this program
// and its version, at most two requests (so two connections) at once, only
// the tiles a view shows and never ahead of it, kept on disk with the
// server's own cache headers honoured, and a failed tile not asked for
// again for a minute. A server is not trusted either: a reply is cut off
// past the size and time a tile may take, redirects are followed only a
// few times and only on the same host, a server that asks to be left alone
// (429 or 503 with Retry-After) is, and tiles are decoded on threads of
// their own within a memory limit, kept on disk only once they decode.
class TileSource final : public QObject {
    Q_OBJECT

public:
    // The tiles are kept on disk in `cacheFolder`; empty: in the user's
    // cache location.
    explicit TileSource(const QString& cacheFolder = {}, QObject* parent = nullptr);
    ~TileSource() override;

    // For the requests from now on.
    void SetLimits(const TileLimits& limits) { limits_ = limits; }
    const TileLimits& Limits() const { return limits_; }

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
    struct Fetch {
        TileKey Key;
        QByteArray Body;
        int Redirects = 0;   // followed so far
        qint64 StartedAt = 0;  // the tile's first request, on clock_
    };

    void StartRequests();
    void Request(TileKey key, const QUrl& url, int redirects, qint64 startedAt);
    void TakeBytes(QNetworkReply* reply);
    void TakeReply(QNetworkReply* reply);
    void Decode(TileKey key, const QUrl& url, const QByteArray& bytes);
    void TakeTile(TileKey key, const QUrl& url, QImage tile, quint64 generation);
    void PauseHost(const QString& host, qint64 ms);
    void NoteFailure(TileKey key);
    void ReportFailure(const QString& host);
    bool IsAsked(TileKey key) const;

    TileLimits limits_;
    QNetworkAccessManager* network_ = nullptr;
    TileDiskCache* cache_ = nullptr;
    QString urlTemplate_;
    std::deque<TileKey> wanted_;
    QHash<QNetworkReply*, Fetch> inFlight_;
    QSet<TileKey> decoding_;
    QCache<TileKey, QImage> tiles_;
    QHash<TileKey, qint64> failedAt_;         // when each tile last failed, on clock_
    QHash<QString, qint64> hostPausedUntil_;  // on clock_
    QTimer resumeTimer_;
    QElapsedTimer clock_;
    bool failureReported_ = false;
    quint64 generation_ = 0;                  // counts the URL templates, so late tiles of an old one are known
    std::atomic<bool> stopping_ = false;
    QThreadPool decoders_;
};

}  // namespace brisolde
