/*
 * Drives the record-line parser, the line classifier, the whole-text loader and the coordinate
 * helpers with Qt Test tables. A slot whose name ends in _data fills a table, and the slot of the
 * same name without the ending runs once per row, fetching the columns by name. The parser tests
 * share no state: a run builds its own line and point, usually pre-filled with junk bytes, and
 * compares the fields afterwards. Two tests load several lines at once to check what carries over
 * from line to line, and the last pair checks that the ways of writing and classifying a position
 * agree.
 */
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "coordinate.h"
#include "record_text.h"
#include "survey_data.h"
#include "survey_parser.h"
#include "survey_records.h"

using namespace brisolde;

namespace {

// A full TAB-separated line. The signal triple, the parentheses after "#" and the two hex words
// are what the parser reads after the time; the last three numbers are compared by no test.
const char kGood[] =
    "N 47.7111183\tW 91.0121750\t( linksys )\tBSS\t( 0f:06:25:77:0d:1f )\t01:22:09 (GMT)\t"
    "[ 24 73 49 ]\t# (  )\t0011\t00000040\t100\t110\t6";

// Gives the cell the exact type of its column. A bare literal streamed into a row would be stored
// as a QString and would not match a QByteArray column.
QByteArray Field(const char* text) { return QByteArray(text); }

}  // namespace

