/*
 * Checks the text of a PCX5 waypoint file in three layers: the fixed header, the conversion of
 * decimal degrees to degrees and minutes, and the complete waypoint line. Expected values are
 * either spelled out or built with plain strtod and printf steps, so the formatter is never
 * compared with itself. The header and the lines are tied together by TitleColumn, which finds
 * where a title stands so that the field below it can be checked at the same column.
 */
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pcx5_format.h"
#include "export_test_support.h"

using namespace brisolde;

namespace {

// The two precisions act differently: %-6.6d fills with zeros to six digits (5 gives 000005) but
// lets a longer number grow, while %-41.41s both pads and cuts to 41. With an 11-character
// latitude, a 12-character longitude and an identifier from 0 to 999999, the line has 121
// characters.
const char* const kWaypointFormat =
    "W  %-6.6d %s %s 27-OCT-04 00:00:00 -9999 %-41.41s0.00000e+00        %c";

// FormatDegMin's steps as plainly as they can be written: strtod, then
// single precision, then printf.
QByteArray ReferenceDegMin(const char* text, bool isLatitude)
{
    // Narrowing to float before any arithmetic decides the last digits. Near 74 degrees
    // neighbouring floats are about 7.6e-6 apart, so -73.9834100 gives 59.00482 minutes where
    // exact arithmetic gives 59.00460.
    const float value = static_cast<float>(std::strtod(text, nullptr));
    // The value must fit an int. That holds for the coordinates within 180 degrees that
    // degMinMatchesPrintf passes in; huge and overflowing inputs are checked against literals in
    // degMin.
    const int degrees = static_cast<int>(value);
    // Taking both magnitudes first keeps the fraction positive on either side of zero: -0.5 gives
    // 0.5 - 0 = 0.5, hence 30 minutes.
    const float degreeFraction = std::fabs(value) - std::fabs(static_cast<float>(degrees));
    const float minutes = degreeFraction * 60.0f;
    const int wholeMinutes = static_cast<int>(minutes);
    const float minuteFraction = minutes - static_cast<float>(wholeMinutes);
    // The cast cuts after five decimals and does not round: for -0.0014 the minutes are just under
    // 0.084, which gives 08399 and not 08400.
    const int decimals = static_cast<int>(static_cast<double>(minuteFraction) * 100000.0);
    char buffer[64];
    // The letter depends on the value, not on the whole degrees, which are 0 for -0.5 and would
    // lose the south. Negative zero is not less than zero, so it gets N or E.
    if (isLatitude)
        std::snprintf(buffer, sizeof buffer, "%c%02d%02d.%05d", value < 0 ? 'S' : 'N', std::abs(degrees),
                      wholeMinutes, decimals);
    else
        std::snprintf(buffer, sizeof buffer, "%c%03d%02d.%05d", value < 0 ? 'W' : 'E', std::abs(degrees),
                      wholeMinutes, decimals);
    return buffer;
}

// Start column (counting from 1) of a title in the header's last line.
int TitleColumn(const char* title)
{
    const QByteArray header = QByteArray::fromStdString(std::string(kPcx5Header));
    const QByteArray titles = header.split('\n').at(9);
    // A missing title gives -1 + 1 = 0, which is no valid column. The first match counts, so a
    // title must not also occur earlier in the line.
    return titles.indexOf(title) + 1;
}

}  // namespace

// Qt Test pairs a test with its _data slot by name, so both must be renamed together. The tests
// without such a slot run once.
class TestPcx5Format : public QObject {
    Q_OBJECT

private slots:
    void headerLines_data();
    void headerLines();
    void headerTitleColumns_data();
    void headerTitleColumns();
    void degMin_data();
    void degMin();
    void degMinMatchesPrintf();
    void waypointLine_data();
    void waypointLine();
    void workedExample();
    void waypointColumns();
};

