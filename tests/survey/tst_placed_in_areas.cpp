// Access points whose estimated place lies in an excluded area, or whose
// 95 % region reaches into one, are never shown: the geometry, the rule and
// the open under every point selection.

#include <QTest>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "excluded_area.h"
#include "item_texts.h"
#include "leave_out_placed.h"
#include "map_export.h"
#include "messages.h"
#include "open_survey.h"
#include "read_whole_file.h"
#include "region_in_area.h"

using namespace brisolde;

// Checks the leaving out of access points by their estimated place, from the inside outwards: the
// distance from a point to an ellipse, then whether a region or an estimate reaches an area, then
// whole openings of one fixture file, with the list, the summary and an exported file that come of
// them. AreaAt and Estimate turn distances, bearings and sigmas into inputs, so that the rows can
// sit just either side of a limit. Open loads the fixture anew at each call, so no test sees what
// another left out. What the fixture tests assume about the estimates is itself checked by
// fixturePlacesAtTheCentres.
Q_DECLARE_METATYPE(PointSelection)
Q_DECLARE_METATYPE(PositionEstimate)

namespace {

// Three access points, each heard on two rings of eight places (40 m and
// 80 m from its centre, at every 45 degrees), so that any estimate that
// treats the observations alike in every direction places it at the
// centre. "inside" has an area of 30 m at its centre; "reach" one of 10 m
// whose edge passes 1 m from its centre; "clear" one of 10 m whose edge
// is 290 m from it. No observation lies in an area.
const QString kSurvey = QStringLiteral(BRISOLDE_TEST_DATA "/survey/placed-in-areas.csv");
// The inner ring of observations is 40 m out, 10 m beyond this area's edge, so the access point
// can be left out only by its estimate and not by where it was heard.
const ExcludedArea kInsideArea{"inside", 47.5, -91, 30};
// About 10.2 m north and 4.2 m east of the second centre, which makes 11 m between the centres
// against a radius of 10 m. The estimated point itself is therefore outside, and only its 95 %
// region can reach in.
const ExcludedArea kReachArea{"reach", 47.5100914, -90.999944, 10};
// 0.002698 degrees of latitude is about 300 m, less the radius of 10 m: the 290 m that the region
// must stay under.
const ExcludedArea kClearArea{"clear", 47.522698, -91, 10};
struct Centre {
    const char* Mac;
    double Latitude;
    double Longitude;
};
// The tests use the places in this array directly: 0 is "inside", 1 is "reach" and 2 is "clear",
// which is not the order of the list.
const Centre kCentres[] = {{"00:00:00:00:00:01", 47.5, -91}, {"00:00:00:00:00:02", 47.51, -91},
                           {"00:00:00:00:00:03", 47.52, -91}};
// The list's items, ordered by SSID.
const QByteArray kClearItem = "00:00:00:00:00:03  6 clear";
const QByteArray kInsideItem = "00:00:00:00:00:01  6 inside";
const QByteArray kReachItem = "00:00:00:00:00:02  6 reach";

// The list's items name their records by place in Survey.PointTable, so a list is of use only
// beside the survey it was filled from.
struct Opened {
    SurveyData Survey;
    SelectorList List;
    SurveyOpenResult Result;
};

std::unique_ptr<Opened> Open(const std::vector<ExcludedArea>& areas, PointSelection selection)
{
    auto opened = std::make_unique<Opened>();
    ReadResult read = ReadWholeFile(kSurvey.toStdString());
    // A fixture that cannot be read gives back a survey nothing was loaded into. No test stops
    // here; it shows as a wrong status, count or list in the caller.
    if (read.Status != ReadStatus::Ok)
        return opened;
    std::vector<SurveyInput> inputs;
    inputs.push_back({"placed-in-areas.csv", std::move(read.Bytes)});
    LoadOptions options;
    options.Exclusions.Areas = areas;
    opened->Result = OpenSurveys(opened->Survey, opened->List, std::move(inputs), selection, options);
    return opened;
}

// The place `metres` from a place along `bearing` degrees, in the plane of LocalPlane.
ExcludedArea AreaAt(double latitude, double longitude, double metres, double bearing, double radius)
{
    const LocalPlane plane(latitude, longitude);
    const double b = bearing * 3.14159265358979323846 / 180;
    ExcludedArea area;
    // Bearings run clockwise from north, so the sine gives the part to the east and the cosine the
    // part to the north: 45 m at 90 degrees is 45 m east and 0 m north.
    plane.FromPlane(metres * std::sin(b), metres * std::cos(b), area.Latitude, area.Longitude);
    area.Radius = radius;
    return area;
}

// An estimate at 47.5, -91 with the sigmas given, instead of one worked out from observations.
// Both sigmas 0 make a place without a radius, and 0 observations make no estimate at all,
// whatever the coordinates say.
PositionEstimate Estimate(double sigmaMajor, double sigmaMinor, double bearing, std::int32_t observations = 20,
                          std::int32_t places = 0)
{
    PositionEstimate estimate;
    estimate.Latitude = 47.5;
    estimate.Longitude = -91;
    estimate.Observations = observations;
    estimate.SigmaMajorMetres = sigmaMajor;
    estimate.SigmaMinorMetres = sigmaMinor;
    estimate.BearingDegrees = bearing;
    estimate.Places = places;
    // The span goes with the places, so that the two fields never contradict each other: 2 places
    // are 5000 m apart, while 0 or 1 span nothing.
    estimate.SpanMetres = places > 1 ? 5000 : 0;
    return estimate;
}

}  // namespace