// Qt Test finds the tests through the meta-object, so a new test must be declared under private
// slots, and its table slot must carry the same name plus _data.
class TestSurveyParser : public QObject {
    Q_OBJECT

private slots:
    void coordinateGrammar_data();
    void coordinateGrammar();
    void writtenPosition_data();
    void writtenPosition();
    void recordLines_data();
    void recordLines();
    void badLines_data();
    void badLines();
    void longTextsAreCut();
    void lineKinds_data();
    void lineKinds();
    void securityAndChannel_data();
    void securityAndChannel();
    void measuredValues_data();
    void measuredValues();
    void dateLines_data();
    void dateLines();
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
    // S and W become a leading minus in the stored text. No ")" follows the "]", so the extended
    // words stay 0 and the flag drops to false.
    QTest::newRow("south and west signs")
        << QByteArray("S 33.8 W 151.2 ( x ) ( m ) 1 [ 1 2 3 ] 0 0") << Field("-33.8") << Field("-151.2")
        << Field("x") << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{0, 0} << false;
    QTest::newRow("north and east, no signs")
        << QByteArray("N 33.8 E 151.2 ( x ) ( m ) 1 [ 1 2 3 ] 0 0") << Field("33.8") << Field("151.2")
        << Field("x") << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{0, 0} << false;
    // The character after the hemisphere letter is skipped unread. In "N40.5" that is the "4", so
    // the latitude starts at "0.5".
    QTest::newRow("second character never looked at")
        << QByteArray("N40.5 E 1 ( x ) ( m ) 1 [ 1 2 3 ]") << Field("0.5") << Field("1") << Field("x")
        << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{0, 0} << false;
    QTest::newRow("name in parentheses is whole") << QByteArray("N 1 E 2 ( My Net ) ( m ) 1 [ 1 2 3 ] ) 1 2")
                                                 << Field("1") << Field("2") << Field("My Net") << Field("m")
                                                 << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    // With TABs between the fields, a space, ")" and TAB together end the name, so blanks and "#"
    // inside it are kept.
    QTest::newRow("whole name up to space, parenthesis, TAB")
        << QByteArray("N 1\tE 2\t( My Network #3 )\tBSS\t( m )\t01:02:03 (GMT)\t[ 1 2 3 ]\t# (  )\t0001\t00000002")
        << Field("1") << Field("2") << Field("My Network #3") << Field("m") << Field("01:02:03")
        << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    // The ")" after "ap" has neither a space before it nor a TAB after it, so it does not end the
    // name.
    QTest::newRow("closing parenthesis inside a whole name")
        << QByteArray("N 1\tE 2\t( ap)x )\tBSS\t( m )\t01:02:03 (GMT)\t[ 1 2 3 ]\t# (  )\t0001\t00000002")
        << Field("1") << Field("2") << Field("ap)x") << Field("m") << Field("01:02:03") << QList<int>{1, 2, 3}
        << QList<uint>{1, 2} << true;
    // The name ends at the first " )", giving "a". The leftover "b )" is passed over on the way to
    // the "(" that opens the MAC.
    QTest::newRow("without a TAB pair the first space and parenthesis ends the name")
        << QByteArray("N 1 E 2 ( a )b ) ( m ) 1 [ 1 2 3 ] ) 1 2") << Field("1") << Field("2") << Field("a")
        << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    // Nothing stands between the opening "( " and the closing " )", so the name is empty. That is
    // a valid record, not a bad line.
    QTest::newRow("hidden network: empty name")
        << QByteArray("N 1\tE 2\t(  )\tBSS\t( m )\t01:02:03 (GMT)\t[ 1 2 3 ]\t# (  )\t0001\t00000002")
        << Field("1") << Field("2") << Field("") << Field("m") << Field("01:02:03")
        << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    QTest::newRow("leading underscore kept in parentheses") << QByteArray("N 1 E 2 ( _lab ) ( m ) 1 [ 1 2 3 ] ) 1 2")
                                                            << Field("1") << Field("2") << Field("_lab") << Field("m")
                                                            << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2}
                                                            << true;
    // Outside parentheses the name starts at the first letter or digit, which drops "_", and ends
    // at the next space. The word "net" is skipped while looking for the "(" of the MAC.
    QTest::newRow("name without parentheses: first word, from a letter or digit")
        << QByteArray("N 1 E 2 _lab net ( m ) 1 [ 1 2 3 ] ) 1 2") << Field("1") << Field("2") << Field("lab")
        << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    QTest::newRow("parenthesis inside a name stays")
        << QByteArray("N 1 E 2 ( a(b) ) ( m ) 1 [ 1 2 3 ] ) 1 2") << Field("1") << Field("2") << Field("a(b)")
        << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    // The bytes are the UTF-8 form of two accented letters and must come through unchanged. The
    // "t" is no hex digit, so it ends the escape before it.
    QTest::newRow("high bytes belong to the name")
        << QByteArray("N 1 E 2 ( \xC3\xA9t\xC3\xA9 ) ( m ) 1 [ 1 2 3 ] ) 1 2") << Field("1") << Field("2")
        << Field("\xC3\xA9t\xC3\xA9") << Field("m") << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    QTest::newRow("triple without blanks") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [25 78 53] ) 1 2")
                                           << Field("1") << Field("2") << Field("x") << Field("m") << Field("1")
                                           << QList<int>{25, 78, 53} << QList<uint>{1, 2} << true;
    // A leading plus is accepted here and dropped, whereas the coordinate grammar below refuses
    // one.
    QTest::newRow("negative numbers") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ -5 +6 -7 ] ) 1 2") << Field("1")
                                      << Field("2") << Field("x") << Field("m") << Field("1")
                                      << QList<int>{-5, 6, -7} << QList<uint>{1, 2} << true;
    // Reading stops at "z": the 9 behind it is not picked up, and both remaining numbers are 0. A
    // missing second hex word is also 0, but because the ")" is there the flag stays true.
    QTest::newRow("missing numbers are 0") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ 7 z 9 ] ) 1") << Field("1")
                                           << Field("2") << Field("x") << Field("m") << Field("1")
                                           << QList<int>{7, 0, 0} << QList<uint>{1, 0} << true;
    // The prefix may be written 0x or 0X, and the first word may follow the ")" without a blank.
    QTest::newRow("hex words with prefix") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ 1 2 3 ] )0x1F 0X10")
                                           << Field("1") << Field("2") << Field("x") << Field("m") << Field("1")
                                           << QList<int>{1, 2, 3} << QList<uint>{0x1F, 0x10} << true;
    // Signed numbers are held at the 32-bit limits, and the eleven-digit hex word at 0xFFFFFFFF.
    // The second word still reads as 1, so an overlong number is consumed whole and not split into
    // two.
    QTest::newRow("numbers out of range held at the limits")
        << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ 99999999999 -99999999999 0 ] ) 123456789ab 1") << Field("1")
        << Field("2") << Field("x") << Field("m") << Field("1") << QList<int>{INT32_MAX, INT32_MIN, 0}
        << QList<uint>{0xFFFFFFFFu, 1} << true;
    // The words 1 and 2 are in the text but are not taken: the ")" after the triple is what
    // announces them.
    QTest::newRow("no closing parenthesis") << QByteArray("N 1 E 2 ( x ) ( m ) 1 [ 1 2 3 ] 1 2") << Field("1")
                                            << Field("2") << Field("x") << Field("m") << Field("1")
                                            << QList<int>{1, 2, 3} << QList<uint>{0, 0} << false;
    // After the letter and the skipped character comes another blank, so the coordinate is empty.
    // The line still parses; whether a coordinate is a number is a separate question, put to
    // IsDecimalNumber and ClassifyPosition.
    QTest::newRow("empty latitude and longitude") << QByteArray("N  E  ( x ) ( m ) 1 [ 1 2 3 ] ) 1 2")
                                                  << Field("") << Field("") << Field("x") << Field("m")
                                                  << Field("1") << QList<int>{1, 2, 3} << QList<uint>{1, 2} << true;
    // Letters before the first digit are skipped, then digits and colons are taken up to the "x".
    // The "4" after it is lost, and parsing goes on at the "[".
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
    // Junk in every byte makes a field the parser forgets to set, or a text it leaves without a
    // terminator, show up in the comparisons below. Filling the struct this way needs it to stay
    // plain data.
    std::memset(&p, 0x5A, sizeof p);
    // Goes in as true and is changed by the parser to false when the line has no extended words.
    bool readExtended = true;
    // The length is passed along with the pointer, so the parser has to stop at the end of the
    // view and not at a terminator. A failed QVERIFY leaves the test, so the fields are compared
    // only after a successful parse.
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