// Rows hold a line number counted from 0 and the line's text without its newline. Blank lines
// count too: losing one would shift every row after it.
void TestPcx5Format::headerLines_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("software") << 0 << QByteArray("H  SOFTWARE NAME & VERSION");
    QTest::newRow("version") << 1 << QByteArray("I  PCX5 2.09");
    QTest::newRow("blank after version") << 2 << QByteArray();
    QTest::newRow("datum titles") << 3
        << QByteArray("H  R DATUM                IDX DA            DF            DX            DY            DZ");
    QTest::newRow("datum") << 4
        << QByteArray("M  G WGS 84               121 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00 "
                      "+0.000000e+00");
    QTest::newRow("blank after datum") << 5 << QByteArray();
    QTest::newRow("coordinate system") << 6 << QByteArray("H  COORDINATE SYSTEM");
    QTest::newRow("degrees and minutes") << 7 << QByteArray("U  LAT LON DM");
    QTest::newRow("blank after system") << 8 << QByteArray();
    QTest::newRow("waypoint titles") << 9
        << QByteArray("H  IDNT   LATITUDE    LONGITUDE    DATE      TIME     ALT   DESCRIPTION                       "
                      "       PROXIMITY     SYMBOL ;waypts");
}

void TestPcx5Format::headerLines()
{
    QFETCH(int, index);
    QFETCH(QByteArray, text);

    const QByteArray header = QByteArray::fromStdString(std::string(kPcx5Header));
    // These checks on the whole header come before the lookup because a failed QCOMPARE leaves the
    // function, so lines.at(index) is reached only when all ten lines exist.
    QCOMPARE(header.size(), 397);
    QVERIFY(!header.contains('\r'));
    QVERIFY(header.endsWith('\n'));
    // Without chopping the final newline, split would add an empty eleventh element.
    const QByteArrayList lines = header.chopped(1).split('\n');
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines.at(index), text);
}

// The numbers follow from the widths of the line: IDNT at 4 comes after the three characters of
// the record type, and PROXIMITY at 102 is DESCRIPTION at 61 plus its 41 columns.
void TestPcx5Format::headerTitleColumns_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<int>("column");

    QTest::newRow("IDNT") << QByteArray("IDNT") << 4;
    QTest::newRow("LATITUDE") << QByteArray("LATITUDE") << 11;
    QTest::newRow("LONGITUDE") << QByteArray("LONGITUDE") << 23;
    QTest::newRow("DATE") << QByteArray("DATE") << 36;
    QTest::newRow("TIME") << QByteArray("TIME") << 46;
    QTest::newRow("ALT") << QByteArray("ALT") << 55;
    QTest::newRow("DESCRIPTION") << QByteArray("DESCRIPTION") << 61;
    QTest::newRow("PROXIMITY") << QByteArray("PROXIMITY") << 102;
    QTest::newRow("SYMBOL") << QByteArray("SYMBOL") << 116;
    QTest::newRow(";waypts") << QByteArray(";waypts") << 123;
}

void TestPcx5Format::headerTitleColumns()
{
    QFETCH(QByteArray, title);
    QFETCH(int, column);
    QCOMPARE(TitleColumn(title.constData()), column);
}

