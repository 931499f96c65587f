// Map tiles from servers that are hostile or broken, served by a server of
// the test's own on 127.0.0.1: each ends in time with a clear outcome, the
// event loop never waits long, memory stays bounded and nothing that is
// not a tile stays in the disk cache. Also the rules the fetching follows:
// which redirects, how long a Retry-After asks to wait, which images are
// too costly to decode.

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

#include "hostile_tile_server.h"
#include "hostile_tiles.h"
#include "tile_decoder.h"
#include "tile_server_rules.h"
#include "tile_source.h"
#include "web_mercator.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace brisolde;
using maptest::HostileReply;
using maptest::HostileTileServer;

// HostileReply fills a column of the test tables, and QFETCH finds a column's type through Qt's
// metatypes. The macro has to stand here at global scope, outside any namespace.
Q_DECLARE_METATYPE(HostileReply)

namespace {

// Most fetching tests want this one tile only, so a server's request count above 1 comes from
// redirects or retries and not from other tiles.
constexpr TileKey kKey{12, 1012, 1428};
// Shorter than the deadline on purpose: an outcome that comes no sooner than 1400 ms cannot be put
// down to an idle timeout of 1000 ms.
constexpr int kIdleTimeoutMs = 1000;
constexpr int kDeadlineMs = 1500;
// A ceiling for the QTRY macros, not a wait: they go on as soon as their condition holds.
constexpr int kOutcomeWithinMs = 15000;
// The gaps include the watch's own 10 ms interval, so this leaves about 190 ms for a single block
// of the event loop. Closing a source is held to the same figure.
constexpr qint64 kLongestGapMs = 200;
constexpr qint64 kMostMegabytes = 500;

// Starts from the defaults and shortens just the two timeouts, so the other limits are tested as
// the program has them.
TileLimits TestLimits()
{
    TileLimits limits;
    limits.IdleTimeoutMs = kIdleTimeoutMs;
    limits.DeadlineMs = kDeadlineMs;
    return limits;
}

// The longest time the event loop went without running a 10 ms timer.
class GapWatch {
public:
    // The timer's handler holds a pointer to this object, which therefore has to stay where it was
    // made. Ticks arrive only while the event loop runs, as it does inside the QTRY macros and
    // qWait.
    GapWatch()
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // With ticks at 10 and 20 ms and the next only at 260 ms, the gap is 240 ms, which is
            // over kLongestGapMs.
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start(10);
    }
    // Adds the gap still open: if the last tick was at 500 ms and this is called at 730 ms, it
    // gives at least 230, though no tick has recorded that yet.
    qint64 Longest() const { return std::max(longest_, clock_.elapsed() - last_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// The entries a disk cache holds.
int CachedFiles(const QString& folder)
{
    // Only files ending in .d count, at any depth, since the cache spreads its entries over
    // subfolders. A folder that is empty gives 0.
    int count = 0;
    QDirIterator it(folder, {QStringLiteral("*.d")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// This process's peak resident memory, in megabytes; 0 where it is not told.
qint64 PeakMegabytes()
{
    // Linux has this file. Elsewhere the open fails and the 0 returned passes the memory check, so
    // the limit is in force only where the peak can be read.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report a size of 0, so the text is read whole before it is split and not
    // read by size.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line reads like "VmHWM:   123456 kB": dropping 6 characters and trimming leaves
        // "123456 kB", the first word is 123456, and division by 1024 gives 120 megabytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return 0;
}

// A certificate for 127.0.0.1 made for these tests, trusted by them alone.
QSslConfiguration TestServerTls()
{
    QFile certificate(QStringLiteral(BRISOLDE_TEST_DATA "/tiles/test-server.crt"));
    QFile key(QStringLiteral(BRISOLDE_TEST_DATA "/tiles/test-server.key"));
    // A missing file gives an empty configuration. initTestCase checks for that, so it shows up as
    // a failure there and not as a puzzling handshake error later.
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return {};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certificate.readAll()));
    // The key is read as RSA in PEM form. A key of another kind would come out null, which
    // initTestCase also checks.
    tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    return tls;
}

QImage Grey(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    return image;
}

}  // namespace

// Qt Test runs each private slot as a test, initTestCase before the others. A slot whose name ends
// in _data fills the table for the slot named without it, which then runs once for each row.
class TestTileSource : public QObject {
    Q_OBJECT

private slots:
    // A check that fails here keeps the other tests from running. The process-wide settings made
    // here have to be in place before the first TileSource sends a request.
    void initTestCase()
    {
        // Nothing leaves this machine.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Standard folders now lead to test locations, so the user's own cache and settings are
        // left alone.
        QStandardPaths::setTestModeEnabled(true);
        const QSslConfiguration tls = TestServerTls();
        QVERIFY(!tls.localCertificate().isNull() && !tls.privateKey().isNull());
        // The certificate is added to a copy of the defaults as an authority of its own, so that a
        // handshake with the test server verifies. Setting the copy as default reaches connections
        // that are given no configuration themselves.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(tls.localCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    void hostileServers_data()
    {
        QTest::addColumn<HostileReply>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("arrives");
        // Counts every request that reaches the server, those that follow a redirect included.
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("cutOff");     // the program closes the connection
        QTest::addColumn<int>("notBeforeMs");  // the outcome comes no sooner

        const QByteArray tile = HostileTileServer::PngTile();
        QTest::newRow("a plain tile") << HostileReply::Body << tile << true << 1 << false << 0;
        QTest::newRow("a progressive JPEG of 10 scans")
            << HostileReply::Body << maptest::ProgressiveJpeg(Grey(256)) << true << 1 << false << 0;
        QTest::newRow("an endless chunked body") << HostileReply::EndlessChunkedBody << QByteArray() << false << 1 << true << 0;
        QTest::newRow("an endless gzip body, a megabyte of zeros a kilobyte")
            << HostileReply::EndlessGzipBody << QByteArray() << false << 1 << true << 0;
        // At least 1400 ms must pass, more than the idle timeout, so it is the deadline that ends
        // this one: bytes keep coming and the line never falls idle. The 100 ms less allows for
        // the timers' slack.
        QTest::newRow("a byte at a time") << HostileReply::OneByteAtATime << QByteArray() << false << 1 << true
                                          << kDeadlineMs - 100;
        // Four requests are the first one and three followed redirects; the redirect in the fourth
        // answer is not followed.
        QTest::newRow("a redirect loop") << HostileReply::RedirectLoop << QByteArray() << false << 4 << false << 0;
        QTest::newRow("a redirect to another host")
            << HostileReply::RedirectToOtherHost << QByteArray() << false << 1 << false << 0;
        QTest::newRow("two redirects on the same host") << HostileReply::RedirectTwiceThenBody << tile << true << 3 << false << 0;
        // At 4 bytes a pixel this would take 3.6 GB decoded, while the file carries only 4096
        // bytes of deflated zeros. The size it declares is the danger, not its length.
        QTest::newRow("a PNG of 30000 x 30000 pixels")
            << HostileReply::Body << maptest::Png(30000, 30000, maptest::Deflated(QByteArray(4096, '\0'))) << false << 1
            << false << 0;
        // Its rows need 1024 * (1 + 1024 * 4) = 4,198,400 bytes, so nearly all of the gigabyte
        // lies past them.
        QTest::newRow("a PNG whose data inflates to 1 GB")
            << HostileReply::Body << maptest::Png(1024, 1024, maptest::ZerosDeflated(1024)) << false << 1 << false << 0;
        QTest::newRow("a progressive JPEG of 170,000 scans")
            << HostileReply::Body << maptest::ManyScanJpeg(2 << 20) << false << 1 << false << 0;
    }

    void hostileServers()
    {
        QFETCH(HostileReply, reply);
        QFETCH(QByteArray, body);
        QFETCH(bool, arrives);
        QFETCH(int, requests);
        QFETCH(bool, cutOff);
        QFETCH(int, notBeforeMs);

        HostileTileServer server;
        server.Reply = reply;
        server.Body = body;
        QVERIFY(server.Listen());
        QTemporaryDir cache;
        GapWatch gaps;
        {
            TileSource source(cache.path());
            source.SetLimits(TestLimits());
            QVERIFY(source.SetUrlTemplate(server.UrlTemplate()));
            // Both spies are attached before Want, so that no outcome can slip by unseen.
            QSignalSpy arrived(&source, &TileSource::TileArrived);
            QSignalSpy failed(&source, &TileSource::LoadFailed);
            QElapsedTimer clock;
            clock.start();
            source.Want({kKey});
            QTRY_VERIFY_WITH_TIMEOUT(arrived.count() + failed.count() > 0, kOutcomeWithinMs);
            // Read after the wait notices the outcome, so it may be a little late but not early,
            // which suits a lower bound.
            const qint64 took = clock.elapsed();
            QVERIFY2(took >= notBeforeMs, qPrintable(QString::number(took)));
            QCOMPARE(!source.Tile(kKey).isNull(), arrives);
            QCOMPARE(arrived.count(), arrives ? 1 : 0);
            QCOMPARE(failed.count(), arrives ? 0 : 1);
            // The message names the host without the port. The index is good because the count was
            // compared just above, and a failed QCOMPARE leaves the function.
            if (!arrives)
                QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Map tiles could not be loaded from 127.0.0.1"));
            // Checked while the source still exists, so the connection closes because the fetch
            // was given up and not because the source was destroyed.
            if (cutOff)
                QTRY_COMPARE_WITH_TIMEOUT(server.OpenConnections, 0, kOutcomeWithinMs);
            // Nothing more is asked for.
            QTest::qWait(100);
            QCOMPARE(server.Requests.size(), requests);
        }
        // Taken after the scope has closed, so time spent destroying the source counts as part of
        // the open gap.
        QVERIFY2(gaps.Longest() < kLongestGapMs, qPrintable(QString::number(gaps.Longest())));
        // A tile that arrives leaves exactly one entry, even after two redirects: the redirect
        // answers leave none.
        QCOMPARE(CachedFiles(cache.path()), arrives ? 1 : 0);
        // What the program let the server send, beside what the kernel buffers.
        QVERIFY2(server.BytesSent < (32 << 20), qPrintable(QString::number(server.BytesSent)));
        // The peak covers the whole process and never falls, so a row that breaks the limit makes
        // the rows after it fail as well.
        const qint64 peak = PeakMegabytes();
        QVERIFY2(peak < kMostMegabytes, qPrintable(QString::number(peak)));
    }

    // A tile asked for over HTTPS is never fetched over HTTP: a redirect
    // down to it is not followed, one to HTTPS on the same host is.
    void httpsRedirects_data()
    {
        QTest::addColumn<bool>("downToHttp");
        QTest::newRow("to http on the same host") << true;
        QTest::newRow("to https on the same host") << false;
    }

    void httpsRedirects()
    {
        QFETCH(bool, downToHttp);
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS here");
#ifdef Q_OS_WIN
        // Wine's Schannel (over GnuTLS) fails the test server's handshake.
        if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
            QSKIP("Wine's Schannel cannot serve the test's own certificate");
#endif
        HostileTileServer target(downToHttp ? QSslConfiguration() : TestServerTls());
        target.Body = HostileTileServer::PngTile();
        QVERIFY(target.Listen());
        HostileTileServer server(TestServerTls());
        server.Reply = HostileReply::RedirectTo;
        // The target is already listening at this point, so its origin can name the port it was
        // given.
        server.RedirectTarget = target.Origin();
        QVERIFY(server.Listen());
        QVERIFY(server.UrlTemplate().startsWith(QStringLiteral("https://127.0.0.1:")));
        QTemporaryDir cache;
        TileSource source(cache.path());
        source.SetLimits(TestLimits());
        QVERIFY(source.SetUrlTemplate(server.UrlTemplate()));
        QSignalSpy arrived(&source, &TileSource::TileArrived);
        QSignalSpy failed(&source, &TileSource::LoadFailed);
        source.Want({kKey});
        QTRY_VERIFY_WITH_TIMEOUT(arrived.count() + failed.count() > 0, kOutcomeWithinMs);
        QCOMPARE(server.Requests.size(), 1);
        // In the downward row the target must see no request at all: it is not enough that its
        // answer is thrown away.
        QCOMPARE(target.Requests.size(), downToHttp ? 0 : 1);
        QCOMPARE(arrived.count(), downToHttp ? 0 : 1);
        QCOMPARE(CachedFiles(cache.path()), downToHttp ? 0 : 1);
    }

    // The source goes (the window closes) while a tile still streams in or
    // is being checked: it goes at once, and leaves nothing on disk.
    void closingIsHonoured_data()
    {
        QTest::addColumn<HostileReply>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a byte at a time") << HostileReply::OneByteAtATime << QByteArray();
        QTest::newRow("a PNG whose data inflates to 1 GB")
            << HostileReply::Body << maptest::Png(1024, 1024, maptest::ZerosDeflated(1024));
    }

    void closingIsHonoured()
    {
        QFETCH(HostileReply, reply);
        QFETCH(QByteArray, body);
        HostileTileServer server;
        server.Reply = reply;
        server.Body = body;
        QVERIFY(server.Listen());
        QTemporaryDir cache;
        // Held by pointer so that the test can choose the moment of destruction.
        auto source = std::make_unique<TileSource>(cache.path());
        source->SetLimits(TestLimits());
        source->SetUrlTemplate(server.UrlTemplate());
        source->Want({kKey});
        // More than the body's size means the headers and the whole PNG have been handed over, so
        // the check of it can be under way. For the slow server the body is empty and the first
        // byte sent is enough.
        QTRY_VERIFY(server.BytesSent > body.size());
        QElapsedTimer clock;
        clock.start();
        // Destruction has to return within 200 ms, even with a gigabyte still to inflate or a
        // reply still open.
        source.reset();
        QVERIFY2(clock.elapsed() < kLongestGapMs, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE(server.OpenConnections, 0);
        QCOMPARE(CachedFiles(cache.path()), 0);
    }

    // A server that answers 429 with a Retry-After is asked nothing until
    // then, however the wait is written, and at most the longest wait.
    void retryAfterIsHonoured_data()
    {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("dateSecondsAhead");  // when set, Retry-After is the HTTP date that far ahead
        QTest::addColumn<qint64>("longestWaitMs");
        QTest::addColumn<qint64>("earliestMs");
        QTest::addColumn<qint64>("latestMs");

        QTest::newRow("in seconds") << QByteArray("1") << 0 << qint64(600000) << qint64(950) << qint64(5000);
        // The date is in whole seconds: the wait is between 2 and 3 s, less the
        // time the answer takes.
        QTest::newRow("an HTTP date") << QByteArray() << 3 << qint64(600000) << qint64(1500) << qint64(6000);
        // 99999 seconds is cut to the longest wait of 1500 ms. The lower bound of 1450 ms shows
        // that an overlong value is shortened and not ignored.
        QTest::newRow("past the longest wait") << QByteArray("99999") << 0 << qint64(1500) << qint64(1450) << qint64(6000);
    }

    void retryAfterIsHonoured()
    {
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, dateSecondsAhead);
        QFETCH(qint64, longestWaitMs);
        QFETCH(qint64, earliestMs);
        QFETCH(qint64, latestMs);
        HostileTileServer server;
        server.Reply = HostileReply::TooManyRequestsOnce;
        server.RetryAfter = retryAfter;
        // The date is made here and not in the table, because the rows are built before the first
        // of them runs and a date written there would grow stale.
        if (dateSecondsAhead > 0) {
            // The C locale keeps the names of day and month in English whatever the machine's
            // language, as an HTTP date requires.
            server.RetryAfter = QLocale::c()
                                    .toString(QDateTime::currentDateTimeUtc().addSecs(dateSecondsAhead),
                                              QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                                    .toLatin1();
        }
        server.Body = HostileTileServer::PngTile();
        QVERIFY(server.Listen());
        QTemporaryDir cache;
        TileSource source(cache.path());
        TileLimits limits = TestLimits();
        limits.LongestServerWaitMs = longestWaitMs;
        source.SetLimits(limits);
        source.SetUrlTemplate(server.UrlTemplate());
        source.Want({kKey});
        // RefusedAtMs stays negative until the server has sent its refusal.
        QTRY_VERIFY(server.RefusedAtMs >= 0);
        // The view moves on meanwhile: still nothing is asked for.
        QTest::qWait(100);
        // The neighbouring tile has not been refused itself. Asking for it early would show as a
        // second request too soon, so the wait is proved to hold for the server and not just for
        // one tile.
        source.Want({kKey, {12, 1013, 1428}});
        QTRY_VERIFY_WITH_TIMEOUT(!source.Tile(kKey).isNull(), kOutcomeWithinMs);
        QVERIFY(server.Requests.size() >= 2);
        // Request 0 is the one refused, so request 1 is the first after it, for whichever tile.
        // The upper bounds are loose to bear a slow machine.
        const qint64 waited = server.Requests.at(1).AtMs - server.RefusedAtMs;
        QVERIFY2(waited >= earliestMs && waited <= latestMs, qPrintable(QString::number(waited)));
    }

    void redirectRules_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("followed");

        QTest::newRow("same host, another path") << "https://a.example/1/2/3.png" << "https://a.example/x/1/2/3.png" << true;
        // Only the host has to match, so another port is fine; httpsRedirects relies on this with
        // its two servers.
        QTest::newRow("same host, another port") << "http://a.example/1.png" << "http://a.example:8080/1.png" << true;
        QTest::newRow("up from http to https") << "http://a.example/1.png" << "https://a.example/1.png" << true;
        // QUrl puts host names in lower case when it parses them, so capitals make no other host.
        QTest::newRow("host named in capitals") << "https://a.example/1.png" << "https://A.EXAMPLE/2.png" << true;
        QTest::newRow("down from https to http") << "https://a.example/1.png" << "http://a.example/1.png" << false;
        QTest::newRow("another host") << "https://a.example/1.png" << "https://b.example/1.png" << false;
        QTest::newRow("a subdomain") << "https://a.example/1.png" << "https://tiles.a.example/1.png" << false;
        QTest::newRow("a local file") << "http://a.example/1.png" << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "http://a.example/1.png" << "ftp://a.example/1.png" << false;
    }

    // Tests the rule alone, without a network. hostileServers and httpsRedirects show that the
    // fetching obeys it.
    void redirectRules()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, followed);
        QCOMPARE(TileRedirectAllowed(QUrl(from), QUrl(to)), followed);
    }

    void retryAfterValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("waitMs");  // -1: not a Retry-After

        QTest::newRow("seconds") << QByteArray("120") << qint64(120000);
        QTest::newRow("no wait") << QByteArray("0") << qint64(0);
        QTest::newRow("spaces about it") << QByteArray(" 7 ") << qint64(7000);
        QTest::newRow("past the longest") << QByteArray("601") << qint64(600000);
        // A number too large for 64 bits still counts as a very long wait and gets the cap; it is
        // not refused as malformed.
        QTest::newRow("beyond any integer") << QByteArray("99999999999999999999999") << qint64(600000);
        // The test's clock stands at Monday 4 January 2027, 12:00:00 UTC, so 12:01:30 is 90
        // seconds ahead.
        QTest::newRow("IMF date") << QByteArray("Mon, 04 Jan 2027 12:01:30 GMT") << qint64(90000);
        // The year has two digits: 27 has to be read as 2027 for the wait to come out at 10
        // seconds.
        QTest::newRow("RFC 850 date") << QByteArray("Monday, 04-Jan-27 12:00:10 GMT") << qint64(10000);
        // This form pads a day of one digit with a second space and names no zone; it is taken as
        // UTC.
        QTest::newRow("asctime date") << QByteArray("Mon Jan  4 12:05:00 2027") << qint64(300000);
        // A date in the past is a valid value with nothing left to wait, which differs from the -1
        // of a value that cannot be read.
        QTest::newRow("a date gone by") << QByteArray("Sun, 03 Jan 2027 12:00:00 GMT") << qint64(0);
        QTest::newRow("a date far ahead") << QByteArray("Fri, 01 Jan 2100 00:00:00 GMT") << qint64(600000);
        QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
        QTest::newRow("a fraction") << QByteArray("1.5") << qint64(-1);
        QTest::newRow("words") << QByteArray("later please") << qint64(-1);
        QTest::newRow("empty") << QByteArray("") << qint64(-1);
        QTest::newRow("a date out of range") << QByteArray("Mon, 34 Jan 2027 12:00:00 GMT") << qint64(-1);
    }

    void retryAfterValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, waitMs);
        // A fixed time is passed in place of the real clock, so that the waits for dates come out
        // the same on any day.
        const QDateTime now(QDate(2027, 1, 4), QTime(12, 0), QTimeZone::utc());
        const std::optional<qint64> wait = RetryAfterMs(value, now, 600000);
        QCOMPARE(wait.value_or(-1), waitMs);
    }

    // What the decoder refuses before it decodes, and what it takes.
    void costlyImages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("jpegScans");   // -1: no JPEG
        QTest::addColumn<bool>("pngBomb");
        QTest::addColumn<bool>("decoded");

        const QImage image = Grey(256);
        QByteArray baseline;
        // The image is written to memory; with no file name to tell the format, save has to be
        // given it.
        QBuffer out(&baseline);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "JPEG");
        // Each row is a filter byte and 256 pixels of 4 bytes, so this is 256 * 1025 = 262,400
        // bytes, exactly what a PNG of that size needs.
        const QByteArray rows(256 * (1 + 256 * 4), '\0');
        QTest::newRow("a baseline JPEG") << baseline << 1 << false << true;
        QTest::newRow("a progressive JPEG") << maptest::ProgressiveJpeg(image) << 10 << false << true;
        QTest::newRow("a JPEG of 174,216 scans") << maptest::ManyScanJpeg(2 << 20) << 174216 << false << false;
        QTest::newRow("a PNG of exactly its rows") << maptest::Png(256, 256, maptest::Deflated(rows)) << -1 << false << true;
        // With 262,401 bytes this is the smallest excess there can be; together with the row
        // before it fixes the border exactly.
        QTest::newRow("a PNG of one byte past its rows")
            << maptest::Png(256, 256, maptest::Deflated(rows + QByteArray(1, '\0'))) << -1 << true << false;
        QTest::newRow("a PNG of 1 GB of zeros") << maptest::Png(1024, 1024, maptest::ZerosDeflated(1024)) << -1 << true << false;
        // Its data fits its one row of 4101 bytes, so it is no bomb: the decoder turns it down for
        // another reason than PngInflatesPastItsRows.
        QTest::newRow("a PNG of 1025 x 1") << maptest::Png(1025, 1, maptest::Deflated(QByteArray(1 + 1025 * 4, '\0'))) << -1
                                           << false << false;
        QTest::newRow("not an image") << QByteArray("<html>hello</html>") << -1 << false << false;
    }

    void costlyImages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, jpegScans);
        QFETCH(bool, pngBomb);
        QFETCH(bool, decoded);
        // The two checks are tested by themselves first, so a failing row tells whether a check or
        // DecodeTile went wrong.
        QCOMPARE(JpegScanCount(bytes), jpegScans);
        QCOMPARE(PngInflatesPastItsRows(bytes), pngBomb);
        std::atomic<bool> stop = false;
        const QImage tile = DecodeTile(bytes, stop);
        QCOMPARE(!tile.isNull(), decoded);
        if (decoded)
            QCOMPARE(tile.size(), QSize(kTileSize, kTileSize));
        // Told to stop, it decodes nothing.
        stop = true;
        // The flag is set before the call, so even the images decoded just above must now give a
        // null image.
        QVERIFY(DecodeTile(bytes, stop).isNull());
    }
};

// Supplies main, which creates the application object and runs the slots. The include after it is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestTileSource)
#include "tst_tile_source.moc"
