// The map's geometry without a widget: Web Mercator against reference
// values, the tiles a view needs, the observations counted per pixel, the
// scale bar and the grid.

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "map_scale.h"
#include "map_trace.h"
#include "web_mercator.h"

using namespace brisolde;

namespace {

// The place in the middle of a world pixel at a zoom level.
GeoPoint PixelMiddle(int zoom, double x, double y)
{
    // The half pixel puts the place in the middle of its pixel, so small rounding in ToGeo and
    // back cannot push it over an edge. Pixel (100, 900) at zoom 8 becomes a place at 100.5,
    // 900.5, the figures traceBounds expects.
    return ToGeo({(x + 0.5) / WorldPixels(zoom), (y + 0.5) / WorldPixels(zoom)});
}

// One expected pixel of a trace. X and Y count from the view's top left corner, not from the
// world's: world pixel (1000, 2000) in a view whose corner is (990, 1995) is {10, 5}.
struct Counted {
    int X;
    int Y;
    int Count;
};

}  // namespace

// QTest carries a column's values by meta-type, so both vector types are declared to it. The macro
// has to stand outside any namespace, hence after the unnamed one closes.
Q_DECLARE_METATYPE(std::vector<GeoPoint>)
Q_DECLARE_METATYPE(std::vector<Counted>)

class TestMapGeometry : public QObject {
    Q_OBJECT

private slots:
    // World pixels worked out apart from this program (256 · 2^z pixels,
    // x = (lon + 180) / 360, y = (1 - ln(tan φ + sec φ) / π) / 2).
    void projection_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");