// The expected text is a letter, the degrees, two digits of minutes and five decimals. For
// 40.7564200 the fraction gives 0.75642 * 60 = 45.3852, hence N4045.38520.
void TestPcx5Format::degMin_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isLatitude");
    QTest::addColumn<QByteArray>("expected");

    // The table of worked conversions.
    QTest::newRow("40.7564200 latitude") << QByteArray("40.7564200") << true << QByteArray("N4045.38520");
    QTest::newRow("-73.9834100 longitude") << QByteArray("-73.9834100") << false << QByteArray("W07359.00482");
    QTest::newRow("-122.4194 longitude, float digits") << QByteArray("-122.4194") << false
                                                       << QByteArray("W12225.16418");
    QTest::newRow("-33.8688 latitude, float digits") << QByteArray("-33.8688") << true << QByteArray("S3352.12806");
    QTest::newRow("151.2093 longitude") << QByteArray("151.2093") << false << QByteArray("E15112.55828");
    QTest::newRow("-0.5 latitude keeps south") << QByteArray("-0.5") << true << QByteArray("S0030.00000");
    QTest::newRow("-0.0014 longitude keeps west") << QByteArray("-0.0014") << false << QByteArray("W00000.08399");
    QTest::newRow("89.9999999 is 90 as a float") << QByteArray("89.9999999") << true << QByteArray("N9000.00000");
    QTest::newRow("0.9999999 truncated, not rounded") << QByteArray("0.9999999") << true
                                                      << QByteArray("N0059.99999");
    QTest::newRow("12 latitude") << QByteArray("12") << true << QByteArray("N1200.00000");
    QTest::newRow("empty latitude") << QByteArray() << true << QByteArray("N0000.00000");

    // Hemispheres and zero.
    QTest::newRow("-0.5 longitude") << QByteArray("-0.5") << false << QByteArray("W00030.00000");
    QTest::newRow("0 latitude") << QByteArray("0") << true << QByteArray("N0000.00000");
    QTest::newRow("0 longitude") << QByteArray("0") << false << QByteArray("E00000.00000");
    QTest::newRow("-0 latitude") << QByteArray("-0") << true << QByteArray("N0000.00000");
    QTest::newRow("-0 longitude") << QByteArray("-0.0000000") << false << QByteArray("E00000.00000");
    QTest::newRow("-180 longitude") << QByteArray("-180") << false << QByteArray("W18000.00000");
    QTest::newRow("empty longitude") << QByteArray() << false << QByteArray("E00000.00000");

    // Read like strtod: white space, sign, point, exponent, trailing text.
    QTest::newRow("leading white space and plus") << QByteArray(" \t+12.5") << true << QByteArray("N1230.00000");
    QTest::newRow("text after the number") << QByteArray("12.5abc") << true << QByteArray("N1230.00000");
    QTest::newRow("leading point") << QByteArray(".5") << true << QByteArray("N0030.00000");
    QTest::newRow("trailing point") << QByteArray("-7.") << false << QByteArray("W00700.00000");
    QTest::newRow("exponent") << QByteArray("-1.25e1") << false << QByteArray("W01230.00000");
    QTest::newRow("no number") << QByteArray("abc") << true << QByteArray("N0000.00000");
    QTest::newRow("lone sign") << QByteArray("-") << false << QByteArray("E00000.00000");
    QTest::newRow("many digits") << QByteArray("40.756420000000000000000000001") << true
                                 << QByteArray("N4045.38520");

    // Degrees of more than six digits are outside the format: held at
    // 999999 so that the text stays within 15 characters.
    QTest::newRow("huge longitude") << QByteArray("-12345678") << false << QByteArray("W99999900.00000");
    QTest::newRow("seven degree digits") << QByteArray("1234567.25") << false << QByteArray("E99999900.00000");
    // 999998 is still under the limit, so the half degree survives as 30 minutes; beyond the limit
    // the minutes become zero as well. One letter, six degree digits and eight characters of
    // minutes make the 15.
    QTest::newRow("six degree digits") << QByteArray("-999998.5") << true << QByteArray("S99999830.00000");
    QTest::newRow("overflowing latitude") << QByteArray("1e400") << true << QByteArray("N99999900.00000");
    // The number is too small for a double and reads as zero, so the minus sign has no effect,
    // unlike -0.0014 above, which keeps its W.
    QTest::newRow("underflowing latitude") << QByteArray("-1e-400") << true << QByteArray("N0000.00000");
}

void TestPcx5Format::degMin()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, isLatitude);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(FormatDegMin(text.toStdString(), isLatitude)), expected);
}

// The fast reading and digit writing against strtod and printf, over
// coordinates of every size and number of decimals.
void TestPcx5Format::degMinMatchesPrintf()
{
    // The fixed seed gives the same texts in each run, so a failure can be repeated. Unsigned
    // arithmetic wraps at 64 bits, which the generator relies on.
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly. Dividing by 2 to
        // the power 53 below then gives a number from 0 up to, but not including, 1.
        return state >> 11;
    };
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        const double unit = static_cast<double>(next()) / 9007199254740992.0;
        // Dividing the range of -180 to 180 by 1, 10, 100 or 1000 brings in many values with zero
        // whole degrees, where sign and leading zeros matter.
        const double value = (unit * 2.0 - 1.0) * 180.0 / std::pow(10.0, static_cast<double>(next() % 4));
        // From 0 to 22 decimals, so some texts have no point and others more digits than a double
        // can hold. The longest has 27 characters and fits the buffer.
        const int decimals = static_cast<int>(next() % 23);
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        const bool isLatitude = (i & 1) != 0;
        const QByteArray actual = QByteArray::fromStdString(FormatDegMin(text, isLatitude));
        // Compared by hand so that the message can name the input text, which is different in each
        // round; QFAIL stops at the first mismatch.
        if (actual != ReferenceDegMin(text, isLatitude))
            QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3")
                                 .arg(QLatin1String(text), QLatin1String(actual),
                                      QLatin1String(ReferenceDegMin(text, isLatitude)))));
    }
}

