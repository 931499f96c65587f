/*
 * Opens scanner surveys given as text and checks the record table, the selector list and the line
 * of the first format error. OpenSurvey replaces what the survey and the list held, reads records
 * up to the first bad line, orders them for the point selection and builds the list from that
 * order. It returns the zero-based index of the bad line, or -1 when there is none. Most surveys
 * are made up here line by line; one is read from a sample file.
 */
#include <QFile>
#include <QTest>

#include "item_texts.h"
#include "messages.h"
#include "open_survey.h"

using namespace brisolde;

namespace {

// The second number in the brackets is the signal. The last word is a set of channel bits in hex,
// where the bit's position is the channel: 2 is channel 1, 4 is channel 2 and 8 is channel 3.
std::string Record(const char* ssid, const char* mac, const char* time, int signal, unsigned bits)
{
    // snprintf cuts a line that does not fit, and the line break would be lost with it, so names
    // must stay short.
    char line[200];
    std::snprintf(line, sizeof line, "N 1.5\tW 2.5\t( %s )\tBSS\t( %s )\t%s (GMT)\t[ %d %d 0 ]\t# (  )\t0001\t%08x\r\n",
                  ssid, mac, time, signal / 2, signal, bits);
    return line;
}

}  // namespace

class TestOpenSurvey : public QObject {
    Q_OBJECT

private slots:
    void slotsAndCounts_data();
    void slotsAndCounts();
    void keepsRecordsBeforeBadLine();
    void secondOpenReplacesFirst();
    void sortsForSelection();
    void scannerSample();
    void tiesKeepTheFileOrder_data();
    void tiesKeepTheFileOrder();
};

void TestOpenSurvey::slotsAndCounts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("slotCount");  // one per record line; comment lines cost none
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("errorLine");

    const QByteArray rec = QByteArray::fromStdString(Record("a", "m", "01:00:00", 50, 2));
    QTest::newRow("empty file") << QByteArray() << 0 << 0 << -1;
    QTest::newRow("only comments") << QByteArray("# a\r\n# b\r\n") << 0 << 0 << -1;
    QTest::newRow("ten lines, three comments")
        << QByteArray("# x\r\n" + rec.repeated(4) + "# y\r\n" + rec.repeated(3) + "# z\r\n") << 7 << 7 << -1;
    // A last line holding just this mark is neither a record nor an error.
    QTest::newRow("end-of-file mark line") << QByteArray(rec + "\x1A") << 1 << 1 << -1;
    // The second break makes an empty line, index 1, which is a format error; the record before it
    // is still kept.
    QTest::newRow("two breaks at the end") << QByteArray(rec + "\r\n") << 1 << 1 << 1;
}

void TestOpenSurvey::slotsAndCounts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, slotCount);
    QFETCH(int, points);
    QFETCH(int, errorLine);

    SurveyData survey;
    SelectorList list;
    QCOMPARE(OpenSurvey(survey, list, bytes.toStdString(), PointSelection::All), errorLine);
    QCOMPARE(int(survey.SlotCount), slotCount);
    QCOMPARE(survey.PointCount, points);
    // The records repeat one access point, so however many there are, they give one item.
    QCOMPARE(int(list.size()), points ? 1 : 0);
    // This holds even without records, since only a record lacking the extended fields turns the
    // flag off.
    QVERIFY(survey.HasExtendedFields);
}

void TestOpenSurvey::keepsRecordsBeforeBadLine()
{
    // The bad line has index 3, after the comment and two records. The record for "mid" follows it
    // and must not be read.
    const std::string bytes = "# head\r\n" + Record("zed", "m2", "01:00:00", 40, 4) + Record("abc", "m1", "02:00:00", 30, 2)
                              + "n 1 W 2 ( late ) ( m3 ) 3 [ 1 2 3 ]\r\n" + Record("mid", "m4", "03:00:00", 20, 8);
    SurveyData survey;
    SelectorList list;
    QCOMPARE(OpenSurvey(survey, list, bytes, PointSelection::All), 3);
    QCOMPARE(FormatErrorMessage(3), std::string("Format error in input file at line 4."));
    QCOMPARE(survey.PointCount, 2);
    // Records read before the error are still sorted: abc comes first although zed was written
    // first.
    QCOMPARE(ItemTexts(list), (QByteArrayList{"m1  1 abc", "m2  2 zed"}));
}

void TestOpenSurvey::secondOpenReplacesFirst()
{
    SurveyData survey;
    SelectorList list;
    OpenSurvey(survey, list, Record("one", "m1", "01:00:00", 40, 4) + Record("two", "m2", "01:00:00", 40, 4), PointSelection::All);
    // The second file lacks the extended fields: the flag goes off.
    QCOMPARE(OpenSurvey(survey, list, "N 1 E 2 ( three ) ( m3 ) 01:00 [ 1 2 3 ]\n", PointSelection::All), -1);
    QCOMPARE(survey.PointCount, 1);
    QCOMPARE(QByteArray(survey.PointTable[0].SSID), QByteArray("three"));
    QVERIFY(!survey.HasExtendedFields);
    // Without channel bits the channel shows as 0.
    QCOMPARE(ItemTexts(list), QByteArrayList{"m3  0 three"});
    // And a third with them sets it again.
    OpenSurvey(survey, list, Record("four", "m4", "01:00:00", 40, 4), PointSelection::All);
    QVERIFY(survey.HasExtendedFields);
}

