// What is left out as surveys are read: excluded areas, networks that ask
// not to be mapped, SSID patterns.

#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "coordinate.h"
#include "excluded_area.h"
#include "messages.h"
#include "open_survey.h"
#include "item_texts.h"
#include "ssid_rules.h"

using namespace brisolde;

// Exercises the rules that leave parts of a survey out, first one by one and then through a
// complete open. The single rules are distance to an area, the rough Place decision, reading areas
// from text, the mapping opt-out suffixes and the SSID patterns. The later tests build a small
// WiGLE CSV in memory from a header and rows, open it with chosen exclusions, and compare the
// listed items, the stored points and the summary counts. Expected counts there are tied to the
// fixed rows of that survey, so adding or moving a row changes several tables at once. The two
// metatype declarations let whole exclusion sets and areas travel as columns of test data.
Q_DECLARE_METATYPE(ReadExclusions)
Q_DECLARE_METATYPE(ExcludedArea)

namespace {

// Two lines: the app's own header, then the column names. Row writes its fields in this column
// order, so a change to one needs the same change in the other.
const QByteArray kWigleHead =
    "WigleWifi-1.6,appRelease=2.80,model=Pixel 7,release=14,device=panther,display=x,board=x,brand=google,star=Sol,"
    "body=3,subBody=0\n"
    "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
    "AccuracyMeters,RCOIs,MfgrId,Type\n";

// Coordinates come in as text, so a test decides the exact digits the reader meets. Fields are
// joined without quoting: a comma in the SSID would shift the columns after it. Seconds are padded
// to two digits, 1 becoming 10:00:01.
QByteArray Row(const char* mac, const char* ssid, int second, int rssi, const char* latitude, const char* longitude)
{
    return QByteArray(mac) + ',' + ssid + ",[WPA2-PSK-CCMP][ESS],2024-05-01 10:00:" + QByteArray::number(second).rightJustified(2, '0')
           + ",6,2437," + QByteArray::number(rssi) + ',' + latitude + ',' + longitude + ",300,5,,,WIFI\n";
}

// Home is the circle of 100 m around 47.5 N 91 W; 47.5009 N lies 100.08 m north.
const ExcludedArea kHome{"Home", 47.5, -91, 100};

// Three access points: "near" is seen at home (strongest) and away, "home"
// only at home, two networks asking not to be mapped (letter case apart)
// and two guests of one name.
QByteArray Survey()
{
    // Nine observations of seven access points. Rows 1, 3 and 8 lie within 100 m of home; "far" at
    // 47.5009 falls just outside it. Network 06 has one row away and one at home, so leaving out
    // home removes an observation of it but not the access point.
    return kWigleHead + Row("00:00:00:00:00:01", "near", 1, -40, "47.5", "-91")
           + Row("00:00:00:00:00:01", "near", 2, -70, "47.6", "-91")
           + Row("00:00:00:00:00:02", "home", 3, -50, "47.5001", "-91.0001")
           + Row("00:00:00:00:00:03", "Cabin_NoMap", 4, -60, "47.7", "-91")
           + Row("00:00:00:00:00:04", "cabin_nomap", 5, -60, "47.7", "-91")
           + Row("00:00:00:00:00:05", "Guest", 6, -60, "47.8", "-91")
           + Row("00:00:00:00:00:06", "guest", 7, -60, "47.8", "-91")
           + Row("00:00:00:00:00:06", "guest", 8, -65, "47.5", "-91")
           + Row("00:00:00:00:00:07", "far", 9, -60, "47.5009", "-91");
}

// The program's open of one file.
struct Opened {
    // The outputs of one open, kept together because the items in List refer to rows of Survey's
    // PointTable by index.
    SurveyData Survey;
    SelectorList List;
    SurveyOpenResult Result;
};
// Stores the result without judging it; a caller that cares about the status compares it itself.
// The default selection, All, is the one used when counts of observations are checked.
std::unique_ptr<Opened> Open(const QByteArray& bytes, const LoadOptions& options,
                             PointSelection selection = PointSelection::All)
{
    auto opened = std::make_unique<Opened>();
    std::vector<SurveyInput> inputs;
    inputs.push_back({"survey.csv", ByteBuffer(bytes.toStdString())});
    // The inputs are moved away here, so the vector must not be read afterwards.
    opened->Result = OpenSurveys(opened->Survey, opened->List, std::move(inputs), selection, options);
    return opened;
}

}  // namespace