// QTest runs the slots in the order declared here and takes the rows of each from the slot of the
// same name ending in _data. The check of the fixture stands before the tests that build on it, so
// a changed fixture fails there first.
class TestPlacedInAreas : public QObject {
    Q_OBJECT

private slots:
    void distanceToEllipse_data();
    void distanceToEllipse();
    void regionReachesArea_data();
    void regionReachesArea();
    void placedAreas_data();
    void placedAreas();
    void fixturePlacesAtTheCentres();
    void leftOutUnderEverySelection_data();
    void leftOutUnderEverySelection();
    void sameOnEveryNumberOfThreads();
    void estimateNotes_data();
    void estimateNotes();
};

// The point is given from the ellipse's centre, x to the east and y to the north; major and minor
// are half axes, and the bearing is that of the major axis. The distance is to the filled ellipse,
// hence 0 anywhere inside it.
void TestPlacedInAreas::distanceToEllipse_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    QTest::addColumn<double>("bearing");
    QTest::addColumn<double>("distance");
    QTest::newRow("circle, east") << 20.0 << 0.0 << 10.0 << 10.0 << 0.0 << 10.0;
    // The point is 50 m from the centre, less 10 m of radius. The odd bearing must change nothing,
    // as a circle has no direction.
    QTest::newRow("circle, south-west") << -30.0 << -40.0 << 10.0 << 10.0 << 73.0 << 40.0;
    QTest::newRow("the centre") << 0.0 << 0.0 << 10.0 << 5.0 << 0.0 << 0.0;
    QTest::newRow("on the edge") << 0.0 << 10.0 << 10.0 << 5.0 << 0.0 << 0.0;
    // With the major axis north, (3/5)² + (4/10)² = 0.52, which is below 1 and so inside. Were the
    // axes swapped it would be inside as well; the rows beyond the ends tell them apart.
    QTest::newRow("inside, off the axes") << 3.0 << 4.0 << 10.0 << 5.0 << 0.0 << 0.0;
    QTest::newRow("major north, beyond its end") << 0.0 << -20.0 << 10.0 << 5.0 << 0.0 << 10.0;
    QTest::newRow("major north, east of the minor's end") << 15.0 << 0.0 << 10.0 << 5.0 << 0.0 << 10.0;
    QTest::newRow("major east, beyond its end") << 20.0 << 0.0 << 10.0 << 5.0 << 90.0 << 10.0;
    QTest::newRow("major east, north") << 0.0 << 15.0 << 10.0 << 5.0 << 90.0 << 10.0;
    // 25 m to the north-east, on the major axis: 25 - 10 = 15. The next row is 25 m to the
    // south-east, on the minor axis: 25 - 5 = 20.
    QTest::newRow("major north-east, along it") << 25 * std::sqrt(0.5) << 25 * std::sqrt(0.5) << 10.0 << 5.0 << 45.0
                                                << 15.0;
    QTest::newRow("major north-east, across it") << 25 * std::sqrt(0.5) << -25 * std::sqrt(0.5) << 10.0 << 5.0
                                                 << 45.0 << 20.0;
    // 3 m out along the normal at (2 cos 45, sin 45) of the ellipse 2 by 1
    // with its major axis east, whose direction is (1, 2) / sqrt 5.
    QTest::newRow("along a normal off the axes") << std::sqrt(2.0) + 3 / std::sqrt(5.0)
                                                 << std::sqrt(0.5) + 6 / std::sqrt(5.0) << 2.0 << 1.0 << 90.0 << 3.0;
    // The half axes differ by a factor of 100 000, which is hard on an iterative or badly scaled
    // solution. The two rows after it take the limit further, to half axes of 0, by which nothing
    // may be divided.
    QTest::newRow("long and thin, beside its middle") << 0.0 << 50.0 << 1000.0 << 0.01 << 90.0 << 49.99;
    QTest::newRow("no width: a segment") << 0.0 << 50.0 << 1000.0 << 0.0 << 90.0 << 50.0;
    QTest::newRow("no size: a point") << 3.0 << 4.0 << 0.0 << 0.0 << 0.0 << 5.0;
}

