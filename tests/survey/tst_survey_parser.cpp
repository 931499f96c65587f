#include <QTest>

#include <cstring>

#include "survey_lines.h"
#include "survey_parser.h"

using namespace brisolde;

namespace {

const char kGood[] =
    "N 47.7111183\tW 91.0121750\t( linksys )\tBSS\t( 0f:06:25:77:0d:1f )\t01:22:09 (GMT)\t"
    "[ 24 73 49 ]\t# (  )\t0011\t00000040\t100\t110\t6";

QByteArray Field(const char* text) { return QByteArray(text); }

}  // namespace

class TestSurveyParser : public QObject {
    Q_OBJECT

private slots:
    void recordLines_data();
    void recordLines();
    void badLines_data();
    void badLines();
    void longTextsAreCut();
    void lineKinds_data();
    void lineKinds();
    void extendedFieldsSwitchOff();
    void stopsAtBadLine();
};

void TestSurveyParser::recordLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("latitude");
    QTest::addColumn<QByteArray>("longitude");
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QList<int>>("triple");  // SNR, Signal, Noise
    QTest::addColumn<QList<uint>>("extended"); // Flags, ChannelBits
    QTest::addColumn<bool>("keepsExtended");

    QTest::newRow("scanner line") << QByteArray(kGood) << Field("47.7111183") << Field("-91.0121750")
                                  << Field("linksys") << Field("0f:06:25:77:0d:1f") << Field("01:22:09")
                                  << QList<int>{24, 73, 49} << QList<uint>{0x11, 0x40} << true;
    QTest::newRow("south and west signs")
        << QByteArray("S 33.8 W 151.2 ( x ) ( m ) 1 [ 1 2 3 ] 0 0") << Field("-33.8") << Field("-151.2")
        << Field("x") << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{0, 0} << false;
    QTest::newRow("north and east, no signs")
        << QByteArray("N 33.8 E 151.2 ( x ) ( m ) 1 [ 1 2 3 ] 0 0") << Field("33.8") << Field("151.2")
        << Field("x") << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{0, 0} << false;
    QTest::newRow("second character never looked at")
        << QByteArray("N40.5 E 1 ( x ) ( m ) 1 [ 1 2 3 ]") << Field("0.5") << Field("1") << Field("x")
        << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{0, 0} << false;
    QTest::newRow("name keeps first word") << QByteArray("N 1 E 2 ( My Net ) ( m ) 1 [ 1 2 3 ] ) 1 2")
                                           << Field("1") << Field("2") << Field("My") << Field("m") << Field("1")
                                           << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    QTest::newRow("leading underscore dropped") << QByteArray("N 1 E 2 ( _lab ) ( m ) 1 [ 1 2 3 ] ) 1 2")
                                                << Field("1") << Field("2") << Field("lab") << Field("m")
                                                << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    QTest::newRow("parenthesis inside a name stays")
        << QByteArray("N 1 E 2 ( a(b) ) ( m ) 1 [ 1 2 3 ] ) 1 2") << Field("1") << Field("2") << Field("a(b)")
        << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    QTest::newRow("empty name takes the next word")
        << QByteArray("N 1\tE 2\t(  )\tBSS\t( m )\t01:02:03 (GMT)\t[ 1 2 3 ]\t# (  )\t0001\t00000002")
        << Field("1") << Field("2") << Field("BSS") << Field("m") << Field("01:02:03")
        << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    QTest::newRow("high bytes belong to the name")
        << QByteArray("N 1 E 2 ( \xC3\xA9t\xC3\xA9 ) ( m ) 1 [ 1 2 3 ] ) 1 2") << Field("1") << Field("2")
        << Field("t\xC3\xA9") << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    QTest::newRow("triple without blanks") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [25 78 53] ) 1 2")
                                           << Field("1") << Field("2") << Field("x") << Field("m") << Field("1")
                                           << QList<int>{25, 78, 53} << QList<uint>{1, 2} << true;
    QTest::newRow("negative numbers") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ -5 +6 -7 ] ) 1 2") << Field("1")
                                      << Field("2") << Field("x") << Field("m") << Field("1")
                                      << QList<int>{-5, 6, -7} << QList<uint>{1, 2} << true;
    QTest::newRow("missing numbers are 0") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ 7 z 9 ] ) 1") << Field("1")
                                           << Field("2") << Field("x") << Field("m") << Field("1")
                                           << QList<int>{7, 0, 0} << QList<uint>{1, 0} << true;
    QTest::newRow("hex words with prefix") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ 1 2 3 ] )0x1F 0X10")
                                           << Field("1") << Field("2") << Field("x") << Field("m") << Field("1")
                                           << QList<int>{1, 2, 3} << QList<uint>{0x1F, 0x10} << true;
    QTest::newRow("numbers out of range held at the limits")
        << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ 99999999999 -99999999999 0 ] ) 123456789ab 1") << Field("1")
        << Field("2") << Field("x") << Field("m") << Field("1") << QList<int>{INT32_MAX, INT32_MIN, 0}
        << QList<uint>{0xFFFFFFFFu, 1} << true;
    QTest::newRow("no closing parenthesis") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ 1 2 3 ] 1 2") << Field("1")
                                            << Field("2") << Field("x") << Field("m") << Field("1")
                                            << QList<int>{1, 2, 3} << QList<uint>{0, 0} << false;
    QTest::newRow("empty latitude and longitude") << QByteArray("N  E  ( x ) ( m ) 1 [ 1 2 3 ] ) 1 2")
                                                  << Field("") << Field("") << Field("x") << Field("m")
                                                  << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    QTest::newRow("time stops at a letter") << QByteArray("N 1 E 2 ( x ) ( m ) ab12:3x4 [ 1 2 3 ] ) 1 2")
                                            << Field("1") << Field("2") << Field("x") << Field("m") << Field("12:3")
                                            << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
}