// The rows follow the order of the fields in a line, mostly breaking off or going wrong a little
// later each time, so that each stage of the parser has a case where it must give up.
void TestSurveyParser::badLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("hemisphere letter alone") << QByteArray("N");
    QTest::newRow("ends after latitude") << QByteArray("N 47.1 ");
    QTest::newRow("lower-case w") << QByteArray("N 1 w 2 ( x ) ( m ) 1 [ 1 2 3 ]");
    QTest::newRow("letter after latitude not E or W") << QByteArray("N 1 X 2 ( x ) ( m ) 1 [ 1 2 3 ]");
    QTest::newRow("ends after longitude letter") << QByteArray("N 1 W");
    QTest::newRow("no network name") << QByteArray("N 1 W 2 ( ");
    QTest::newRow("name in parentheses never closed") << QByteArray("N 1 W 2 ( x");
    // Without a space before it the first ")" does not close the name, which then runs on to the "
    // )" after "m". No "(" is left for the MAC, so the line is refused.
    QTest::newRow("name in parentheses, no space before the close") << QByteArray("N 1 W 2 ( x) ( m ) 1 [ 1 2 3 ]");
    QTest::newRow("name without parentheses runs to the end") << QByteArray("N 1 W 2 x");
    // The bare name "x" is accepted, but the search for the "(" of the MAC reaches the end of the
    // line.
    QTest::newRow("no opening parenthesis") << QByteArray("N 1 W 2 x y m 1 [ 1 2 3 ]");
    QTest::newRow("no MAC") << QByteArray("N 1 W 2 ( x ) (   ");
    QTest::newRow("MAC runs to the end") << QByteArray("N 1 W 2 ( x ) ( m");
    QTest::newRow("no time digit") << QByteArray("N 1 W 2 ( x ) ( m ) [ ]");
    // The time is complete; only the "[" of the signal triple is missing, and that alone is enough
    // to refuse the line.
    QTest::newRow("no bracket") << QByteArray("N 1 W 2 ( x ) ( m ) 12:00 (GMT)");
}

