#include "tile_server_rules.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace brisolde {

bool TileRedirectAllowed(const QUrl& from, const QUrl& to)
{
    const QString scheme = to.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    if (from.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https"))
        return false;
    return !to.host().isEmpty() && to.host().compare(from.host(), Qt::CaseInsensitive) == 0;
}

std::optional<qint64> RetryAfterMs(const QByteArray& value, const QDateTime& now, qint64 longestMs)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // More than nine digits is more than 31 years: past any limit.
        if (text.size() > 9)
            return longestMs;
        return std::min(text.toLongLong() * 1000, longestMs);
    }
    // The three forms of an HTTP date, the first the one servers send now,
    // read without their day's name: it adds nothing, and a two-digit year
    // would be checked against it as of the 1900s.
    static constexpr const char* kDateForms[] = {
        "dd MMM yyyy HH:mm:ss 'GMT'",
        "dd-MMM-yy HH:mm:ss 'GMT'",
        "MMM d HH:mm:ss yyyy",
    };
    QString dateText = QString::fromLatin1(text).simplified();
    const qsizetype nameEnd = dateText.indexOf(QLatin1Char(' '));
    if (nameEnd < 0)
        return std::nullopt;
    dateText = dateText.mid(nameEnd + 1);
    for (const char* form : kDateForms) {
        const QDateTime read = QLocale::c().toDateTime(dateText, QLatin1String(form));
        if (!read.isValid())
            continue;
        QDateTime when(read.date(), read.time(), QTimeZone::utc());
        if (when.date().year() < 1970)  // a two-digit year of the old form
            when = when.addYears(100);
        return std::clamp(now.msecsTo(when), qint64(0), longestMs);
    }
    return std::nullopt;
}

}  // namespace brisolde
