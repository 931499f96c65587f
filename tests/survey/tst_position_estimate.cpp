#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "coordinate.h"
#include "open_survey.h"
#include "point_order.h"
#include "position_estimate.h"
#include "survey_records.h"

using namespace brisolde;

namespace {

constexpr double kEarthRadius = 6371008.8;
// One degree in radians: multiply to get radians, divide to get degrees back.
constexpr double kDegree = std::numbers::pi / 180.0;

struct Place {
    double Latitude;
    double Longitude;
};

// The place `east` and `north` metres from `from`: along the great circle
// with that bearing, as far as their length.
Place Offset(Place from, double east, double north)
{
    // Metres on the ground become the angle at the Earth's centre, in radians, which the formulas
    // below work with.
    const double distance = std::hypot(east, north) / kEarthRadius;
    if (distance == 0)
        return from;
    // At the pole the cosine of the latitude is practically zero, so the general formula would
    // take the longitude from rounding noise. Here the direction is worked out in the plane around
    // the pole: from longitude 0, 20 m north ends on longitude 180 and 10 m east on longitude 90.
    if (from.Latitude == 90.0) {
        // North points on over the pole, down the meridian 180 degrees on.
        const double lambda = from.Longitude * kDegree;
        const double lon = std::atan2(east * std::cos(lambda) - north * std::sin(lambda),
                                      -east * std::sin(lambda) - north * std::cos(lambda));
        return {90.0 - distance / kDegree, lon / kDegree};
    }
    // A bearing runs clockwise from north, so east is the first argument: 10 m east and 0 north
    // gives 90 degrees.
    const double bearing = std::atan2(east, north);
    const double phi = from.Latitude * kDegree;
    const double lat = std::asin(std::sin(phi) * std::cos(distance) +
                                 std::cos(phi) * std::sin(distance) * std::cos(bearing));
    const double lon = from.Longitude * kDegree +
                       std::atan2(std::sin(bearing) * std::sin(distance) * std::cos(phi),
                                  std::cos(distance) - std::sin(phi) * std::sin(lat));
    // Brings the longitude back to one turn, so 180.0001 becomes -179.9999. The remainder can be
    // exactly 180, which the next step turns into -180 to keep the range half open.
    double degrees = std::remainder(lon / kDegree, 360.0);
    if (degrees >= 180.0)
        degrees -= 360.0;
    return {lat / kDegree, degrees};
}

// A record as the scanner's reader makes it: 7 decimals, the signal on the
// scanner's scale (dBm + 149).
TSurveyPoint Observation(Place at, int dbm, unsigned sequence)
{
    // For example -60 dBm is stored as 89.
    TSurveyPoint p = Record({.SSID = "net", .MAC = "00:11:22:33:44:55", .Signal = dbm + 149});
    // Degrees within +-180 with 7 decimals: at most 12 characters.
    std::snprintf(p.Latitude, sizeof p.Latitude, "%.7f", std::clamp(at.Latitude, -90.0, 90.0));
    // The clamp keeps rounding in the trigonometry from passing the limits, which would make the
    // text longer or the position invalid.
    std::snprintf(p.Longitude, sizeof p.Longitude, "%.7f", std::clamp(at.Longitude, -180.0, 180.0));
    p.Sequence = sequence;
    return p;
}

// -30 dBm at 1 m, falling off with the cube of the distance.
int SignalAt(double metres)
{
    // This gives -60 dBm at 10 m, -69 at 20 m and -90 at 100 m. Distances under 1 m count as 1 m,
    // which also keeps zero out of the logarithm.
    return static_cast<int>(std::lround(-30.0 - 30.0 * std::log10(std::max(metres, 1.0))));
}

// A drive past an access point: straight lines `north` metres north of it
// (south when negative), from 100 m west to 100 m east of it or back, one
// observation every 10 m.
struct Drive {
    // The true position, which the estimate is measured against.
    Place AccessPoint;
    std::vector<TSurveyPoint> Records;