class TestReadExclusions : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs each test with the slot of the same name plus _data and runs the test once per
    // row added there. Renaming one of a pair without the other breaks the link.
    void areaContains_data();
    void areaContains();
    void areaIndexFindsWhatEveryAreaFinds_data();
    void areaIndexFindsWhatEveryAreaFinds();
    void distanceEqualToTheRadiusIsInside_data();
    void distanceEqualToTheRadiusIsInside();
    void approximateDegrees_data();
    void approximateDegrees();
    void areaText_data();
    void areaText();
    void areaList_data();
    void areaList();
    void asksNotToBeMapped_data();
    void asksNotToBeMapped();
    void ssidPattern_data();
    void ssidPattern();
    void openLeavesOut_data();
    void openLeavesOut();
    // Has no data slot, so it runs once and loops over the selections itself.
    void pointSelectionNeverSeesExcluded();
    void observationAtTheEdge_data();
    void observationAtTheEdge();
};

// Most distances appear twice, with a radius just above and just below, so that an error of a
// metre or so flips a row. The remaining rows aim at shortcuts: wrapping at 180 degrees, the
// poles, and points that share the area's latitude.
void TestReadExclusions::areaContains_data()
{
    QTest::addColumn<double>("areaLatitude");
    QTest::addColumn<double>("areaLongitude");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("inside");
    // Distances by the haversine formula on R = 6,371,008.8 m, worked apart.
    QTest::newRow("centre") << 47.5 << -91.0 << 100.0 << 47.5 << -91.0 << true;
    // 0.0009 degrees of latitude times about 111,195 m per degree gives 100.08 m, 8 cm too far.
    QTest::newRow("100.08 m north of 100 m") << 47.5 << -91.0 << 100.0 << 47.5009 << -91.0 << false;
    // Longitude shrinks with latitude: 0.0013 * 111,195 * cos(47.5) is 97.66 m. Without the cosine
    // it would be 144.55 m and wrongly outside.
    QTest::newRow("97.66 m east of 100 m") << 47.5 << -91.0 << 100.0 << 47.5 << -90.9987 << true;
    // The longitudes differ by 359.999 when simply subtracted but lie only 0.001 degrees apart on
    // the sphere.
    QTest::newRow("across 180 degrees, 109.51 m of 110 m") << 10.0 << 179.9995 << 110.0 << 10.0 << -179.9995 << true;
    QTest::newRow("across 180 degrees, 109.51 m of 109 m") << 10.0 << 179.9995 << 109.0 << 10.0 << -179.9995 << false;
    // Opposite longitudes, each 0.0005 degrees from the pole: the short way leads over it, 0.001
    // degrees in all.
    QTest::newRow("over the north pole, 111.20 m of 112 m") << 89.9995 << 0.0 << 112.0 << 89.9995 << 180.0 << true;
    QTest::newRow("over the north pole, 111.20 m of 111 m") << 89.9995 << 0.0 << 111.0 << 89.9995 << 180.0 << false;
    // At the pole itself longitude has no effect, so 123 against 0 must not matter; 0.005 degrees
    // of latitude is the whole distance.
    QTest::newRow("around the south pole, 555.98 m of 556 m") << -90.0 << 0.0 << 556.0 << -89.995 << 123.0 << true;
    QTest::newRow("around the south pole, 555.98 m of 555 m") << -90.0 << 0.0 << 555.0 << -89.995 << 123.0 << false;
    // Same latitude as the centre, so a check of latitude alone would let it through; the
    // longitude has to reject it.
    QTest::newRow("in the band, 1 km east") << 47.5 << -91.0 << 100.0 << 47.5 << -90.9868 << false;
    QTest::newRow("in the band, across 180 degrees, 1 km west") << 47.5 << -179.9999 << 100.0 << 47.5 << 179.9870
                                                                << false;
        // A degree here is about 111.2 km, beyond the largest radius that an area text may have.
        QTest::newRow("100 km, a degree of longitude at the equator") << 0.0 << 0.0 << 100000.0 << 0.0 << 1.0 << false;
}

// Contains must give the exact answer, while Place may also say Near when it can't decide.
void TestReadExclusions::areaContains()
{
    QFETCH(double, areaLatitude);
    QFETCH(double, areaLongitude);
    QFETCH(double, radius);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, inside);
    // Among other areas far away, which the latitude bands pass over.
    const AreaSet areas({{"far", -40, 20, 5000}, {"here", areaLatitude, areaLongitude, radius}, {"", 60, 60, 1}});
    QCOMPARE(areas.Contains(latitude, longitude), inside);
    // The rough decision, where it makes one, agrees.
    const AreaPlace place = areas.Place(latitude, longitude);
    // Near passes for either answer. Otherwise Inside is accepted only for a point that is inside,
    // and Outside only for one that isn't.
    QVERIFY(place == AreaPlace::Near || (place == AreaPlace::Inside) == inside);
}

