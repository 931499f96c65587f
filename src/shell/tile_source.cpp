/*
 * Brings the tiles a view asks for through a queue, the network and a decoder pool into a memory
 * cache. Want() fills wanted_, StartRequests() moves tiles on into inFlight_, TakeReply() judges
 * each ended reply and passes good bytes to Decode(), and TakeTile() stores the image and settles
 * whether the disk keeps the bytes. Apart from decoding, the work runs on the object's own thread,
 * so the containers need no lock; stopping_ is the one member the decoder threads read. A failed
 * tile is timed in failedAt_, while a server that asks for a pause halts the queue.
 */
#include "tile_source.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include "program_version.h"
#include "tile_decoder.h"
#include "tile_disk_cache.h"
#include "tile_server_rules.h"

namespace brisolde {

namespace {

constexpr qsizetype kRequestsAtOnce = 2;
constexpr int kDecodersAtOnce = 2;
// Each tile costs 1 in tiles_, so this is a count: 256 × 256 pixels of four bytes are 256 KB,
// times 192 is 48 MB.
constexpr int kTilesKept = 192;                      // in memory, about 48 MB
constexpr qint64 kDiskCacheBytes = 256LL << 20;
constexpr qint64 kReadBufferBytes = 256 << 10;       // what the network may run ahead of the reading

QString DefaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map-tiles");
}

// These two statuses pause the whole host; other errors fail just the one tile.
bool AsksToWait(int httpStatus)
{
    return httpStatus == 429 || httpStatus == 503;
}

}  // namespace

TileSource::TileSource(const QString& cacheFolder, QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), tiles_(kTilesKept)
{
    cache_ = new TileDiskCache(network_);
    cache_->setCacheDirectory(cacheFolder.isEmpty() ? DefaultCacheFolder() : cacheFolder);
    cache_->setMaximumCacheSize(kDiskCacheBytes);
    network_->setCache(cache_);
    resumeTimer_.setSingleShot(true);
    connect(&resumeTimer_, &QTimer::timeout, this, &TileSource::StartRequests);
    decoders_.setMaxThreadCount(kDecodersAtOnce);
    clock_.start();
}