    void Pass(double north, bool eastward)
    {
        // A pass has 21 observations, with number 10 abreast of the access point.
        for (int i = 0; i <= 20; ++i) {
            const double east = eastward ? -100.0 + 10.0 * i : 100.0 - 10.0 * i;
            // The size is read before the record is added, so Sequence equals the index in Records
            // and runs on from one pass to the next.
            Records.push_back(Observation(Offset(AccessPoint, east, north), SignalAt(std::hypot(east, north)),
                                          static_cast<unsigned>(Records.size())));
        }
    }
};

// Shadowing fixed in space: the same few dB at a place on every pass,
// changing over tens of metres.
double ShadowingAt(double east, double north)
{
    return 4.0 * std::sin(east / 9.0 + 1.3 * std::cos(north / 11.0)) + 2.0 * std::cos(east / 4.0 - north / 7.0);
}

// A pass along the east-west line `north` metres off the access point,
// readings every 10 m from `start` east, the shadowing of ShadowingAt.
void ShadowedPass(Drive& drive, double north, double start)
{
    for (double east = start; east <= 150.0; east += 10.0) {
        const double metres = std::hypot(east, north);
        drive.Records.push_back(Observation(Offset(drive.AccessPoint, east, north),
                                            static_cast<int>(std::lround(-30.0 - 30.0 * std::log10(std::max(metres, 1.0)) +
                                                                         ShadowingAt(east, north))),
                                            static_cast<unsigned>(drive.Records.size())));
    }
}

// Past the access point 20 m south of it going east, then 20 m north going west.
Drive BothSides(Place accessPoint)
{
    // Gives 42 records, 0 to 20 on the southern line and 21 to 41 on the northern one. Tests that
    // pick a record by index depend on this order.
    Drive drive{accessPoint, {}};
    drive.Pass(-20, true);
    drive.Pass(20, false);
    return drive;
}

double Distance(Place a, double latitude, double longitude)
{
    return DistanceMetres(a.Latitude, a.Longitude, latitude, longitude);
}

// How many of the records lie within 20 dB of the strongest: those the
// estimate rests on when each lies in a 5 m square of its own.
int WithinTwentyDb(const std::vector<TSurveyPoint>& records)
{
    // Zero is low enough to start from because signals are on the scanner's scale, where the
    // records made here are positive.
    int strongest = 0;
    for (const TSurveyPoint& p : records)
        strongest = std::max(strongest, p.Signal);
    // In a drive on both sides the strongest is 80, so the limit is 60. The ends of each pass, 102
    // m away, read 59 and drop out, while those at 92 m read 60 and stay: 19 of 21 in each pass,
    // 38 in all.
    return static_cast<int>(std::count_if(records.begin(), records.end(),
                                          [&](const TSurveyPoint& p) { return p.Signal >= strongest - 20; }));
}

// The field's size comes from the array type. Text that is too long is cut at N - 1 characters, so
// the last byte stays zero.
template <std::size_t N>
void SetText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<brisolde::TSurveyPoint>)
Q_DECLARE_METATYPE(std::vector<Place>)

class TestPositionEstimate : public QObject {
    Q_OBJECT

private slots:
    void signalReading_data();
    void signalReading();
    void readFix_data();
    void readFix();
    void estimate_data();
    void estimate();
    void observationsThatDoNotCount_data();
    void observationsThatDoNotCount();
    void orderDoesNotMatter();
    void mixedFiles();
    void uncertainty_data();
    void uncertainty();
    void repeatedPassesDoNotShrink();
    void repeatedPassesWidenTails_data();
    void repeatedPassesWidenTails();
    void sharedShadowing_data();
    void sharedShadowing();
    void farApart_data();
    void farApart();
};

// Readings are the values 50 to 148, or -99 to -1 dBm; the rows sit on either side of both limits.
void TestPositionEstimate::signalReading_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("reading");
    QTest::newRow("none scanned (0)") << 0 << false;
    QTest::newRow("-100 dBm, the noise floor") << 49 << false;
    QTest::newRow("-99 dBm") << 50 << true;
    QTest::newRow("-1 dBm") << 148 << true;
    QTest::newRow("0 dBm, WiGLE's no reading") << 149 << false;
    QTest::newRow("negative") << -3 << false;
}

void TestPositionEstimate::signalReading()
{
    QFETCH(int, signal);
    QFETCH(bool, reading);
    // Position and names are filled in the same way for each row, so only the signal can change
    // the answer.
    TSurveyPoint p = Record({.Latitude = "1", .Longitude = "1", .SSID = "n", .MAC = "m", .Signal = signal});
    QCOMPARE(HasSignalReading(p), reading);
}

void TestPositionEstimate::readFix_data()
{
    QTest::addColumn<QByteArray>("latitude");
    QTest::addColumn<QByteArray>("longitude");
    QTest::addColumn<bool>("fix");
    QTest::addColumn<double>("latitudeValue");
    QTest::addColumn<double>("longitudeValue");
    QTest::newRow("plain") << QByteArray("47.6062") << QByteArray("-122.3321") << true << 47.6062 << -122.3321;
    QTest::newRow("seven decimals") << QByteArray("-33.8567844") << QByteArray("151.2152967") << true << -33.8567844
                                    << 151.2152967;
    // Digits before the point may be missing; the row with a trailing point shows that digits
    // after it may not.
    QTest::newRow("fraction only") << QByteArray("-.5") << QByteArray(".25") << true << -0.5 << 0.25;
    QTest::newRow("leading zeros") << QByteArray("007.5") << QByteArray("-000.0000001") << true << 7.5 << -1e-7;
    // The limits themselves are valid, while 90.0000001 further down is already refused.
    QTest::newRow("the corners") << QByteArray("-90") << QByteArray("180.000") << true << -90.0 << 180.0;
    // The decimals are read eight and four at a time, the rest one by one.
    QTest::newRow("eight decimals") << QByteArray("-12.34567890") << QByteArray("179.12345678") << true << -12.3456789
                                    << 179.12345678;
    QTest::newRow("eight, four and three decimals")
        << QByteArray("0.123456789012345") << QByteArray("-9.000000010000009") << true << 0.123456789012345
        << -9.000000010000009;
    QTest::newRow("more digits than a double holds")
        << QByteArray("12.345678901234567890123") << QByteArray("1") << true << 12.345678901234567890123 << 1.0;
    // Zero is recognised by value, not by spelling: a sign or decimals make no difference. It
    // takes both coordinates to be zero.
    QTest::newRow("no fix: both zero") << QByteArray("0.0") << QByteArray("-0") << false << 0.0 << 0.0;
    QTest::newRow("no fix: beyond the pole") << QByteArray("90.0000001") << QByteArray("1") << false << 0.0 << 0.0;
    QTest::newRow("no fix: beyond 180") << QByteArray("1") << QByteArray("-180.5") << false << 0.0 << 0.0;
    QTest::newRow("not a number: trailing point") << QByteArray("12.") << QByteArray("1") << false << 0.0 << 0.0;
    QTest::newRow("not a number: exponent") << QByteArray("1e1") << QByteArray("1") << false << 0.0 << 0.0;
    QTest::newRow("not a number: empty") << QByteArray("") << QByteArray("1") << false << 0.0 << 0.0;
}