void TestSurveyParser::recordLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, latitude);
    QFETCH(QByteArray, longitude);
    QFETCH(QByteArray, ssid);
    QFETCH(QByteArray, mac);
    QFETCH(QByteArray, time);
    QFETCH(QList<int>, triple);
    QFETCH(QList<uint>, extended);
    QFETCH(bool, keepsExtended);

    TSurveyPoint p;
    std::memset(&p, 0x5A, sizeof p);
    bool readExtended = true;
    QVERIFY(ParseRecordLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())), p,
                            readExtended));
    QCOMPARE(QByteArray(p.Latitude), latitude);
    QCOMPARE(QByteArray(p.Longitude), longitude);
    QCOMPARE(QByteArray(p.SSID), ssid);
    QCOMPARE(QByteArray(p.MAC), mac);
    QCOMPARE(QByteArray(p.Time), time);
    QCOMPARE(p.SNR, triple[0]);
    QCOMPARE(p.Signal, triple[1]);
    QCOMPARE(p.Noise, triple[2]);
    QCOMPARE(p.Flags, extended[0]);
    QCOMPARE(p.ChannelBits, extended[1]);
    QCOMPARE(readExtended, keepsExtended);
}

void TestSurveyParser::badLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("hemisphere letter alone") << QByteArray("N");
    QTest::newRow("ends after latitude") << QByteArray("N 47.1 ");
    QTest::newRow("lower-case w") << QByteArray("N 1 w 2 ( x ) ( m ) 1 [ 1 2 3 ]");
    QTest::newRow("letter after latitude not E or W") << QByteArray("N 1 X 2 ( x ) ( m ) 1 [ 1 2 3 ]");
    QTest::newRow("ends after longitude letter") << QByteArray("N 1 W");
    QTest::newRow("no network name") << QByteArray("N 1 W 2 ( ");
    QTest::newRow("name runs to the end") << QByteArray("N 1 W 2 ( x");
    QTest::newRow("no opening parenthesis") << QByteArray("N 1 W 2 x y m 1 [ 1 2 3 ]");
    QTest::newRow("no MAC") << QByteArray("N 1 W 2 ( x ) (   ");
    QTest::newRow("MAC runs to the end") << QByteArray("N 1 W 2 ( x ) ( m");
    QTest::newRow("no time digit") << QByteArray("N 1 W 2 ( x ) ( m ) [ ]");
    QTest::newRow("no bracket") << QByteArray("N 1 W 2 ( x ) ( m ) 12:00 (GMT)");
}

void TestSurveyParser::badLines()
{
    QFETCH(QByteArray, line);
    TSurveyPoint p{};
    bool readExtended = true;
    QVERIFY(!ParseRecordLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())), p,
                             readExtended));
}

