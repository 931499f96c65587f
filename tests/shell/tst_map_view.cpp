// The map pane driven as a user drives it, checked by the colours of its
// pixels: where places are drawn at several zoom levels and near the edges
// of the projection, the trace, the dots, the ring, the areas and radii,
// clicks, drags, the wheel and the keys, Fit; and its tiles fetched from a
// tile server of the test's own on 127.0.0.1.

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <numbers>
#include <functional>
#include <memory>
#include <optional>

#include "map_style.h"
#include "map_view.h"
#include "shell_test_support.h"
#include "tile_source.h"
#include "tile_test_server.h"

using namespace brisolde;
using maptest::TileTestServer;
using shelltest::FakeDialogs;

namespace {

// Compared without its alpha byte in PixelsOf, so it makes no difference that the top byte is
// written out here. The legend paints this colour as well, which is why dots are looked for near
// an expected pixel and not in the whole picture.
constexpr QRgb kGreen = 0xFF00FF00;  // Open

// A place of the scanner fixtures, and a view of it at zoom 12 where that
// place is drawn at (222, 102) of a 400 × 300 view.
const GeoPoint kPlace{47.7111183, -91.0121750};
// At zoom 12 the world is 1048576 pixels wide. This longitude lies at world column 259173.03, so a
// view 400 wide starts at 258973; kPlace lies at 259195.8, which gives the 222 of kPlacePixel.
// Changing either point or the size of the view means working out the pixels in the tests again.
const GeoPoint kViewCentre{47.70, -91.02};
const QPoint kPlacePixel(222, 102);

// A view for one test, shown on the offscreen screen, with a tile cache of
// its own unless it is given one.
struct Map {
    // Declared before the view because the view is given a reference to it: members are destroyed
    // in reverse order, so the view goes first, then its cache folder, then the dialogs.
    FakeDialogs dialogs;
    QTemporaryDir cache;
    std::unique_ptr<MapView> view;

    // An empty cacheFolder means the private temporary folder. A test passes its own when two
    // views have to share one cache. With shown false the view stays hidden, for checks that must
    // not lead to painting or tile requests.
    explicit Map(QSize size = QSize(400, 300), const QString& cacheFolder = {}, bool shown = true)
    {
        view = std::make_unique<MapView>(dialogs, nullptr, cacheFolder.isEmpty() ? cache.path() : cacheFolder);
        // The size is set before the view is shown, so the first painting already has the size
        // that the expected pixels are worked out for.
        view->resize(size);
        if (shown) {
            view->show();
            (void)QTest::qWaitForWindowExposed(view.get());
        }
    }
};

// An access point drawn at one place.
struct TestAccessPoint {
    GeoPoint Position;
    // Points uses this as an index, so a test has to give a value of 0 or more; the default stands
    // for no access point.
    int Id = -1;
    SecurityClass Security = SecurityClass::Open;
    // The argument that DotRadius takes: a higher code gives a larger dot, which is drawn later
    // and so on top. The tests use 0 to 4.
    int SizeCode = 0;
    bool Ticked = true;
    QString Label;
    std::optional<std::int16_t> SignalDbm;  // none: no signal reading
    float RadiusMetres = 0;  // with SemiMinorMetres, the ellipse's semi-major axis
    // Left at 0, the region is the circle of RadiusMetres. Above 0 it is an ellipse, and
    // BearingDegrees turns its major axis clockwise from north.
    float SemiMinorMetres = 0;
    float BearingDegrees = 0;
};

// A ticked access point with the label "ap <id>", no signal reading and no radius; tests change
// single fields afterwards.
TestAccessPoint AccessPoint(GeoPoint where, int id, SecurityClass security = SecurityClass::Open, int sizeCode = 0)
{
    // The values are given by position, so they have to follow the order of the fields in
    // TestAccessPoint. The last two fields keep their defaults.
    return {where, id, security, sizeCode, true, QStringLiteral("ap %1").arg(id), std::nullopt, 0};
}

// Turns the list into what SetAccessPoints takes: one entry in Places for each drawn place, and
// Labels and Ticked indexed by Id. Two entries with the same Id therefore stay two places but
// share one label and one tick, those of the later entry.
MapAccessPoints Points(const std::vector<TestAccessPoint>& list)
{
    MapAccessPoints points;
    for (const TestAccessPoint& point : list) {
        points.Places.push_back({point.Position, point.Id, point.Security, static_cast<std::uint8_t>(point.SizeCode),
                                 point.SignalDbm, point.RadiusMetres, point.SemiMinorMetres, point.BearingDegrees});
        const auto id = static_cast<std::size_t>(point.Id);
        // Grows both tables to reach this Id. Ids 7 and 9 give tables of 10 entries; the Ids
        // between and below that no point uses stay unticked with an empty label. A smaller Id
        // that comes later must not shrink the tables, hence the test.
        if (points.Labels.size() <= id) {
            points.Labels.resize(id + 1);
            points.Ticked.resize(id + 1);
        }
        points.Labels[id] = point.Label;
        points.Ticked[id] = point.Ticked;
    }
    return points;
}

// Paints the view, with its child widgets, into an image at the moment of the call, so a test sees
// the present state without waiting for a paint event. The fixed format makes pixel() return
// opaque colours that can be compared directly with constants such as kMapBackground.
QImage Picture(MapView& view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel of `color` within `area`.
QRect PixelsOf(const QImage& image, QRgb color, QRect area)
{
    // Clipping keeps pixel() within the image when the area reaches past an edge. If nothing is
    // left, the loops do not run and the result is an empty rectangle.
    area &= image.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The alpha byte is masked off on both sides. The match is otherwise exact, so a
            // blended edge pixel does not count as part of a dot.
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The same around a pixel: a dot drawn there has it as its middle.
QRect DotAround(const QImage& image, QPoint pixel, QRgb color = kGreen)
{
    // Reaches 30 pixels to each side. The odd width of 61 puts `pixel` in the middle, and a dot of
    // odd width has a whole pixel as its center(), so tests can compare that for equality. A dot
    // further off gives an empty rectangle.
    return PixelsOf(image, color, QRect(pixel - QPoint(30, 30), QSize(61, 61)));
}

bool Reddish(QRgb pixel)
{
    // Red has to lead both other channels by more than 60, which grey lines, the light background
    // and orange or yellow tones with much green do not meet.
    return qRed(pixel) > qGreen(pixel) + 60 && qRed(pixel) > qBlue(pixel) + 60;
}

bool Bluish(QRgb pixel)
{
    // Compares blue with red alone; green is left out, so a blue with a good deal of green in it
    // still counts.
    return qBlue(pixel) > qRed(pixel) + 60;
}

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Sends one wheel event with an angle delta alone, in the usual units where 120 is one notch;
// positive turns zoom in. The view has handled it when this returns, because sendEvent does not go
// through the event queue.
void SendWheel(MapView& view, QPointF at, int delta)
{
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
}

// `buttons` is the state after the event, as Qt defines it: the left button for a press and for
// moves while dragging, none for the release. A move names no button of its own, so its button()
// is NoButton.
void SendMouse(MapView& view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// How far, in pixels along either axis, the place under `pixel` now lies
// from `before`: views start on whole world pixels, so below 1.
double Drift(MapView& view, QPointF pixel, WorldPoint before)
{
    // World coordinates do not depend on the zoom, so a point noted before a zoom step can be
    // compared with one taken after it. Multiplying by WorldPixels turns the difference into
    // pixels of the present level.
    const WorldPoint now = view.Viewport().ToWorld(pixel);
    return std::max(std::abs(now.X - before.X), std::abs(now.Y - before.Y)) * WorldPixels(view.Zoom());
}

// A view of 512 × 384 at zoom 12 around kPlace: its top left world pixel is
// (258939, 365562), so it shows the tiles x 1011 to 1013, y 1427 to 1429.
void ShowTileTestView(MapView& view)
{
    // Needs the size of 512 × 384. Tile row 1427 ends at world row 365567, so just the top six
    // pixel rows of the view show it; a small change of place or size would change the set of nine
    // tiles.
    view.SetView(12, kPlace);
}

// The nine paths in the order that a plain string sort gives, since all the numbers have four
// digits. A test can therefore sort what the server saw and compare the lists.
QStringList TileTestViewPaths()
{
    QStringList paths;
    for (int x = 1011; x <= 1013; ++x) {
        for (int y = 1427; y <= 1429; ++y)
            paths.append(QStringLiteral("/12/%1/%2.png").arg(x).arg(y));
    }
    return paths;
}

// True once the view holds an image for each of the nine tiles. TileTestViewShowsTiles samples two
// tiles and may be true earlier, so this is the check to wait for when the whole set has to be
// there.
bool TileTestViewTilesArrived(MapView& view)
{
    for (int x = 1011; x <= 1013; ++x) {
        for (int y = 1427; y <= 1429; ++y) {
            if (view.Tiles().Tile({12, x, y}).isNull())
                return false;
        }
    }
    return true;
}

bool TileTestViewShowsTiles(MapView& view)
{
    const QImage image = Picture(view);
    // Pixel (200, 150) is world pixel (259139, 365712); divided by 256 that is tile (1012, 1428),
    // of colour (84, 124, 168). Pixel (10, 300) falls in tile (1011, 1429), of colour (47, 177,
    // 168). Two tiles with different colours also show that tiles land in their own places.
    return image.pixel(200, 150) == TileTestServer::TileColor(12, 1012, 1428).rgb() &&
           image.pixel(10, 300) == TileTestServer::TileColor(12, 1011, 1429).rgb();
}

// At zoom 12 around kPlace the -91° meridian is drawn in column 292 of a
// 512-wide view.
bool TileTestViewShowsGrid(MapView& view)
{
    const QImage image = Picture(view);
    // The meridian lies at world column 259231.29, and 259231 - 258939 = 292. The column beside it
    // must be background, so the line is not wider to the right, and (200, 150) would have a
    // tile's colour if a tile were drawn there.
    return image.pixel(292, 250) == kGridColor && image.pixel(293, 250) == kMapBackground &&
           image.pixel(200, 150) == kMapBackground;
}

QString ClosedPortUrl()
{
    // Listening without a port number lets the system choose a free one. Closing the probe frees
    // it again, so a connection to it is refused straight away and the test needs no timeout. The
    // result is empty if listening fails, which the caller checks.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(port);
}

}  // namespace

// Qt Test runs each private slot as a test, initTestCase first and once; a slot ending in _data
// fills the table whose rows the slot of the same name runs through. Tests make their own Map, so
// no view or cache passes from one to the next. What they do share belongs to the application: the
// proxy, the tool tip and the pointer. A test that changes the proxy has to put it back.
class TestMapView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Nothing leaves this machine.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Standard folders now lead to Qt's test locations, so nothing is read from or written to
        // the user's own.
        QStandardPaths::setTestModeEnabled(true);
    }

    // Expected pixels worked out apart from this program: the view's centre
    // sits at (200, 150), rounded down to whole world pixels.
    void projection_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("centreLatitude");
        QTest::addColumn<double>("centreLongitude");
        QTest::addColumn<QPoint>("pixel");

        // At zoom 3 the world is 2048 pixels wide. The centre lies at column 455.11, so the view
        // starts at 255; the place lies at column 506.24, which is drawn at 506 - 255 = 251.
        QTest::newRow("zoom 3") << 3 << kPlace.Latitude << kPlace.Longitude << 40.0 << -100.0 << QPoint(251, 89);
        QTest::newRow("zoom 12") << 12 << kPlace.Latitude << kPlace.Longitude << 47.70 << -91.02 << QPoint(222, 102);
        QTest::newRow("zoom 18") << 18 << kPlace.Latitude << kPlace.Longitude << 47.7110 << -91.0120 << QPoint(167, 118);
        // The world's last column, 1048575, holds this place. The view starts at 1048317, so the
        // place is drawn at 258 and the columns after it lie beyond the edge of the world.
        QTest::newRow("near 180 east") << 12 << 10.0 << 179.9999 << 10.01 << 179.98 << QPoint(258, 179);
        // The view starts left of the world, at -141.75, which rounds down to -142; the place in
        // column 0 is therefore drawn at 142. Cutting off the fraction instead would give 141, so
        // this row pins the direction of the rounding for negative values.
        QTest::newRow("near 180 west") << 12 << -10.0 << -179.9999 << -10.01 << -179.98 << QPoint(142, 121);
        // Close to the latitude where the square Mercator map ends, about 85.05 degrees, where a
        // small change of latitude moves a place furthest.
        QTest::newRow("near 85 north") << 6 << 85.0 << 20.0 << 84.9 << 19.5 << QPoint(223, 98);
        QTest::newRow("near 85 south") << 6 << -85.0 << -20.0 << -84.9 << -19.5 << QPoint(177, 202);
    }