void TestOpenSurvey::sortsForSelection()
{
    const std::string bytes = Record("a", "m", "03:00:00", 40, 2) + Record("a", "m", "01:00:00", 25, 4)
                              + Record("a", "m", "02:00:00", 60, 8);
    SurveyData survey;
    SelectorList list;
    // Strongest first gives signals 60, 40, 25. The record with 60 has bits 8, hence channel 3 in
    // the item.
    OpenSurvey(survey, list, bytes, PointSelection(2));
    QCOMPARE(survey.PointTable[0].Signal, 60);
    QCOMPARE(survey.PointTable[2].Signal, 25);
    // The item takes its channel from the group's first record.
    QCOMPARE(ItemTexts(list), QByteArrayList{"m  3 a"});
    // Now time decides within the group: the record of 01:00:00 leads, and its bits 4 give channel
    // 2.
    OpenSurvey(survey, list, bytes, PointSelection::All);
    QCOMPARE(QByteArray(survey.PointTable[0].Time), QByteArray("01:00:00"));
    QCOMPARE(ItemTexts(list), QByteArrayList{"m  2 a"});
}

void TestOpenSurvey::scannerSample()
{
    QFile file(QStringLiteral(BRISOLDE_SHARED_FIXTURES "/survey-sample.txt"));
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("the shared fixtures folder is not here; skipping the scanner sample");
    SurveyData survey;
    SelectorList list;
    QCOMPARE(OpenSurvey(survey, list, file.readAll().toStdString(), PointSelection::All), -1);
    QCOMPARE(survey.PointCount, 37);
    QVERIFY(survey.HasExtendedFields);
    QCOMPARE(int(list.size()), 37);
    // Names in parentheses are whole: a hidden network's is empty.
    const QByteArrayList items = ItemTexts(list);
    // The space at the end stays, because an empty name follows it.
    QVERIFY(items.contains("0f:40:96:44:c0:cc  6 "));
    QVERIFY(items.contains("0f:0f:66:2d:d0:bf  6 home network"));
    QVERIFY(items.contains("0f:06:25:77:0d:1f  6 linksys"));
    // Ordered by SSID, then MAC.
    for (int i = 1; i < survey.PointCount; ++i)
        QVERIFY(qstricmp(survey.PointTable[i - 1].SSID, survey.PointTable[i].SSID) <= 0);
    const TSurveyPoint& first = survey.PointTable[0];
    // Coordinates are kept as text, so the sign is the first character.
    QCOMPARE(QByteArray(first.Longitude).left(1), QByteArray("-"));
}

void TestOpenSurvey::tiesKeepTheFileOrder_data()
{
    QTest::addColumn<int>("pointSelection");
    QTest::newRow("All") << 0;
    QTest::newRow("First") << 1;
    QTest::newRow("Strongest") << 2;
    QTest::newRow("Best SNR") << 3;
}

void TestOpenSurvey::tiesKeepTheFileOrder()
{
    // Observations alike in every key but their place, between those of
    // another access point: every selection puts them in the order of their
    // lines, so the first one is the one written.
    QFETCH(int, pointSelection);
    std::string bytes;
    for (int i = 1; i <= 40; ++i) {
        bytes += "N 9.0\tE 2.5\t( b )\tBSS\t( m2 )\t0" + std::to_string(i % 10) + ":00:00 (GMT)\t[ " + std::to_string(i)
                 + " 6" + std::to_string(i % 10) + " 40 ]\t# (  )\t0011\t00000040\r\n";
        // The latitude numbers the lines from 1.1 to 1.40 and is the only thing that differs among
        // these records. It is compared as text, so 1.1 and 1.10 stay distinct.
        bytes += "N 1." + std::to_string(i) + "\tE 2.5\t( a )\tBSS\t( m )\t01:00:00 (GMT)\t[ 20 60 40 ]\t# (  )\t0011\t00000040\r\n";
    }
    for (int run = 0; run < 2; ++run) {
        SurveyData survey;
        SelectorList list;
        OpenSurvey(survey, list, bytes, PointSelection(pointSelection));
        QCOMPARE(survey.PointCount, 80);
        // Access point a sorts before b, so its 40 records fill the first half of the table.
        for (int i = 0; i < 40; ++i)
            QCOMPARE(QByteArray(survey.PointTable[i].Latitude), "1." + QByteArray::number(i + 1));
    }
}

QTEST_APPLESS_MAIN(TestOpenSurvey)
#include "tst_open_survey.moc"