void TestSurveyParser::longTextsAreCut()
{
    const std::string lat(30, '1');
    const std::string name(60, 'n');
    const std::string mac(30, 'm');
    const std::string time(20, '9');
    const std::string line = "S " + lat + " W " + lat + " ( " + name + " ) ( " + mac + " ) " + time
                             + " [ 1 2 3 ] ) 10 40" + std::string(5000, ' ') + "tail";
    TSurveyPoint p;
    std::memset(&p, 0x5A, sizeof p);
    bool readExtended = true;
    QVERIFY(ParseRecordLine(line, p, readExtended));
    QCOMPARE(QByteArray(p.Latitude), QByteArray("-" + QByteArray(18, '1')));
    QCOMPARE(QByteArray(p.Longitude), QByteArray("-" + QByteArray(18, '1')));
    QCOMPARE(QByteArray(p.SSID), QByteArray(39, 'n'));
    QCOMPARE(QByteArray(p.MAC), QByteArray(19, 'm'));
    QCOMPARE(QByteArray(p.Time), QByteArray(11, '9'));
    // Parsing goes on after the whole of each long text.
    QCOMPARE(p.SNR, 1);
    QCOMPARE(p.Flags, 0x10u);
    QCOMPARE(p.ChannelBits, 0x40u);
}

void TestSurveyParser::lineKinds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::newRow("comment") << QByteArray("# $Creator") << int(LineKind::Comment);
    QTest::newRow("end-of-file mark") << QByteArray("\x1A") << int(LineKind::Comment);
    QTest::newRow("north") << QByteArray("N") << int(LineKind::Record);
    QTest::newRow("south") << QByteArray("S 1") << int(LineKind::Record);
    QTest::newRow("empty") << QByteArray("") << int(LineKind::Bad);
    QTest::newRow("lower-case n") << QByteArray("n 1") << int(LineKind::Bad);
    QTest::newRow("leading space") << QByteArray(" N 1") << int(LineKind::Bad);
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFN 1") << int(LineKind::Bad);
}

void TestSurveyParser::lineKinds()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QCOMPARE(int(ClassifyLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())))), kind);
}

void TestSurveyParser::extendedFieldsSwitchOff()
{
    // The third record lacks ")": the first two keep their words, later
    // records get none even where their lines carry them.
    SurveyLineList lines;
    lines.Assign("# head\n"
                 "N 1 E 2 ( a ) ( m1 ) 1 [ 1 2 3 ] ) 10 2\n"
                 "N 1 E 2 ( b ) ( m2 ) 1 [ 1 2 3 ] ) 10 4\n"
                 "N 1 E 2 ( c ) ( m3 ) 1 [ 1 2 3 ] 10 4\n"
                 "N 1 E 2 ( d ) ( m4 ) 1 [ 1 2 3 ] ) 10 8\n");
    std::vector<TSurveyPoint> table(lines.Count());
    const ParseOutcome outcome = ParseSurvey(lines, table.data());
    QCOMPARE(outcome.errorLine, -1);
    QCOMPARE(outcome.recordCount, 4);
    QCOMPARE(outcome.hasExtendedFields, false);
    QCOMPARE(table[0].ChannelBits, 2u);
    QCOMPARE(table[1].ChannelBits, 4u);
    QCOMPARE(table[1].Flags, 0x10u);
    QCOMPARE(table[2].ChannelBits, 0u);
    QCOMPARE(table[3].ChannelBits, 0u);
    QCOMPARE(table[3].Flags, 0u);
}

void TestSurveyParser::stopsAtBadLine()
{
    // Line numbers count every line, comments included; a blank line is bad.
    SurveyLineList lines;
    lines.Assign("# a\r\nN 1 E 2 ( a ) ( m1 ) 1 [ 1 2 3 ] ) 1 2\r\n# b\r\nN 1 E 2 ( b ) ( m2 ) 1 [ 1 2 3 ] ) 1 2\r\n"
                 "\r\nN 1 E 2 ( c ) ( m3 ) 1 [ 1 2 3 ] ) 1 2\r\n");
    std::vector<TSurveyPoint> table(lines.Count());
    const ParseOutcome outcome = ParseSurvey(lines, table.data());
    QCOMPARE(outcome.errorLine, 4);
    QCOMPARE(outcome.recordCount, 2);
}

QTEST_APPLESS_MAIN(TestSurveyParser)
#include "tst_survey_parser.moc"
