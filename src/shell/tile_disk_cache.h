#pragma once

#include <QHash>
#include <QNetworkDiskCache>
#include <QUrl>

namespace brisolde {

// The disk cache of map tiles. A reply's bytes are held back when the reply
// ends, until the tile they make has been decoded: Keep() then writes them
// to disk, Discard() drops them (and any copy stored before), so that what
// is not a usable tile never stays on disk. Cancel() drops held bytes and
// leaves what is on disk, for a reply that failed.
class TileDiskCache final : public QNetworkDiskCache {
    Q_OBJECT

public:
    using QNetworkDiskCache::QNetworkDiskCache;

    void Keep(const QUrl& url);
    void Cancel(const QUrl& url);
    void Discard(const QUrl& url);

    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override;
    void insert(QIODevice* device) override;
    bool remove(const QUrl& url) override;
    void clear() override;

private:
    void Forget(const QUrl& url);

    QHash<QIODevice*, QUrl> writing_;  // prepared, their reply still running
    QHash<QUrl, QIODevice*> held_;     // their reply ended, their tile not yet decoded
};

}  // namespace brisolde