    void projection()
    {
        QFETCH(int, zoom);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, centreLatitude);
        QFETCH(double, centreLongitude);
        QFETCH(QPoint, pixel);

        Map map;
        map.view->SetAccessPoints(Points({AccessPoint({latitude, longitude}, 1)}));
        map.view->SetView(zoom, {centreLatitude, centreLongitude});
        const QRect dot = DotAround(Picture(*map.view), pixel);
        // An empty rectangle also has a center(), so without this check a missing dot would be
        // reported as a dot in the wrong place.
        QVERIFY2(!dot.isEmpty(), "no dot near its place");
        QCOMPARE(dot.center(), pixel);
    }

    // Not-a-number coordinates are mixed in with usable ones in each kind of data. They must be
    // dropped one by one, without taking their neighbours along or spoiling the view.
    void placesThatAreNotNumbersAreLeftOut()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        const double nan = std::nan("");
        map.view->SetObservations({{nan, nan}, kPlace});
        map.view->SetAccessPoints(Points({AccessPoint({nan, kPlace.Longitude}, 1), AccessPoint(kPlace, 2)}));
        map.view->SetExcludedAreas({{{kPlace.Latitude, nan}, 1000}});
        map.view->SetView(3, {nan, 0});
        // The call before had a centre that is not a number. It is refused as a whole: the zoom it
        // asked for is not taken over either.
        QCOMPARE(map.view->Zoom(), 12);
        const QImage image = Picture(*map.view);
        QCOMPARE(DotAround(image, kPlacePixel).center(), kPlacePixel);
        // kPlace is the one usable place left in the data, so fitting puts it in the middle of the
        // view. A single not-a-number value let into the bounds would spoil the centre.
        map.view->FitToData();
        QCOMPARE(DotAround(Picture(*map.view), QPoint(200, 150)).center(), QPoint(200, 150));
    }

    void traceCountsObservationsPerPixel()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        // Drawn at (170, 135), off the grid's lines.
        const GeoPoint elsewhere{47.7033, -91.0301};
        const QPoint elsewherePixel(170, 135);
        map.view->SetObservations({kPlace, elsewhere, kPlace});
        const QImage image = Picture(*map.view);
        // Grey values are compared by order and not by amount: two observations in one pixel must
        // be darker than one, and one darker than the background. The exact shades may change
        // without breaking the test.
        const int twice = qGray(image.pixel(kPlacePixel));
        const int once = qGray(image.pixel(elsewherePixel));
        const int none = qGray(kMapBackground);
        QVERIFY2(twice < once && once < none, qPrintable(QStringLiteral("%1 %2 %3").arg(twice).arg(once).arg(none)));
        // An observation marks exactly one pixel. A thicker or smoothed trace would colour one of
        // these four neighbours, and so would a grid line, so both places have to keep clear of
        // the grid.
        for (const QPoint next : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            QCOMPARE(image.pixel(kPlacePixel + next), kMapBackground);
            QCOMPARE(image.pixel(elsewherePixel + next), kMapBackground);
        }
    }

    // The view has to paint anew after each change, and SetAccessPoints replaces the former list
    // as a whole: nothing of the earlier dots, their ticks or their colours may remain.
    void redrawAfterTicking()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        TestAccessPoint point = AccessPoint(kPlace, 1);
        map.view->SetAccessPoints(Points({point}));
        QCOMPARE(DotAround(Picture(*map.view), kPlacePixel).center(), kPlacePixel);
        point.Ticked = false;
        map.view->SetAccessPoints(Points({point}));
        QVERIFY(DotAround(Picture(*map.view), kPlacePixel).isEmpty());
        point.Ticked = true;
        point.Security = SecurityClass::WPA2;
        map.view->SetAccessPoints(Points({point}));
        const QImage image = Picture(*map.view);
        QVERIFY(DotAround(image, kPlacePixel).isEmpty());
        QCOMPARE(DotAround(image, kPlacePixel, kSecurityColors[static_cast<int>(SecurityClass::WPA2)]).center(),
                 kPlacePixel);

        // Ticks alone, by Id.
        map.view->SetAccessPoints(Points({AccessPoint(kPlace, 0), AccessPoint(kViewCentre, 1)}));
        // The list is indexed by Id: Id 0 at kPlace goes and Id 1 in the middle stays, without the
        // places being given again.
        map.view->SetTickedAccessPoints({false, true});
        QVERIFY(DotAround(Picture(*map.view), kPlacePixel).isEmpty());
        QCOMPARE(DotAround(Picture(*map.view), QPoint(200, 150)).center(), QPoint(200, 150));
        // Shorter than the number of Ids: Id 1 has no entry here and counts as unticked.
        map.view->SetTickedAccessPoints({true});
        QCOMPARE(DotAround(Picture(*map.view), kPlacePixel).center(), kPlacePixel);
        QVERIFY(DotAround(Picture(*map.view), QPoint(200, 150)).isEmpty());
    }

    void dotsGrowWithSignal()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        map.view->SetAccessPoints(Points({AccessPoint(kPlace, 1, SecurityClass::Open, 0)}));
        const QRect weak = DotAround(Picture(*map.view), kPlacePixel);
        map.view->SetAccessPoints(Points({AccessPoint(kPlace, 1, SecurityClass::Open, 4)}));
        const QRect strong = DotAround(Picture(*map.view), kPlacePixel);
        QCOMPARE(strong.center(), weak.center());
        // A dot of radius r is 2r + 1 pixels wide, so the 1 drops out of the difference and twice
        // the difference of the radii is left.
        QCOMPARE(strong.width() - weak.width(), 2 * (DotRadius(4) - DotRadius(0)));
    }

    void strongerDotsLieOnTop()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        const QRgb blue = kSecurityColors[static_cast<int>(SecurityClass::WPA2)];
        const QRgb orange = kSecurityColors[static_cast<int>(SecurityClass::WPA)];
        // Given strongest first; a weak dot 8 pixels east shows its east
        // half past the strong one; the trace lies under both.
        const GeoPoint east{kPlace.Latitude, kPlace.Longitude + 8 * 360.0 / WorldPixels(12)};
        // The world's 360 degrees span WorldPixels(12) = 1048576 pixels, so `east` lies 8 × 360 /
        // 1048576, about 0.00275 degrees, further on. Observations at both places put trace pixels
        // right under the middles of the dots, where the checks below would see them if the trace
        // lay on top.
        map.view->SetObservations({kPlace, kPlace, east});
        map.view->SetAccessPoints(Points({AccessPoint(kPlace, 1, SecurityClass::WPA2, 4),
                                   AccessPoint(kPlace, 2, SecurityClass::Open, 0),
                                   AccessPoint(east, 3, SecurityClass::WPA, 1)}));
        const QImage image = Picture(*map.view);
        QCOMPARE(DotAround(image, kPlacePixel, blue).center(), kPlacePixel);
        QCOMPARE(image.pixel(kPlacePixel), blue);
        // The weak open one shares its place with the strong one and is smaller, so it is hidden
        // entirely.
        QVERIFY(DotAround(image, kPlacePixel).isEmpty());
        const QRect weak = DotAround(image, kPlacePixel, orange);
        QVERIFY(!weak.isEmpty());
        // The strong dot covers up to DotRadius(4) pixels east of its middle; orange can show from
        // the next pixel on.
        QCOMPARE(weak.left(), kPlacePixel.x() + DotRadius(4) + 1);
        QCOMPARE(image.pixel(kPlacePixel + QPoint(8, 0)), orange);
    }

    void clickNamesTheAccessPoint()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        QSignalSpy clicked(map.view.get(), &MapView::AccessPointClicked);
        map.view->SetAccessPoints(Points({AccessPoint(kPlace, 7, SecurityClass::Open, 0),
                                   AccessPoint(kPlace, 9, SecurityClass::WPA2, 4)}));
        // The stronger one lies on top, whatever the order given.
        QTest::mouseClick(map.view.get(), Qt::LeftButton, {}, kPlacePixel);
        // The dot's outermost pixel still counts as a hit, while two pixels past it, and the empty
        // spot at (60, 200), give no signal. Of the four clicks two are therefore reported, both
        // with Id 9.
        QTest::mouseClick(map.view.get(), Qt::LeftButton, {}, kPlacePixel + QPoint(DotRadius(4), 0));
        QTest::mouseClick(map.view.get(), Qt::LeftButton, {}, kPlacePixel + QPoint(DotRadius(4) + 2, 0));
        QTest::mouseClick(map.view.get(), Qt::LeftButton, {}, QPoint(60, 200));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).at(0).toInt(), 9);
        QCOMPARE(clicked.at(1).at(0).toInt(), 9);

        // With the stronger one gone, the same spot names the one that lay beneath it.
        map.view->SetAccessPoints(Points({AccessPoint(kPlace, 7, SecurityClass::Open, 0)}));
        QTest::mouseClick(map.view.get(), Qt::LeftButton, {}, kPlacePixel);
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(clicked.at(2).at(0).toInt(), 7);

        // Unticked ones are not drawn, nor clicked.
        TestAccessPoint unticked = AccessPoint(kPlace, 7);
        unticked.Ticked = false;
        map.view->SetAccessPoints(Points({unticked}));
        QTest::mouseClick(map.view.get(), Qt::LeftButton, {}, kPlacePixel);
        QCOMPARE(clicked.count(), 3);
    }

    void dragPansAndDoesNotClick()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        map.view->SetAccessPoints(Points({AccessPoint(kPlace, 7)}));
        QSignalSpy clicked(map.view.get(), &MapView::AccessPointClicked);
        // The press lands on the dot, and as the dot moves along with the drag the release lands
        // on it too. The distance moved is all that tells this from a click, so it shows that a
        // drag does not name an access point.
        SendMouse(*map.view, QEvent::MouseButtonPress, kPlacePixel, Qt::LeftButton);
        SendMouse(*map.view, QEvent::MouseMove, kPlacePixel + QPoint(15, 5), Qt::LeftButton);
        SendMouse(*map.view, QEvent::MouseMove, kPlacePixel + QPoint(30, 10), Qt::LeftButton);
        SendMouse(*map.view, QEvent::MouseButtonRelease, kPlacePixel + QPoint(30, 10), Qt::NoButton);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(map.view->Zoom(), 12);
        // The two moves give positions, not steps: the map has gone (30, 10) in all, not (45, 15).
        QCOMPARE(DotAround(Picture(*map.view), kPlacePixel + QPoint(30, 10)).center(), kPlacePixel + QPoint(30, 10));
    }

    void currentIsRingedAndBroughtIntoView()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        TestAccessPoint other = AccessPoint(kViewCentre, 3);
        TestAccessPoint unticked = AccessPoint(kPlace, 4);
        unticked.Ticked = false;
        map.view->SetAccessPoints(Points({other, unticked}));
        // The ring lies 3 pixels outside the dot, black on white.
        const QPoint onRing = kPlacePixel + QPoint(DotRadius(0) + 3, 0);
        // Before anything is current, this pixel is light background. The check makes the dark
        // pixel found further down mean a ring and not something that was there already.
        QVERIFY(qGray(Picture(*map.view).pixel(onRing)) > 200);
        map.view->SetCurrentAccessPoint(4);
        QImage image = Picture(*map.view);
        QVERIFY2(qGray(image.pixel(onRing)) < 40, "an unticked current access point is still ringed");
        QVERIFY(DotAround(image, kPlacePixel).isEmpty());
        QCOMPARE(map.view->CurrentAccessPoint(), 4);

        map.view->SetCurrentAccessPoint(-1);
        QVERIFY(qGray(Picture(*map.view).pixel(onRing)) > 200);

        // Far out of view: the view moves to it and keeps its zoom.
        map.view->SetView(12, {40.0, -100.0});
        // Id 3 lies at kViewCentre, far outside the present view, so the view is centred on it and
        // its dot appears in the middle.
        map.view->SetCurrentAccessPoint(3);
        QCOMPARE(map.view->Zoom(), 12);
        image = Picture(*map.view);
        QCOMPARE(DotAround(image, QPoint(200, 150)).center(), QPoint(200, 150));
        // Looks below the dot this time, so the ring is seen on another side than at onRing.
        QVERIFY(qGray(image.pixel(QPoint(200, 150) + QPoint(0, DotRadius(0) + 3))) < 40);

        // In view already: the view stays.
        map.view->SetView(12, kViewCentre);
        map.view->SetCurrentAccessPoint(3);
        QCOMPARE(DotAround(Picture(*map.view), QPoint(200, 150)).center(), QPoint(200, 150));
        map.view->SetCurrentAccessPoint(-1);
        // Id 4 lies off the middle, at (222, 102). If making it current moved a view that already
        // shows it, its ring would no longer pass through onRing.
        map.view->SetCurrentAccessPoint(4);
        QVERIFY(qGray(Picture(*map.view).pixel(onRing)) < 40);
    }

    void placesOfOneAccessPoint()
    {
        // Written at every observation: each place is drawn, ringed and named.
        Map map;
        map.view->SetView(12, kViewCentre);
        const GeoPoint elsewhere{47.69, -91.06};  // drawn at (83, 193)
        map.view->SetAccessPoints(Points({AccessPoint(kPlace, 5), AccessPoint(elsewhere, 5), AccessPoint(kViewCentre, 2)}));
        map.view->SetCurrentAccessPoint(5);
        QImage image = Picture(*map.view);
        for (const QPoint place : {kPlacePixel, QPoint(83, 193)}) {
            // The search around kPlacePixel covers rows 72 to 132 and so leaves out the dot of the
            // same colour at (200, 150), which would otherwise widen the rectangle and shift its
            // middle.
            QCOMPARE(DotAround(image, place).center(), place);
            QVERIFY(qGray(image.pixel(place + QPoint(DotRadius(0) + 3, 0))) < 40);
        }
        // Id 2 is not current, so there is no ring around it.
        QVERIFY(qGray(image.pixel(QPoint(200, 150) - QPoint(0, DotRadius(0) + 3))) > 200);
        QSignalSpy clicked(map.view.get(), &MapView::AccessPointClicked);
        QTest::mouseClick(map.view.get(), Qt::LeftButton, {}, QPoint(83, 193));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 5);

        // Six entries for the Ids 0 to 5, with Id 2 alone ticked. The one entry for Id 5 takes
        // away both of its places.
        map.view->SetTickedAccessPoints({false, false, true, false, false, false});
        image = Picture(*map.view);
        QVERIFY(DotAround(image, kPlacePixel).isEmpty());
        QVERIFY(DotAround(image, QPoint(83, 193)).isEmpty());
        QCOMPARE(DotAround(image, QPoint(200, 150)).center(), QPoint(200, 150));
    }

    void toolTip()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        TestAccessPoint point = AccessPoint(kPlace, 1, SecurityClass::WPA2, 2);
        point.Label = QStringLiteral("alpha 00:0a:00:00:00:01");
        point.SignalDbm = -52;
        TestAccessPoint hostile = AccessPoint(kViewCentre, 2, SecurityClass::Open, 2);
        // A label that Qt would take for rich text. It is placed in the middle of the view, where
        // the help event below is sent.
        hostile.Label = QStringLiteral("<b>bold</b> & <img src=x>");
        map.view->SetAccessPoints(Points({point, hostile}));
        QCOMPARE(map.view->ToolTipAt(kPlacePixel), QStringLiteral("alpha 00:0a:00:00:00:01\nWPA2, -52 dBm"));
        // Without a signal reading no signal is named.
        point.SignalDbm.reset();
        map.view->SetAccessPoints(Points({point, hostile}));
        QCOMPARE(map.view->ToolTipAt(kPlacePixel), QStringLiteral("alpha 00:0a:00:00:00:01\nWPA2"));
        point.SignalDbm = -52;
        map.view->SetAccessPoints(Points({point, hostile}));
        // One pixel below the dot's edge there is nothing to name, and the text is empty.
        QCOMPARE(map.view->ToolTipAt(kPlacePixel + QPoint(0, DotRadius(2) + 1)), QString());

        // The survey's names are shown as text, never read as markup.
        QHelpEvent help(QEvent::ToolTip, QPoint(200, 150), map.view->mapToGlobal(QPoint(200, 150)));
        QApplication::sendEvent(map.view.get(), &help);
        // QToolTip renders text that looks like markup as rich text, so the label has to reach it
        // with <, > and & already escaped. The test looks for the escaped form within the text,
        // whatever surrounds it.
        QVERIFY2(QToolTip::text().contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=x&gt;")),
                 qPrintable(QToolTip::text()));
        // The tool tip belongs to the application and not to the view, so it is taken down here.
        QToolTip::hideText();
    }

    void wheelAndKeysZoomAboutThePointer()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        // Each step keeps the place under the pointer there.
        auto keepsPlace = [&map](QPointF pointer, int zoom, const std::function<void()>& step) {
            // Noted before the step and compared after it at the new zoom. Less than one pixel of
            // drift is allowed because views start on whole world pixels.
            const WorldPoint under = map.view->Viewport().ToWorld(pointer);
            step();
            return map.view->Zoom() == zoom && Drift(*map.view, pointer, under) < 1;
        };
        const QPointF pointer(100.5, 80.5);
        QVERIFY(keepsPlace(pointer, 13, [&] { SendWheel(*map.view, pointer, 120); }));
        // A fine wheel zooms once its turns add up to a notch.
        QVERIFY(keepsPlace(pointer, 13, [&] {
            SendWheel(*map.view, pointer, -40);
            SendWheel(*map.view, pointer, -40);
        }));
        // The third -40 completes -120, one notch, so the level drops from 13 to 12. Nothing is
        // left over: the next turn of -240 is exactly two notches and leads to 10.
        QVERIFY(keepsPlace(pointer, 12, [&] { SendWheel(*map.view, pointer, -40); }));
        QVERIFY(keepsPlace(pointer, 10, [&] { SendWheel(*map.view, pointer, -240); }));

        map.view->SetView(kMaxMapZoom, kViewCentre);
        // At the highest level a further notch in changes nothing.
        SendWheel(*map.view, pointer, 120);
        QCOMPARE(map.view->Zoom(), kMaxMapZoom);

        const QPoint keyPointer(300, 200);
        // Key events carry no position, so the view zooms about the real pointer, which has to be
        // moved there first. Some platforms do not allow that; the comparison that follows finds
        // out, and the rest of the test is then skipped.
        QCursor::setPos(map.view->mapToGlobal(keyPointer));
        if (map.view->mapFromGlobal(QCursor::pos()) != keyPointer)
            QSKIP("this platform does not move the pointer");
        map.view->SetView(12, kViewCentre);
        QVERIFY(keepsPlace(keyPointer, 13, [&] { QTest::keyClick(map.view.get(), Qt::Key_Plus); }));
        QVERIFY(keepsPlace(keyPointer, 12, [&] { QTest::keyClick(map.view.get(), Qt::Key_Minus); }));
        // The equals sign zooms in as well: on many keyboards it is the plus key without Shift.
        QVERIFY(keepsPlace(keyPointer, 13, [&] { QTest::keyClick(map.view.get(), Qt::Key_Equal); }));
    }

    void fitShowsEverything()
    {
        Map map;
        const std::vector<GeoPoint> drive{{47.69, -91.05}, {47.72, -91.00}, {47.70, -91.03}};
        map.view->SetObservations(drive);
        // Lies north of the whole drive, so a fit that looked at the observations alone would
        // leave it out.
        map.view->SetAccessPoints(Points({AccessPoint({47.725, -91.02}, 1)}));
        map.view->SetView(3, {0, 0});
        map.view->findChild<QToolButton*>(QStringLiteral("FitButton"))->click();
        const int zoom = map.view->Zoom();
        const MapViewport viewport = map.view->Viewport();
        // One pixel less than the margin of 16 on each side that the check further down reckons
        // with, since the view's start is rounded to a whole pixel.
        const QRect inside = map.view->rect().adjusted(15, 15, -15, -15);
        for (const GeoPoint& place : {drive[0], drive[1], drive[2], GeoPoint{47.725, -91.02}})
            QVERIFY(inside.contains(viewport.PixelOf(ToWorld(place))));
        // One level closer and they no longer fit.
        const WorldPoint a = ToWorld({47.725, -91.05});
        const WorldPoint b = ToWorld({47.69, -91.00});
        // World X grows eastwards and Y southwards, so `a` is the north-west corner and `b` the
        // south-east one. At zoom 12 the box is about 146 × 151 pixels. At 13 it would be about
        // 291 × 303, and 303 is more than the 268 that the margins leave of the height, so 12 is
        // the closest level that fits.
        QVERIFY((b.X - a.X) * WorldPixels(zoom + 1) > 400 - 32 || (b.Y - a.Y) * WorldPixels(zoom + 1) > 300 - 32);

        // Nothing to fit: the view stays.
        Map empty;
        empty.view->SetView(5, {10, 10});
        empty.view->FitToData();
        QCOMPARE(empty.view->Zoom(), 5);
    }

    void excludedAreasAreHatched()
    {
        Map map;
        map.view->SetView(12, kViewCentre);
        const double radius = 1000 / MetresPerPixel(kViewCentre.Latitude, 12);  // about 39 px
        map.view->SetExcludedAreas({{kViewCentre, 1000}});
        const QImage image = Picture(*map.view);
        int inside = 0;
        int hatched = 0;
        int outside = 0;
        // The circle's right edge lies near column 239, so stopping at column 250 still takes in
        // the whole area.
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 250; ++x) {
                const double distance = std::hypot(x + 0.5 - 200, y + 0.5 - 150);
                const bool red = Reddish(image.pixel(x, y));
                // Pixels within 2 of the edge are counted on neither side, because rounding or
                // blending decides their colour.
                if (distance < radius - 2) {
                    ++inside;
                    hatched += red;
                } else if (distance > radius + 2) {
                    outside += red;
                }
            }
        }
        QCOMPARE(outside, 0);
        // About 4280 pixels lie inside. More than a tenth of them must be red, so that lines are
        // there, but less than half, so that the map can be seen between them; a solid fill would
        // fail.
        QVERIFY2(hatched > inside / 10 && hatched < inside / 2, qPrintable(QStringLiteral("%1 of %2").arg(hatched).arg(inside)));

        // An area larger than the view, close in: hatched all over.
        map.view->SetView(18, kViewCentre);
        // At zoom 18 a pixel is about 0.4 metres, so the radius is roughly 249000 pixels and the
        // edge lies far outside the view.
        map.view->SetExcludedAreas({{kViewCentre, 100000}});
        const QImage close = Picture(*map.view);
        for (const QRect quarter : {QRect(0, 0, 100, 100), QRect(100, 150, 100, 100), QRect(0, 150, 100, 100)}) {
            int red = 0;
            for (int y = quarter.top(); y <= quarter.bottom(); ++y) {
                for (int x = quarter.left(); x <= quarter.right(); ++x)
                    red += Reddish(close.pixel(x, y));
            }
            // Each square has 10000 pixels, so again at least a tenth is red, in three separate
            // parts of the view.
            QVERIFY(red > 1000);
        }
    }

    void radiiAreCircles()
    {
        Map map;
        map.view->SetView(14, kViewCentre);
        TestAccessPoint point = AccessPoint(kViewCentre, 1, SecurityClass::WPA2);
        point.RadiusMetres = 300;
        map.view->SetAccessPoints(Points({point}));
        const double radius = 300 / MetresPerPixel(kViewCentre.Latitude, 14);  // about 47 px
        const QImage image = Picture(*map.view);
        int onCircle = 0;
        int elsewhere = 0;
        for (int y = 50; y < 250; ++y) {
            for (int x = 100; x < 300; ++x) {
                // Measured between pixel middles: (200.5, 150.5) is the middle of pixel (200,
                // 150), where the dot is centred.
                const double distance = std::hypot(x + 0.5 - 200.5, y + 0.5 - 150.5);
                // The dot has the same blue as its circle, so it and one pixel around it are left
                // out of both counts.
                if (distance < DotRadius(0) + 1)
                    continue;
                const bool blue = Bluish(image.pixel(x, y));
                // A band of 1.5 pixels to either side takes in a line of one pixel wherever
                // rounding puts it. Blue found elsewhere would mean a filled disc, a second circle
                // or a wrong radius.
                if (std::abs(distance - radius) <= 1.5)
                    onCircle += blue;
                else
                    elsewhere += blue;
            }
        }
        QCOMPARE(elsewhere, 0);
        // A one-pixel digital circle has about 5.66 r pixels.
        QVERIFY2(onCircle > 5 * radius, qPrintable(QString::number(onCircle)));

        // Without a radius, no circle.
        point.RadiusMetres = 0;
        map.view->SetAccessPoints(Points({point}));
        // Pixel (246, 150) lies on the circle that was drawn before, so a circle left behind would
        // show here.
        QVERIFY(!Bluish(Picture(*map.view).pixel(200 + static_cast<int>(radius), 150)));
    }

    // A long and thin region is drawn as its ellipse, its major axis at the
    // bearing clockwise from north, in the world units of the circles.
    void radiiAreEllipses_data()
    {
        QTest::addColumn<double>("bearing");
        QTest::newRow("north") << 0.0;
        // The slanted rows matter most: a bearing turned the wrong way looks the same at 0 and 90
        // degrees, but it swaps 45 and 135.
        QTest::newRow("north-east") << 45.0;
        QTest::newRow("east") << 90.0;
        QTest::newRow("south-east") << 135.0;
        QTest::newRow("nearly north again") << 170.0;
    }

    void radiiAreEllipses()
    {
        QFETCH(double, bearing);
        Map map;
        map.view->SetView(14, kViewCentre);
        TestAccessPoint point = AccessPoint(kViewCentre, 1, SecurityClass::WPA2);
        point.RadiusMetres = 300;
        point.SemiMinorMetres = 100;
        point.BearingDegrees = static_cast<float>(bearing);
        map.view->SetAccessPoints(Points({point}));
        const double perPixel = MetresPerPixel(kViewCentre.Latitude, 14);
        const double major = 300 / perPixel;  // about 47 px
        const double minor = 100 / perPixel;
        const double angle = bearing * std::numbers::pi / 180;
        const QImage image = Picture(*map.view);
        int onEllipse = 0;
        int elsewhere = 0;
        for (int y = 50; y < 250; ++y) {
            for (int x = 100; x < 300; ++x) {
                // Screen y grows southwards.
                const double dx = x + 0.5 - 200.5;
                const double dy = y + 0.5 - 150.5;
                if (std::hypot(dx, dy) < DotRadius(0) + 1)
                    continue;
                // Splits the offset into parts along and across the major axis. Screen y grows
                // southwards, so north is -dy: at bearing 0 `along` is -dy and `across` is dx,
                // while at 90 `along` is dx and `across` is dy.
                const double along = dx * std::sin(angle) - dy * std::cos(angle);
                const double across = dx * std::cos(angle) + dy * std::sin(angle);
                const double off = std::hypot(along / major, across / minor) - 1;  // 0 on the ellipse
                const bool blue = Bluish(image.pixel(x, y));
                // `off` is a relative distance, and times an axis it becomes pixels. With a minor
                // axis of about 15.6 pixels, this band is 1.5 pixels at the ends of the minor axis
                // and widens to about 4.5 at the ends of the major one.
                if (std::abs(off) * minor <= 1.5)
                    onEllipse += blue;
                else if (std::abs(off) * major > 2)
                    elsewhere += blue;
            }
        }
        QCOMPARE(elsewhere, 0);
        // Its circumference is about 2 pi sqrt((a^2 + b^2) / 2) pixels, of
        // which a diagonal run of pixels covers 1 / sqrt(2).
        const double around = 2 * std::numbers::pi * std::sqrt((major * major + minor * minor) / 2);
        // With axes of about 47 and 16 pixels `around` is near 220, so at least some 142 blue
        // pixels are needed. The factor of 0.65 lies just below 1 / sqrt(2), about 0.71, which
        // leaves room for rounding.
        QVERIFY2(onEllipse > 0.65 * around, qPrintable(QStringLiteral("%1 of %2").arg(onEllipse).arg(around)));
        // Not the circle of the major axis.
        const auto far = QPoint(200 + static_cast<int>(std::lround(major * std::cos(angle))),
                                150 + static_cast<int>(std::lround(major * std::sin(angle))));
        // `far` lies along the minor axis but at the length of the major one. At bearing 0 that is
        // (247, 150), a point on the circle of 300 metres and well outside the ellipse.
        QVERIFY(!Bluish(image.pixel(far)));
    }

    // Bluetooth devices are drawn in colours of their own, which no Wi-Fi
    // class shares.
    void bluetoothDotsHaveTheirColours_data()
    {
        // The class travels as an int because a table column needs a type known to Qt's meta-type
        // system, and int is one already.
        QTest::addColumn<int>("security");
        QTest::newRow("Bluetooth") << int(SecurityClass::Bluetooth);
        QTest::newRow("BLE") << int(SecurityClass::BLE);
    }

    void bluetoothDotsHaveTheirColours()
    {
        QFETCH(int, security);
        const QRgb color = kSecurityColors[static_cast<std::size_t>(security)];
        // Compares the colour with that of each other class. A shared colour would let the dot
        // check below pass for the wrong class.
        for (std::size_t other = 0; other < kSecurityColors.size(); ++other)
            QVERIFY(other == static_cast<std::size_t>(security) || kSecurityColors[other] != color);
        Map map;
        map.view->SetView(12, kViewCentre);
        TestAccessPoint point = AccessPoint(kPlace, 1);
        point.Security = static_cast<SecurityClass>(security);
        map.view->SetAccessPoints(Points({point}));
        QCOMPARE(DotAround(Picture(*map.view), kPlacePixel, color).center(), kPlacePixel);
    }

    void legendShowsEveryClass()
    {
        Map map;
        // No access points have been given, so the class colours found in the picture come from
        // the legend.
        const QImage image = Picture(*map.view);
        for (const QRgb color : kSecurityColors)
            QVERIFY2(!PixelsOf(image, color, image.rect()).isEmpty(), qPrintable(QString::number(color, 16)));
    }

    void baseMapIsOffUntilTheUserAgrees()
    {
        // Used here for its answer to CONNECT, a refusal with status 403, and not for tiles.
        TileTestServer proxy;
        QVERIFY(proxy.Listen());
        Map map;
        map.view->SetView(12, kViewCentre);
        QSignalSpy chosen(map.view.get(), &MapView::BaseMapChosen);
        QSignalSpy status(map.view.get(), &MapView::StatusMessage);
        auto* bar = map.view->findChild<QWidget*>(QStringLiteral("BaseMapBar"));
        auto* button = map.view->findChild<QPushButton*>(QStringLiteral("UseOpenStreetMapButton"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(map.view->findChild<QLabel*>(QStringLiteral("BaseMapOffLabel"))->text(), QStringLiteral("Base map off"));
        QCOMPARE(button->text(), QStringLiteral("Use OpenStreetMap tiles"));
        QCOMPARE(map.view->ShownAttribution(), QString());

        // No: nothing changes.
        map.dialogs.YesNoAnswers = {false};
        // The dialog layer takes its answer from the script during the click, so the results can
        // be checked at once.
        button->click();
        QCOMPARE(map.dialogs.Questions.size(), 1);
        QCOMPARE(map.dialogs.Questions.at(0).Caption, QStringLiteral("Base map"));
        QVERIFY(map.dialogs.Questions.at(0).Text.contains(QStringLiteral("tile.openstreetmap.org")));
        QCOMPARE(chosen.count(), 0);
        QVERIFY(map.view->BaseMapUrl().isEmpty());
        QVERIFY(bar->isVisible());

        // Yes: OpenStreetMap's tiles and credit. The requests go to a proxy
        // of the test's that refuses them.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.Port()));
        map.dialogs.YesNoAnswers = {true};
        button->click();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
        QCOMPARE(chosen.at(0).at(1).toString(), Text("\xc2\xa9 OpenStreetMap contributors"));
        QCOMPARE(map.view->BaseMapUrl(), QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
        QCOMPARE(map.view->ShownAttribution(), Text("\xc2\xa9 OpenStreetMap contributors"));
        QVERIFY(!bar->isVisible());
        // Waits with the event loop running, since the refusals come in over the network. The
        // tiles of the view fail one after another, yet the user is told once.
        QTRY_COMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Map tiles could not be loaded from tile.openstreetmap.org"));
        QVERIFY(!proxy.Requests.isEmpty());
        // An https request through a proxy starts with CONNECT and names host and port, so this
        // line proves which server would have been reached although no connection to it was made.
        QCOMPARE(proxy.Requests.at(0).Line, QByteArray("CONNECT tile.openstreetmap.org:443 HTTP/1.1"));

        // Turned off again: the line and its button are back.
        map.view->SetBaseMap({}, {});
        // Put back before the test server goes out of scope. Otherwise the tile requests of later
        // tests would be sent to a proxy that no longer exists.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY(bar->isVisible());
        QCOMPARE(map.view->ShownAttribution(), QString());
    }

    void tileRequests()
    {
        TileTestServer server;
        QVERIFY(server.Listen());
        Map map(QSize(512, 384));
        // The view is set before the base map, so that tiles are asked for at this place alone and
        // the count of nine holds.
        ShowTileTestView(*map.view);
        QVERIFY(map.view->SetBaseMap(server.UrlTemplate(), QStringLiteral("Test tiles")));
        QTRY_COMPARE(server.Requests.size(), 9);
        QTRY_VERIFY(TileTestViewShowsTiles(*map.view));

        QStringList paths = server.Paths();
        // The middle of the view is asked for first. Two requests are in
        // flight at once on two connections, so the server may see the
        // second before the first (it does under Wine): the middle is among
        // the first two to arrive, where asking row by row would put it fifth.
        QCOMPARE(server.MostInFlight, 2);
        QVERIFY2(paths.mid(0, 2).contains(QStringLiteral("/12/1012/1428.png")), qPrintable(paths.join(' ')));
        // Sorted after the check of the first two paths, since that check needs the order of
        // arrival.
        paths.sort();
        QCOMPARE(paths, TileTestViewPaths());
        const QByteArray agent = "Brisolde/" BRISOLDE_VERSION " (wireless survey map; Qt " + QByteArray(qVersion()) + ")";
        for (const TileTestServer::Request& request : server.Requests)
            QCOMPARE(request.UserAgent, agent);
        QCOMPARE(server.MostInFlight, 2);
        QVERIFY2(server.MostConnections <= 2, qPrintable(QString::number(server.MostConnections)));
        QCOMPARE(map.view->ShownAttribution(), QStringLiteral("Test tiles"));

        // A view inside the first asks for nothing; one level out, for its
        // own 3 × 3 tiles; back again, the first tiles come from memory.
        map.view->SetView(12, kViewCentre);
        // The view around kViewCentre just before needs tiles x 1011 to 1013 and y 1428 and 1429,
        // which are among the nine already there. The nine of zoom 11 then bring the total to 18.
        map.view->SetView(11, kPlace);
        QTRY_COMPARE(server.Requests.size(), 18);
        QTRY_COMPARE(server.InFlight, 0);
        QVERIFY(server.Paths().constLast().startsWith(QStringLiteral("/11/")));
        ShowTileTestView(*map.view);
        // Checked without waiting: tiles kept in memory are painted straight away, with no turn of
        // the event loop.
        QVERIFY(TileTestViewShowsTiles(*map.view));
        // Gives a request that should not be made the time to reach the server before the total is
        // compared again.
        QTest::qWait(100);
        QCOMPARE(server.Requests.size(), 18);
        QVERIFY(server.MostConnections <= 2);
    }

    void secondViewComesFromTheDiskCache()
    {
        TileTestServer server;
        QVERIFY(server.Listen());
        QTemporaryDir cache;
        {
            // The inner block destroys the first view, and with it its memory, before the second
            // opens the same folder. What the second shows without asking the server must come
            // from the disk.
            Map first(QSize(512, 384), cache.path());
            ShowTileTestView(*first.view);
            first.view->SetBaseMap(server.UrlTemplate(), {});
            // All nine tiles have to be there before the view is destroyed, or the second view
            // would have to fetch the rest and the count would no longer be 9.
            QTRY_VERIFY(TileTestViewTilesArrived(*first.view));
            QVERIFY(TileTestViewShowsTiles(*first.view));
        }
        QCOMPARE(server.Requests.size(), 9);
        Map second(QSize(512, 384), cache.path());
        ShowTileTestView(*second.view);
        second.view->SetBaseMap(server.UrlTemplate(), {});
        QTRY_VERIFY(TileTestViewShowsTiles(*second.view));
        QCOMPARE(server.Requests.size(), 9);
        // Without a credit of its own, a server is named.
        QCOMPARE(second.view->ShownAttribution(), QStringLiteral("Tiles: 127.0.0.1"));
    }

    void unreachableServerGivesTheGridAndOneMessage()
    {
        const QString url = ClosedPortUrl();
        QVERIFY(!url.isEmpty());
        Map map(QSize(512, 384));
        QSignalSpy status(map.view.get(), &MapView::StatusMessage);
        ShowTileTestView(*map.view);
        map.view->SetBaseMap(url, {});
        QTRY_COMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Map tiles could not be loaded from 127.0.0.1"));
        QVERIFY(TileTestViewShowsGrid(*map.view));
        // Another level and the way back give the source new reasons to ask and to fail. The
        // number of messages must still be one after both waits.
        map.view->SetView(11, {40, -100});
        QTest::qWait(300);
        ShowTileTestView(*map.view);
        QTest::qWait(300);
        QCOMPARE(status.count(), 1);
        QVERIFY(TileTestViewShowsGrid(*map.view));
    }

    void failedTilesAreNotAskedForAgainAtOnce()
    {
        TileTestServer server;
        QVERIFY(server.Listen());
        server.StatusCode = 500;
        Map map(QSize(512, 384));
        QSignalSpy status(map.view.get(), &MapView::StatusMessage);
        ShowTileTestView(*map.view);
        map.view->SetBaseMap(server.UrlTemplate(), {});
        QTRY_COMPARE(server.Requests.size(), 9);
        // Lets the last answers go out first, so that the views below are compared against a
        // settled state.
        QTRY_COMPARE(server.InFlight, 0);
        QTRY_COMPARE(status.count(), 1);
        for (int i = 0; i < 3; ++i) {
            map.view->SetView(12, kViewCentre);
            ShowTileTestView(*map.view);
            QTest::qWait(100);
        }
        // If removing duplicates leaves the list as long as before, no tile was asked for twice,
        // although the views came back to the same tiles three times.
        QStringList paths = server.Paths();
        paths.removeDuplicates();
        QCOMPARE(paths.size(), server.Requests.size());
        QCOMPARE(status.count(), 1);
        QVERIFY(TileTestViewShowsGrid(*map.view));

        // Another URL starts afresh: its failures are told again.
        TileTestServer other;
        QVERIFY(other.Listen());
        other.StatusCode = 404;
        map.view->SetBaseMap(other.UrlTemplate(), {});
        // The server has the same host name and a different port, so it is the changed URL that
        // makes the view speak up again.
        QTRY_COMPARE(status.count(), 2);
    }

    void failedTilesAreMarkedOnTheMapUntilTilesCome()
    {
        TileTestServer server;
        QVERIFY(server.Listen());
        server.StatusCode = 500;
        Map map(QSize(512, 384));
        // Taken before a base map is set, as the picture to compare with: the corner must not hold
        // the colour of the failure text already, or finding it later would prove nothing.
        const QImage before = Picture(*map.view);
        ShowTileTestView(*map.view);
        map.view->SetBaseMap(server.UrlTemplate(), {});
        const QString message = QStringLiteral("Map tiles could not be loaded from 127.0.0.1");
        QTRY_COMPARE(map.view->TileFailureShown(), message);
        // Drawn at the top left, where the map has nothing else of that colour.
        const QRect corner(0, 0, 256, 40);
        QVERIFY(PixelsOf(before, kTileFailureText, corner).isEmpty());
        QVERIFY(!PixelsOf(Picture(*map.view), kTileFailureText, corner).isEmpty());

        // Tiles come for the next view: the mark goes.
        server.StatusCode = 200;
        // Zoom 11 needs tiles that have not failed yet, so they are asked for at once and the mark
        // can go.
        map.view->SetView(11, kPlace);
        QTRY_VERIFY(map.view->TileFailureShown().isEmpty());
        QVERIFY(PixelsOf(Picture(*map.view), kTileFailureText, corner).isEmpty());

        // Another base map's failure is marked; the base map off, no mark.
        TileTestServer other;
        QVERIFY(other.Listen());
        other.StatusCode = 404;
        map.view->SetBaseMap(other.UrlTemplate(), {});
        // The text is the same as before because both servers are on 127.0.0.1. The mark was gone
        // in between, so this one comes from the second server.
        QTRY_COMPARE(map.view->TileFailureShown(), message);
        map.view->SetBaseMap({}, {});
        QVERIFY(map.view->TileFailureShown().isEmpty());
    }

    void quickWheelNotchesAskForTheLastLevelOnly()
    {
        TileTestServer server;
        QVERIFY(server.Listen());
        Map map(QSize(512, 384));
        ShowTileTestView(*map.view);
        QVERIFY(map.view->SetBaseMap(server.UrlTemplate(), {}));
        QTRY_COMPARE(server.Requests.size(), 9);
        QTRY_COMPARE(server.InFlight, 0);
        const QPointF middle(256, 192);
        for (int i = 0; i < 6; ++i)
            SendWheel(*map.view, middle, 120);
        // The six notches are sent without a turn of the event loop between them. The zoom follows
        // at once, 12 + 6 = 18, while the tile requests wait until the turning has stopped.
        QCOMPARE(map.view->Zoom(), 18);
        QTRY_COMPARE(server.Requests.size(), 18);
        QTRY_COMPARE(server.InFlight, 0);
        QTest::qWait(100);
        // Drops the nine requests for zoom 12. Asking at each level passed on the way would show
        // up here as paths for 13 to 17.
        const QStringList paths = server.Paths().mid(9);
        QCOMPARE(paths.size(), 9);
        for (const QString& path : paths)
            QVERIFY2(path.startsWith(QStringLiteral("/18/")), qPrintable(path));
        // A single notch, or a key, asks at once as before.
        QTest::keyClick(map.view.get(), Qt::Key_Minus);
        QTRY_VERIFY(server.Paths().constLast().startsWith(QStringLiteral("/17/")));
    }

    void hostileTilesAreNotDrawn_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not an image") << QByteArray("<html>hello</html>");
        // The length is given because the data holds zero bytes, at the first of which a
        // QByteArray made from a plain literal would end. Unpacked at four bytes a pixel, an image
        // of this size would take 14.4 GB, so it has to be turned down before that memory is asked
        // for.
        QTest::newRow("a PNG of 60000 x 60000 pixels")
            << QByteArray("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\xea\x60\x00\x00"
                          "\xea\x60\x08\x00\x00\x00\x00\xa5\xb9\x2a\x9e\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c"
                          "\x63\x60\xa0\x0c\x00\x00\x00\x40\x00\x01\xb7\x34\x7c\xef\x00\x00\x00\x00\x49\x45\x4e"
                          "\x44\xae\x42\x60\x82",
                          69);
        // 3 × 1048576 = 3145728 bytes, far more than a tile needs.
        QTest::newRow("three megabytes") << QByteArray(3 << 20, 'x');
    }

    void hostileTilesAreNotDrawn()
    {
        QFETCH(QByteArray, body);
        TileTestServer server;
        QVERIFY(server.Listen());
        // The server still answers with status 200 and the type image/png, so neither tells the
        // program that anything is wrong; it has to judge the bytes themselves.
        server.ForcedBody = body;
        Map map(QSize(512, 384));
        QSignalSpy status(map.view.get(), &MapView::StatusMessage);
        ShowTileTestView(*map.view);
        map.view->SetBaseMap(server.UrlTemplate(), {});
        QTRY_COMPARE(status.count(), 1);
        QTRY_COMPARE(server.InFlight, 0);
        // The grid shows that the view treats a tile it cannot use like one that never came.
        QVERIFY(TileTestViewShowsGrid(*map.view));
    }

    // A usable template has all three placeholders, http or https as its scheme, and a host. Each
    // refused row breaks one of these rules or is no URL at all.
    void tileUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("usable");

        QTest::newRow("OpenStreetMap") << "https://tile.openstreetmap.org/{z}/{x}/{y}.png" << true;
        QTest::newRow("plain http, a port") << "http://127.0.0.1:8080/tiles/{z}/{x}/{y}.png" << true;
        QTest::newRow("query fields") << "https://tiles.example/{z}/{x}/{y}?key=abc" << true;
        QTest::newRow("no {y}") << "https://tile.openstreetmap.org/{z}/{x}.png" << false;
        QTest::newRow("a local file") << "file:///home/me/{z}/{x}/{y}.png" << false;
        QTest::newRow("ftp") << "ftp://tiles.example/{z}/{x}/{y}.png" << false;
        QTest::newRow("no host") << "https:///{z}/{x}/{y}.png" << false;
        QTest::newRow("words") << "tiles please {z} {x} {y}" << false;
    }

    void tileUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, usable);
        QCOMPARE(TileSource::IsUsableUrlTemplate(url), usable);
        // Not shown, so that it asks for no tiles.
        Map map(QSize(400, 300), {}, false);
        // The view applies the same rule as IsUsableUrlTemplate and reports it. After a refusal
        // its URL stays empty and the bar that offers the base map stays up.
        QCOMPARE(map.view->SetBaseMap(url, {}), usable);
        QCOMPARE(map.view->BaseMapUrl(), usable ? url : QString());
        // isVisible() would be false either way in a view that is not shown; isVisibleTo tells
        // whether the bar would appear along with it.
        QCOMPARE(map.view->findChild<QWidget*>(QStringLiteral("BaseMapBar"))->isVisibleTo(map.view.get()), !usable);
    }
};

// Makes the QApplication that widgets need and runs the tests. The moc output is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestMapView)
#include "tst_map_view.moc"
