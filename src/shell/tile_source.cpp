/*
 * Fetches map tiles over HTTP and keeps them as decoded images in memory, with a disk cache behind
 * the network manager. Want replaces the queue of missing tiles, and StartRequests moves keys from
 * that queue into inFlight_ while there is room. TakeReply ends each request by storing the image
 * or noting the failure, then schedules StartRequests again. Tile only looks in memory, so a
 * caller draws what is there and hears of new images through TileArrived.
 */
#include "tile_source.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include "program_version.h"
#include "web_mercator.h"

namespace brisolde {

namespace {

constexpr qsizetype kRequestsAtOnce = 2;
constexpr int kTilesKept = 192;                      // in memory, about 48 MB
constexpr qint64 kDiskCacheBytes = 256LL << 20;
constexpr qint64 kLargestTileBytes = 2 << 20;        // a tile beyond this is not a tile
constexpr int kLargestTileSide = 1024;               // likewise, in pixels
constexpr int kTransferTimeoutMs = 20000;
constexpr qint64 kRetryAfterMs = 60000;              // a failed tile is not asked for sooner

QString DefaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map-tiles");
}

// A tile's bytes as an image of the tile size; a null image when they are
// no image, or an unreasonably large one.
QImage DecodeTile(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // The size is asked for before the pixels are decoded, so an oversized image is refused
    // without allocating memory for it. A format that does not tell its size is refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kLargestTileSide || size.height() > kLargestTileSide)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != QSize(kTileSize, kTileSize))
        image = image.scaled(kTileSize, kTileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

TileSource::TileSource(const QString& cacheFolder, QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), tiles_(kTilesKept)
{
    auto* cache = new QNetworkDiskCache(network_);
    cache->setCacheDirectory(cacheFolder.isEmpty() ? DefaultCacheFolder() : cacheFolder);
    cache->setMaximumCacheSize(kDiskCacheBytes);
    network_->setCache(cache);
    // The times in failedAt_ are readings of this clock, so it has to run before the first
    // request.
    clock_.start();
}

TileSource::~TileSource()
{
    // The replies go with the manager; none may report to a half-gone source.
    for (QNetworkReply* reply : inFlight_.keys()) {
        reply->disconnect(this);
        reply->abort();
    }
}

QString TileSource::UserAgent()
{
    return QStringLiteral("Brisolde/%1 (wireless survey map; Qt %2)")
        .arg(QString::fromUtf8(ProgramVersion().data(), qsizetype(ProgramVersion().size())),
             QString::fromLatin1(qVersion()));
}

bool TileSource::IsUsableUrlTemplate(const QString& urlTemplate)
{
    for (const char* field : {"{z}", "{x}", "{y}"}) {
        if (!urlTemplate.contains(QLatin1String(field)))
            return false;
    }
    // Braces are not valid in a strict URL, so the fields get sample numbers first:
    // "/{z}/{x}/{y}.png" is checked as "/1/0/0.png".
    QString sample = urlTemplate;
    sample.replace(QLatin1String("{z}"), QLatin1String("1"))
        .replace(QLatin1String("{x}"), QLatin1String("0"))
        .replace(QLatin1String("{y}"), QLatin1String("0"));
    const QUrl url(sample, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// An unusable template is stored as an empty one and reported by the result. Setting the template
// already in use keeps the tiles and the running requests.
bool TileSource::SetUrlTemplate(const QString& urlTemplate)
{
    const bool usable = urlTemplate.isEmpty() || IsUsableUrlTemplate(urlTemplate);
    const QString chosen = usable ? urlTemplate : QString();
    if (chosen == urlTemplate_)
        return usable;
    for (QNetworkReply* reply : inFlight_.keys()) {
        // abort() emits finished at once, so without the disconnect TakeReply would run in here
        // and record a failure for the old source. As TakeReply no longer runs, the reply is
        // deleted here.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // A key holds only zoom and position, not the source, so anything kept here would pass for a
    // tile of the new template.
    inFlight_.clear();
    wanted_.clear();
    tiles_.clear();
    failedAt_.clear();
    failureReported_ = false;
    urlTemplate_ = chosen;
    return usable;
}

QUrl TileSource::TileUrl(TileKey key) const
{
    QString text = urlTemplate_;
    text.replace(QLatin1String("{z}"), QString::number(key.Zoom))
        .replace(QLatin1String("{x}"), QString::number(key.X))
        .replace(QLatin1String("{y}"), QString::number(key.Y));
    return QUrl(text);
}

void TileSource::Want(const std::vector<TileKey>& tiles)
{
    // Tiles queued earlier but not yet requested are forgotten, so the queue follows the latest
    // call. Requests already in flight go on.
    wanted_.clear();
    if (!IsOn())
        return;
    const qint64 now = clock_.elapsed();
    for (const TileKey& key : tiles) {
        if (tiles_.contains(key))
            continue;
        const auto failed = failedAt_.constFind(key);
        // A tile that failed at 100000 ms is skipped at 130000 and may be asked for again from
        // 160000.
        if (failed != failedAt_.cend() && now - *failed < kRetryAfterMs)
            continue;
        bool asked = false;
        // inFlight_ is keyed by reply, so the tile is searched for among the values, of which
        // there are at most kRequestsAtOnce.
        for (const TileKey& inFlight : inFlight_) {
            if (inFlight == key)
                asked = true;
        }
        if (!asked)
            wanted_.push_back(key);
    }
    StartRequests();
}

QImage TileSource::Tile(TileKey key) const
{
    const QImage* tile = tiles_.object(key);
    // The returned copy shares its pixels with the cached image and stays valid when the cache
    // drops that one. A null image means the tile is not in memory.
    return tile ? *tile : QImage();
}

void TileSource::StartRequests()
{
    while (inFlight_.size() < kRequestsAtOnce && !wanted_.empty()) {
        const TileKey key = wanted_.front();
        wanted_.pop_front();
        QNetworkRequest request(TileUrl(key));
        request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
        request.setTransferTimeout(kTransferTimeoutMs);
        QNetworkReply* reply = network_->get(request);
        inFlight_.insert(reply, key);
        // The total is -1 when the server does not announce a length, so the bytes received are
        // checked too. Aborting ends in finished, and TakeReply then treats the tile as failed.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            if (received > kLargestTileBytes || total > kLargestTileBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { TakeReply(reply); });
    }
}

void TileSource::TakeReply(QNetworkReply* reply)
{
    // This runs inside the reply's own signal, so the reply may only be deleted later.
    reply->deleteLater();
    const auto found = inFlight_.constFind(reply);
    if (found == inFlight_.cend())
        return;
    const TileKey key = *found;
    inFlight_.erase(found);
    QImage tile;
    if (reply->error() == QNetworkReply::NoError)
        tile = DecodeTile(reply->readAll());
    // A network error and bytes that are no usable image both end here, and both start the retry
    // delay.
    if (tile.isNull()) {
        NoteFailure(key);
    } else {
        failedAt_.remove(key);
        // The cache owns the image. Each counts as one towards kTilesKept, and the least recently
        // used go first when it is full.
        tiles_.insert(key, new QImage(std::move(tile)));
        emit TileArrived();
    }
    // The next request goes out once this one's connection is free again,
    // so that it takes that connection rather than opening another.
    QMetaObject::invokeMethod(this, &TileSource::StartRequests, Qt::QueuedConnection);
}

// Each failure restarts the tile's retry delay, but LoadFailed is emitted once only, until
// SetUrlTemplate switches to another template. A lost connection thus gives one message rather
// than one for each tile.
void TileSource::NoteFailure(TileKey key)
{
    failedAt_.insert(key, clock_.elapsed());
    if (failureReported_)
        return;
    failureReported_ = true;
    emit LoadFailed(QStringLiteral("Map tiles could not be loaded from %1").arg(TileUrl(key).host()));
}

}  // namespace brisolde
