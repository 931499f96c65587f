// How KML, GPX and GeoJSON write an estimate at each level: the level's
// circle or ellipse, one seen from one side, one heard in places far apart.
// The estimates are made by hand, so that what is checked is the writing
// alone, whatever the estimator makes of a survey.

#include <QByteArray>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "estimated_position.h"
#include "export_test_support.h"
#include "map_export.h"
#include "map_writer.h"
#include "open_survey.h"
#include "ordered_output.h"
#include "output_format.h"
#include "point_details.h"
#include "position_estimate.h"
#include "tool_run.h"

using namespace brisolde;

namespace {

// The tests here put a few hand-made estimates through the map writers and check what comes out.
// Write turns the cases into a survey, drives a writer through header, entries and footer, and
// returns the bytes in memory. Rings reads the area outlines back out of the KML. The test methods
// compare those bytes and rings with golden files, with figures worked out from the sigmas, with
// published schemas and with what GDAL reads. One test goes from CSV text through OpenSurvey and
// BuildMapFile instead.
enum class Shape { Circle, Ellipse, OneSided, Moving };

// Write pairs a table record with its estimate by comparing Mac, so the addresses in one list must
// differ: a repeated one would add a second estimate and shift those after it. Ssid becomes the
// placemark name under which Rings files the area.
struct HandMade {
    const char* Mac;
    const char* Ssid;
    const char* Latitude;  // the strongest record's own position
    const char* Longitude;
    PositionEstimate Estimate;
};

// One record per access point; each access point's estimate.
const std::vector<HandMade>& Cases()
{
    // Built once, on the first call, so references into it stay valid between tests. The order
    // matters, because the data rows pick a case by index: 0 is the circle, 1 the ellipse, 2 the
    // one-sided one. A new case belongs at the end, and it changes the golden files and the counts
    // in gdalReadsThem.
    static const std::vector<HandMade> cases = [] {
        std::vector<HandMade> made(4);
        made[0] = {"00:0e:00:00:00:01", "circle", "47.5010000", "-91.0030000", {}};
        // Each estimated place lies a little off the record's own position, here 47.5012 against
        // 47.5010, so the output shows which of the two was written.
        made[0].Estimate.Latitude = 47.5012;
        made[0].Estimate.Longitude = -91.0034;
        made[0].Estimate.Observations = 12;
        made[0].Estimate.SigmaMajorMetres = 10;
        made[0].Estimate.SigmaMinorMetres = 10;

        made[1] = {"00:0e:00:00:00:02", "ellipse", "47.5020000", "-91.0010000", {}};
        made[1].Estimate.Latitude = 47.5021;
        made[1].Estimate.Longitude = -91.0012;
        made[1].Estimate.Observations = 20;
        made[1].Estimate.SigmaMajorMetres = 30;
        made[1].Estimate.SigmaMinorMetres = 8;
        made[1].Estimate.BearingDegrees = 60;

        made[2] = {"00:0e:00:00:00:03", "onesided", "47.5030000", "-91.0020000", {}};
        made[2].Estimate.Latitude = 47.5032;
        made[2].Estimate.Longitude = -91.0021;
        made[2].Estimate.Observations = 9;
        made[2].Estimate.SigmaMajorMetres = 25;
        made[2].Estimate.SigmaMinorMetres = 12;
        made[2].Estimate.BearingDegrees = 135;
        made[2].Estimate.OneSided = true;

        made[3] = {"00:0e:00:00:00:04", "moving", "47.5040000", "-91.0040000", {}};
        // Position and sigmas keep their defaults here. The tests below expect this access point
        // to give a point but no area, and no observations or radius_m field.
        made[3].Estimate.Observations = 30;
        made[3].Estimate.Places = 2;
        made[3].Estimate.SpanMetres = 100049;
        return made;
    }();
    return cases;
}

class StringSink final : public ByteSink {
public:
    bool Put(std::string_view bytes) override
    {
        // Put reports success each time, so a test never meets a failed write and text holds the
        // pieces in the order they arrived.
        text.append(bytes);
        return true;
    }
    std::string text;
};

// The file `format` writes for the hand-made estimates at `level`, as the
// export walks them: each record placed at its estimate where there is one.
QByteArray Write(OutputFormat format, EstimateConfidence level, const std::vector<HandMade>& cases = Cases())
{
    std::vector<TSurveyPoint> records;
    for (const HandMade& made : cases) {
        // The records differ only in position, name and MAC, so a difference between two entries
        // comes from those or from the estimate.
        records.push_back(Record({.Latitude = made.Latitude, .Longitude = made.Longitude, .SSID = made.Ssid,
                                  .MAC = made.Mac, .Time = "12:00:00", .Signal = 60, .Date = 20240501,
                                  .Channel = 6, .Security = SecurityClass::WPA2}));
    }
    SurveyData survey = MakeSurvey(records, false);
    const SelectorList list = OpenList(survey);
    // Of the six check boxes only the SSID one is on. The tests look areas up by these names.
    ExportOptions options = Options(format, 4, {"ssid"});
    options.EstimateConfidence = level;
    const OutputFormatInfo* const info = FindOutputFormat(format);
    const ExportContext context{survey, list, options, false, false, SignalCodesApply(*info, options.PointSelection),
                                false, true, records.size()};
    const std::unique_ptr<MapWriter> writer = info->MakeWriter(context);

    // Gathers the estimates in table order, so that estimates[i] belongs to PointTable[i].
    // OpenList has sorted the table, and as all records carry the same time, a record's index in
    // cases is not relied on. Each MAC must match exactly one case, or the index used below goes
    // wrong.
    std::vector<PositionEstimate> estimates;
    for (std::int32_t i = 0; i < survey.PointCount; ++i) {
        for (const HandMade& made : cases) {
            if (std::string_view(survey.PointTable[i].MAC) == made.Mac)
                estimates.push_back(made.Estimate);
        }
    }
    StringSink sink;
    {
        // The block ends the life of out before sink.text is read. The callable given to Add
        // captures by reference, and all it uses (survey, estimates, writer) is declared outside
        // the block and so outlives out.
        OrderedOutput out(sink, 0);
        writer->WriteHeader(out.Text());
        out.Add([&](ChunkWriter& chunk) {
            for (std::int32_t i = 0; i < survey.PointCount; ++i) {
                const TSurveyPoint& record = survey.PointTable[i];
                const PositionEstimate& estimate = estimates[static_cast<std::size_t>(i)];
                const TSurveyPoint placed = estimate.Exists() ? PlacedAtEstimate(record, estimate) : record;
                // The entry carries the address of the estimate even when it has no place, so the
                // writer can still tell a moving access point from its Places and SpanMetres. The
                // address stays good because the vector no longer grows.
                const MapEntry entry{placed, i, i, static_cast<std::size_t>(i), &estimate};
                writer->WriteEntry(chunk, entry);
            }
        });
        // The footer is written only when Wait returns true, after the entries have been added.
        // Finish is called either way.
        if (out.Wait())
            writer->WriteFooter(out, records.size());
        out.Finish();
    }
    return QByteArray::fromStdString(sink.text);
}

// The rings of the KML's "Estimated areas", by placemark name.
QMap<QString, QList<QPointF>> Rings(const QByteArray& kml)
{
    QMap<QString, QList<QPointF>> rings;
    const QString text = QString::fromUtf8(kml);
    const qsizetype areas = text.indexOf(QStringLiteral("<name>Estimated areas</name>"));
    // Only white space may stand between the name and its Style, which ties the captured name to
    // the placemark with the outline. The lazy part stops at the first coordinates element, and
    // the dot has to match line ends because the elements stand on separate lines.
    static const QRegularExpression ring(
        QStringLiteral("<name>([^<]*)</name>\\s*<Style>.*?<coordinates>([^<]*)</coordinates>"),
        QRegularExpression::DotMatchesEverythingOption);
    // Without the "Estimated areas" name the search starts at the end of the text and finds
    // nothing. The map is then empty and the tests fail on missing rings, instead of taking up
    // placemarks from elsewhere.
    for (auto it = ring.globalMatch(text, areas < 0 ? text.size() : areas); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Two placemarks of one name would join their points in one list, which the checks for 37
        // points would show.
        QList<QPointF>& points = rings[match.captured(1)];
        for (const QString& pair : match.captured(2).split(QLatin1Char(' '))) {
            const QStringList lonLat = pair.split(QLatin1Char(','));
            // KML puts longitude first, so x is the longitude and y the latitude:
            // "-91.0034,47.5012" becomes the point (-91.0034, 47.5012).
            points.append(QPointF(lonLat.value(0).toDouble(), lonLat.value(1).toDouble()));
        }
    }
    return rings;
}

}  // namespace