        // The world is 256 · 8 = 2048 pixels wide at zoom 3, so x is (180 - 91.012175) / 360 ·
        // 2048 = 506.2418.
        QTest::newRow("a survey's point at zoom 3") << 47.7111183 << -91.0121750 << 3 << 506.241849 << 714.363529;
        QTest::newRow("at zoom 12") << 47.7111183 << -91.0121750 << 12 << 259195.826631 << 365754.126954;
        QTest::newRow("at zoom 18") << 47.7111183 << -91.0121750 << 18 << 16588532.904391 << 23408264.125029;
        // The two rows beside the antimeridian mirror each other. A ten-thousandth of a degree is
        // 0.291271 pixels at zoom 12, so one place lies that far from the right edge at 1048576
        // and the other that far from 0.
        QTest::newRow("just west of 180") << 10.0 << 179.9999 << 12 << 1048575.708729 << 495011.875589;
        QTest::newRow("just east of -180") << -10.0 << -179.9999 << 12 << 0.291271 << 553564.124411;
        QTest::newRow("85 north") << 85.0 << 20.0 << 3 << 1137.777778 << 3.354449;
        QTest::newRow("85 south") << -85.0 << -20.0 << 3 << 910.222222 << 2044.645551;
        QTest::newRow("0, 0 in the middle") << 0.0 << 0.0 << 0 << 128.0 << 128.0;
        // The projection is a square cut off at kMaxMercatorLatitude. The rows from here on hold
        // ToWorld to that square: latitude 89.9 and longitude 200 are drawn back to the corner,
        // and the pole, where the tangent has no bound, to the bottom edge.
        QTest::newRow("the square's corner") << kMaxMercatorLatitude << 180.0 << 1 << 512.0 << 0.0;
        QTest::newRow("beyond the corner: at it") << 89.9 << 200.0 << 1 << 512.0 << 0.0;
        QTest::newRow("the south pole: on the bottom edge") << -90.0 << -180.0 << 1 << 0.0 << 512.0;
    }

    void projection()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(int, zoom);
        QFETCH(double, x);
        QFETCH(double, y);
        const WorldPoint world = ToWorld({latitude, longitude});
        // ToWorld gives fractions of the world's width, which WorldPixels turns into pixels of one
        // zoom level. The reference values are rounded to six decimals, which by itself allows a
        // difference of 5e-7, so the limit lies a little above that.
        QVERIFY2(std::abs(world.X * WorldPixels(zoom) - x) < 2e-6, qPrintable(QString::number(world.X * WorldPixels(zoom), 'f', 6)));
        QVERIFY2(std::abs(world.Y * WorldPixels(zoom) - y) < 2e-6, qPrintable(QString::number(world.Y * WorldPixels(zoom), 'f', 6)));
        // Input outside the square was moved to its edge and cannot be got back, so the way back
        // through ToGeo is checked only for places inside it or on its border.
        if (std::abs(latitude) <= kMaxMercatorLatitude && std::abs(longitude) <= 180) {
            const GeoPoint back = ToGeo(world);
            QVERIFY(std::abs(back.Latitude - latitude) < 1e-9);
            QVERIFY(std::abs(back.Longitude - longitude) < 1e-9);
        }
    }

    void measures()
    {
        // At the equator, zoom 0 spreads the circumference of about 40075017 m over 256 pixels. At
        // 60° the cosine halves a pixel's length, and zoom 10 divides it by 1024: 156543.034 / 2 /
        // 1024 = 76.437.
        QVERIFY(std::abs(MetresPerPixel(0, 0) - 156543.03392804097) < 1e-6);
        QVERIFY(std::abs(MetresPerPixel(60, 10) - 76.43702828517627) < 1e-9);
        QVERIFY(std::abs(MetresToWorld(1000, 0) - 2.4953202336653373e-05) < 1e-15);
        // A kilometre at 60° spans twice what it spans at the equator.
        QVERIFY(std::abs(MetresToWorld(1000, 60) / MetresToWorld(1000, 0) - 2) < 1e-9);
        QCOMPARE(WorldPixels(18), 67108864.0);
        // Above kMaxMapZoom the size stays at that of the closest level instead of doubling on.
        QCOMPARE(WorldPixels(kMaxMapZoom + 5), WorldPixels(kMaxMapZoom));
    }

    void tilesCovering_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QRectF>("view");  // in world pixels
        QTest::addColumn<QRect>("tiles");  // first x, first y, count x, count y; empty for none

        // A tile is 256 pixels wide, so 300 to 400 lies within 256 to 512, which is tile 1 on both
        // axes.
        QTest::newRow("inside one tile") << 3 << QRectF(300, 300, 100, 100) << QRect(1, 1, 1, 1);
        // The view covers x from 256 up to but not including 512. Counting the end as inside would
        // wrongly add column 2.
        QTest::newRow("a right edge on a tile edge is outside")
            << 3 << QRectF(256, 0, 256, 512) << QRect(1, 0, 1, 2);
        // Column 1011 starts at 258816 and column 1013 at 259328, and the view runs from 258939.5
        // to 259451.5, so three columns are touched. The rows work out likewise: 365562 lies in
        // 1427 and 365946 in 1429.
        QTest::newRow("across several") << 12 << QRectF(258939.5, 365562, 512, 384) << QRect(1011, 1427, 3, 3);
        // What lies outside the world is cut off, so no tile gets a negative number: x from -300
        // to 100 leaves column 0, y from -10 to 290 leaves rows 0 and 1.
        QTest::newRow("past the west and north edges") << 2 << QRectF(-300, -10, 400, 300) << QRect(0, 0, 1, 2);
        QTest::newRow("past the east edge") << 1 << QRectF(400, 100, 400, 100) << QRect(1, 0, 1, 1);
        // The world is 512 pixels wide at zoom 1, so a view starting at 512 only touches its edge
        // and needs no tile. The next row does the same at the north edge, where the view ends at
        // 0.
        QTest::newRow("wholly east of the world") << 1 << QRectF(512, 0, 100, 100) << QRect();
        QTest::newRow("wholly north of it") << 5 << QRectF(0, -200, 100, 200) << QRect();
    }

    void tilesCovering()
    {
        QFETCH(int, zoom);
        QFETCH(QRectF, view);
        QFETCH(QRect, tiles);
        const TileRange range = TilesCovering(zoom, view.left(), view.top(), view.width(), view.height());
        if (tiles.isEmpty()) {
            QVERIFY(range.IsEmpty());
            return;
        }
        // TileRange names its last tile inclusively, and so does a QRect built from two corners:
        // first 1 and last 3 make a width of 3. That lets it be compared with the counts in the
        // table.
        QCOMPARE(QRect(QPoint(range.FirstX, range.FirstY), QPoint(range.LastX, range.LastY)), tiles);
    }

    void traceCounts_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("corner");  // the view's top left world pixel
        QTest::addColumn<std::vector<GeoPoint>>("places");
        QTest::addColumn<std::vector<Counted>>("counted");  // every pixel counted

        QTest::newRow("one place") << 4 << QPoint(990, 1995) << std::vector{PixelMiddle(4, 1000, 2000)}
                                   << std::vector<Counted>{{10, 5, 1}};
        // Places in the same pixel add up, while the neighbour one pixel east keeps a count of its
        // own.
        QTest::newRow("three in one pixel, one beside")
            << 4 << QPoint(990, 1995)
            << std::vector{PixelMiddle(4, 1000, 2000), PixelMiddle(4, 1001, 2000), PixelMiddle(4, 1000, 2000),
                           PixelMiddle(4, 1000, 2000)}
            << std::vector<Counted>{{10, 5, 3}, {11, 5, 1}};
        // A count is one byte and stops at its top value. If it wrapped round, 300 places would
        // come out as 44, fainter than a pixel with far fewer.
        QTest::newRow("300 in one pixel count 255") << 4 << QPoint(990, 1995)
                                                   << std::vector<GeoPoint>(300, PixelMiddle(4, 1000, 2000))
                                                   << std::vector<Counted>{{10, 5, 255}};
        // The view holds columns 990 to 1009 and rows 1995 to 2004. Four places lie one pixel
        // beyond a side and two in opposite corners, so an error of one at any border shows.
        QTest::newRow("just outside on every side")
            << 4 << QPoint(990, 1995)
            << std::vector{PixelMiddle(4, 989, 2000), PixelMiddle(4, 1010, 2000), PixelMiddle(4, 1000, 1994),
                           PixelMiddle(4, 1000, 2005), PixelMiddle(4, 990, 1995), PixelMiddle(4, 1009, 2004)}
            << std::vector<Counted>{{0, 0, 1}, {19, 9, 1}};
        // World pixel 0 is drawn at column 5 because the view starts at -5. The world is not
        // repeated: if it were, pixel 1023 would turn up just west of pixel 0, in column 4.
        QTest::newRow("a view past the world's north-west corner")
            << 2 << QPoint(-5, -3) << std::vector{PixelMiddle(2, 0, 0), PixelMiddle(2, 1023, 0)}
            << std::vector<Counted>{{5, 3, 1}};
        // Latitude -89 is moved to the bottom edge, y = 512, one past the last row. It is counted
        // in row 511 together with the other place, at 511 - 500 = 11 and 511 - 505 = 6.
        QTest::newRow("a view past the south-east corner")
            << 1 << QPoint(500, 505) << std::vector{PixelMiddle(1, 511, 511), GeoPoint{-89, 179.9999999}}
            << std::vector<Counted>{{11, 6, 2}};
        // Single precision steps by 8 at numbers of this size, so neighbouring pixels stay apart
        // only if positions are kept more finely.
        QTest::newRow("zoom 19, far from the origin")
            << 19 << QPoint(123456780, 98765430)
            << std::vector{PixelMiddle(19, 123456789, 98765432), PixelMiddle(19, 123456790, 98765432)}
            << std::vector<Counted>{{9, 2, 1}, {10, 2, 1}};
        // The four places surround world pixel corner (256, 256). Each has to be counted once in
        // its own pixel, neither lost nor counted twice where the border runs.
        QTest::newRow("across the border of two cells")
            << 10 << QPoint(250, 250)
            << std::vector{PixelMiddle(10, 255, 255), PixelMiddle(10, 256, 255), PixelMiddle(10, 255, 256),
                           PixelMiddle(10, 256, 256)}
            << std::vector<Counted>{{5, 5, 1}, {6, 5, 1}, {5, 6, 1}, {6, 6, 1}};
        QTest::newRow("places that are not numbers are left out")
            << 4 << QPoint(990, 1995)
            << std::vector{GeoPoint{std::nan(""), 10}, PixelMiddle(4, 1000, 2000), GeoPoint{10, std::nan("")}}
            << std::vector<Counted>{{10, 5, 1}};
        // Longitude -120 gives 60 / 360 · 256 = 42.67 and latitude 60 gives 74.34. Both are
        // rounded down to the pixel that holds them.
        QTest::newRow("zoom 0, the whole world") << 0 << QPoint(0, 0)
                                                 << std::vector{GeoPoint{0, 0}, GeoPoint{60, -120}}
                                                 << std::vector<Counted>{{128, 128, 1}, {42, 74, 1}};
    }

    void traceCounts()
    {
        QFETCH(int, zoom);
        QFETCH(QPoint, corner);
        QFETCH(std::vector<GeoPoint>, places);
        QFETCH(std::vector<Counted>, counted);
        constexpr int kWidth = 20;
        constexpr int kHeight = 10;
        // The other rows of the table give pixels of a 20 × 10 view; zoom 0 gets a view of the
        // whole 256 pixel world.
        const int width = zoom == 0 ? 256 : kWidth;
        const int height = zoom == 0 ? 256 : kHeight;
        MapTrace trace;
        trace.SetPlaces(places);
        // Places that are not numbers are dropped when they are set, not only when they are
        // counted, so Size already leaves them out.
        QCOMPARE(trace.Size(), static_cast<std::size_t>(std::count_if(places.begin(), places.end(), IsPlace)));
        std::vector<std::uint8_t> counts(static_cast<std::size_t>(width * height), 0);
        trace.CountPixels(zoom, corner.x(), corner.y(), width, height, counts.data());
        // Pixels the table does not name are expected to be 0, so a stray count anywhere in the
        // view fails too. The rows lie one after another: (11, 5) in a view 20 wide is entry 5 ·
        // 20 + 11 = 111.
        std::vector<std::uint8_t> expected(counts.size(), 0);
        for (const Counted& pixel : counted)
            expected[static_cast<std::size_t>(pixel.Y * width + pixel.X)] = static_cast<std::uint8_t>(pixel.Count);
        for (std::size_t i = 0; i < counts.size(); ++i)
            QVERIFY2(counts[i] == expected[i], qPrintable(QStringLiteral("pixel (%1, %2): %3, not %4")
                                                              .arg(i % static_cast<std::size_t>(width))
                                                              .arg(i / static_cast<std::size_t>(width))
                                                              .arg(counts[i])
                                                              .arg(expected[i])));
    }

    void traceBounds()
    {
        MapTrace trace;
        // Without places there are no bounds, and the result is empty rather than a rectangle at
        // 0, 0.
        QVERIFY(!trace.PlaceBounds());
        // No single place lies at a corner of the bounds: the west and south edges come from the
        // first, the east and north edges from the second. Y grows southwards, so the top is the
        // smallest Y, 200.5.
        trace.SetPlaces({PixelMiddle(8, 100, 900), PixelMiddle(8, 300, 200), PixelMiddle(8, 200, 500)});
        const std::optional<MapTrace::Bounds> bounds = trace.PlaceBounds();
        QVERIFY(bounds);
        QVERIFY(std::abs(bounds->TopLeft.X * WorldPixels(8) - 100.5) < 1e-6);
        QVERIFY(std::abs(bounds->TopLeft.Y * WorldPixels(8) - 200.5) < 1e-6);
        QVERIFY(std::abs(bounds->BottomRight.X * WorldPixels(8) - 300.5) < 1e-6);
        QVERIFY(std::abs(bounds->BottomRight.Y * WorldPixels(8) - 900.5) < 1e-6);
    }

    void scaleBar_data()
    {
        QTest::addColumn<double>("metresPerPixel");
        QTest::addColumn<double>("metres");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("text");

        // The bar takes the longest round length that fits in 120 pixels. Here 100 m fits and 200
        // m would not.
        QTest::newRow("one metre a pixel") << 1.0 << 100.0 << 100 << "100 m";
        // 2000 / 19.1 = 104.7 is rounded to 105 pixels. The next length, 5000 m, would need 262.
        // From a kilometre on the text changes to km.
        QTest::newRow("a town") << 19.1 << 2000.0 << 105 << "2 km";
        QTest::newRow("a street") << 0.3 << 20.0 << 67 << "20 m";
        QTest::newRow("a continent") << 50000.0 << 5000000.0 << 100 << "5000 km";
        QTest::newRow("below a metre") << 0.005 << 0.5 << 100 << "0.5 m";
        QTest::newRow("five metres a pixel") << 5.0 << 500.0 << 100 << "500 m";
    }

    void scaleBar()
    {
        QFETCH(double, metresPerPixel);
        QFETCH(double, metres);
        QFETCH(int, pixels);
        QFETCH(QString, text);
        const ScaleBar bar = ChooseScaleBar(metresPerPixel, 120);
        QCOMPARE(bar.Metres, metres);
        QCOMPARE(bar.Pixels, pixels);
        QCOMPARE(QString::fromStdString(bar.Text), text);
    }

    void grid_data()
    {
        QTest::addColumn<double>("pixelsPerDegree");
        QTest::addColumn<double>("step");

        // 90° is the coarsest step and is used even where its lines come closer than asked: here
        // they are only 64 pixels apart.
        QTest::newRow("the whole world") << 256 / 360.0 << 90.0;
        // Otherwise the step is the finest one whose lines lie at least 110 pixels apart. At 5.69
        // pixels a degree, 10° would give 57 pixels and 30° gives 171.
        QTest::newRow("zoom 3") << 2048 / 360.0 << 30.0;
        QTest::newRow("zoom 12") << 1048576 / 360.0 << 0.05;
        QTest::newRow("zoom 19") << 134217728 / 360.0 << 0.0005;
        // A spacing of exactly the wanted 110 pixels is enough, so the next coarser step is not
        // taken.
        QTest::newRow("exactly 110 px") << 1100.0 << 0.1;
    }

    void grid()
    {
        QFETCH(double, pixelsPerDegree);
        QFETCH(double, step);
        QCOMPARE(GridStepDegrees(pixelsPerDegree, 110), step);
    }

    void gridLabel_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("step");
        QTest::addColumn<bool>("latitude");
        QTest::addColumn<QString>("text");

        // The step, not the value, sets the number of decimals: one for 0.5, none for 1, four for
        // 0.0001. The sign becomes a letter, and the flag chooses between N or S and E or W.
        QTest::newRow("half degrees north") << 47.5 << 0.5 << true << "47.5°N";
        QTest::newRow("whole degrees west") << -91.0 << 1.0 << false << "91°W";
        // Zero lies on neither side and so gets no letter.
        QTest::newRow("the equator") << 0.0 << 1.0 << true << "0°";
        QTest::newRow("a small step east") << 0.05 << 0.05 << false << "0.05°E";
        QTest::newRow("the smallest step south") << -0.0001 << 0.0001 << true << "0.0001°S";
        QTest::newRow("the antimeridian") << 180.0 << 30.0 << false << "180°E";
        QTest::newRow("a multiple of a fine step") << 12.3 << 0.1 << true << "12.3°N";
    }

    void gridLabel()
    {
        QFETCH(double, degrees);
        QFETCH(double, step);
        QFETCH(bool, latitude);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(GridLabel(degrees, step, latitude)), text);
    }
};

// Nothing here needs an application object or an event loop, so the test runs without one. The
// include below is needed because the class with Q_OBJECT is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestMapGeometry)
#include "tst_map_geometry.moc"