// Each row gives a number of areas and the box their centres are drawn from. East may exceed 180,
// as in 178 to 182, so that a box across the antimeridian stays one unbroken range.
void TestReadExclusions::areaIndexFindsWhatEveryAreaFinds_data()
{
    QTest::addColumn<int>("areas");
    QTest::addColumn<double>("south");
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("west");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("largestRadius");

    QTest::newRow("many small areas in a town") << 5000 << 47.4 << 47.8 << -91.1 << -90.8 << 60.0;
    QTest::newRow("large areas across the antimeridian") << 300 << -20.0 << 20.0 << 178.0 << 182.0 << 100000.0;
    QTest::newRow("areas reaching the poles") << 300 << 88.0 << 90.0 << -180.0 << 180.0 << 100000.0;
    QTest::newRow("areas of every size") << 2000 << -60.0 << 60.0 << -180.0 << 180.0 << 100000.0;
}

// The tree of areas finds for any position what a look at every area finds:
// the same answer, inside, near or outside.
void TestReadExclusions::areaIndexFindsWhatEveryAreaFinds()
{
    QFETCH(int, areas);
    QFETCH(double, south);
    QFETCH(double, north);
    QFETCH(double, west);
    QFETCH(double, east);
    QFETCH(double, largestRadius);

    // A fixed seed makes each run draw the same numbers, so a failure can be repeated. The
    // unsigned arithmetic wraps by design of the language, without overflow trouble.
    std::uint64_t state = 99;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 53 bits, which a double holds exactly; dividing by 2^53 gives a value
        // from 0 up to but not including 1.
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    // Folds the part of a box beyond the antimeridian back: 181.5 becomes -178.5.
    const auto longitude = [&](double value) { return value >= 180 ? value - 360 : value; };
    // Radii start at 1 m. Multiplying two draws favours small areas: with a largest radius of
    // 100,000 m the mean is about 25,000 m, yet some large ones still occur.
    std::vector<ExcludedArea> list;
    for (int i = 0; i < areas; ++i)
        list.push_back({"", south + (north - south) * next(), longitude(west + (east - west) * next()),
                        1.0 + (largestRadius - 1.0) * next() * next()});
    const AreaSet set(list);
    // The reference answer: one set per area, so that no search among several areas is involved.
    // Asking them all is slow, up to 5000 areas for each of 20,000 positions.
    std::vector<std::unique_ptr<AreaSet>> each;
    for (const ExcludedArea& area : list)
        each.push_back(std::make_unique<AreaSet>(std::vector<ExcludedArea>{area}));
    int inside = 0;
    for (int i = 0; i < 20000; ++i) {
        // Half the positions close to an area's edge.
        double latitude = south + (north - south) * next();
        double lon = longitude(west + (east - west) * next());
        // Odd turns walk through the areas in order, i = 1 taking the first and i = 3 the second,
        // and start over at the end of the list.
        if (i % 2) {
            const ExcludedArea& area = list[static_cast<std::size_t>(i / 2) % list.size()];
            const double bearing = 2 * M_PI * next();
            // Within a thousandth of the radius on either side of the edge; for a 60 m area that
            // is 59.94 to 60.06 m.
            const double metres = area.Radius * (0.999 + 0.002 * next());
            // Near a pole the step north or south can pass 90 degrees, so the latitude is clamped
            // to stay valid.
            latitude = std::clamp(area.Latitude + metres * std::cos(bearing) / 111195.0, -90.0, 90.0);
            // Metres become degrees of longitude by dividing by the cosine of the latitude. That
            // nears zero at a pole, and the floor of 1e-3 keeps the division from blowing up.
            lon = area.Longitude
                  + metres * std::sin(bearing) / (111195.0 * std::max(1e-3, std::cos(area.Latitude * M_PI / 180)));
            lon = lon > 180 ? lon - 360 : lon < -180 ? lon + 360 : lon;
        }
        bool contains = false;
        AreaPlace place = AreaPlace::Outside;
        for (const auto& one : each) {
            contains = contains || one->Contains(latitude, lon);
            const AreaPlace p = one->Place(latitude, lon);
            // The strongest answer wins whatever the order of the areas: Inside replaces anything,
            // Near replaces only Outside, so a later Near can't weaken an Inside.
            if (p == AreaPlace::Inside || (p == AreaPlace::Near && place == AreaPlace::Outside))
                place = p;
        }
        inside += contains;
        QCOMPARE(set.Contains(latitude, lon), contains);
        QCOMPARE(int(set.Place(latitude, lon)), int(place));
    }
    // Guards against an empty comparison: if hardly any position fell in an area, the two sides
    // would agree on "outside" and prove little.
    QVERIFY(inside > 100);
}