void TestSurveyParser::badLines()
{
    QFETCH(QByteArray, line);
    // Only the refusal is checked. What a failed parse leaves in the point is not promised by this
    // test.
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
    // The blanks and the word at the end make the line over 5000 characters long, to show that
    // text after the last word read does no harm.
    const std::string line = "S " + lat + " W " + lat + " ( " + name + " ) ( " + mac + " ) " + time
                             + " [ 1 2 3 ] ) 10 40" + std::string(5000, ' ') + "tail";
    TSurveyPoint p;
    std::memset(&p, 0x5A, sizeof p);
    bool readExtended = true;
    QVERIFY(ParseRecordLine(line, p, readExtended));
    // The minus counts towards the limit: one sign and 18 of the 30 digits make 19 characters. The
    // name is cut at 39, the MAC at 19 and the time at 11.
    QCOMPARE(QByteArray(p.Latitude), QByteArray("-" + QByteArray(18, '1')));
    QCOMPARE(QByteArray(p.Longitude), QByteArray("-" + QByteArray(18, '1')));
    QCOMPARE(QByteArray(p.SSID), QByteArray(39, 'n'));
    QCOMPARE(QByteArray(p.MAC), QByteArray(19, 'm'));
    QCOMPARE(QByteArray(p.Time), QByteArray(11, '9'));
    // Parsing goes on after the whole of each long text.
    QCOMPARE(p.SNR, 1);
    // The words "10" and "40" in the line are hexadecimal, hence 0x10 and 0x40.
    QCOMPARE(p.Flags, 0x10u);
    QCOMPARE(p.ChannelBits, 0x40u);
}

void TestSurveyParser::lineKinds_data()
{
    QTest::addColumn<QByteArray>("line");
    // The enum travels as an int, a type the test tables can store and print without further
    // declarations.
    QTest::addColumn<int>("kind");
    QTest::newRow("comment") << QByteArray("# $Creator") << int(LineKind::Comment);
    // 0x1A is Ctrl-Z, which old DOS text files carry as their end mark. Treating it as a comment
    // keeps such a file from failing at its last line.
    QTest::newRow("end-of-file mark") << QByteArray("\x1A") << int(LineKind::Comment);
    // The kind says only how a line begins. A lone "N" counts as a record here, yet
    // ParseRecordLine refuses it, as the bad lines above show.
    QTest::newRow("north") << QByteArray("N") << int(LineKind::Record);
    QTest::newRow("south") << QByteArray("S 1") << int(LineKind::Record);
    QTest::newRow("empty") << QByteArray("") << int(LineKind::Bad);
    QTest::newRow("lower-case n") << QByteArray("n 1") << int(LineKind::Bad);
    QTest::newRow("leading space") << QByteArray(" N 1") << int(LineKind::Bad);
    // The mark is not stripped by ClassifyLine, so the "N" behind it is not seen as the start of a
    // record.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFN 1") << int(LineKind::Bad);
}

void TestSurveyParser::lineKinds()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QCOMPARE(int(ClassifyLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())))), kind);
}

// Bit 0x10 of the flags decides between Encrypted and Open: 0x11 has it, 0x401 does not. The
// channel is the number of the bit set in the second word, so 0x40 is 1 << 6, channel 6, and 0x800
// is 1 << 11, channel 11. No bit set gives channel 0.
void TestSurveyParser::securityAndChannel_data()
{
    QTest::addColumn<QByteArray>("tail");  // what follows the signal triple
    QTest::addColumn<QByteArray>("security");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<int>("channel");
    QTest::newRow("privacy bit") << QByteArray("\t# (  )\t0011\t00000040") << QByteArray("Encrypted") << 0x11u << 6;
    QTest::newRow("no privacy bit") << QByteArray("\t# (  )\t0401\t00000800") << QByteArray("Open") << 0x401u << 11;
    QTest::newRow("channel 14") << QByteArray("\t# (  )\t0001\t00004000") << QByteArray("Open") << 1u << 14;
    QTest::newRow("no channel bit") << QByteArray("\t# (  )\t0001\t00000000") << QByteArray("Open") << 1u << 0;
    // With no flags to judge by, the answer must be Unknown. Flags of 0 alone could otherwise pass
    // for an open network.
    QTest::newRow("without the flags field") << QByteArray("") << QByteArray("Unknown") << 0u << 0;
}

void TestSurveyParser::securityAndChannel()
{
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, security);
    QFETCH(uint, flags);
    QFETCH(int, channel);
    const QByteArray line = "N 1.0\tE 2.0\t( x )\tBSS\t( m )\t01:02:03 (GMT)\t[ 1 2 3 ]" + tail;
    TSurveyPoint p;
    std::memset(&p, 0x5A, sizeof p);
    bool readExtended = true;
    QVERIFY(ParseRecordLine(line.toStdString(), p, readExtended));
    QCOMPARE(QByteArray(SecurityLabel(p.Security)), security);
    QCOMPARE(p.Flags, flags);
    QCOMPARE(int(p.Channel), channel);
    // A single line cannot tell these three, so the parser has to clear them itself; the junk fill
    // would show if it did not. LoadSurvey sets Sequence later from the position of the line.
    QCOMPARE(p.Date, 0u);
    QCOMPARE(p.Sequence, 0u);
    QCOMPARE(int(p.FileIndex), 0);
}

