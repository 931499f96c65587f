/*
 * Puts a waiting step between the end of a reply and the base cache's insert. A device is listed
 * in writing_ from prepare() to insert(), then under its URL in held_ until a verdict or a removal
 * takes it out. The base class owns the devices, so an entry leaves the maps before the base may
 * delete its device.
 */
#include "tile_disk_cache.h"

namespace brisolde {

QIODevice* TileDiskCache::prepare(const QNetworkCacheMetaData& metaData)
{
    // A new reply for a URL replaces what an earlier one left held.
    Cancel(metaData.url());
    QIODevice* device = QNetworkDiskCache::prepare(metaData);
    if (device)
        writing_.insert(device, metaData.url());
    return device;
}

void TileDiskCache::insert(QIODevice* device)
{
    const auto found = writing_.constFind(device);
    if (found == writing_.cend()) {
        QNetworkDiskCache::insert(device);
        return;
    }
    held_.insert(*found, device);
    writing_.erase(found);
}

void TileDiskCache::Keep(const QUrl& url)
{
    // Null when nothing is held, as for a tile that was itself read from disk.
    QIODevice* device = held_.take(url);
    if (device)
        QNetworkDiskCache::insert(device);
}

void TileDiskCache::Cancel(const QUrl& url)
{
    // The base's remove() cancels an insertion before it looks on disk.
    if (held_.remove(url))
        QNetworkDiskCache::remove(url);
}

void TileDiskCache::Discard(const QUrl& url)
{
    Cancel(url);
    // The base call in Cancel() ends at the held insertion; this one reaches the stored copy.
    QNetworkDiskCache::remove(url);
}

bool TileDiskCache::remove(const QUrl& url)
{
    Forget(url);
    return QNetworkDiskCache::remove(url);
}

void TileDiskCache::clear()
{
    writing_.clear();
    held_.clear();
    QNetworkDiskCache::clear();
}

void TileDiskCache::Forget(const QUrl& url)
{
    held_.remove(url);
    for (auto it = writing_.begin(); it != writing_.end();) {
        if (*it == url)
            it = writing_.erase(it);
        else
            ++it;
    }
}

}  // namespace brisolde