void TestReadExclusions::distanceEqualToTheRadiusIsInside_data()
{
    QTest::addColumn<double>("areaLatitude");
    QTest::addColumn<double>("areaLongitude");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("distance");  // worked apart
    QTest::newRow("a degree along the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111195.0802;
    QTest::newRow("north") << 47.5 << -91.0 << 47.5009 << -91.0 << 100.0756;
    QTest::newRow("across 180 degrees") << 47.5 << -179.9999 << 47.5 << 179.9999 << 15.0245;
    QTest::newRow("over the south pole") << -89.9 << 45.0 << -89.95 << -135.0 << 16679.2620;
}

// Checks the distance against the separate value to a millimetre first, then uses the measured
// distance itself as the radius, since a rounded literal could not hit the edge exactly.
void TestReadExclusions::distanceEqualToTheRadiusIsInside()
{
    QFETCH(double, areaLatitude);
    QFETCH(double, areaLongitude);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, distance);
    const double measured = SphereDistance(areaLatitude, areaLongitude, latitude, longitude);
    QVERIFY2(std::fabs(measured - distance) < 1e-3, QByteArray::number(measured, 'f', 6));
    // Holds only if Contains arrives at the very same double as SphereDistance for these
    // positions, so the two must change together.
    QVERIFY(AreaSet({{"", areaLatitude, areaLongitude, measured}}).Contains(latitude, longitude));
    // The next smaller double as radius must already exclude the point: the edge belongs to the
    // area and there is no tolerance around it. At 111 km that step is about 1.5e-11 m.
    QVERIFY(!AreaSet({{"", areaLatitude, areaLongitude, std::nextafter(measured, 0.0)}}).Contains(latitude, longitude));
}

// The rough reading that passes over observations far from every area.
void TestReadExclusions::approximateDegrees_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    // A leading minus and a missing whole part are accepted. Leading zeros are too, and so are up
    // to 18 digits, as in 179.999999999999999.
    for (const char* number : {"47.7111183", "-91.0121750", "0", "-0.5", ".5", "-.25", "179.999999999999999",
                               "0.00000000000000001", "000000000000047.5"})
        QTest::newRow(number) << QByteArray(number) << true;
    // Refused are signs other than minus, exponents, a point with no digit after it, blanks, and
    // 19 digits, even when most of them are zeros.
    for (const char* other : {"", "-", ".", "1.", "1.2.3", "+1", "1e3", "N 47.5", "1234567890123456789",
                              "0.000000000000000001", "-.", "4 7"})
        QTest::newRow(other[0] ? other : "empty") << QByteArray(other) << false;
}

// The value is compared only when the text was read; after a refusal nothing is expected of it.
// The tolerance of 1e-9 degrees is about a tenth of a millimetre on the ground.
void TestReadExclusions::approximateDegrees()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    double approximate = 0;
    QCOMPARE(ApproximateDegrees(text.toStdString(), approximate), read);
    if (read)
        QVERIFY(std::fabs(approximate - std::stod(text.toStdString())) < 1e-9);
}