void TestPositionEstimate::readFix()
{
    QFETCH(QByteArray, latitude);
    QFETCH(QByteArray, longitude);
    QFETCH(bool, fix);
    QFETCH(double, latitudeValue);
    QFETCH(double, longitudeValue);
    const std::string_view lat(latitude.constData(), static_cast<std::size_t>(latitude.size()));
    const std::string_view lon(longitude.constData(), static_cast<std::size_t>(longitude.size()));
    // 1234 is no possible latitude or longitude, so finding it afterwards proves that a refused
    // text left the output alone.
    double latOut = 1234;
    double lonOut = 1234;
    QCOMPARE(ReadFix(lat, lon, latOut, lonOut), fix);
    // HasFix must give the same answer as ReadFix, or records could be counted by one and dropped
    // by the other.
    QCOMPARE(HasFix(lat, lon), fix);
    if (fix) {
        // As a full decimal conversion reads the texts.
        QCOMPARE(latOut, latitudeValue);
        QCOMPARE(lonOut, longitudeValue);
    } else {
        // On failure neither output may be written, even when one of the two texts was readable.
        QCOMPARE(latOut, 1234.0);
        QCOMPARE(lonOut, 1234.0);
    }
}

void TestPositionEstimate::estimate_data()
{
    QTest::addColumn<std::vector<TSurveyPoint>>("records");
    QTest::addColumn<double>("latitude");   // where the estimate must be
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("within");     // metres
    QTest::addColumn<int>("observations");
    QTest::addColumn<bool>("radius");

    const Place here{47.6062, -122.3321};
    {
        // Seven decimals resolve about 1 cm of latitude, so the 0.02 m allowed here and in the
        // next rows covers the rounding of the record's text.
        const Place at = Offset(here, 10, 5);
        QTest::newRow("one observation: its own place")
            << std::vector<TSurveyPoint>{Observation(at, -60, 0)} << at.Latitude << at.Longitude << 0.02 << 1
            << false;
    }
    {
        const Place middle = Offset(here, 0, 20);
        QTest::newRow("two as strong: half way")
            << std::vector<TSurveyPoint>{Observation(Offset(here, -10, 20), -60, 0),
                                         Observation(Offset(here, 10, 20), -60, 1)}
            << middle.Latitude << middle.Longitude << 0.02 << 2 << false;
    }
    {
        // Weights 1 and 10^(-6/15): x = (-10 + 10 * 0.398) / 1.398.
        const double x = (-10.0 + 10.0 * std::pow(10.0, -6.0 / 15.0)) / (1.0 + std::pow(10.0, -6.0 / 15.0));
        // The formula gives x = -4.31, which is 5.69 m from the stronger observation and 14.31 m
        // from the weaker one. Both lie 20 m north, so that coordinate does not move.
        const Place weighted = Offset(here, x, 20);
        QTest::newRow("two, 6 dB apart: nearer the stronger")
            << std::vector<TSurveyPoint>{Observation(Offset(here, -10, 20), -60, 0),
                                         Observation(Offset(here, 10, 20), -66, 1)}
            << weighted.Latitude << weighted.Longitude << 0.02 << 2 << false;
    }
    {
        // The strongest is 89 on the scanner's scale and the other 68, just under the limit of 69,
        // so the estimate is the strongest one's own place.
        const Place at = Offset(here, 40, 0);
        QTest::newRow("one 21 dB below the strongest is left out")
            << std::vector<TSurveyPoint>{Observation(at, -60, 0), Observation(Offset(here, -40, 0), -81, 1)}
            << at.Latitude << at.Longitude << 0.02 << 1 << false;
    }
    {
        // The cells are counted from the strongest; one 3 m to the west and
        // south lies in the cell before it, not in its own.
        const double x = -3.0 * std::pow(10.0, -6.0 / 15.0) / (1.0 + std::pow(10.0, -6.0 / 15.0));
        // x is about -0.85 in both directions. With cells of 5 m, -3 / 5 must round down to -1;
        // cutting it to 0 would put both observations in one cell, and the count would be 1
        // instead of 2.
        const Place weighted = Offset(here, x, x);
        QTest::newRow("3 m south-west of the strongest: the cell before")
            << std::vector<TSurveyPoint>{Observation(here, -60, 0), Observation(Offset(here, -3, -3), -66, 1)}
            << weighted.Latitude << weighted.Longitude << 0.02 << 2 << false;
    }
    {
        std::vector<TSurveyPoint> records;
        // Three equal signals at 0, 10 and 20 m average to 10 m. Three is the smallest count here
        // that must bring a radius; the rows with one or two expect none.
        for (unsigned i = 0; i < 3; ++i)
            records.push_back(Observation(Offset(here, 10.0 * i, 0), -60, i));
        const Place middle = Offset(here, 10, 0);
        QTest::newRow("three: a radius") << records << middle.Latitude << middle.Longitude << 0.02 << 3 << true;
    }

    // A drive past on both sides: the access point itself, to a metre.
    const auto bothSides = [](const char* name, Place accessPoint) {
        const Drive drive = BothSides(accessPoint);
        // The signals depend only on the offsets from the access point, so the expected count is
        // the same wherever on the globe the drive is placed.
        QTest::newRow(name) << drive.Records << accessPoint.Latitude << accessPoint.Longitude << 1.0
                            << WithinTwentyDb(drive.Records) << true;
    };
    bothSides("both sides", here);
    bothSides("both sides, south and west", {-33.8568, -70.6483});
    // The line is about 11 m to the east, so part of each pass has longitudes near -180 and the
    // rest near 180. Averaging the plain numbers would land far away.
    bothSides("across the date line from the east", {10.0, 179.9999});
    bothSides("across the date line from the west", {-10.0, -179.99995});
    bothSides("on the date line", {0.0, 180.0});
    // The pole is only about 44 m away, so neighbouring observations differ by many degrees of
    // longitude. The same holds for the southern row, at about 22 m.
    bothSides("near the north pole", {89.9996, 30.0});
    bothSides("near the south pole", {-89.9998, -120.0});
    // Longitude has no meaning at the pole itself; the check still works because it measures a
    // distance.
    bothSides("at the north pole", {90.0, 0.0});
    bothSides("80 degrees north, the last of the flat plane", {80.0, 10.0});
    bothSides("80.01 degrees north, the first of the polar one", {80.01, 10.0});

    {
        // One side only: abreast of the access point, on the road.
        Drive drive{here, {}};
        // With one straight line the weights balance east and west, but nothing tells on which
        // side the access point lies. The estimate can only fall on the line, 20 m south of it.
        drive.Pass(-20, true);
        const Place abreast = Offset(here, 0, -20);
        QTest::newRow("one side only: on the road abreast")
            << drive.Records << abreast.Latitude << abreast.Longitude << 1.0 << WithinTwentyDb(drive.Records) << true;
    }
    {
        // The pass is heard on one side more than the other: the weights
        // pull toward the stronger side.
        Drive drive{here, {}};
        drive.Pass(-20, true);
        // The far pass peaks at -83 dBm, 14 dB below the -69 of the near one, so both take part.
        // The near one weighs more, which is why this row allows 12 m.
        drive.Pass(60, false);
        QTest::newRow("both sides, one nearer") << drive.Records << here.Latitude << here.Longitude << 12.0
                                                << WithinTwentyDb(drive.Records) << true;
    }
}