void TestPlacedInAreas::distanceToEllipse()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, major);
    QFETCH(double, minor);
    QFETCH(double, bearing);
    QFETCH(double, distance);
    const double measured = DistanceToEllipse(x, y, major, minor, bearing);
    // The allowance is absolute near 0 and relative for large distances: 1e-9 m where 0 is
    // expected, about 5e-8 m for 49.99 m.
    QVERIFY2(std::fabs(measured - distance) < 1e-9 * (1 + distance), QByteArray::number(measured, 'f', 12));
}

void TestPlacedInAreas::regionReachesArea_data()
{
    QTest::addColumn<EstimateRegion>("region");
    QTest::addColumn<double>("metres");   // from the place to the area's centre
    QTest::addColumn<double>("bearing");  // of the area's centre
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("reaches");
    const EstimateRegion none;
    // In order: the circle's radius, the major and minor half axes, the major axis's bearing, and
    // whether the region is an ellipse rather than round.
    const EstimateRegion circle{50, 50, 50, 0, false};  // round: the circle of 50 m
    const EstimateRegion ellipse{40, 100, 10, 0, true};  // 100 m north and south, 10 m east and west
    // A region left at its defaults is only the point itself, so the area's radius alone decides:
    // 19 m is within 20 m and 21 m is not.
    QTest::newRow("no region, the place inside") << none << 19.0 << 30.0 << 20.0 << true;
    QTest::newRow("no region, the place outside") << none << 21.0 << 30.0 << 20.0 << false;
    QTest::newRow("circle, the place inside") << circle << 5.0 << 0.0 << 20.0 << true;
    // The limit is the sum of the two radii, 50 + 20 = 70 m; this row and the next are 1 m either
    // side of it.
    QTest::newRow("circle reaches in") << circle << 69.0 << 200.0 << 20.0 << true;
    QTest::newRow("circle stops short") << circle << 71.0 << 200.0 << 20.0 << false;
    // Along the major axis the limit is 100 + 20 = 120 m, and it must hold at both ends, north and
    // south.
    QTest::newRow("ellipse, along its major axis, reaches in") << ellipse << 119.0 << 0.0 << 20.0 << true;
    QTest::newRow("ellipse, along its major axis, south") << ellipse << 119.0 << 180.0 << 20.0 << true;
    QTest::newRow("ellipse, along its major axis, short") << ellipse << 121.0 << 0.0 << 20.0 << false;
    // Files give the circle's radius even where the ellipse is drawn: it may
    // not reach in either.
    QTest::newRow("ellipse, across, its circle reaches in") << ellipse << 45.0 << 90.0 << 20.0 << true;
    // Across the major axis the ellipse's limit is 10 + 20 = 30 m and the circle's 40 + 20 = 60 m.
    // At 61 m both fall short, whereas the 45 m of the row before is beyond the ellipse but within
    // the circle.
    QTest::newRow("ellipse, across, both short") << ellipse << 61.0 << 90.0 << 20.0 << false;
    QTest::newRow("ellipse, across, reaches in") << ellipse << 29.0 << 270.0 << 20.0 << true;
    // With the major axis at 60 degrees, 240 is its opposite end and 150 is square to it, so the
    // limits of 120 m and 60 m apply as above.
    const EstimateRegion turned{40, 100, 10, 60, true};
    QTest::newRow("turned ellipse, along its axis") << turned << 119.0 << 240.0 << 20.0 << true;
    QTest::newRow("turned ellipse, across, its circle reaches in") << turned << 45.0 << 150.0 << 20.0 << true;
    QTest::newRow("turned ellipse, across, both short") << turned << 61.0 << 150.0 << 20.0 << false;
    // The limit is 100 000 + 50 m. One metre either side must still be told apart at a distance of
    // 100 km.
    QTest::newRow("a wide area, reached") << circle << 100049.0 << 0.0 << 100000.0 << true;
    QTest::newRow("a wide area, not reached") << circle << 100051.0 << 0.0 << 100000.0 << false;
}