TileSource::~TileSource()
{
    // A decoding in progress reads its bytes as ended and returns soon.
    stopping_ = true;
    // The replies go with the manager; none may report to a half-gone source.
    for (QNetworkReply* reply : inFlight_.keys()) {
        reply->disconnect(this);
        reply->abort();
    }
    // The decoder threads use stopping_ and post to this object, so they must end before its
    // members go.
    decoders_.waitForDone();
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
    // Digits stand in for the fields so that the braces play no part in the strict parse:
    // "/{z}/{x}/{y}.png" is checked as "/1/0/0.png".
    QString sample = urlTemplate;
    sample.replace(QLatin1String("{z}"), QLatin1String("1"))
        .replace(QLatin1String("{x}"), QLatin1String("0"))
        .replace(QLatin1String("{y}"), QLatin1String("0"));
    const QUrl url(sample, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

bool TileSource::SetUrlTemplate(const QString& urlTemplate)
{
    const bool usable = urlTemplate.isEmpty() || IsUsableUrlTemplate(urlTemplate);
    const QString chosen = usable ? urlTemplate : QString();
    // Setting the same template again keeps the tiles, the requests and the failure times.
    if (chosen == urlTemplate_)
        return usable;
    for (QNetworkReply* reply : inFlight_.keys()) {
        // abort() emits finished at once; still connected, it would run TakeReply() and report a
        // failure for a template being dropped.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    inFlight_.clear();
    decoding_.clear();
    // Decodings already running cannot be called back; TakeTile() knows them by their older
    // number. Host pauses are left in place, so a new template on the same host still waits.
    ++generation_;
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

// A tile is in inFlight_ until its reply ends and in decoding_ after that, so both are checked.
// The loop is short, as at most kRequestsAtOnce replies are in flight.
bool TileSource::IsAsked(TileKey key) const
{
    if (decoding_.contains(key))
        return true;
    for (const Fetch& fetch : inFlight_) {
        if (fetch.Key == key)
            return true;
    }
    return false;
}

void TileSource::Want(const std::vector<TileKey>& tiles)
{
    wanted_.clear();
    if (!IsOn())
        return;
    const qint64 now = clock_.elapsed();
    for (const TileKey& key : tiles) {
        if (tiles_.contains(key))
            continue;
        // With the default wait, a tile that failed at 10000 is passed over at 50000 (40000 <
        // 60000) and asked for again by a Want() from 70000 on.
        const auto failed = failedAt_.constFind(key);
        if (failed != failedAt_.cend() && now - *failed < limits_.FailedTileWaitMs)
            continue;
        if (!IsAsked(key))
            wanted_.push_back(key);
    }
    StartRequests();
}

QImage TileSource::Tile(TileKey key) const
{
    // Looking a tile up also marks it as recently used, so tiles being shown are evicted last. The
    // image is returned by value because a later insert may delete the cached one.
    const QImage* tile = tiles_.object(key);
    return tile ? *tile : QImage();
}

void TileSource::StartRequests()
{
    while (inFlight_.size() < kRequestsAtOnce && !wanted_.empty()) {
        const TileKey key = wanted_.front();
        const QUrl url = TileUrl(key);
        // A paused host at the front stops the whole queue and leaves the tile in it. The timer is
        // only ever brought forward: paused until 90000 at clock 30000, it fires in 60000 ms
        // unless it is already due sooner.
        const auto paused = hostPausedUntil_.constFind(url.host());
        if (paused != hostPausedUntil_.cend()) {
            const qint64 left = *paused - clock_.elapsed();
            if (left > 0) {
                if (!resumeTimer_.isActive() || resumeTimer_.remainingTime() > left)
                    resumeTimer_.start(static_cast<int>(left));
                return;
            }
            hostPausedUntil_.erase(paused);
        }
        wanted_.pop_front();
        Request(key, url, 0, clock_.elapsed());
    }
}

void TileSource::Request(TileKey key, const QUrl& url, int redirects, qint64 startedAt)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    request.setTransferTimeout(limits_.IdleTimeoutMs);
    // Redirects are judged here, one by one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    inFlight_.insert(reply, Fetch{key, {}, redirects, startedAt});
    reply->setReadBufferSize(kReadBufferBytes);
    const qint64 largest = limits_.LargestTileBytes;
    // A declared length past the limit ends the reply before its body is read. A server may
    // declare none, so TakeBytes() counts what really comes.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, largest] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > largest)
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { TakeBytes(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { TakeReply(reply); });
    // The idle timeout restarts with every byte; this one counts from the
    // tile's first request, redirects and all.
    const qint64 left = std::max<qint64>(0, startedAt + limits_.DeadlineMs - clock_.elapsed());
    QTimer::singleShot(static_cast<int>(left), reply, [reply] { reply->abort(); });
}

void TileSource::TakeBytes(QNetworkReply* reply)
{
    const auto found = inFlight_.find(reply);
    if (found == inFlight_.end())
        return;
    found->Body += reply->readAll();
    // The aborted reply reaches TakeReply() with an error, which notes the failure there.
    if (found->Body.size() > limits_.LargestTileBytes)
        reply->abort();  // finishes the reply at once; `found` is gone
}

void TileSource::TakeReply(QNetworkReply* reply)
{
    reply->deleteLater();
    const auto found = inFlight_.find(reply);
    if (found == inFlight_.end())
        return;
    // Taken out before the erase, which frees the entry. A followed redirect is back in inFlight_
    // before the queued StartRequests() runs, so it keeps its place among the requests at once.
    const Fetch fetch = std::move(*found);
    const TileKey key = fetch.Key;
    QByteArray body = fetch.Body;
    inFlight_.erase(found);
    // The next request goes out once this one's connection is free again,
    // so that it takes that connection rather than opening another.
    QMetaObject::invokeMethod(this, &TileSource::StartRequests, Qt::QueuedConnection);

    // Its bytes are cached under the URL that gave them, after any redirects.
    const QUrl url = reply->url();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the error check below, since Qt reports these statuses as errors too and the
    // tile would be noted as failed. Instead it goes back to the front of the queue, to be sent
    // when the pause is over.
    if (AsksToWait(status)) {
        const std::optional<qint64> wait = RetryAfterMs(reply->rawHeader("Retry-After"),
                                                        QDateTime::currentDateTimeUtc(), limits_.LongestServerWaitMs);
        PauseHost(TileUrl(key).host(), wait.value_or(limits_.FailedTileWaitMs));
        cache_->Cancel(url);
        wanted_.push_front(key);
        ReportFailure(TileUrl(key).host());
        return;
    }
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (target.isValid() && reply->error() == QNetworkReply::NoError) {
        const QUrl to = url.resolved(target.toUrl());
        // Redirects counts those already followed: 0, 1 and 2 pass, so a fourth redirect fails the
        // tile.
        if (fetch.Redirects < kMostTileRedirects && TileRedirectAllowed(url, to)) {
            cache_->Keep(url);  // a redirect the server lets be cached is judged again when it comes from there
            Request(key, to, fetch.Redirects + 1, fetch.StartedAt);
            return;
        }
        cache_->Cancel(url);
        NoteFailure(key);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        cache_->Cancel(url);
        NoteFailure(key);
        return;
    }
    // Bytes that came after the last readyRead have not been counted yet, hence the second size
    // check.
    body += reply->readAll();
    if (body.size() > limits_.LargestTileBytes) {
        cache_->Cancel(url);
        NoteFailure(key);
        return;
    }
    Decode(key, url, body);
}

void TileSource::Decode(TileKey key, const QUrl& url, const QByteArray& bytes)
{
    // Marked in the same call that took the tile out of inFlight_, so Want() never finds it in
    // neither and asks twice.
    decoding_.insert(key);
    const quint64 generation = generation_;
    decoders_.start([this, key, url, bytes, generation] {
        QImage tile = DecodeTile(bytes, stopping_);
        // A null image caused by stopping says nothing about the bytes, so it is not reported as a
        // bad tile.
        if (stopping_)
            return;
        QMetaObject::invokeMethod(
            this, [this, key, url, tile = std::move(tile), generation] { TakeTile(key, url, tile, generation); },
            Qt::QueuedConnection);
    });
}

void TileSource::TakeTile(TileKey key, const QUrl& url, QImage tile, quint64 generation)
{
    // Settled before the generation is checked: the verdict is on the URL's bytes, whatever
    // template is in use now, and held bytes would otherwise wait on.
    if (tile.isNull())
        cache_->Discard(url);
    else
        cache_->Keep(url);
    // An old decoding must not touch decoding_, where the same key may now stand for the new
    // template's tile.
    if (generation != generation_)
        return;
    decoding_.remove(key);
    if (tile.isNull()) {
        NoteFailure(key);
        return;
    }
    failedAt_.remove(key);
    // The cache owns the image and deletes the least recently used ones when it is full.
    tiles_.insert(key, new QImage(std::move(tile)));
    emit TileArrived();
}

void TileSource::PauseHost(const QString& host, qint64 ms)
{
    qint64& until = hostPausedUntil_[host];
    // A new host starts from 0, and a shorter request never cuts a longer pause: at 20000, a wait
    // of 30000 leaves a pause until 70000 as it is.
    until = std::max(until, clock_.elapsed() + ms);
}

void TileSource::NoteFailure(TileKey key)
{
    failedAt_.insert(key, clock_.elapsed());
    ReportFailure(TileUrl(key).host());
}

void TileSource::ReportFailure(const QString& host)
{
    if (failureReported_)
        return;
    // Stays set until SetUrlTemplate() changes the template, so a view full of failing tiles gives
    // one message.
    failureReported_ = true;
    emit LoadFailed(QStringLiteral("Map tiles could not be loaded from %1").arg(host));
}

}  // namespace brisolde