// The order is latitude, longitude, radius and an optional name. Limits count as valid: 90, 180, 1
// m and 100,000 m pass, 0.999 m doesn't. In invalid rows the name and radius are fillers that are
// not compared.
void TestReadExclusions::areaText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<double>("radius");
    QTest::newRow("three numbers") << QByteArray("47.5,-91,100") << true << QByteArray() << 100.0;
    QTest::newRow("blanks and a name") << QByteArray(" 47.5 ,\t-91 , 100.5 , Home ") << true << QByteArray("Home") << 100.5;
    // Only the first three commas separate fields; whatever follows belongs to the name, commas
    // included.
    QTest::newRow("a name with commas") << QByteArray("47.5,-91,100,Home, back door") << true
                                        << QByteArray("Home, back door") << 100.0;
    QTest::newRow("empty name") << QByteArray("47.5,-91,100,") << true << QByteArray() << 100.0;
    QTest::newRow("the edges of the ranges") << QByteArray("-90,180,100000") << true << QByteArray() << 100000.0;
    QTest::newRow("smallest radius") << QByteArray("90,-180,1") << true << QByteArray() << 1.0;
    QTest::newRow("radius under 1 m") << QByteArray("47.5,-91,0.999") << false << QByteArray() << 0.0;
    QTest::newRow("radius over 100 km") << QByteArray("47.5,-91,100000.001") << false << QByteArray() << 0.0;
    QTest::newRow("latitude over 90") << QByteArray("90.0001,0,10") << false << QByteArray() << 0.0;
    QTest::newRow("longitude under -180") << QByteArray("0,-180.5,10") << false << QByteArray() << 0.0;
    QTest::newRow("two fields") << QByteArray("47.5,-91") << false << QByteArray() << 0.0;
    QTest::newRow("empty field") << QByteArray("47.5,,100") << false << QByteArray() << 0.0;
    QTest::newRow("plus sign") << QByteArray("+47.5,-91,100") << false << QByteArray() << 0.0;
    QTest::newRow("exponent") << QByteArray("47.5,-91,1e3") << false << QByteArray() << 0.0;
    QTest::newRow("decimal comma") << QByteArray("47;5,-91,100") << false << QByteArray() << 0.0;
    QTest::newRow("words") << QByteArray("north,west,far") << false << QByteArray() << 0.0;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << 0.0;
}

// Latitude and longitude are not compared with the row directly; they are covered by the round
// trip through AreaText, which must lose no digit that matters.
void TestReadExclusions::areaText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, name);
    QFETCH(double, radius);
    const std::optional<ExcludedArea> area = ParseArea(text.toStdString());
    // Runs before the early return, so a row that should parse but doesn't fails here instead of
    // passing silently.
    QCOMPARE(area.has_value(), valid);
    if (!area)
        return;
    QCOMPARE(QByteArray::fromStdString(area->Name), name);
    QCOMPARE(area->Radius, radius);
    // Written out as the settings keep it, it reads back the same.
    QCOMPARE(ParseArea(AreaText(*area)), area);
}

// A badLine of 0 means that no line was bad. Otherwise it is the number of the first bad line
// counted from 1, and no areas are returned at all, even if other lines are good.
void TestReadExclusions::areaList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("areas");
    QTest::addColumn<int>("badLine");
    QTest::newRow("empty") << QByteArray() << 0 << 0;
    QTest::newRow("comments, blank lines, CRLF")
        << QByteArray("# home and work\r\n\r\n47.5,-91,100,Home\r\n   # indented\n\t\n45,-93,250.5,Work") << 2 << 0;
    // The literal is split on purpose: a hex escape takes in all hex digits that follow, so \xBF
    // directly before 47.5 would swallow the 4 and the 7.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "47.5,-91,100\n") << 1 << 0;
    QTest::newRow("bad second line") << QByteArray("47.5,-91,100\n47.5,-91\n45,-93,250\n") << 0 << 2;
    QTest::newRow("bad line after blanks and comments") << QByteArray("# a\n\n47.5,-91,100\n\n47.5,-91,0\n") << 0 << 5;
    // A # starts a comment only at the beginning of a line, blanks aside. Here it ends up inside
    // the longitude field, which then isn't a number.
    QTest::newRow("comment after the numbers") << QByteArray("47.5,-91 # home,100\n") << 0 << 1;
}

void TestReadExclusions::areaList()
{
    QFETCH(QByteArray, text);
    QFETCH(int, areas);
    QFETCH(int, badLine);
    const AreaList list = ParseAreaList(text.toStdString());
    QCOMPARE(int(list.Areas.size()), areas);
    QCOMPARE(list.BadLine, badLine);
}