// Qt Test runs each NAME_data slot before its test and calls the test once per row. The tests
// share nothing but the constant Cases(), so they can run singly and in any order. Those that need
// xmllint, Python or ogrinfo skip where the program is absent.
class TestEstimateWriting : public QObject {
    Q_OBJECT

private slots:
    // Each writer's bytes for the hand-made estimates, at both levels.
    void writtenBytes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("golden");

        const auto row = [](const char* name, OutputFormat format, EstimateConfidence level, const char* golden) {
            // The enums travel as int because QFETCH must name the very type of the column; the
            // test casts them back.
            QTest::newRow(name) << static_cast<int>(format) << static_cast<int>(level) << QString::fromLatin1(golden);
        };
        row("KML, 68 %", OutputFormat::Kml, EstimateConfidence::Percent68, "levels-68.kml");
        row("KML, 95 %", OutputFormat::Kml, EstimateConfidence::Percent95, "levels-95.kml");
        row("GPX, 68 %", OutputFormat::Gpx, EstimateConfidence::Percent68, "levels-68.gpx");
        row("GPX, 95 %", OutputFormat::Gpx, EstimateConfidence::Percent95, "levels-95.gpx");
        row("GeoJSON, 68 %", OutputFormat::GeoJson, EstimateConfidence::Percent68, "levels-68.geojson");
        row("GeoJSON, 95 %", OutputFormat::GeoJson, EstimateConfidence::Percent95, "levels-95.geojson");
    }

    void writtenBytes()
    {
        QFETCH(int, format);
        QFETCH(int, level);
        QFETCH(QString, golden);
        const QByteArray actual = Write(static_cast<OutputFormat>(format), static_cast<EstimateConfidence>(level));
        // GoldenFile also gets the actual bytes, so that on a mismatch it saves them before
        // QCOMPARE ends the test.
        QCOMPARE(actual, GoldenFile(golden, actual));
    }

    // The figures written, against the normal distribution's own: a round
    // one holds p within sigma * sqrt(-2 ln(1 - p)), and the ellipse of a
    // level is the one-sigma ellipse scaled as much; at 95 % widened for the
    // estimates' wider tails.
    void writtenFigures_data()
    {
        QTest::addColumn<int>("index");  // into Cases()
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("elliptic");
        QTest::addColumn<double>("scale");

        // At 68 % the scale is sqrt(-2 ln 0.32), about 1.51, so the circle's sigma of 10 m is
        // written as a radius of 15 m. At 95 % the root is about 2.45, and kWiderTails95
        // multiplies it further.
        const double p68 = std::sqrt(-2.0 * std::log(1.0 - 0.68));
        const double p95 = std::sqrt(-2.0 * std::log(1.0 - 0.95)) * kWiderTails95;
        QTest::newRow("circle, 68 %") << 0 << 0 << false << p68;
        QTest::newRow("circle, 95 %") << 0 << 1 << false << p95;
        QTest::newRow("ellipse, 68 %") << 1 << 0 << true << p68;
        QTest::newRow("ellipse, 95 %") << 1 << 1 << true << p95;
        QTest::newRow("one-sided, 68 %") << 2 << 0 << true << p68;
        QTest::newRow("one-sided, 95 %") << 2 << 1 << true << p95;
    }

    void writtenFigures()
    {
        QFETCH(int, index);
        QFETCH(int, level);
        QFETCH(bool, elliptic);
        QFETCH(double, scale);
        const PositionEstimate& estimate = Cases()[static_cast<std::size_t>(index)].Estimate;
        const WrittenRegion written = WrittenRegionAt(estimate, static_cast<EstimateConfidence>(level));
        QCOMPARE(written.Elliptic, elliptic);
        if (!elliptic) {
            // The two sigmas of the circle are equal, so either would do for the radius. A region
            // that is not elliptic must leave its semi-axes at 0.
            QCOMPARE(written.RadiusMetres, static_cast<int>(std::lround(estimate.SigmaMajorMetres * scale)));
            QCOMPARE(written.SemiMajorMetres, 0);
            return;
        }
        // At 68 % the ellipse's sigmas of 30 m and 8 m become 45 m and 12 m. The axes of the cases
        // are far enough apart for the strict comparisons below to hold after rounding to whole
        // metres; a nearly round ellipse could fail them.
        QCOMPARE(written.SemiMajorMetres, static_cast<int>(std::lround(estimate.SigmaMajorMetres * scale)));
        QCOMPARE(written.SemiMinorMetres, static_cast<int>(std::lround(estimate.SigmaMinorMetres * scale)));
        // The cast cuts off decimals, which is enough as the bearings in Cases() are whole.
        // writtenBearing covers the rounding.
        QCOMPARE(written.BearingDegrees, static_cast<int>(estimate.BearingDegrees));
        // The circle that holds as much lies between the two axes.
        QVERIFY(written.RadiusMetres > written.SemiMinorMetres);
        QVERIFY(written.RadiusMetres < written.SemiMajorMetres);
    }

    // Bearings of the major axis are written from 0 to 179, whole.
    void writtenBearing_data()
    {
        QTest::addColumn<double>("bearing");
        QTest::addColumn<int>("written");
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("59.5 rounds up") << 59.5 << 60;
        QTest::newRow("59.49 rounds down") << 59.49 << 59;
        QTest::newRow("179.4") << 179.4 << 179;
        // 179.5 rounds to 180, and an axis at 180 degrees is the same line as one at 0.
        QTest::newRow("179.5 is the axis at 0") << 179.5 << 0;
        // Converting a NaN to int is undefined in C++, so it has to be caught before the
        // conversion.
        QTest::newRow("not a number is 0") << std::nan("") << 0;
    }

    void writtenBearing()
    {
        QFETCH(double, bearing);
        QFETCH(int, written);
        // A copy of the ellipse, as only an elliptic region has a major axis to give a bearing
        // for.
        PositionEstimate estimate = Cases()[1].Estimate;
        estimate.BearingDegrees = bearing;
        QCOMPARE(WrittenRegionAt(estimate, EstimateConfidence::Percent68).BearingDegrees, written);
    }

    // The ring of an elliptic area: its 36 points and the first again, each
    // on the level's ellipse around the estimate, a tenth of the way round
    // after the other, starting at the end of the major axis and turning
    // clockwise; a circle's ring lies on its circle.
    void ringLiesOnTheEllipse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("level");
        QTest::newRow("circle, 68 %") << "circle" << 0 << 0;
        QTest::newRow("circle, 95 %") << "circle" << 0 << 1;
        QTest::newRow("ellipse, 68 %") << "ellipse" << 1 << 0;
        QTest::newRow("ellipse, 95 %") << "ellipse" << 1 << 1;
        QTest::newRow("one-sided, 68 %") << "onesided" << 2 << 0;
        QTest::newRow("one-sided, 95 %") << "onesided" << 2 << 1;
    }

    void ringLiesOnTheEllipse()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(int, level);
        const auto confidence = static_cast<EstimateConfidence>(level);
        // QMap returns its keys sorted, so the expected names below are in alphabetical order,
        // whatever their order in the file.
        const QMap<QString, QList<QPointF>> rings = Rings(Write(OutputFormat::Kml, confidence));
        // The moving access point has no area.
        QCOMPARE(rings.keys(), (QStringList{"circle", "ellipse", "onesided"}));
        const QList<QPointF>& ring = rings.value(name);
        QCOMPARE(ring.size(), 37);
        QCOMPARE(ring.constFirst(), ring.constLast());

        const PositionEstimate& estimate = Cases()[static_cast<std::size_t>(index)].Estimate;
        // The ring is measured against RegionAt, not against the whole metres of WrittenRegionAt:
        // rounding can shift an axis by up to half a metre, far more than the tolerance allows.
        const EstimateRegion region = RegionAt(estimate, confidence);
        // A circle is treated as an ellipse with both axes equal to its radius and a bearing of 0,
        // so one formula serves both.
        const double major = region.Elliptic ? region.SemiMajorMetres : region.RadiusMetres;
        const double minor = region.Elliptic ? region.SemiMinorMetres : region.RadiusMetres;
        const double bearing = (region.Elliptic ? region.BearingDegrees : 0) * std::numbers::pi / 180;
        const LocalPlane plane(estimate.Latitude, estimate.Longitude);
        // Seven decimals place a point within about a centimetre.
        constexpr double kWrittenMetres = 0.02;
        // The 37th point is left out, as it was found equal to the first above.
        for (qsizetype i = 0; i < 36; ++i) {
            double east = 0;
            double north = 0;
            plane.ToPlane(ring[i].y(), ring[i].x(), east, north);
            // Turns east and north into distances along the major axis and to the right of it,
            // with the bearing counted clockwise from north. For the ellipse at 68 %, bearing 60,
            // the first point lies about 39.2 m east and 22.6 m north: along is 34.0 + 11.3 = 45.3
            // m, the semi-major axis, and across is 19.6 - 19.6 = 0.
            const double along = east * std::sin(bearing) + north * std::cos(bearing);
            const double across = east * std::cos(bearing) - north * std::sin(bearing);
            // The angle is the ellipse's parameter, in steps of 10 degrees, and not the bearing of
            // the point. At i = 9 it is 90 degrees, so along must be 0 and across the whole
            // semi-minor axis. A positive across lies to the right, which makes the turn
            // clockwise.
            const double t = 2 * std::numbers::pi * static_cast<double>(i) / 36;
            QVERIFY2(std::fabs(along - major * std::cos(t)) < kWrittenMetres, qPrintable(QString::number(i)));
            QVERIFY2(std::fabs(across - minor * std::sin(t)) < kWrittenMetres, qPrintable(QString::number(i)));
        }
    }

    // An uncertainty out of all measure still writes positions and figures
    // within range.
    void hostileRegions_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("major");
        QTest::addColumn<double>("minor");
        QTest::addColumn<double>("bearing");
        const double infinite = std::numeric_limits<double>::infinity();
        QTest::newRow("a circle of 10^12 m") << 47.5 << 1e12 << 1e12 << 0.0;
        QTest::newRow("an endless ellipse") << 47.5 << infinite << 10.0 << 30.0;
        QTest::newRow("a bearing that is no number") << 47.5 << 300.0 << 10.0 << std::nan("");
        // This latitude is only about 11 m from the pole, so a region this wide reaches over it.
        QTest::newRow("a wide ellipse by the pole") << 89.9999 << 90000.0 << 10.0 << 45.0;
        // The estimate's longitude, -179.9999, is about 11 m from the date line at the equator, so
        // the ring crosses it and its longitudes must be brought back into range.
        QTest::newRow("a wide circle by the date line") << 0.0 << 60000.0 << 60000.0 << 0.0;
    }

    void hostileRegions()
    {
        QFETCH(double, latitude);
        QFETCH(double, major);
        QFETCH(double, minor);
        QFETCH(double, bearing);
        std::vector<HandMade> cases(1);
        cases[0] = {"00:0e:00:00:00:09", "hostile", "47.5000000", "-179.9999000", {}};
        cases[0].Estimate.Latitude = latitude;
        cases[0].Estimate.Longitude = -179.9999;
        cases[0].Estimate.Observations = 5;
        cases[0].Estimate.SigmaMajorMetres = major;
        cases[0].Estimate.SigmaMinorMetres = minor;
        cases[0].Estimate.BearingDegrees = bearing;
        for (const EstimateConfidence level : {EstimateConfidence::Percent68, EstimateConfidence::Percent95}) {
            const QByteArray kml = Write(OutputFormat::Kml, level, cases);
            const QList<QPointF> ring = Rings(kml).value(QStringLiteral("hostile"));
            QCOMPARE(ring.size(), 37);
            for (const QPointF& point : ring) {
                // A NaN fails here too, since every comparison with it is false.
                QVERIFY2(std::fabs(point.y()) <= 90 && std::fabs(point.x()) <= 180,
                         qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
            }
            const QByteArray json = Write(OutputFormat::GeoJson, level, cases);
            // The pattern takes an optional minus sign so that a negative figure is matched and
            // then refused, not passed over.
            static const QRegularExpression figure(QStringLiteral("\"(radius_m|semi_major_m|semi_minor_m|bearing_deg)\":(-?\\d+)"));
            int figures = 0;
            for (auto it = figure.globalMatch(QString::fromUtf8(json)); it.hasNext(); ++figures) {
                const qlonglong value = it.next().captured(2).toLongLong();
                QVERIFY(value >= 0 && value <= 20000000);
            }
            // Without this check the loop would also pass if the pattern matched nothing.
            QVERIFY(figures > 0);
        }
    }

    // The official schemas take ellipses, flags and moving access points:
    // OGC KML 2.2, GPX 1.1 and the GeoJSON FeatureCollection JSON Schema.
    // With Estimated a placemark spans the observations its place rests on,
    // from the first to the last: a reading-less observation is not one, nor
    // is a local time; the span is valid KML.
    void timeSpanOfTheObservationsUsed()
    {
        // One access point, four observations. The first has an RSSI of 0 and must not count, or
        // the span would begin at 11:59:00. The others stand in the order 12:00:05, 12:00:01,
        // 12:00:09, so the expected begin is the earliest time and not the first one in the file.
        const QByteArray csv =
            "WigleWifi-1.6,appRelease=2.80,model=x,release=14,device=x,display=x,board=x,brand=x,star=Sol,body=3,"
            "subBody=0\n"
            "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
            "AccuracyMeters,RCOIs,MfgrId,Type\n"
            "aa:00:00:00:00:01,span,[ESS],2024-05-01 11:59:00,6,2437,0,47.5000,-91.0000,0,5,,,WIFI\n"
            "aa:00:00:00:00:01,span,[ESS],2024-05-01 12:00:05,6,2437,-60,47.5003,-91.0000,0,5,,,WIFI\n"
            "aa:00:00:00:00:01,span,[ESS],2024-05-01 12:00:01,6,2437,-65,47.5000,-91.0004,0,5,,,WIFI\n"
            "aa:00:00:00:00:01,span,[ESS],2024-05-01 12:00:09,6,2437,-62,47.4997,-91.0000,0,5,,,WIFI\n";
        SurveyData survey;
        SelectorList list;
        QCOMPARE(OpenSurvey(survey, list, std::string_view(csv.constData(), std::size_t(csv.size())),
                            PointSelection::Estimated),
                 -1);
        ExportOptions options;
        options.OutputFormat = OutputFormat::Kml;
        options.PointSelection = PointSelection::Estimated;
        // This goes through BuildMapFile, so the estimate comes from the survey itself and not
        // from a hand-made case.
        const QByteArray kml = QByteArray::fromStdString(BuildMapFile(survey, list, options));
        QCOMPARE(kml.count("<TimeSpan><begin>2024-05-01T12:00:01Z</begin><end>2024-05-01T12:00:09Z</end></TimeSpan>"),
                 1);
        QCOMPARE(kml.count("<TimeStamp>"), 0);

        // The span has been checked by now, so a missing xmllint skips only the schema check.
        const QString checker = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (checker.isEmpty())
            QSKIP("xmllint (libxml2-utils) is not installed");
        QTemporaryDir dir;
        QFile file(dir.filePath("span.kml"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kml) == kml.size());
        // Closing flushes what QFile still buffers; xmllint could otherwise read a file that is
        // cut short. The temporary folder goes when dir does, so dir has to outlive the run.
        file.close();
        const ToolRun run = RunTool(checker, {"--noout", "--nonet", "--schema",
                                              QStringLiteral(BRISOLDE_TEST_DATA "/schemas/ogckml22.xsd"), file.fileName()});
        QVERIFY(run.Started);
        QVERIFY2(run.ExitCode == 0, run.Err.constData());
    }

    void validAgainstSchemas_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("level");
        for (const auto& [format, name] : {std::pair{OutputFormat::Kml, "KML"}, std::pair{OutputFormat::Gpx, "GPX"},
                                           std::pair{OutputFormat::GeoJson, "GeoJSON"}}) {
            // addRow takes a printf format, so the percent sign is doubled.
            QTest::addRow("%s, 68 %%", name) << static_cast<int>(format) << 0;
            QTest::addRow("%s, 95 %%", name) << static_cast<int>(format) << 1;
        }
    }

    void validAgainstSchemas()
    {
        QFETCH(int, format);
        QFETCH(int, level);
        const bool json = static_cast<OutputFormat>(format) == OutputFormat::GeoJson;
        const QString checker =
            QStandardPaths::findExecutable(json ? QStringLiteral("python3") : QStringLiteral("xmllint"));
        if (checker.isEmpty())
            QSKIP(json ? "python3 is not installed" : "xmllint (libxml2-utils) is not installed");
        // RunTool gives -1 when the program does not start, so that case is skipped as well.
        if (json && RunTool(checker, {"-c", "import jsonschema"}).ExitCode != 0)
            QSKIP("python3-jsonschema is not installed");
        const QString schema = QStringLiteral(BRISOLDE_TEST_DATA "/schemas") +
                               (json ? "/geojson-FeatureCollection.json"
                                     : static_cast<OutputFormat>(format) == OutputFormat::Gpx ? "/gpx11.xsd"
                                                                                              : "/ogckml22.xsd");
        // A missing program skips the test, but a missing schema fails it, as the schemas belong
        // to the test data.
        QVERIFY2(QFile::exists(schema), qPrintable("the schema " + schema + " is not here"));
        QTemporaryDir dir;
        const QString path = dir.filePath("map");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = Write(static_cast<OutputFormat>(format), static_cast<EstimateConfidence>(level));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        // After -c, sys.argv[1] is the schema and sys.argv[2] the map file, in the order they are
        // passed. For xmllint, --nonet forbids fetching over the network, so whatever a schema
        // imports must be found locally.
        const ToolRun run =
            json ? RunTool(checker, {"-c",
                                     "import json, sys, jsonschema\n"
                                     "jsonschema.validate(json.load(open(sys.argv[2], encoding='utf-8')),\n"
                                     "                    json.load(open(sys.argv[1], encoding='utf-8')))\n",
                                     schema, path})
                 : RunTool(checker, {"--noout", "--nonet", "--schema", schema, path});
        QVERIFY(run.Started);
        QVERIFY2(run.ExitCode == 0, run.Err.constData());
    }

    // GDAL reads the four points, the three closed rings, and each field as
    // often as it is written: the ellipse's only where it is elliptic, the
    // flags (booleans to GDAL) only where they hold.
    void gdalReadsThem_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("fields");  // "name=count"
        // Three of the four cases have an area, hence 3; two of those are elliptic, hence 2 for
        // the axes and the bearing. One case is one-sided and one is moving.
        const QStringList kml{"observations=3", "radius_m=3"};
        const QStringList json{"observations=3", "radius_m=3",    "semi_major_m=2", "semi_minor_m=2",
                               "bearing_deg=2",  "one_sided=1",   "moving=1"};
        QTest::newRow("KML, 68 %") << static_cast<int>(OutputFormat::Kml) << 0 << kml;
        QTest::newRow("KML, 95 %") << static_cast<int>(OutputFormat::Kml) << 1 << kml;
        QTest::newRow("GeoJSON, 68 %") << static_cast<int>(OutputFormat::GeoJson) << 0 << json;
        QTest::newRow("GeoJSON, 95 %") << static_cast<int>(OutputFormat::GeoJson) << 1 << json;
    }

    void gdalReadsThem()
    {
        QFETCH(int, format);
        QFETCH(int, level);
        QFETCH(QStringList, fields);
        const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
        if (ogrinfo.isEmpty())
            QSKIP("ogrinfo (gdal-bin) is not installed");
        const bool kml = static_cast<OutputFormat>(format) == OutputFormat::Kml;
        QTemporaryDir dir;
        const QString path = dir.filePath(kml ? "map.kml" : "map.geojson");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = Write(static_cast<OutputFormat>(format), static_cast<EstimateConfidence>(level));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        const ToolRun gdal = RunTool(ogrinfo, {"-ro", "-al", "-q", path});
        QVERIFY(gdal.Started);
        QVERIFY2(gdal.ExitCode == 0, gdal.Err.constData());
        const QString out = QString::fromUtf8(gdal.Out);
        QCOMPARE(out.count(QRegularExpression(QStringLiteral("^  POINT \\("), QRegularExpression::MultilineOption)),
                 4);
        // The groups are the first point, all between, and the last. A closed ring of 37 points
        // leaves 35 in the middle, which means 34 commas there.
        static const QRegularExpression ring(QStringLiteral("^  LINESTRING \\((\\S+ \\S+),(.*),(\\S+ \\S+)\\)$"),
                                             QRegularExpression::MultilineOption);
        int rings = 0;
        for (auto it = ring.globalMatch(out); it.hasNext(); ++rings) {
            const QRegularExpressionMatch m = it.next();
            QCOMPARE(m.captured(3), m.captured(1));
            QCOMPARE(m.captured(2).count(QLatin1Char(',')) + 1, 35);
        }
        // Only the KML draws the areas as lines; the GeoJSON is expected to hold none and to give
        // them as figures.
        QCOMPARE(rings, kml ? 3 : 0);
        for (const QString& field : fields) {
            const QString name = field.section(QLatin1Char('='), 0, 0);
            // Matches a field line with a value; the lookahead leaves out those printed as (null).
            // Brackets are allowed in the type so that a subtype, as in Integer(Boolean), matches
            // too. For "radius_m=3" the name is radius_m and the count 3, although there are four
            // points.
            const QRegularExpression value(QStringLiteral("^  %1 \\([\\w()]+\\) = (?!\\(null\\)$)").arg(name),
                                           QRegularExpression::MultilineOption);
            QVERIFY2(out.count(value) == field.section(QLatin1Char('='), 1).toInt(), qPrintable(field));
        }
    }
};

// No application object is created. RunTool works without one running an event loop, because it
// uses QProcess's blocking wait calls.
QTEST_APPLESS_MAIN(TestEstimateWriting)

#include "tst_estimate_writing.moc"