void TestPositionEstimate::estimate()
{
    QFETCH(std::vector<TSurveyPoint>, records);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, within);
    QFETCH(int, observations);
    QFETCH(bool, radius);

    const PositionEstimate estimate = EstimatePosition(records);
    QVERIFY(estimate.Exists());
    const double off = Distance({latitude, longitude}, estimate.Latitude, estimate.Longitude);
    if (off > within)
        qWarning("estimate %.8f %.8f is %.3f m off", estimate.Latitude, estimate.Longitude, off);
    QVERIFY(off <= within);
    QVERIFY(estimate.Latitude >= -90.0 && estimate.Latitude <= 90.0);
    QVERIFY(estimate.Longitude >= -180.0 && estimate.Longitude < 180.0);
    QCOMPARE(estimate.Observations, observations);
    QCOMPARE(estimate.HasRadius(), radius);
    if (radius) {
        // Readings that fit the fall-off exactly leave little doubt: the
        // radius is what the GPS itself is off by, a metre or two.
        const double metres = RegionAt(estimate, EstimateConfidence::Percent68).RadiusMetres;
        QVERIFY(std::isfinite(metres) && metres > 0.5 && metres < 100.0);
    }
}

// Observations added to a drive past on both sides (after `base`) that
// must change nothing.
void TestPositionEstimate::observationsThatDoNotCount_data()
{
    QTest::addColumn<std::vector<TSurveyPoint>>("base");
    QTest::addColumn<std::vector<TSurveyPoint>>("added");
    QTest::addColumn<double>("within");  // metres the estimate may move; 0: not at all

    const Place accessPoint{47.6062, -122.3321};
    const Drive drive = BothSides(accessPoint);
    const TSurveyPoint& passed = drive.Records[14];  // 40 m east on the way out
    unsigned sequence = static_cast<unsigned>(drive.Records.size());
    const auto later = [&](TSurveyPoint p) {
        p.Sequence = sequence++;
        return p;
    };
    const auto strongest = [&](const char* latitude, const char* longitude, int signal) {
        TSurveyPoint p = passed;
        SetText(p.Latitude, latitude);
        SetText(p.Longitude, longitude);
        p.Signal = signal;
        return std::vector<TSurveyPoint>{later(p)};
    };

    std::vector<TSurveyPoint> parked;
    for (int i = 0; i < 60; ++i)
        parked.push_back(later(passed));
    QTest::newRow("a car parked a minute where it passed") << std::vector<TSurveyPoint>{} << parked << 0.0;

    // Parked in the middle of a 5 m square (the squares start at the
    // strongest observation, 20 m south), the fix wandering up to a metre:
    // the square's mean place moves by what the fix wandered on average.
    const Place middle = Offset(accessPoint, 42.5, -17.5);
    const int signal = SignalAt(std::hypot(42.5, 17.5));
    const std::vector<TSurveyPoint> first{later(Observation(middle, signal, 0))};
    std::vector<TSurveyPoint> wandering;
    for (int i = 1; i < 60; ++i)
        wandering.push_back(later(Observation(Offset(middle, std::sin(i), std::cos(3 * i)), signal, 0)));
    QTest::newRow("parked, the fix wandering within its square") << first << wandering << 0.5;

    QTest::newRow("no fix, strongest") << std::vector<TSurveyPoint>{} << strongest("0.0", "0.0", 148) << 0.0;
    QTest::newRow("beyond the pole, strongest") << std::vector<TSurveyPoint>{} << strongest("90.5", "10.0", 148) << 0.0;
    QTest::newRow("unreadable position, strongest") << std::vector<TSurveyPoint>{} << strongest("N/A", "", 148) << 0.0;
    QTest::newRow("no signal reading: 0") << std::vector<TSurveyPoint>{} << strongest("47.6063", "-122.3322", 0) << 0.0;
    QTest::newRow("no signal reading: -100 dBm")
        << std::vector<TSurveyPoint>{} << strongest("47.6063", "-122.3322", 49) << 0.0;
    QTest::newRow("no signal reading: 0 dBm") << std::vector<TSurveyPoint>{} << strongest("47.6063", "-122.3322", 149) << 0.0;
    QTest::newRow("21 dB below the strongest")
        << std::vector<TSurveyPoint>{} << strongest("47.6100", "-122.3400", SignalAt(20) + 149 - 21) << 0.0;
}

