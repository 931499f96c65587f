// The position simulation's own yardsticks: the bound where the information
// is known in closed form, a censored reading's information against the
// likelihood's curvature, the region an access point is counted inside, the
// survey written in every input kind and read back, and the count of what a
// map file draws inside an excluded area.

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "coordinate.h"
#include "estimate_checks.h"
#include "field_text.h"
#include "fisher_bound.h"
#include "placements.h"
#include "privacy_check.h"
#include "survey_data.h"
#include "survey_formats.h"

using namespace positions;

namespace {

// Checks the bound, the region test, the survey writers and the privacy count against answers
// worked out here by other means: numerical integration, closed formulas, hand-picked points and
// literal records. Small builders supply the scenario, routes and access points that the tests
// share, and no state passes from one test to another. Qt Test calls each slot ending in _data
// first, then runs the slot of the same name once for each row, which fetches its columns by name.
// The density below is the standard normal one, so readings are measured in standard deviations
// from their mean.
double Density(double u)
{
    return std::exp(-0.5 * u * u) / std::sqrt(2.0 * std::numbers::pi);
}

// The expected log-likelihood of a reading whose mean is off by `shift`
// standard deviations, the truth at 0: the heard readings by the trapezoid
// rule, the chance of none as it is.
double ExpectedLogLikelihood(double z, double missed, double shift)
{
    // The second difference taken from this integral is divided by 1e-4, which magnifies its
    // errors ten thousand times, hence steps as fine as 24 / 200000 = 0.00012.
    constexpr int kSteps = 200000;
    // The range ends 24 above its start, not at a fixed far point. For z = 3 it ends at 27, where
    // the density is still about 1e-159; near 39 it would underflow to zero and its logarithm
    // would turn the sum into a NaN.
    const double top = std::max(z, -12.0) + 24.0;
    const double from = std::max(z, -12.0);
    const double step = (top - from) / kSteps;
    double heard = 0;
    for (int i = 0; i <= kSteps; ++i) {
        const double u = from + i * step;
        // The weight is the density at the truth and only the logarithm sees the shift. Shifting
        // both would leave the expectation without the curvature that the test measures.
        const double value = (1.0 - missed) * Density(u) * std::log((1.0 - missed) * Density(u - shift));
        // The trapezoid rule counts the two end points half. This matters at the lower end, where
        // the density is cut off at the threshold and is far from zero when z is near 0.
        heard += (i == 0 || i == kSteps ? 0.5 : 1.0) * value * step;
    }
    // A reading is absent either because it was missed whatever its strength or because it fell
    // below z. With z = 0, nothing missed and no shift, this is 0.5. Using erfc keeps the tiny
    // chance at z = -8, about 6e-16, accurate and above zero, so its logarithm stays finite.
    const auto notHeard = [&](double s) { return missed + (1.0 - missed) * 0.5 * std::erfc(-(z - s) / std::numbers::sqrt2); };
    return heard + notHeard(0.0) * std::log(notHeard(shift));
}

// The two shadowing kinds share the same exponent and spread, so the closed form in boundOnCircles
// can take its k and variance from the scenario whichever kind a row asks for.
Scenario BoundScenario(Shadowing shadowing)
{
    Scenario s{};
    s.Name = "yardstick";
    s.Shape = RouteShape::StreetGrid;
    s.PathLossExponent = 3.0;
    s.ShadowingDb = 6.0;
    s.ShadowingKind = shadowing;
    return s;
}

// The places are evenly spaced and the first isn't repeated at the end. From three points up the
// sums of the cosines, of the sines and of their products are then zero, and the squares sum to
// half the number of points, which the closed form relies on.
std::vector<GroundPoint> Circle(double radius, int points)
{
    std::vector<GroundPoint> circle;
    for (int i = 0; i < points; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / points;
        circle.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return circle;
}

// Every access point gets the same MAC, so a survey with more than one has to overwrite it, as
// everyInputKindReadsTheSame does for its second.
AccessPoint AccessPointAt(GroundPoint place, double referenceDbm)
{
    AccessPoint ap;
    ap.Mac = "02:5b:00:00:00:01";
    ap.Place = place;
    ap.ReferenceDbm = referenceDbm;
    return ap;
}

// A record as the test compares it: "mac|ssid|lat|lon|dBm|date time".
QByteArray RecordLine(const brisolde::TSurveyPoint& p)
{
    // The coordinates are parsed and printed again to six decimals, so that formats which write
    // them differently still give the same line.
    double latitude = 0;
    double longitude = 0;
    brisolde::ReadFix(brisolde::FieldText(p.Latitude), brisolde::FieldText(p.Longitude), latitude, longitude);
    // Lower case makes the comparison blind to the case a format uses for the address.
    QByteArray mac = QByteArray(p.MAC).toLower();
    // The stored signal is the dBm value plus 149, so a reading of -51 dBm is held as 98.
    return mac + '|' + p.SSID + '|' + QByteArray::number(latitude, 'f', 6) + '|'
           + QByteArray::number(longitude, 'f', 6) + '|' + QByteArray::number(p.Signal - 149) + '|'
           + QByteArray::number(p.Date) + ' ' + p.Time;
}

}  // namespace

class TestPositionSimulation : public QObject {
    Q_OBJECT

private slots:
    void censoredInformation_data();
    void censoredInformation();
    void boundOnCircles_data();
    void boundOnCircles();
    void boundOverPasses_data();
    void boundOverPasses();
    void insideRegion_data();
    void insideRegion();
    void everyInputKindReadsTheSame_data();
    void everyInputKindReadsTheSame();
    void coordinatesInsideAreas();
};

// z is the threshold of hearing in standard deviations from the mean, and missed is the share of
// readings lost whatever their strength. At z = -8 the threshold cuts off practically nothing, so
// the information is close to 1, or to 2/3 with a third missed. At z = 0 it is about 0.818, as
// even silence tells something.
void TestPositionSimulation::censoredInformation_data()
{
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("missed");
    QTest::newRow("always heard") << -8.0 << 0.0;
    QTest::newRow("the threshold at the mean") << 0.0 << 0.0;
    QTest::newRow("the threshold a sigma above the mean") << 1.0 << 0.0;
    QTest::newRow("rarely heard") << 3.0 << 0.0;
    QTest::newRow("a third missed, always in range") << -8.0 << 1.0 / 3.0;
    QTest::newRow("a third missed, the threshold below the mean") << -1.0 << 1.0 / 3.0;
}

// The information is minus the curvature of the expected log-likelihood.
void TestPositionSimulation::censoredInformation()
{
    QFETCH(double, z);
    QFETCH(double, missed);
    // The step is a compromise: a larger one adds error from the fourth derivative, a smaller one
    // magnifies the error of the integral when divided by its square.
    constexpr double h = 1e-2;
    const double curvature = (ExpectedLogLikelihood(z, missed, h) - 2.0 * ExpectedLogLikelihood(z, missed, 0.0)
                              + ExpectedLogLikelihood(z, missed, -h))
                             / (h * h);
    // The curvature is negative at the truth, so the information and the curvature must cancel.
    QVERIFY2(std::fabs(CensoredInformation(z, missed) + curvature) < 1e-3,
             qPrintable(QString("%1 against %2").arg(CensoredInformation(z, missed)).arg(-curvature)));
}

void TestPositionSimulation::boundOnCircles_data()
{
    QTest::addColumn<int>("shadowing");
    QTest::addColumn<QList<double>>("radii");
    QTest::addColumn<int>("points");
    QTest::newRow("two circles") << int(Shadowing::Independent) << QList<double>{20.0, 60.0} << 24;
    QTest::newRow("three circles") << int(Shadowing::Independent) << QList<double>{5.0, 15.0, 45.0} << 12;
    // Neighbours on the inner circle are 2 * 3000 * sin(pi / 16), about 1170 m, apart. At such
    // distances the fixed shadowing has to act as independent, and the same closed form must hold.
    QTest::newRow("shadowing fixed in space, places kilometres apart")
        << int(Shadowing::FixedInSpace) << QList<double>{3000.0, 6000.0} << 16;
    // All places are equally far away, so a change of power can be made good by a change of
    // exponent, and no finite bound exists.
    QTest::newRow("one circle cannot tell the power from the exponent")
        << int(Shadowing::Independent) << QList<double>{30.0} << 24;
}

// An access point heard always from places on circles round it: the place
// is independent of the power and the exponent, and the information on x is
// k^2 N / (2 r^2 sigma_r^2) per circle, k = 10 n / ln 10, with sigma_r^2 the
// shadowing's variance, the GPS error's through the slope k / r and the
// rounding's.
void TestPositionSimulation::boundOnCircles()
{
    QFETCH(int, shadowing);
    QFETCH(QList<double>, radii);
    QFETCH(int, points);
    const Scenario scenario = BoundScenario(static_cast<Shadowing>(shadowing));
    std::vector<GroundPoint> route;
    double information = 0;
    const double k = 10.0 * scenario.PathLossExponent / std::numbers::ln10;
    for (const double r : radii) {
        const std::vector<GroundPoint> circle = Circle(r, points);
        route.insert(route.end(), circle.begin(), circle.end());
        // Rounding to a whole dB is an even error over a width of 1 dB, with variance 1/12. The
        // GPS term shrinks with the square of the distance, so it weighs most on the smallest
        // circle.
        const double variance = scenario.ShadowingDb * scenario.ShadowingDb
                                + kGpsNoiseMetres * kGpsNoiseMetres * (k / r) * (k / r) + 1.0 / 12.0;
        // The slope of the mean along x is k / r times the cosine of the angle, and its square
        // sums to points / 2 round the circle. Independent readings add their information, hence
        // the running sum over the circles.
        information += k * k * points / (2.0 * r * r * variance);
    }
    // The reference power of 100 is unrealistically strong on purpose: the closed form has no term
    // for unheard readings, so none may be lost even at 6000 m, where the mean has dropped by 30 *
    // log10(6000), about 113 dB, since the first metre.
    const double bound = PositionBound(AccessPointAt({0, 0}, 100.0), scenario, route);
    if (radii.size() == 1) {
        QCOMPARE(bound, std::numeric_limits<double>::infinity());
        return;
    }
    // By symmetry x and y each have variance 1 / information, and the bound is the root of their
    // sum.
    const double expected = std::sqrt(2.0 / information);
    QVERIFY2(std::fabs(bound - expected) < 1e-9 * expected, qPrintable(QString("%1 m against %2 m").arg(bound).arg(expected)));
}

// Four independent passes give four times the information, so the bound falls to 1 / sqrt(4) =
// 0.5. Thirty such passes would give about 0.18; with the shadowing fixed, the ratio must stay at
// 0.9 or above.
void TestPositionSimulation::boundOverPasses_data()
{
    QTest::addColumn<int>("shadowing");
    QTest::addColumn<int>("passes");
    QTest::addColumn<double>("leastRatio");
    QTest::addColumn<double>("mostRatio");
    QTest::newRow("independent shadowing, four passes: half") << int(Shadowing::Independent) << 4 << 0.5 << 0.5;
    QTest::newRow("shadowing fixed in space, thirty passes: hardly less")
        << int(Shadowing::FixedInSpace) << 30 << 0.9 << 1.0;
}

// The same places driven past again: with fresh shadowing each pass tells
// as much as the first, with the shadowing fixed only the GPS error and the
// rounding are new.
void TestPositionSimulation::boundOverPasses()
{
    QFETCH(int, shadowing);
    QFETCH(int, passes);
    QFETCH(double, leastRatio);
    QFETCH(double, mostRatio);
    const Scenario scenario = BoundScenario(static_cast<Shadowing>(shadowing));
    // A block of 120 m driven round, a place every 10 m.
    std::vector<GroundPoint> once;
    // i / 12 picks the side and i % 12 the place along it, so i = 13 gives (120, 10). Each side
    // stops 10 m short of the next corner, which the next side supplies, so no place comes twice
    // within a pass.
    for (int i = 0; i < 48; ++i) {
        const double along = 10.0 * (i % 12);
        const GroundPoint corners[] = {{along, 0}, {120, along}, {120 - along, 120}, {0, 120 - along}};
        once.push_back(corners[i / 12]);
    }
    std::vector<GroundPoint> again;
    for (int pass = 0; pass < passes; ++pass)
        again.insert(again.end(), once.begin(), once.end());
    // The access point stands inside the block but off its centre, so the route surrounds it
    // without the symmetry of the circles.
    const AccessPoint ap = AccessPointAt({40, 70}, -40.0);
    const double first = PositionBound(ap, scenario, once);
    const double ratio = PositionBound(ap, scenario, again) / first;
    // A bound for the single pass must exist, or the ratio would mean nothing.
    QVERIFY(std::isfinite(first) && first > 0);
    QVERIFY2(ratio >= leastRatio - 1e-9 && ratio <= mostRatio + 1e-9, qPrintable(QString::number(ratio)));
}

// The points lie 5% inside or outside the edge, along an axis of the region. Rows with an
// east-west or tilted ellipse fail if the axes are swapped or the bearing is turned the wrong way:
// with bearing 30, direction 210 is the far end of the long axis and 120 lies across it.
void TestPositionSimulation::insideRegion_data()
{
    QTest::addColumn<double>("sigmaMajor");
    QTest::addColumn<double>("sigmaMinor");
    QTest::addColumn<double>("bearing");
    QTest::addColumn<double>("towards");  // degrees clockwise from north, from the estimate
    QTest::addColumn<bool>("alongMajor");  // the distance in semi-major axes, else in semi-minor ones
    QTest::addColumn<double>("axes");
    QTest::addColumn<bool>("inside");
    QTest::newRow("east-west ellipse, just inside at its east end") << 20.0 << 5.0 << 90.0 << 90.0 << true << 0.95 << true;
    QTest::newRow("east-west ellipse, just past its west end") << 20.0 << 5.0 << 90.0 << 270.0 << true << 1.05 << false;
    QTest::newRow("east-west ellipse, as far north: outside") << 20.0 << 5.0 << 90.0 << 0.0 << true << 0.95 << false;
    QTest::newRow("east-west ellipse, just inside to the south") << 20.0 << 5.0 << 90.0 << 180.0 << false << 0.95 << true;
    QTest::newRow("ellipse at 30 degrees, inside along it") << 20.0 << 5.0 << 30.0 << 210.0 << true << 0.95 << true;
    QTest::newRow("ellipse at 30 degrees, outside across it") << 20.0 << 5.0 << 30.0 << 120.0 << false << 1.05 << false;
    QTest::newRow("circle, just inside") << 10.0 << 10.0 << 0.0 << 45.0 << true << 0.95 << true;
    QTest::newRow("circle, just outside") << 10.0 << 10.0 << 0.0 << 135.0 << true << 1.05 << false;
}

void TestPositionSimulation::insideRegion()
{
    QFETCH(double, sigmaMajor);
    QFETCH(double, sigmaMinor);
    QFETCH(double, bearing);
    QFETCH(double, towards);
    QFETCH(bool, alongMajor);
    QFETCH(double, axes);
    QFETCH(bool, inside);
    brisolde::PositionEstimate estimate;
    estimate.Latitude = 47.6;
    estimate.Longitude = -122.3;
    estimate.Observations = 20;
    estimate.SigmaMajorMetres = sigmaMajor;
    estimate.SigmaMinorMetres = sigmaMinor;
    estimate.BearingDegrees = bearing;
    // The distance is scaled from the region of the level being tested, so one row serves both
    // levels, whatever their factors.
    for (const auto level : {brisolde::EstimateConfidence::Percent68, brisolde::EstimateConfidence::Percent95}) {
        const brisolde::EstimateRegion region = brisolde::RegionAt(estimate, level);
        QCOMPARE(region.Elliptic, sigmaMajor != sigmaMinor);
        // Equal sigmas give a circle, which has a radius in place of axes, so alongMajor has no
        // effect in those rows.
        const double metres =
            axes * (region.Elliptic ? (alongMajor ? region.SemiMajorMetres : region.SemiMinorMetres) : region.RadiusMetres);
        const double angle = towards * std::numbers::pi / 180.0;
        double latitude = 0;
        double longitude = 0;
        // Bearings run clockwise from north, so the sine gives the eastward part and the cosine
        // the northward: 90 degrees leads due east.
        brisolde::LocalPlane(estimate.Latitude, estimate.Longitude)
            .FromPlane(metres * std::sin(angle), metres * std::cos(angle), latitude, longitude);
        QCOMPARE(InsideRegion(latitude, longitude, estimate, level), inside);
    }
}

void TestPositionSimulation::everyInputKindReadsTheSame_data()
{
    QTest::addColumn<int>("kind");
    // Rows come from the table of kinds itself, so a kind added there is tested too, provided the
    // switch in the test learns to write it.
    for (const InputKindInfo& kind : InputKinds())
        QTest::newRow(kind.Name) << int(kind.Kind);
}

// Two access points, one heard three times, one twice (its first row in
// airodump-ng's log written before its beacon was read).
void TestPositionSimulation::everyInputKindReadsTheSame()
{
    QFETCH(int, kind);
    SimulatedSurvey survey;
    survey.AccessPoints = {AccessPointAt({0, 0}, -40), AccessPointAt({0, 0}, -40)};
    survey.AccessPoints[0].Ssid = "sim-000";
    survey.AccessPoints[1].Mac = "02:5b:01:ab:00:01";
    survey.AccessPoints[1].Ssid = "sim-001";
    // Each observation starts with the seconds since the survey began and the index of its access
    // point, then the fix and the dBm value. The last number isn't among the fields compared.
    survey.Observations = {{0, 0, 47.606201, -122.332112, -51, -97},
                           {1, 1, 47.606215, -122.332001, -88, -99},
                           {1, 0, 47.606215, -122.332001, -60, -99},
                           {2, 0, 47.606299, -122.331870, -72, -98},
                           {3601, 1, 47.607001, -122.330000, -90, -98}};
    // The kind serves as an index, so the table must list the kinds in the order of the
    // enumeration's values.
    const InputKindInfo& info = InputKinds()[static_cast<std::size_t>(kind)];
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath(QString("survey") + info.Extension).toStdString();
    switch (info.Kind) {
    case InputKind::ScannerText:
        QVERIFY(WriteTextFile(path, ScannerExport(survey, survey.Observations)));
        break;
    case InputKind::WigleCsv:
        QVERIFY(WriteTextFile(path, WigleCsv(survey, survey.Observations)));
        break;
    case InputKind::AirodumpLog:
        QVERIFY(WriteTextFile(path, AirodumpLog(survey, survey.Observations)));
        break;
    // This writer makes the file itself from the path, while the other kinds give text that is
    // written out here.
    case InputKind::KismetLog:
        QVERIFY(WriteKismetLog(survey, survey.Observations, path));
        break;
    }
    brisolde::SurveyData data;
    QVERIFY(OpenAsConverter({path}, data));
    QByteArrayList records;
    for (std::int32_t i = 0; i < data.PointCount; ++i)
        records << RecordLine(data.PointTable[static_cast<std::size_t>(i)]);
    // Readers may deliver records in different orders. Sorting whole lines groups them by address
    // and then by position, and the expected list below is written in that order.
    std::sort(records.begin(), records.end());
    // The times show the survey starting at 08:00:00, so second 3601 becomes 09:00:01. Comparing
    // whole lists also catches a lost, extra or doubled record.
    const QByteArrayList expected{"02:5b:00:00:00:01|sim-000|47.606201|-122.332112|-51|20240501 08:00:00",
                                  "02:5b:00:00:00:01|sim-000|47.606215|-122.332001|-60|20240501 08:00:01",
                                  "02:5b:00:00:00:01|sim-000|47.606299|-122.331870|-72|20240501 08:00:02",
                                  "02:5b:01:ab:00:01|sim-001|47.606215|-122.332001|-88|20240501 08:00:01",
                                  "02:5b:01:ab:00:01|sim-001|47.607001|-122.330000|-90|20240501 09:00:01"};
    QCOMPARE(records, expected);
}

void TestPositionSimulation::coordinatesInsideAreas()
{
    // One point and one ring point 33 m from the area's centre, one of each 111 m away.
    const std::string kml = "<Placemark><Point><coordinates>-122.3000000,47.6003000,0</coordinates></Point></Placemark>\n"
                            "<Placemark><Point><coordinates>-122.3000000,47.6010000,0</coordinates></Point></Placemark>\n"
                            "<Folder><name>Estimated areas</name>\n"
                            "<LineString><coordinates>-122.3010000,47.6000000 -122.3000000,47.6003000"
                            "</coordinates></LineString>\n";
    brisolde::ExcludedArea area;
    area.Latitude = 47.6;
    area.Longitude = -122.3;
    // With 50 m the circle takes in the places 0.0003 degrees north of the centre, about 33 m, and
    // leaves out the point at 0.001 degrees north and the ring's first point, about 75 m to the
    // west.
    area.Radius = 50;
    PrivacyCount count;
    CountInside(kml, {area}, count);
    QCOMPARE(count.Points, 2);
    QCOMPARE(count.PointsInside, 1);
    // The line under the estimated areas is counted apart from the placemarks, and its coordinates
    // are read without an altitude.
    QCOMPARE(count.RingPoints, 2);
    QCOMPARE(count.RingPointsInside, 1);
}

// No window system is needed, as nothing here draws. The include after it brings in the
// meta-object code for the class, which must be compiled here because the class is declared in
// this source file.
QTEST_GUILESS_MAIN(TestPositionSimulation)
#include "tst_position_simulation.moc"