void TestSurveyParser::measuredValues_data()
{
    QTest::addColumn<QByteArray>("bracket");
    QTest::addColumn<uint>("measured");  // kMeasured... bits
    QTest::addColumn<int>("signal");     // kept as read, measured or not
    QTest::addColumn<int>("snr");

    // The numbers in the bracket come in the order SNR, signal, noise. In these rows a value that
    // is absent or 0 gets no bit, while the stored number stays as read.
    const uint all = kMeasuredSignal | kMeasuredNoise | kMeasuredSnr;
    QTest::newRow("a full reading") << QByteArray("[ 25 74 49 ]") << all << 74 << 25;
    QTest::newRow("the scanner's zeros: no reading") << QByteArray("[ 0 0 0 ]") << 0u << 0 << 0;
    // The cast matches the uint column, since a row cell must have exactly the type its column was
    // declared with.
    QTest::newRow("one number: SNR only") << QByteArray("[ 76 ]") << uint(kMeasuredSnr) << 0 << 76;
    QTest::newRow("two numbers") << QByteArray("[ 20 69 ]") << uint(kMeasuredSnr | kMeasuredSignal) << 69 << 20;
    // Only the middle number counts as measured. The SNR of 0 is not marked, although it was
    // written in the line.
    QTest::newRow("signal without noise") << QByteArray("[ 0 60 0 ]") << uint(kMeasuredSignal) << 60 << 0;
    QTest::newRow("empty bracket") << QByteArray("[ ]") << 0u << 0 << 0;
    // 46 - 49 is -3: a signal below the noise is a real reading, so the bit must not depend on the
    // value being above 0.
    QTest::newRow("negative SNR") << QByteArray("[ -3 46 49 ]") << all << 46 << -3;
}

void TestSurveyParser::measuredValues()
{
    QFETCH(QByteArray, bracket);
    QFETCH(uint, measured);
    QFETCH(int, signal);
    QFETCH(int, snr);
    const QByteArray line = "N 1.0\tE 2.0\t( x )\tBSS\t( m )\t01:02:03 (GMT)\t" + bracket + "\t# (  )\t0001\t00000040";
    TSurveyPoint p;
    std::memset(&p, 0x5A, sizeof p);
    bool readExtended = true;
    QVERIFY(ParseRecordLine(line.toStdString(), p, readExtended));
    QCOMPARE(uint(p.Measured), measured);
    QCOMPARE(p.Signal, signal);
    QCOMPARE(p.SNR, snr);
    // The two helpers have to give the same answer as the bits, so that callers may use either.
    QCOMPARE(HasSignal(p), (measured & kMeasuredSignal) != 0);
    QCOMPARE(HasSnr(p), (measured & kMeasuredSnr) != 0);
}

// A valid date becomes one number, year * 10000 + month * 100 + day: 2004-06-05 gives 20040605.
// Whether the line is a date line and whether its date is usable are separate answers, so a
// malformed, impossible or empty date still returns true, with 0 as the date.
void TestSurveyParser::dateLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isDateLine");
    QTest::addColumn<uint>("date");
    QTest::newRow("scanner's date line") << QByteArray("# $DateGMT: 2004-06-05") << true << 20040605u;
    QTest::newRow("TAB after the colon") << QByteArray("# $DateGMT:\t2004-06-05") << true << 20040605u;
    QTest::newRow("unpadded month") << QByteArray("# $DateGMT: 2004-6-05") << true << 0u;
    QTest::newRow("month 13") << QByteArray("# $DateGMT: 2004-13-05") << true << 0u;
    QTest::newRow("empty date") << QByteArray("# $DateGMT:") << true << 0u;
    QTest::newRow("other comment") << QByteArray("# $Creator: Network Stumbler") << false << 0u;
    // The key is matched letter for letter; a line in the wrong case is an ordinary comment.
    QTest::newRow("case matters") << QByteArray("# $dategmt: 2004-06-05") << false << 0u;
}

