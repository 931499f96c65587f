#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QUrl>

#include <optional>

namespace brisolde {

// The most redirects a tile's request follows.
inline constexpr int kMostTileRedirects = 3;

// Whether a tile's request follows a redirect from `from` to `to`: only to
// the same host, over http or https, and never from https down to http. A
// tile server that sends its tiles elsewhere would hand where the user looks
// to a server the user never chose.
bool TileRedirectAllowed(const QUrl& from, const QUrl& to);

// How long a server's Retry-After (whole seconds, or an HTTP date) asks to
// wait from `now`, in milliseconds, at most `longestMs` and never below 0;
// nothing when the value is neither.
std::optional<qint64> RetryAfterMs(const QByteArray& value, const QDateTime& now, qint64 longestMs);

}  // namespace brisolde