void TestPositionEstimate::observationsThatDoNotCount()
{
    QFETCH(std::vector<TSurveyPoint>, base);
    QFETCH(std::vector<TSurveyPoint>, added);
    QFETCH(double, within);
    std::vector<TSurveyPoint> records = BothSides({47.6062, -122.3321}).Records;
    records.insert(records.end(), base.begin(), base.end());
    const PositionEstimate without = EstimatePosition(records);
    records.insert(records.end(), added.begin(), added.end());
    const PositionEstimate with = EstimatePosition(records);
    QCOMPARE(with.Observations, without.Observations);
    QCOMPARE(with.OneSided, without.OneSided);
    if (within > 0) {
        QVERIFY(DistanceMetres(with.Latitude, with.Longitude, without.Latitude, without.Longitude) <= within);
        QVERIFY(std::fabs(with.SigmaMajorMetres - without.SigmaMajorMetres) <= within);
        return;
    }
    QCOMPARE(with.Latitude, without.Latitude);
    QCOMPARE(with.Longitude, without.Longitude);
    QCOMPARE(with.SigmaMajorMetres, without.SigmaMajorMetres);
    QCOMPARE(with.SigmaMinorMetres, without.SigmaMinorMetres);
}

// Every field of two estimates, to the last bit.
bool Same(const PositionEstimate& a, const PositionEstimate& b)
{
    return a.Latitude == b.Latitude && a.Longitude == b.Longitude && a.Observations == b.Observations &&
           a.SigmaMajorMetres == b.SigmaMajorMetres && a.SigmaMinorMetres == b.SigmaMinorMetres &&
           a.BearingDegrees == b.BearingDegrees && a.OneSided == b.OneSided && a.Places == b.Places &&
           a.SpanMetres == b.SpanMetres;
}

void TestPositionEstimate::orderDoesNotMatter()
{
    const Place here{52.52, 13.405};
    Drive drive{here, {}};
    ShadowedPass(drive, -25, -150);
    ShadowedPass(drive, 30, -147);
    std::vector<TSurveyPoint> records = drive.Records;
    // Two observations in one square with the same signal, and the strongest
    // twice at one place.
    records.push_back(records[3]);
    records.push_back(records[16]);
    const PositionEstimate inOrder = EstimatePosition(records);
    QVERIFY(inOrder.HasRadius());
    // Shuffled rows with their line numbers shuffled too, spread over files
    // given in any order: nothing the estimate reads comes from where a row was.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(records.begin(), records.end(), random);
        std::vector<std::uint32_t> sequences(records.size());
        for (std::size_t i = 0; i < sequences.size(); ++i)
            sequences[i] = static_cast<std::uint32_t>(i);
        std::shuffle(sequences.begin(), sequences.end(), random);
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].Sequence = sequences[i];
            records[i].FileIndex = static_cast<std::uint32_t>(random() % 3);
        }
        QVERIFY(Same(EstimatePosition(records), inOrder));
    }
    // Read strongest first as Strongest orders the run, stopping 20 dB down;
    // with a strongest record without a fix and one without a reading.
    records.push_back(records[0]);
    SetText(records.back().Latitude, "0.0");
    SetText(records.back().Longitude, "0.0");
    records.back().Signal = 148;
    records.push_back(records[0]);
    records.back().Signal = 149;
    const PositionEstimate any = EstimatePosition(records);
    std::sort(records.begin(), records.end(), [](const TSurveyPoint& a, const TSurveyPoint& b) {
        return ComparePoints(a, b, SortMode::Signal) < 0;
    });
    PositionEstimator strongestFirst;
    QVERIFY(Same(strongestFirst.EstimateStrongestFirst(records), any));

    // Reused working memory gives the same again.
    PositionEstimator estimator;
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(estimator.Estimate(records).Latitude, any.Latitude);
        QCOMPARE(estimator.Estimate(std::span(records).subspan(2, 1)).Observations, 1);
    }
    QVERIFY(!EstimatePosition({}).Exists());
}