// Both suffixes count in any letter case, but only with the underscore and at the very end; one
// trailing blank is enough to lose the match.
void TestReadExclusions::asksNotToBeMapped_data()
{
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<bool>("asks");
    QTest::newRow("_nomap") << QByteArray("home_nomap") << true;
    QTest::newRow("_NoMap") << QByteArray("Home_NoMap") << true;
    QTest::newRow("_OPTOUT") << QByteArray("cabin_OPTOUT") << true;
    QTest::newRow("the suffix alone") << QByteArray("_optout") << true;
    QTest::newRow("no underscore") << QByteArray("homenomap") << false;
    QTest::newRow("in the middle") << QByteArray("home_nomap2") << false;
    QTest::newRow("blank after") << QByteArray("home_nomap ") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestReadExclusions::asksNotToBeMapped()
{
    QFETCH(QByteArray, ssid);
    QFETCH(bool, asks);
    QCOMPARE(AsksNotToBeMapped(ssid.toStdString()), asks);
}

// A pattern has to cover the whole SSID. A star stands for any run of characters, including none,
// and a question mark for exactly one.
void TestReadExclusions::ssidPattern_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<bool>("matches");
    QTest::newRow("plain, letter case ignored") << QByteArray("home") << QByteArray("HoMe") << true;
    QTest::newRow("the whole SSID") << QByteArray("home") << QByteArray("home2") << false;
    QTest::newRow("star at the end") << QByteArray("HP-Print-*") << QByteArray("hp-print-3F-LaserJet") << true;
    QTest::newRow("star at the start") << QByteArray("*-5G") << QByteArray("Attic-5g") << true;
    QTest::newRow("stars around") << QByteArray("*camper*") << QByteArray("MyCamperVan") << true;
    // The first star takes X and the second has to stretch over "Yb" before c fits. Stopping at
    // the first b after Y would miss the match.
    QTest::newRow("stars, backtracking") << QByteArray("a*b*c") << QByteArray("aXbYbc") << true;
    QTest::newRow("stars, no match") << QByteArray("a*b*c") << QByteArray("aXbYbd") << false;
    QTest::newRow("star matches nothing") << QByteArray("home*") << QByteArray("home") << true;
    QTest::newRow("star and empty SSID") << QByteArray("*") << QByteArray() << true;
    QTest::newRow("question marks") << QByteArray("TP-Link_????") << QByteArray("TP-Link_A1b2") << true;
    QTest::newRow("question mark needs a character") << QByteArray("home?") << QByteArray("home") << false;
    // The last letter is two bytes but one character, so a single question mark covers it and two,
    // in the next row, are too many.
    QTest::newRow("UTF-8: ? is one character") << QByteArray("Caf?") << QByteArray("Caf\xC3\xA9") << true;
    QTest::newRow("UTF-8: ?? is two") << QByteArray("Caf??") << QByteArray("Caf\xC3\xA9") << false;
    QTest::newRow("UTF-8: three characters, nine bytes") << QByteArray("???")
                                                         << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E") << true;
    // The star takes the first character, the question mark the second and the literal the third.
    // The star must not stop in the middle of a character's bytes.
    QTest::newRow("UTF-8: star steps by characters") << QByteArray("*?\xE8\xAA\x9E")
                                                     << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E") << true;
    QTest::newRow("UTF-8: a four-byte character") << QByteArray("?!") << QByteArray("\xF0\x9F\x9A\x97!") << true;
    QTest::newRow("UTF-8: literal characters") << QByteArray("*\xC3\xA9*") << QByteArray("Caf\xC3\xA9 du Nord") << true;
    // The two accented letters differ only in case, yet don't match: folding is limited to the
    // ASCII letters.
    QTest::newRow("UTF-8: only a to z fold") << QByteArray("CAF\xC3\x89") << QByteArray("caf\xC3\xA9") << false;
    QTest::newRow("not UTF-8: ? is one byte") << QByteArray("Caf?") << QByteArray("Caf\xE9") << true;
    // The stray last byte makes the whole SSID invalid UTF-8, so all of it is compared byte by
    // byte: three bytes for three question marks. Read as characters, the valid pair would use up
    // only one mark.
    QTest::newRow("not UTF-8: a cut sequence") << QByteArray("Caf???") << QByteArray("Caf\xC3\xA9\xC3") << true;
    // An empty pattern isn't a wildcard; it matches the empty SSID and no other.
    QTest::newRow("empty pattern") << QByteArray() << QByteArray("x") << false;
    QTest::newRow("empty pattern, empty SSID") << QByteArray() << QByteArray() << true;
}

void TestReadExclusions::ssidPattern()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, ssid);
    QFETCH(bool, matches);
    QCOMPARE(MatchesSsidPattern(pattern.toStdString(), ssid.toStdString()), matches);
}