// Description and symbol are the expected results, the other columns are input. Bit n of
// channelBits means channel n, so 64 gives 6. The symbol is 3 only if the WEP option is on and
// flag 0x10 is set.
void TestPcx5Format::waypointLine_data()
{
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<uint>("channelBits");
    QTest::addColumn<int>("identifier");
    QTest::addColumn<bool>("channel");
    QTest::addColumn<bool>("withSsid");
    QTest::addColumn<bool>("withMac");
    QTest::addColumn<bool>("wep");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<char>("symbol");

    const QByteArray mac("00:0a:1b:2c:3d:4e");
    QTest::newRow("all parts, WEP access point") << QByteArray("linksys") << mac << 0x11u << 64u << 5 << true
        << true << true << true << QByteArray("6 linksys 00:0a:1b:2c:3d:4e") << '3';
    QTest::newRow("identifier 0") << QByteArray("linksys") << mac << 0x01u << 64u << 0 << true << true << true
        << true << QByteArray("6 linksys 00:0a:1b:2c:3d:4e") << '2';
    QTest::newRow("seven-digit identifier") << QByteArray("linksys") << mac << 0x01u << 64u << 1234567 << true
        << true << true << true << QByteArray("6 linksys 00:0a:1b:2c:3d:4e") << '2';
    // The space after the SSID stays even with the MAC off, but in the finished line it merges
    // with the padding.
    QTest::newRow("ten-digit identifier") << QByteArray("linksys") << mac << 0x01u << 64u << 2147483647 << false
        << true << false << false << QByteArray("linksys ") << '2';
    QTest::newRow("all options off") << QByteArray("linksys") << mac << 0x10u << 64u << 7 << false << false
        << false << false << QByteArray() << '2';
    // 0xEF sets every bit of the low byte except 0x10, so none of the others may change the
    // symbol.
    QTest::newRow("WEP option, flag clear") << QByteArray("linksys") << mac << 0xEFu << 64u << 7 << false << false
        << false << true << QByteArray() << '2';
    QTest::newRow("WEP flag, option off") << QByteArray("linksys") << mac << 0x10u << 64u << 7 << false << false
        << false << false << QByteArray() << '2';
    QTest::newRow("channel only") << QByteArray("linksys") << mac << 0u << 64u << 7 << true << false << false
        << false << QByteArray("6 ") << '2';
    QTest::newRow("channel of a word of 0") << QByteArray("linksys") << mac << 0u << 0u << 7 << true << false
        << false << false << QByteArray("0 ") << '2';
    QTest::newRow("MAC only") << QByteArray("linksys") << mac << 0u << 64u << 7 << false << false << true << false
        << mac << '2';
    // Channel, SSID and their spaces take 2 + 35 + 1 = 38 characters. The MAC is filled in only up
    // to 40, one less than the field's 41, so two characters remain.
    QTest::newRow("SSID of 35 leaves room for two MAC characters")
        << QByteArray(35, 's') << mac << 0u << 64u << 7 << true << true << true << false
        << QByteArray("6 " + QByteArray(35, 's') + " 00") << '2';
    // 2 + 37 + 1 = 40 already reaches the limit for the MAC.
    QTest::newRow("SSID of 37 leaves no room for the MAC")
        << QByteArray(37, 's') << mac << 0u << 64u << 7 << true << true << true << false
        << QByteArray("6 " + QByteArray(37, 's') + " ") << '2';
    // Channel and SSID may use all 41 columns: 3 for the channel and its space, then 38 of the 39
    // SSID characters.
    QTest::newRow("channel 11 and SSID of 39 cut at 41")
        << QByteArray(39, 's') << mac << 0u << (1u << 11) << 7 << true << true << true << false
        << QByteArray("11 " + QByteArray(38, 's')) << '2';
}