// One access point's observations, the first half in the scanner's export,
// the rest in a WiGLE CSV: the same estimate as from one file, the signal
// read as dBm in both.
void TestPositionEstimate::mixedFiles()
{
    const Drive drive = BothSides({47.6062, -122.3321});
    QByteArray scanner = "# $DateGMT: 2024-05-01\r\n";
    QByteArray wigle = "WigleWifi-1.6,appRelease=2.80\n"
                       "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                       "AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n";
    QByteArray whole = scanner;
    for (std::size_t i = 0; i < drive.Records.size(); ++i) {
        const TSurveyPoint& p = drive.Records[i];
        const double lat = std::atof(p.Latitude);
        const double lon = std::atof(p.Longitude);
        char line[256];
        std::snprintf(line, sizeof line, "N %s\tW %.7f\t( net )\tBSS\t( 00:11:22:33:44:55 )\t10:00:%02zu (GMT)\t"
                      "[ %d %d 49 ]\r\n", p.Latitude, -lon, i % 60, p.Signal - 49, p.Signal);
        whole += line;
        if (i < drive.Records.size() / 2) {
            scanner += line;
        } else {
            std::snprintf(line, sizeof line, "00:11:22:33:44:55,net,[WPA2-PSK-CCMP][ESS],2024-05-01 10:00:%02zu,6,"
                          "2437,%d,%.7f,%.7f,0,0,,,WIFI\n", i % 60, p.Signal - 149, lat, lon);
            wigle += line;
        }
    }
    const auto estimateOf = [](std::vector<SurveyInput> inputs) {
        SurveyData survey;
        SelectorList list;
        const SurveyOpenResult opened = OpenSurveys(survey, list, std::move(inputs), PointSelection::Strongest, LoadOptions());
        if (opened.Status != OpenStatus::Opened || list.size() != 1)
            return PositionEstimate{};
        return EstimatePosition(std::span(survey.PointTable.get(), static_cast<std::size_t>(survey.PointCount)));
    };
    const PositionEstimate mixed = estimateOf([&] {
        std::vector<SurveyInput> inputs;
        inputs.push_back(Input("a.txt", scanner));
        inputs.push_back(Input("b.csv", wigle));
        return inputs;
    }());
    const PositionEstimate single = estimateOf([&] {
        std::vector<SurveyInput> inputs;
        inputs.push_back(Input("all.txt", whole));
        return inputs;
    }());
    QVERIFY(single.Exists());
    QCOMPARE(mixed.Observations, single.Observations);
    QVERIFY(DistanceMetres(mixed.Latitude, mixed.Longitude, single.Latitude, single.Longitude) < 0.01);
    QVERIFY(Distance(drive.AccessPoint, mixed.Latitude, mixed.Longitude) < 1.0);
}

// The ellipse and the one-sided mark on hand-made passes: the access point
// within the 95 % circle, the ellipse long across a road passed on one side.
void TestPositionEstimate::uncertainty_data()
{
    QTest::addColumn<std::vector<TSurveyPoint>>("records");
    QTest::addColumn<bool>("oneSided");
    QTest::addColumn<double>("bearing");  // of the major axis; -1: round enough not to matter
    QTest::addColumn<bool>("covered");    // the access point within the 95 % circle

    const Place here{47.6062, -122.3321};
    {
        Drive drive{here, {}};
        drive.Pass(-20, true);
        QTest::newRow("one pass south of it: one-sided, long north-south") << drive.Records << true << 0.0 << true;
    }
    {
        // The same drive turned a quarter: a road 30 m west of the access point.
        std::vector<TSurveyPoint> records;
        for (int i = 0; i <= 20; ++i) {
            const double north = -100.0 + 10.0 * i;
            records.push_back(Observation(Offset(here, -30, north), SignalAt(std::hypot(30.0, north)),
                                          static_cast<unsigned>(i)));
        }
        QTest::newRow("one pass west of it: one-sided, long east-west") << records << true << 90.0 << true;
    }
    {
        Drive drive{here, {}};
        ShadowedPass(drive, -25, -150);
        ShadowedPass(drive, 25, -145);
        QTest::newRow("both sides, shadowed: not one-sided") << drive.Records << false << -1.0 << true;
    }
    {
        Drive drive{here, {}};
        drive.Pass(-25, true);
        for (int i = 0; i <= 20; ++i) {
            const double north = -100.0 + 10.0 * i;
            drive.Records.push_back(Observation(Offset(here, 35, north), SignalAt(std::hypot(35.0, north)),
                                                static_cast<unsigned>(drive.Records.size())));
        }
        // The place is pulled toward the corner, where most readings are,
        // by more than the readings' scatter tells: only the mark is checked.
        QTest::newRow("round a corner: not one-sided") << drive.Records << false << -1.0 << false;
    }
}