void TestSurveyParser::dateLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isDateLine);
    QFETCH(uint, date);
    // A start value that no row expects, so a date line that should yield 0 fails if the function
    // leaves the variable untouched.
    std::uint32_t got = 12345;
    QCOMPARE(ReadDateLine(line.toStdString(), got), isDateLine);
    // For other lines the content of the variable is left open, so only the return value is
    // checked.
    if (isDateLine)
        QCOMPARE(got, date);
}

void TestSurveyParser::extendedFieldsSwitchOff()
{
    // The third record lacks ")": the first two keep their words, later
    // records get none even where their lines carry them.
    SurveyData survey;
    // A result of -1 means that no bad line was met. The heading is a comment and adds no point,
    // which leaves four.
    QCOMPARE(LoadSurvey(survey, "# head\n"
                                "N 1 E 2 ( a ) ( m1 ) 1 [ 1 2 3 ] ) 10 2\n"
                                "N 1 E 2 ( b ) ( m2 ) 1 [ 1 2 3 ] ) 10 4\n"
                                "N 1 E 2 ( c ) ( m3 ) 1 [ 1 2 3 ] 10 4\n"
                                "N 1 E 2 ( d ) ( m4 ) 1 [ 1 2 3 ] ) 10 8\n"),
             -1);
    QCOMPARE(survey.PointCount, 4);
    QCOMPARE(survey.HasExtendedFields, false);
    QCOMPARE(survey.PointTable[0].ChannelBits, 2u);
    QCOMPARE(survey.PointTable[1].ChannelBits, 4u);
    QCOMPARE(survey.PointTable[1].Flags, 0x10u);
    QCOMPARE(survey.PointTable[2].ChannelBits, 0u);
    QCOMPARE(survey.PointTable[3].ChannelBits, 0u);
    QCOMPARE(survey.PointTable[3].Flags, 0u);
    // The fourth line does carry the word 10, which would mean Encrypted. Since it was not read,
    // the class is Unknown and not a guess from flags of 0.
    QCOMPARE(int(survey.PointTable[3].Security), int(SecurityClass::Unknown));
}

void TestSurveyParser::stopsAtBadLine()
{
    // Line numbers count every line, comments included; a blank line is bad.
    // Records carry the position of their line.
    SurveyData survey;
    QCOMPARE(LoadSurvey(survey, "# a\r\nN 1 E 2 ( a ) ( m1 ) 1 [ 1 2 3 ] ) 1 2\r\n# b\r\nN 1 E 2 ( b ) ( m2 ) 1 [ 1 2 3 ] ) 1 2\r\n"
                                "\r\nN 1 E 2 ( c ) ( m3 ) 1 [ 1 2 3 ] ) 1 2\r\n"),
             4);
    // Points read before the bad line are kept, and the valid record after it is not loaded.
    QCOMPARE(survey.PointCount, 2);
    QCOMPARE(survey.PointTable[0].Sequence, 1u);
    QCOMPARE(survey.PointTable[1].Sequence, 3u);
}

// The export's check of a coordinate and the readers' one-pass reading
// must agree on what is a number.
void TestSurveyParser::coordinateGrammar_data()
{
    // The rows describe this grammar: an optional minus, then digits, a point with digits after
    // it, or both. Digits before the point may be missing, as in ".5", but not those after it, so
    // "12." is refused.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("whole") << QByteArray("12") << true;
    QTest::newRow("negative") << QByteArray("-12.5") << true;
    QTest::newRow("fraction only") << QByteArray(".5") << true;
    QTest::newRow("negative fraction only") << QByteArray("-.5") << true;
    QTest::newRow("long fraction") << QByteArray("40.123456789012345") << true;
    QTest::newRow("no digits after the point") << QByteArray("12.") << false;
    QTest::newRow("point alone") << QByteArray(".") << false;
    QTest::newRow("minus alone") << QByteArray("-") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("plus") << QByteArray("+1") << false;
    QTest::newRow("exponent") << QByteArray("1e-4") << false;
    QTest::newRow("two points") << QByteArray("1.2.3") << false;
    QTest::newRow("space") << QByteArray(" 1") << false;
    QTest::newRow("high byte") << QByteArray("1\xb0") << false;
}