void TestPlacedInAreas::regionReachesArea()
{
    QFETCH(EstimateRegion, region);
    QFETCH(double, metres);
    QFETCH(double, bearing);
    QFETCH(double, radius);
    QFETCH(bool, reaches);
    const ExcludedArea area = AreaAt(47.5, -91, metres, bearing, radius);
    QCOMPARE(RegionReachesArea(47.5, -91, region, area), reaches);
}

void TestPlacedInAreas::placedAreas_data()
{
    QTest::addColumn<PositionEstimate>("estimate");
    QTest::addColumn<double>("metres");  // from the estimate to the area's centre, north
    QTest::addColumn<bool>("reaches");
    // A round region's 95 % circle in sigmas, as the estimate draws it (its
    // ellipses scale the same).
    const double scale95 = RegionAt(Estimate(10, 10, 0), EstimateConfidence::Percent95).RadiusMetres / 10;
    QTest::newRow("without a radius, inside") << Estimate(0, 0, 0, 2) << 9.0 << true;
    QTest::newRow("without a radius, outside") << Estimate(0, 0, 0, 2) << 11.0 << false;
    // The area's radius is 10 m, so 9.9 m beyond the region's edge overlaps by 0.1 m, and the 10.1
    // m of the next row leaves a gap of 0.1 m.
    QTest::newRow("round, the 95 % circle reaches in") << Estimate(10, 10, 0) << 9.9 + 10 * scale95 << true;
    QTest::newRow("round, the 95 % circle stops short") << Estimate(10, 10, 0) << 10.1 + 10 * scale95 << false;
    QTest::newRow("long north-south, its end reaches in") << Estimate(30, 5, 0) << 9.9 + 30 * scale95 << true;
    // North of a long east-west ellipse the circle files give reaches
    // farther than the ellipse.
    const double circle95 = RegionAt(Estimate(30, 5, 90), EstimateConfidence::Percent95).RadiusMetres;
    QTest::newRow("long east-west, its circle reaches north") << Estimate(30, 5, 90) << 9.9 + circle95 << true;
    QTest::newRow("long east-west, clear north") << Estimate(30, 5, 90) << 10.1 + circle95 << false;
    // The area is centred exactly on the coordinates, yet nothing is reached: without observations
    // they are no place.
    QTest::newRow("no estimate") << Estimate(0, 0, 0, 0) << 0.0 << false;
    // The mean of places far apart is not where the access point is, so even an area right on it
    // must not leave the access point out.
    QTest::newRow("heard in places far apart, its mean inside") << Estimate(400, 400, 0, 40, 2) << 0.0 << false;
}

void TestPlacedInAreas::placedAreas()
{
    QFETCH(PositionEstimate, estimate);
    QFETCH(double, metres);
    QFETCH(bool, reaches);
    // The 10 m here is the radius that the figures of every row are reckoned with.
    const ExcludedArea area = AreaAt(estimate.Latitude, estimate.Longitude, metres, 0, 10);
    // Among areas far north and south, which are passed over.
    const PlacedAreas areas({{"", 10, 10, 1000}, area, {"", 60, -91, 100000}});
    QCOMPARE(areas.Reaches(estimate), reaches);
}