// Items are expected in list order, which here follows the names and not the order of the rows in
// the file. Summary texts are compared whole, so a change of wording or of the order of the parts
// shows up here.
void TestReadExclusions::openLeavesOut_data()
{
    QTest::addColumn<ReadExclusions>("exclusions");
    QTest::addColumn<QByteArrayList>("items");
    QTest::addColumn<QByteArray>("summary");

    const QByteArray near = "00:00:00:00:00:01  6 near";
    const QByteArray home = "00:00:00:00:00:02  6 home";
    const QByteArray cabin1 = "00:00:00:00:00:03  6 Cabin_NoMap";
    const QByteArray cabin2 = "00:00:00:00:00:04  6 cabin_nomap";
    const QByteArray guest1 = "00:00:00:00:00:05  6 Guest";
    const QByteArray guest2 = "00:00:00:00:00:06  6 guest";
    const QByteArray far = "00:00:00:00:00:07  6 far";

    // Keeps the two _nomap networks in, so that the rows built on it show the effect of areas
    // alone.
    ReadExclusions keepAll;
    keepAll.KeepNoMap = true;
    QTest::newRow("nothing left out") << keepAll << QByteArrayList{cabin1, cabin2, far, guest1, guest2, home, near}
                                      << QByteArray("9 observations, 7 access points");
    QTest::newRow("the default: _nomap left out")
        << ReadExclusions() << QByteArrayList{far, guest1, guest2, home, near}
        << QByteArray("7 observations, 5 access points; 2 access points that ask not to be mapped left out");
    // Rows 1, 3 and 8 go, leaving 6 of 9 observations. "near" and "guest" each keep a row
    // elsewhere, so only "home" disappears from the list.
    ReadExclusions home100 = keepAll;
    home100.Areas = {kHome};
    QTest::newRow("home: an access point seen only there is not listed")
        << home100 << QByteArrayList{cabin1, cabin2, far, guest1, guest2, near}
        << QByteArray("6 observations, 6 access points; 3 observations in excluded areas left out");
    // The guests have three rows but count as two access points. With the two _nomap rows also
    // gone, 9 - 2 - 3 leaves 4 observations. The second pattern matches nothing and must do no
    // harm.
    ReadExclusions guests;
    guests.SsidPatterns = {"gu*t", "nothing?"};
    QTest::newRow("a pattern, counted per access point")
        << guests << QByteArrayList{far, home, near}
        << QByteArray("4 observations, 3 access points; 2 access points that ask not to be mapped left out; "
                      "2 access points excluded by name left out");
    // Each row is counted under one reason. The guest row at home counts under its name, so the
    // areas account for two observations and not three: 9 - 2 - 3 - 2 leaves 2.
    ReadExclusions all = guests;
    all.Areas = {kHome, {"", 40, -100, 5}};
    all.SsidPatterns.push_back("*_NOMAP");  // told as asking, before the patterns
    QTest::newRow("areas and names")
        << all << QByteArrayList{far, near}
        << QByteArray("2 observations, 2 access points; 2 observations in excluded areas left out; 2 access points "
                      "that ask not to be mapped left out; 2 access points excluded by name left out");
    // The farthest rows lie 0.2 degrees or about 22 km north, well inside 50 km, so nothing
    // remains.
    ReadExclusions wide = keepAll;
    wide.Areas = {{"county", 47.6, -91, 50000}};
    QTest::newRow("the survey wholly inside") << wide << QByteArrayList{}
                                              << QByteArray("0 observations, 0 access points; 9 observations in "
                                                            "excluded areas left out");
}

void TestReadExclusions::openLeavesOut()
{
    QFETCH(ReadExclusions, exclusions);
    QFETCH(QByteArrayList, items);
    QFETCH(QByteArray, summary);
    LoadOptions options;
    options.Exclusions = exclusions;
    const auto opened = Open(Survey(), options);
    const SurveyData& survey = opened->Survey;
    const SelectorList& list = opened->List;
    // Holds for the row that leaves out the entire survey too: an empty list is still a successful
    // open.
    QCOMPARE(int(opened->Result.Status), int(OpenStatus::Opened));
    QCOMPARE(ItemTexts(list), items);
    QCOMPARE(QByteArray::fromStdString(SurveySummaryText(survey.Summary, survey.FileNames)), summary);
    // The table holds what is listed and nothing else.
    std::int32_t records = 0;
    // Summing the records of the items shows that no left-out observation stays behind in the
    // table without an item pointing to it.
    for (const SelectorItem& item : list)
        records += item.RecordCount;
    QCOMPARE(records, survey.PointCount);
}