void TestPositionEstimate::uncertainty()
{
    QFETCH(std::vector<TSurveyPoint>, records);
    QFETCH(bool, oneSided);
    QFETCH(double, bearing);
    QFETCH(bool, covered);
    const Place accessPoint{47.6062, -122.3321};
    const PositionEstimate estimate = EstimatePosition(records);
    QVERIFY(estimate.HasRadius());
    QCOMPARE(estimate.OneSided, oneSided);
    QVERIFY(estimate.SigmaMinorMetres > 0 && estimate.SigmaMinorMetres <= estimate.SigmaMajorMetres);
    QVERIFY(estimate.BearingDegrees >= 0 && estimate.BearingDegrees < 180);
    const EstimateRegion r68 = RegionAt(estimate, EstimateConfidence::Percent68);
    const EstimateRegion r95 = RegionAt(estimate, EstimateConfidence::Percent95);
    QVERIFY(r68.RadiusMetres < r95.RadiusMetres);
    QVERIFY(r95.RadiusMetres < 150);
    const double off = Distance(accessPoint, estimate.Latitude, estimate.Longitude);
    if (covered)
        QVERIFY2(off <= r95.RadiusMetres, qPrintable(QString("%1 m off, 95 % radius %2 m").arg(off).arg(r95.RadiusMetres)));
    if (bearing >= 0) {
        QVERIFY(r68.Elliptic);
        const double turned = std::fabs(std::remainder(estimate.BearingDegrees - bearing, 180.0));
        QVERIFY2(turned < 5, qPrintable(QString::number(estimate.BearingDegrees)));
        // Across the road it covers the access point's mirror image too.
        QVERIFY(r95.SemiMajorMetres >= off);
    }
}

// Shadowing stays where it is: driving the same road again, on other
// seconds of the same places, does not make the estimate surer.
void TestPositionEstimate::repeatedPassesDoNotShrink()
{
    const Place here{47.6062, -122.3321};
    const auto drivenTimes = [&](int passes) {
        Drive drive{here, {}};
        for (int pass = 0; pass < passes; ++pass)
            ShadowedPass(drive, -25, -150 + 10.0 * pass / passes);
        return EstimatePosition(drive.Records);
    };
    const PositionEstimate once = drivenTimes(1);
    QVERIFY(once.HasRadius());
    for (const int passes : {3, 10, 30}) {
        const PositionEstimate again = drivenTimes(passes);
        QVERIFY(again.HasRadius());
        QVERIFY2(again.SigmaMajorMetres >= 0.8 * once.SigmaMajorMetres,
                 qPrintable(QString("%1 passes: %2 m against %3 m").arg(passes).arg(again.SigmaMajorMetres).arg(
                     once.SigmaMajorMetres)));
    }
}

// Passes over the same squares add no new looks at the shadowing the
// stretches share: the 95 % region reaches farther than a normal
// distribution's (the 68 % one stays), the more so the more the squares
// are heard again. One pass keeps normal tails.
void TestPositionEstimate::repeatedPassesWidenTails_data()
{
    QTest::addColumn<int>("passes");
    QTest::addColumn<bool>("wider");
    QTest::newRow("one pass: normal tails") << 1 << false;
    QTest::newRow("3 passes: longer tails") << 3 << true;
    QTest::newRow("10 passes: longer tails") << 10 << true;
    QTest::newRow("30 passes: longer tails") << 30 << true;
}

void TestPositionEstimate::repeatedPassesWidenTails()
{
    QFETCH(int, passes);
    QFETCH(bool, wider);
    const Place here{47.6062, -122.3321};
    // Every pass on the same seconds of the same places: each square heard
    // `passes` times.
    Drive drive{here, {}};
    for (int pass = 0; pass < passes; ++pass)
        ShadowedPass(drive, -25, -150);
    const PositionEstimate estimate = EstimatePosition(drive.Records);
    QVERIFY(estimate.HasRadius());
    QVERIFY(estimate.OneSided);
    if (wider)
        QVERIFY2(estimate.Tails95 > 1.2, qPrintable(QString::number(estimate.Tails95)));
    else
        QCOMPARE(estimate.Tails95, 1.0);
    // The 95 % region is the normal one scaled by the tails; the 68 % one
    // does not see them.
    PositionEstimate normal = estimate;
    normal.Tails95 = 1.0;
    const EstimateRegion r95 = RegionAt(estimate, EstimateConfidence::Percent95);
    const EstimateRegion normal95 = RegionAt(normal, EstimateConfidence::Percent95);
    QVERIFY(std::fabs(r95.SemiMajorMetres - estimate.Tails95 * normal95.SemiMajorMetres) < 1e-9 * r95.SemiMajorMetres);
    QVERIFY(std::fabs(r95.SemiMinorMetres - estimate.Tails95 * normal95.SemiMinorMetres) < 1e-9 * r95.SemiMajorMetres);
    QCOMPARE(RegionAt(estimate, EstimateConfidence::Percent68).SemiMajorMetres,
             RegionAt(normal, EstimateConfidence::Percent68).SemiMajorMetres);
}

// Round the block the access point stands in (or all over a field), one
// reading every 5 m, with shadowing fixed in space that changes over `scale` metres, or (scale 0)
// as large but different at every reading. Shared shadowing moves the
// estimate as one, over many readings: the uncertainty must count it, and
// the access point stays within the 95 % circle.
void TestPositionEstimate::sharedShadowing_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("field");  // every 5 m square of a field 250 m across beside it, not round the block
    QTest::newRow("different at every reading") << 0.0 << false;
    QTest::newRow("changing over 25 m") << 25.0 << false;
    QTest::newRow("changing over 35 m") << 35.0 << false;
    QTest::newRow("changing over 50 m") << 50.0 << false;
    // More squares than the shared shadowing pairs all of.
    QTest::newRow("a field of 2,500 squares, 1,200 and more within 20 dB") << 35.0 << true;
}