// What the fixture is built on: each access point estimated at its centre,
// its 95 % region wider than 1 m and narrower than 290 m.
void TestPlacedInAreas::fixturePlacesAtTheCentres()
{
    const auto opened = Open({}, PointSelection::All);
    QCOMPARE(opened->Result.Status, OpenStatus::Opened);
    QCOMPARE(opened->List.size(), std::size_t(3));
    QCOMPARE(ItemTexts(opened->List), (QByteArrayList{kClearItem, kInsideItem, kReachItem}));
    for (std::size_t i = 0; i < 3; ++i) {
        // The list runs clear, inside, reach and kCentres inside, reach, clear, so centre 0 is
        // item 1, centre 1 is item 2 and centre 2 is item 0.
        const SelectorItem& item = opened->List[(i + 1) % 3];
        QVERIFY(item.Text.starts_with(kCentres[i].Mac));
        const PositionEstimate estimate = EstimatePosition(std::span<const TSurveyPoint>(
            opened->Survey.PointTable.get() + item.FirstRecord, static_cast<std::size_t>(item.RecordCount)));
        QVERIFY(estimate.HasRadius());
        QVERIFY(SphereDistance(estimate.Latitude, estimate.Longitude, kCentres[i].Latitude, kCentres[i].Longitude)
                < 0.5);
        const EstimateRegion region = RegionAt(estimate, EstimateConfidence::Percent95);
        // The smaller extent must cover the 1 m gap to the "reach" area, and the larger must stay
        // short of the "clear" area's edge, whether the circle or the ellipse is taken.
        QVERIFY(std::min(region.RadiusMetres, region.SemiMinorMetres) > 1);
        QVERIFY(std::max(region.RadiusMetres, region.SemiMajorMetres) < 290);
    }
}

void TestPlacedInAreas::leftOutUnderEverySelection_data()
{
    QTest::addColumn<PointSelection>("selection");
    // The rows come from the program's own table of selections, so one added there is tested here
    // without a change.
    for (const PointSelectionInfo& info : PointSelections())
        QTest::newRow(std::string(info.Caption).c_str()) << info.Selection;
}

void TestPlacedInAreas::leftOutUnderEverySelection()
{
    QFETCH(PointSelection, selection);
    const auto opened = Open({kClearArea, kReachArea, kInsideArea}, selection);
    SurveyData& survey = opened->Survey;
    QCOMPARE(opened->Result.Status, OpenStatus::Opened);
    QCOMPARE(ItemTexts(opened->List), QByteArrayList{kClearItem});
    QCOMPARE(QByteArray::fromStdString(SurveySummaryText(survey.Summary, survey.FileNames)),
             QByteArray("16 observations, 1 access point; 2 access points placed in excluded areas left out"));
    // Two rings of eight places: all the observations of the remaining access point stay, under
    // whichever selection.
    QCOMPARE(survey.PointCount, 16);
    // The kept records must fill the front of the table without gaps, since everything after the
    // open reads only the first PointCount of them.
    for (std::int32_t i = 0; i < survey.PointCount; ++i)
        QCOMPARE(QByteArray(survey.PointTable[i].MAC), QByteArray(kCentres[2].Mac));

    // The export is built from the same survey and list, to show that an access point left out at
    // the open does not come back in a file.
    ExportOptions options;
    options.OutputFormat = OutputFormat::WigleCsv;
    options.PointSelection = selection;
    MapFileResult result;
    const QByteArray file = QByteArray::fromStdString(BuildMapFile(survey, opened->List, options, &result));
    QCOMPARE(result.AccessPointsWritten, 1);
    QCOMPARE(result.WrittenWithoutEstimate, 0);
    QVERIFY(file.contains(kCentres[2].Mac));
    QVERIFY(!file.contains(kCentres[0].Mac));
    QVERIFY(!file.contains(kCentres[1].Mac));

    // One area at a time: each leaves out its own access point alone.
    const auto inside = Open({kInsideArea}, selection);
    QCOMPARE(inside->Survey.Summary.PlacedInAreaLeftOut, 1u);
    QCOMPARE(ItemTexts(inside->List), (QByteArrayList{kClearItem, kReachItem}));
    const auto reach = Open({kReachArea}, selection);
    QCOMPARE(reach->Survey.Summary.PlacedInAreaLeftOut, 1u);
    QCOMPARE(ItemTexts(reach->List), (QByteArrayList{kClearItem, kInsideItem}));
    const auto clear = Open({kClearArea}, selection);
    QCOMPARE(clear->Survey.Summary.PlacedInAreaLeftOut, 0u);
    // No observation lies in an area, so this count stays 0 as well, and the summary below has no
    // part about anything left out.
    QCOMPARE(clear->Survey.Summary.AreaLeftOut, 0u);
    QCOMPARE(ItemTexts(clear->List), (QByteArrayList{kClearItem, kInsideItem, kReachItem}));
    QCOMPARE(QByteArray::fromStdString(SurveySummaryText(clear->Survey.Summary, clear->Survey.FileNames)),
             QByteArray("48 observations, 3 access points"));
}