// The strongest and the first observation of "near" are at home: Strongest
// and First take the ones away from it.
void TestReadExclusions::pointSelectionNeverSeesExcluded()
{
    // Exclusion has to come before selection. Were the first or strongest row picked beforehand,
    // the one at home (-40 against -70) would be chosen and then dropped, and "near" would vanish.
    for (const PointSelection selection : {PointSelection::First, PointSelection::Strongest}) {
        LoadOptions options;
        options.Exclusions.Areas = {kHome};
        const auto opened = Open(Survey(), options, selection);
        const SurveyData& survey = opened->Survey;
        const SelectorList& list = opened->List;
        const auto near = std::find_if(list.begin(), list.end(), [](const SelectorItem& item) {
            return item.Text.ends_with(" near");
        });
        // QVERIFY returns from the test on failure, so the end iterator is not dereferenced below.
        QVERIFY(near != list.end());
        QCOMPARE(near->RecordCount, 1);
        QCOMPARE(QByteArray(survey.PointTable[near->FirstRecord].Latitude), QByteArray("47.6"));
    }
}

// Observations as read from a file: the rough reading of the position must
// not decide at an edge, and a position that is no fix lies in no area.
void TestReadExclusions::observationAtTheEdge_data()
{
    QTest::addColumn<QByteArray>("latitude");
    QTest::addColumn<QByteArray>("longitude");
    QTest::addColumn<ExcludedArea>("area");
    QTest::addColumn<bool>("keepNoFix");
    QTest::addColumn<int>("leftOut");        // observations in the area
    QTest::addColumn<int>("placedLeftOut");  // access points placed in it
    // Computed rather than written as 100.0756, so that the radius equals the distance to the last
    // bit.
    const double edge = SphereDistance(47.5, -91, 47.5009, -91);
    QTest::newRow("on the edge") << QByteArray("47.5009") << QByteArray("-91") << ExcludedArea{"", 47.5, -91, edge}
                                 << false << 1 << 0;
    // Read, but placed where it was seen: within the centimetre that
    // writing the place may move it, so not shown.
    QTest::newRow("just beyond the edge") << QByteArray("47.5009") << QByteArray("-91")
                                          << ExcludedArea{"", 47.5, -91, std::nextafter(edge, 0.0)} << false << 0 << 1;
    // Farther out than the centimetre allowed for writing the place, so the access point is kept.
    QTest::newRow("5 cm beyond the edge") << QByteArray("47.5009") << QByteArray("-91")
                                          << ExcludedArea{"", 47.5, -91, edge - 0.05} << false << 0 << 0;
    QTest::newRow("many digits, on the edge")
        << QByteArray("47.500900000000000") << QByteArray("-91.00000000000000") << ExcludedArea{"", 47.5, -91, edge}
        << false << 1 << 0;
    // The point is the area's very centre, yet it isn't left out: 0,0 counts as no fix. keepNoFix
    // is on so that it stays in the list and can be counted.
    QTest::newRow("no fix at 0,0 in an area there") << QByteArray("0.0") << QByteArray("0.0")
                                                    << ExcludedArea{"", 0, 0, 1000} << true << 0 << 0;
    // About a centimetre past the pole in plain arithmetic, which would be well inside the 1 km
    // area, but a latitude over 90 is no position.
    QTest::newRow("beyond 90 degrees, kept as no fix") << QByteArray("90.0000001") << QByteArray("10")
                                                       << ExcludedArea{"", 90, 0, 1000} << true << 0 << 0;
    QTest::newRow("at the pole") << QByteArray("90") << QByteArray("10") << ExcludedArea{"", 90, 0, 1} << false << 1 << 0;
}

// With a single row in the file, at most one of the two counts is 1, and the list holds the access
// point exactly when both are 0. This tells leaving out an observation apart from leaving out an
// access point placed in the area.
void TestReadExclusions::observationAtTheEdge()
{
    QFETCH(QByteArray, latitude);
    QFETCH(QByteArray, longitude);
    QFETCH(ExcludedArea, area);
    QFETCH(bool, keepNoFix);
    QFETCH(int, leftOut);
    QFETCH(int, placedLeftOut);
    LoadOptions options;
    options.KeepNoFix = keepNoFix;
    options.Exclusions.Areas = {area};
    const auto opened = Open(kWigleHead + Row("00:00:00:00:00:01", "a", 1, -40, latitude, longitude), options);
    QCOMPARE(int(opened->Survey.Summary.AreaLeftOut), leftOut);
    QCOMPARE(int(opened->Survey.Summary.PlacedInAreaLeftOut), placedLeftOut);
    QCOMPARE(int(opened->List.size()), 1 - leftOut - placedLeftOut);
}

QTEST_APPLESS_MAIN(TestReadExclusions)
#include "tst_read_exclusions.moc"