// The line equals what the printf format gives for the description and
// symbol named in the row.
void TestPcx5Format::waypointLine()
{
    QFETCH(QByteArray, ssid);
    QFETCH(QByteArray, mac);
    QFETCH(uint, flags);
    QFETCH(uint, channelBits);
    QFETCH(int, identifier);
    QFETCH(bool, channel);
    QFETCH(bool, withSsid);
    QFETCH(bool, withMac);
    QFETCH(bool, wep);
    QFETCH(QByteArray, description);
    QFETCH(char, symbol);

    const TSurveyPoint point = MakeRecord("-33.8688", "151.2093", ssid.constData(), mac.constData(), "01:00:00",
                                          50, 20, flags, channelBits);
    const QByteArray line = QByteArray::fromStdString(
        FormatWaypointLine(point, identifier, WaypointOptions{channel, withSsid, withMac, wep}));

    char expected[256];
    std::snprintf(expected, sizeof expected, kWaypointFormat, identifier, "S3352.12806", "E15112.55828",
                  description.constData(), symbol);
    QCOMPARE(line, QByteArray(expected));
    // Only digits beyond six lengthen the line: 1234567 gives 122 characters and 2147483647 gives
    // 125.
    const int extraDigits = std::max(0, int(QByteArray::number(identifier).size()) - 6);
    QCOMPARE(line.size(), 121 + extraDigits);
}

void TestPcx5Format::workedExample()
{
    const TSurveyPoint point = MakeRecord("40.7564200", "-73.9834100", "linksys", "00:0a:1b:2c:3d:4e",
                                          "01:00:00", 62, 30, kWepFlag, 64);
    // The description has 2 + 7 + 1 + 17 = 27 characters, so 14 spaces fill its 41 columns. The
    // line shows 00:00:00 although the record is made with 01:00:00.
    const QByteArray expected = "W  000005 N4045.38520 W07359.00482 27-OCT-04 00:00:00 -9999 "
                                "6 linksys 00:0a:1b:2c:3d:4e" + QByteArray(14, ' ') + "0.00000e+00"
                                + QByteArray(8, ' ') + "3";
    QCOMPARE(QByteArray::fromStdString(FormatWaypointLine(point, 5, WaypointOptions{true, true, true, true})),
             expected);
}

// Every field of a waypoint line starts in the column of its title; the
// description fills the 41 columns up to the proximity.
void TestPcx5Format::waypointColumns()
{
    const TSurveyPoint point = MakeRecord("-0.5", "-122.4194", "net", "00:0a:1b:2c:3d:4e", "01:00:00", 62, 30,
                                          kWepFlag, 2);
    const QByteArray line =
        QByteArray::fromStdString(FormatWaypointLine(point, 42, WaypointOptions{true, true, true, true}));
    QCOMPARE(line.size(), 121);
    // Columns count from 1 but mid counts from 0. Where a blank follows a field, the widths below
    // include it, so a value that runs too long fails.
    const auto field = [&line](int column, int width) { return line.mid(column - 1, width); };

    QCOMPARE(field(1, 3), QByteArray("W  "));
    QCOMPARE(field(TitleColumn("IDNT"), 6), QByteArray("000042"));
    QCOMPARE(field(TitleColumn("LATITUDE"), 12), QByteArray("S0030.00000 "));
    QCOMPARE(field(TitleColumn("LONGITUDE"), 13), QByteArray("W12225.16418 "));
    QCOMPARE(field(TitleColumn("DATE"), 10), QByteArray("27-OCT-04 "));
    QCOMPARE(field(TitleColumn("TIME"), 9), QByteArray("00:00:00 "));
    QCOMPARE(field(TitleColumn("ALT"), 6), QByteArray("-9999 "));
    QCOMPARE(field(TitleColumn("DESCRIPTION"), 41), QByteArray("1 net 00:0a:1b:2c:3d:4e").leftJustified(41));
    QCOMPARE(field(TitleColumn("PROXIMITY"), 11), QByteArray("0.00000e+00"));
    QCOMPARE(field(113, 8), QByteArray(8, ' '));
    // The symbol stands at 121, five columns to the right of where its title starts, so its place
    // is given as a number and not through TitleColumn.
    QCOMPARE(field(121, 1), QByteArray("3"));
}

QTEST_APPLESS_MAIN(TestPcx5Format)
#include "tst_export_pcx5_format.moc"