// Many access points, some in areas, estimated on one thread and on four.
void TestPlacedInAreas::sameOnEveryNumberOfThreads()
{
    const auto opened = Open({}, PointSelection::Strongest);
    const SurveyData& base = opened->Survey;
    QCOMPARE(base.PointCount, 48);
    std::vector<ExcludedArea> areas;
    // Fills a table directly, without an open, with 40 copies of the fixture's 48 records: 1920
    // records of 120 access points, each copy at the same coordinates.
    const auto build = [&](SurveyData& survey) {
        constexpr std::int32_t kCopies = 40;
        survey.PointTable = LargeArray<TSurveyPoint>(static_cast<std::size_t>(base.PointCount * kCopies));
        survey.SlotCount = static_cast<std::size_t>(base.PointCount * kCopies);
        for (std::int32_t copy = 0; copy < kCopies; ++copy) {
            for (std::int32_t i = 0; i < base.PointCount; ++i) {
                TSurveyPoint point = base.PointTable[i];
                // The copy's number and the run's number make each run of 16 records an access
                // point of its own; with the MACs unchanged the copies could not be told apart.
                // The last byte follows the place in the table, not the numbering of kCentres.
                std::snprintf(point.MAC, sizeof point.MAC, "00:00:00:00:%02X:%02X", static_cast<unsigned>(copy) & 0xFFu,
                              static_cast<unsigned>(i / 16 + 1) & 0xFFu);
                survey.PointTable[copy * base.PointCount + i] = point;
            }
        }
        survey.PointCount = base.PointCount * kCopies;
    };
    SurveyData one;
    SurveyData four;
    build(one);
    build(four);
    LeaveOutPlacedInAreas(one, {kInsideArea, kReachArea}, 1);
    LeaveOutPlacedInAreas(four, {kInsideArea, kReachArea}, 4, 1);
    // Each copy loses its "inside" and its "reach": 40 * 2 = 80 access points, which leaves one
    // run of 16 records per copy.
    QCOMPARE(one.Summary.PlacedInAreaLeftOut, 80u);
    QCOMPARE(four.Summary.PlacedInAreaLeftOut, 80u);
    QCOMPARE(one.PointCount, 40 * 16);
    QCOMPARE(four.PointCount, one.PointCount);
    // The order is compared too, so it must not depend on which thread finishes first.
    for (std::int32_t i = 0; i < one.PointCount; ++i)
        QCOMPARE(QByteArray(four.PointTable[i].MAC), QByteArray(one.PointTable[i].MAC));
}

// A count of 0 adds nothing to the message, 1 takes the singular, and the note on missing
// estimates comes before the one on places far apart.
void TestPlacedInAreas::estimateNotes_data()
{
    QTest::addColumn<int>("withoutEstimate");
    QTest::addColumn<int>("farApart");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("none") << 0 << 0 << QByteArray("Saved 4 access points to x.kml");
    QTest::newRow("one without") << 1 << 0
                                 << QByteArray("Saved 4 access points to x.kml; 1 access point without an estimate is "
                                               "written as Strongest writes it");
    QTest::newRow("both") << 3 << 1
                          << QByteArray("Saved 4 access points to x.kml; 3 access points without an estimate are "
                                        "written as Strongest writes them; 1 access point heard in places far apart");
    QTest::newRow("far apart") << 0 << 2
                               << QByteArray("Saved 4 access points to x.kml; 2 access points heard in places far apart");
}

void TestPlacedInAreas::estimateNotes()
{
    QFETCH(int, withoutEstimate);
    QFETCH(int, farApart);
    QFETCH(QByteArray, saved);
    MapFileResult result;
    result.AccessPointsWritten = 4;
    result.WrittenWithoutEstimate = withoutEstimate;
    result.WrittenHeardFarApart = farApart;
    QCOMPARE(QByteArray::fromStdString(SavedMessage(result, "x.kml")), saved);
    // One note for each count above 0, however large it is: 3 and 1 give two notes, 0 and 2 give
    // one.
    QCOMPARE(int(EstimateNotes(result).size()), int(withoutEstimate > 0) + int(farApart > 0));
}

// Runs the tests without making an application object, so a test added here cannot rely on one or
// on its event loop. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_APPLESS_MAIN(TestPlacedInAreas)
#include "tst_placed_in_areas.moc"