void TestSurveyParser::coordinateGrammar()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, number);
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    QCOMPARE(IsDecimalNumber(view), number);
    // The text is tried in both places beside a plain "1", so the result can depend only on the
    // text under test. One bad coordinate is enough to make the whole position NotNumbers.
    QCOMPARE(ClassifyPosition(view, "1") != PositionKind::NotNumbers, number);
    QCOMPARE(ClassifyPosition("1", view) != PositionKind::NotNumbers, number);
}

// A database's position is classified from its numbers as they are
// written: the same answer as reading the written texts back, also where the
// texts are rounded to zero or cannot be written at all.
void TestSurveyParser::writtenPosition_data()
{
    // There is no column for the expected kind. A row name tells what its numbers are meant to
    // provoke; the test itself checks only that the different routes agree.
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    const double inf = std::numeric_limits<double>::infinity();
    // The longitude is a computed sum, whose double may differ in its last bits from the literal
    // -0.11999.
    QTest::newRow("a fix") << 51.50021 << -0.12 + 1e-5;
    QTest::newRow("both zero") << 0.0 << -0.0;
    // With room for 19 characters, "0." leaves 17 decimals, so 4e-18 rounds away while 1e-17 is
    // the last digit that shows. A minus takes one place and leaves 16, so -1e-17 vanishes and
    // -1e-16 still shows.
    QTest::newRow("tiny latitude written as 0") << 4e-18 << 0.0;
    QTest::newRow("tiny latitude that still shows") << 1e-17 << 0.0;
    QTest::newRow("tiny negative written as -0") << -1e-17 << 0.0;
    QTest::newRow("tiny negative longitude that still shows") << 0.0 << -1e-16;
    QTest::newRow("smallest double") << 0.0 << 5e-324;
    // The next double above 90 is about 1.4e-14 larger, which still shows in the decimals that
    // fit. The text is therefore over the limit just as the number is.
    QTest::newRow("just over 90") << std::nextafter(90.0, 100.0) << 1.0;
    QTest::newRow("90 itself") << -90.0 << 180.0;
    QTest::newRow("just under -90") << std::nextafter(-90.0, -100.0) << 1.0;
    QTest::newRow("just over 180") << 1.0 << std::nextafter(180.0, 200.0);
    QTest::newRow("just under -180") << 1.0 << std::nextafter(-180.0, -200.0);
    // 1e18 has 19 digits and just fits. The minus of -1e18 makes 20 characters, as do the 20
    // digits of 1e19.
    QTest::newRow("long whole number that fits") << 1e18 << 1.0;
    QTest::newRow("negative whole number one digit too long") << -1e18 << 1.0;
    QTest::newRow("whole number too long") << 1.0 << 1e19;
    // Fifteen whole digits and the point leave room for three decimals, so the fraction is
    // shortened but the number can be written.
    QTest::newRow("fraction cut to fit") << 1.0 << 123456789012345.67;
    QTest::newRow("not a number") << std::nan("") << 1.0;
    QTest::newRow("infinite") << 1.0 << -inf;
}

void TestSurveyParser::writtenPosition()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    TSurveyPoint point{};
    // The kind comes from the numbers while the texts are written. Classifying those texts, and
    // classifying the numbers without writing them, must both give the same kind.
    const PositionKind found = WritePosition(point.Latitude, point.Longitude, latitude, longitude);
    QCOMPARE(found, ClassifyPosition(point.Latitude, point.Longitude));
    QCOMPARE(ClassifyAsWritten(latitude, longitude), found);
    // Both points start zeroed because the comparison below covers the whole arrays, including the
    // bytes after the terminator.
    TSurveyPoint written{};
    WriteDegrees(written.Latitude, latitude);
    WriteDegrees(written.Longitude, longitude);
    QVERIFY(std::memcmp(point.Latitude, written.Latitude, sizeof point.Latitude) == 0);
    QVERIFY(std::memcmp(point.Longitude, written.Longitude, sizeof point.Longitude) == 0);
}

// This main creates no application object, so a test added here cannot rely on an event loop or on
// anything else that needs QCoreApplication. The moc include after it is required because a class
// with Q_OBJECT is defined in a source file.
QTEST_APPLESS_MAIN(TestSurveyParser)
#include "tst_survey_parser.moc"