void TestPositionEstimate::sharedShadowing()
{
    QFETCH(double, scale);
    const Place here{47.6062, -122.3321};
    const auto shadowing = [scale](double east, double north) {
        if (scale > 0)
            return 6.0 * std::sin(east / scale + 0.7) * std::cos(north / (1.25 * scale) - 0.4);
        const auto key = static_cast<std::uint32_t>(std::lround(east * 7919 + north * 104729 + 1e6));
        return 6.0 * std::sin(static_cast<double>((key * 2654435761u) >> 16));
    };
    QFETCH(bool, field);
    // The field lies east of an access point 20 dB louder, so that most of
    // its squares are within 20 dB of the strongest.
    const double power = field ? -10.0 : -30.0;
    std::vector<TSurveyPoint> records;
    const auto read = [&](double east, double north) {
        const double dbm = power - 30.0 * std::log10(std::max(std::hypot(east, north), 1.0)) + shadowing(east, north);
        records.push_back(Observation(Offset(here, east, north), static_cast<int>(std::lround(dbm)),
                                      static_cast<unsigned>(records.size())));
    };
    if (field) {
        for (double east = 62.5; east <= 312.5; east += 5)
            for (double north = -122.5; north <= 122.5; north += 5)
                read(east, north);
    } else {
        for (double along = -150; along <= 150; along += 5) {
            read(along, -40);
            read(along, 40);
            read(-40, along);
            read(40, along);
        }
    }
    const PositionEstimate estimate = EstimatePosition(records);
    QVERIFY(estimate.HasRadius());
    QVERIFY(!estimate.OneSided);
    if (field)
        QVERIFY2(estimate.Observations > 1200, qPrintable(QString::number(estimate.Observations)));
    const double off = Distance(here, estimate.Latitude, estimate.Longitude);
    const double radius = RegionAt(estimate, EstimateConfidence::Percent95).RadiusMetres;
    QVERIFY2(off <= radius, qPrintable(QString("%1 m off, 95 % radius %2 m").arg(off).arg(radius)));
}

// A drive past on both sides with fixes elsewhere: a lone jump is left out,
// places farther apart than any Wi-Fi range make the access point moving.
void TestPositionEstimate::farApart_data()
{
    QTest::addColumn<std::vector<Place>>("elsewhere");  // fixes far off
    QTest::addColumn<int>("elsewhereDbm");               // their signal
    QTest::addColumn<int>("placesElsewhere");            // drives past on both sides far off
    QTest::addColumn<int>("places");                     // 0: stays put
    QTest::addColumn<double>("spanMetres");

    const Place here{47.6062, -122.3321};
    QTest::newRow("a fix 800 m off") << std::vector<Place>{Offset(here, 800, 0)} << -60 << 0 << 0 << 0.0;
    QTest::newRow("a fix 5 km off") << std::vector<Place>{Offset(here, 0, 5000)} << -60 << 0 << 0 << 0.0;
    QTest::newRow("two fixes 5 km off")
        << std::vector<Place>{Offset(here, 0, 5000), Offset(here, 10, 5000)} << -60 << 0 << 0 << 0.0;
    QTest::newRow("a second place 100 km off") << std::vector<Place>{} << -60 << 1 << 2 << 100000.0;
    QTest::newRow("three places, a fix between")
        << std::vector<Place>{Offset(here, 0, 50000)} << -60 << 2 << 3 << 200000.0;
    // As loud as in the surveyor's own car, three readings each side.
    const Place east = Offset(here, 300, 0);
    const Place west = Offset(here, -300, 0);
    QTest::newRow("heard as loud 600 m apart: rides along")
        << std::vector<Place>{east, east, east, west, west, west} << -35 << 0 << 2 << 600.0;
    QTest::newRow("heard as loud round it, 40 m apart: stays put")
        << std::vector<Place>{Offset(here, 20, 0), Offset(here, -20, 0), Offset(here, 0, 20), Offset(here, 0, -20)}
        << -35 << 0 << 0 << 0.0;
}

void TestPositionEstimate::farApart()
{
    QFETCH(std::vector<Place>, elsewhere);
    QFETCH(int, elsewhereDbm);
    QFETCH(int, placesElsewhere);
    QFETCH(int, places);
    QFETCH(double, spanMetres);
    const Place here{47.6062, -122.3321};
    std::vector<TSurveyPoint> records = BothSides(here).Records;
    const PositionEstimate alone = EstimatePosition(records);
    for (const Place& at : elsewhere)
        records.push_back(Observation(at, elsewhereDbm, static_cast<unsigned>(records.size())));
    for (int i = 1; i <= placesElsewhere; ++i) {
        for (TSurveyPoint p : BothSides(Offset(here, 0, 100000.0 * i)).Records) {
            p.Sequence = static_cast<unsigned>(records.size());
            records.push_back(p);
        }
    }
    const PositionEstimate estimate = EstimatePosition(records);
    QCOMPARE(estimate.Places, places);
    QCOMPARE(estimate.Moving(), places > 1);
    QCOMPARE(estimate.Exists(), places == 0);
    if (places > 1) {
        QVERIFY(std::fabs(estimate.SpanMetres - spanMetres) < 0.01 * spanMetres);
        return;
    }
    // The jump moves the estimate by less than its radius.
    QVERIFY(estimate.HasRadius());
    const double moved = DistanceMetres(alone.Latitude, alone.Longitude, estimate.Latitude, estimate.Longitude);
    QVERIFY2(moved < RegionAt(estimate, EstimateConfidence::Percent68).RadiusMetres, qPrintable(QString::number(moved)));
}

QTEST_APPLESS_MAIN(TestPositionEstimate)
#include "tst_position_estimate.moc"
