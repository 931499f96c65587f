/*
 * Checks how survey records are ordered: the three-way comparison of two records, the choice of
 * sort mode for a selection, and the in-place sort of a whole table. Qt Test runs a test body once
 * for each row its `_data` partner adds, and the body fetches the columns by name. The tests share
 * no state: each builds its own records, sorts or compares them, and checks the sign or the
 * resulting order. The last one uses pseudo-random texts and a plain byte-wise comparison as the
 * reference.
 */
#include <QTest>

#include <algorithm>
#include <cstring>
#include <vector>

#include "point_order.h"
#include "survey_records.h"

using namespace brisolde;

class TestPointOrder : public QObject {
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void sortModeForSelection_data();
    void sortModeForSelection();
    void groupsKeepTheirOrderUnderEverySelection();
    void datesThenTimesThenLines_data();
    void datesThenTimesThenLines();
    void noDateAndTimeLast();
    void smallTablesUnchanged();
    void wordCompareAgreesWithByteCompare();
};

// A row holds records A and B, a mode and the expected sign: -1 when A sorts first, 1 when B does,
// 0 for a tie. Values are streamed by position, so their order and types must follow the columns
// above.
void TestPointOrder::compare_data()
{
    QTest::addColumn<QByteArray>("ssidA");
    QTest::addColumn<QByteArray>("macA");
    QTest::addColumn<QByteArray>("timeA");
    QTest::addColumn<int>("valueA");
    QTest::addColumn<QByteArray>("ssidB");
    QTest::addColumn<QByteArray>("macB");
    QTest::addColumn<QByteArray>("timeB");
    QTest::addColumn<int>("valueB");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sign");

    const int t = int(SortMode::Time), s = int(SortMode::Signal), n = int(SortMode::SNR);
    QTest::newRow("case ignored in SSID, time decides")
        << QByteArray("Home") << QByteArray("m") << QByteArray("2") << 0 << QByteArray("HOME") << QByteArray("m")
        << QByteArray("1") << 0 << t << 1;
    // '_' (0x5F) lies between 'Z' (0x5A) and 'z' (0x7A). This row and the next therefore pin the
    // fold to upper case: folding to lower case would put '_' before both.
    QTest::newRow("underscore after Z") << QByteArray("_a") << QByteArray("m") << QByteArray("1") << 0
                                        << QByteArray("Z") << QByteArray("m") << QByteArray("1") << 0 << t << 1;
    QTest::newRow("underscore after z") << QByteArray("_a") << QByteArray("m") << QByteArray("1") << 0
                                        << QByteArray("z") << QByteArray("m") << QByteArray("1") << 0 << t << 1;
    // The times 9 and 1 point the other way, so the row also shows that the SSID outranks the
    // time.
    QTest::newRow("prefix first") << QByteArray("net") << QByteArray("m") << QByteArray("9") << 0
                                  << QByteArray("net2") << QByteArray("m") << QByteArray("1") << 0 << t << -1;
    QTest::newRow("digits before letters") << QByteArray("9") << QByteArray("m") << QByteArray("1") << 0
                                           << QByteArray("a") << QByteArray("m") << QByteArray("1") << 0 << t << -1;
    // Bytes must be compared unsigned; as a signed char, 0xE9 is negative and would come before
    // 'z'.
    QTest::newRow("high bytes after letters") << QByteArray("\xE9") << QByteArray("m") << QByteArray("1") << 0
                                              << QByteArray("z") << QByteArray("m") << QByteArray("1") << 0 << t
                                              << 1;
    QTest::newRow("MAC second, case ignored") << QByteArray("a") << QByteArray("0A:01") << QByteArray("2") << 0
                                              << QByteArray("a") << QByteArray("0a:02") << QByteArray("1") << 0
                                              << t << -1;
    QTest::newRow("time compared as bytes") << QByteArray("a") << QByteArray("m") << QByteArray("09:15:00") << 0
                                            << QByteArray("a") << QByteArray("m") << QByteArray("10:00:00") << 0
                                            << t << -1;
    // Times are text, not numbers: the first bytes decide, '9' against '1', so an hour without its
    // leading zero lands after 10:00.
    QTest::newRow("9:15 after 10:00") << QByteArray("a") << QByteArray("m") << QByteArray("9:15:00") << 0
                                      << QByteArray("a") << QByteArray("m") << QByteArray("10:00:00") << 0 << t
                                      << 1;
    QTest::newRow("strongest signal first") << QByteArray("a") << QByteArray("m") << QByteArray("1") << 60
                                            << QByteArray("a") << QByteArray("m") << QByteArray("1") << 25 << s
                                            << -1;
    QTest::newRow("best SNR first") << QByteArray("a") << QByteArray("m") << QByteArray("1") << -3
                                    << QByteArray("a") << QByteArray("m") << QByteArray("1") << 7 << n << 1;
    // Subtracting one value from the other would overflow an int here, so the order has to come
    // from comparisons.
    QTest::newRow("extreme values do not overflow")
        << QByteArray("a") << QByteArray("m") << QByteArray("1") << INT32_MIN << QByteArray("a") << QByteArray("m")
        << QByteArray("1") << INT32_MAX << s << 1;
    // The scanner's 0 is no reading: any measured value ranks above it.
    QTest::newRow("a signal over none, even a weaker one")
        << QByteArray("a") << QByteArray("m") << QByteArray("1") << -3 << QByteArray("a") << QByteArray("m")
        << QByteArray("1") << 0 << s << -1;
    // A plain descending order would put 0 ahead of INT32_MIN; having no reading must be tested
    // before the numbers are.
    QTest::newRow("an SNR over none, even a lower one")
        << QByteArray("a") << QByteArray("m") << QByteArray("1") << 0 << QByteArray("a") << QByteArray("m")
        << QByteArray("1") << INT32_MIN << n << 1;
    // The times 1 and 9 differ and the result is still 0: in Signal mode the time does not break a
    // tie.
    QTest::newRow("tie") << QByteArray("a") << QByteArray("m") << QByteArray("1") << 5 << QByteArray("A")
                         << QByteArray("M") << QByteArray("9") << 5 << s << 0;
}

void TestPointOrder::compare()
{
    QFETCH(QByteArray, ssidA);
    QFETCH(QByteArray, macA);
    QFETCH(QByteArray, timeA);
    QFETCH(int, valueA);
    QFETCH(QByteArray, ssidB);
    QFETCH(QByteArray, macB);
    QFETCH(QByteArray, timeB);
    QFETCH(int, valueB);
    QFETCH(int, mode);
    QFETCH(int, sign);

    // The one value fills both the signal and the SNR, so a row needs no separate column for each.
    const TSurveyPoint a = MakePoint(ssidA, macA, timeA, valueA, valueA);
    const TSurveyPoint b = MakePoint(ssidB, macB, timeB, valueB, valueB);
    const auto m = SortMode(mode);
    // Callers may rely on the sign alone, so any positive result counts as 1 and any negative one
    // as -1.
    auto sgn = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(sgn(ComparePoints(a, b, m)), sign);
    // Swapping the records must flip the sign, and a tie must stay 0; a sort needs this
    // consistency.
    QCOMPARE(sgn(ComparePoints(b, a, m)), -sign);
}

void TestPointOrder::sortModeForSelection_data()
{
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("mode");
    QTest::newRow("All") << 0 << int(SortMode::Time);
    QTest::newRow("First") << 1 << int(SortMode::Time);
    QTest::newRow("Strongest") << 2 << int(SortMode::Signal);
    QTest::newRow("Best SNR") << 3 << int(SortMode::SNR);
    QTest::newRow("Estimated reads each run strongest first") << 4 << int(SortMode::Signal);
    // Numbers on either side of 0 to 4 fall back to the time order.
    QTest::newRow("negative") << -1 << int(SortMode::Time);
    QTest::newRow("above 4") << 5 << int(SortMode::Time);
}

void TestPointOrder::sortModeForSelection()
{
    QFETCH(int, selection);
    QFETCH(int, mode);
    QCOMPARE(int(SortModeFor(PointSelection(selection))), mode);
}

// A selection reorders records inside an access point's run, never the runs themselves. "Alpha"
// and "alpha" are equal once folded, so MAC 00 goes before 01.
void TestPointOrder::groupsKeepTheirOrderUnderEverySelection()
{
    const std::vector<TSurveyPoint> original{
        MakePoint("zeta", "02", "03:00", 40, 5), MakePoint("alpha", "01", "02:00", 25, 9),
        MakePoint("zeta", "02", "01:00", 60, 1), MakePoint("alpha", "01", "01:00", 60, 2),
        MakePoint("Alpha", "00", "05:00", 10, 3), MakePoint("zeta", "02", "02:00", 25, 7),
    };
    struct Expect {
        int selection;
        QByteArrayList order;  // SSID/time per record
    };
    // For zeta the signals 60, 40, 25 belong to 01:00, 03:00, 02:00, which gives selection 2 its
    // order; the SNRs 7, 5, 1 belong to 02:00, 03:00, 01:00, which gives selection 3 its order.
    const Expect expectations[] = {
        {0, {"Alpha 05:00", "alpha 01:00", "alpha 02:00", "zeta 01:00", "zeta 02:00", "zeta 03:00"}},
        {2, {"Alpha 05:00", "alpha 01:00", "alpha 02:00", "zeta 01:00", "zeta 03:00", "zeta 02:00"}},
        {3, {"Alpha 05:00", "alpha 02:00", "alpha 01:00", "zeta 02:00", "zeta 03:00", "zeta 01:00"}},
    };
    for (const Expect& e : expectations) {
        // The sort works in place, so each selection starts from a fresh copy rather than from the
        // previous result.
        std::vector<TSurveyPoint> table = original;
        SortPoints(table.data(), static_cast<std::int32_t>(table.size()), PointSelection(e.selection));
        QByteArrayList got;
        for (const TSurveyPoint& p : table)
            got << QByteArray(p.SSID) + ' ' + QByteArray(p.Time);
        QCOMPARE(got, e.order);
    }
}

void TestPointOrder::datesThenTimesThenLines_data()
{
    QTest::addColumn<int>("selection");
    QTest::addColumn<QList<uint>>("sequences");  // the records' lines, in sorted order
    QTest::newRow("time: no date first, then date, time, line") << 0 << QList<uint>{4, 2, 3, 1, 0};
    QTest::newRow("strongest: ties in the order of their lines") << 2 << QList<uint>{2, 4, 0, 1, 3};
    QTest::newRow("best SNR: ties in the order of their lines") << 3 << QList<uint>{3, 0, 1, 4, 2};
}

void TestPointOrder::datesThenTimesThenLines()
{
    QFETCH(int, selection);
    QFETCH(QList<uint>, sequences);
    struct Row {
        const char* time;
        std::uint32_t date;
        int signal;
        int snr;
    };
    // One access point; the record of line i is rows[i].
    const Row rows[] = {{"10:00:00", 20240502, 50, 5}, {"09:00:00", 20240502, 50, 5}, {"23:00:00", 20240501, 70, 1},
                        {"23:00:00", 20240501, 50, 9}, {"12:00:00", 0, 70, 5}};
    std::vector<TSurveyPoint> table;
    for (unsigned i = 0; i < 5; ++i) {
        TSurveyPoint p = MakePoint("a", "m", rows[i].time, rows[i].signal, rows[i].snr, 0, i);
        p.Date = rows[i].date;
        table.insert(table.begin(), p);  // read in reverse, so that the sort must move them
    }
    SortPoints(table.data(), static_cast<std::int32_t>(table.size()), PointSelection(selection));
    QList<uint> got;
    for (const TSurveyPoint& p : table)
        got << p.Sequence;
    QCOMPARE(got, sequences);
}

// A record without date and time (a clock never set) comes after every
// other, so First takes it only when the access point has nothing else; a
// time without a date (the scanner's) still comes first.
void TestPointOrder::noDateAndTimeLast()
{
    struct Row {
        const char* time;
        std::uint32_t date;
    };
    // Put in the table in reverse: the first record read has neither.
    const Row rows[] = {{"09:00:00", 20240501}, {"", 19700101}, {"12:00:00", 0}, {"", 20240501}, {"", 0}};
    for (const int copies : {1, 300}) {  // small tables and the keyed sort of large ones
        std::vector<TSurveyPoint> table;
        for (int copy = 0; copy < copies; ++copy)
            for (unsigned i = 0; i < 5; ++i) {
                // The sequence is unique across copies, and its remainder by 5 gives back the row:
                // copy 2 of row 3 has 13, and 13 % 5 is 3.
                TSurveyPoint p = MakePoint("a", "m", rows[i].time, 50, 5, 0, static_cast<std::uint32_t>(copy * 5) + i);
                p.Date = rows[i].date;
                table.insert(table.begin(), p);
            }
        SortPoints(table.data(), static_cast<std::int32_t>(table.size()), PointSelection::First);
        QList<uint> got;
        for (const TSurveyPoint& p : table)
            got << p.Sequence % 5;
        QList<uint> expected;
        // Row 3 has a date but no time, so it stays among the dated records, its empty time ahead
        // of 09:00:00. Copies of a row are equal in date and time and end up side by side.
        for (const uint line : {2u, 3u, 0u})
            for (int copy = 0; copy < copies; ++copy)
                expected << line;
        // Without a time, the date 19700101 counts the same as 0, so rows 1 and 4 interleave by
        // sequence: 1, 4, 6, 9 and so on.
        for (int copy = 0; copy < copies; ++copy)
            expected << 1u << 4u;  // alike: in the order of their lines
        QCOMPARE(got, expected);
    }
}

// The two records are in the wrong order on purpose: a sort that looked past its count of 1 would
// swap them. A null table with count 0 must be accepted too.
void TestPointOrder::smallTablesUnchanged()
{
    TSurveyPoint one[2] = {MakePoint("b", "1"), MakePoint("a", "1")};
    SortPoints(one, 1, PointSelection::All);
    QCOMPARE(QByteArray(one[0].SSID), QByteArray("b"));
    QCOMPARE(QByteArray(one[1].SSID), QByteArray("a"));  // past the count: untouched
    SortPoints(nullptr, 0, PointSelection::All);
}

void TestPointOrder::wordCompareAgreesWithByteCompare()
{
    // Texts of every length from bytes around the letter ranges, where a
    // wrong fold or a wrong byte order would show.
    const char alphabet[] = {'@', 'A', 'Z', '[', '_', '`', 'a', 'z', '{', '0', '\x7f', '\x80', '\xc1', '\xe1', '\xff'};
    std::uint64_t seed = 12345;
    // The multiplication wraps modulo 2^64, which is defined for unsigned types. The shift keeps
    // the top 31 bits, because the lowest bits of such a generator repeat quickly: the very lowest
    // just alternates, which would spoil `next() % 2`.
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(seed >> 33);
    };
    auto randomText = [&](char* field, std::size_t width) {
        std::memset(field, 0, width);
        // The length is at most width - 1, so at least one zero byte ends the text.
        const std::size_t length = next() % width;
        for (std::size_t i = 0; i < length; ++i)
            field[i] = alphabet[next() % sizeof alphabet];
    };
    for (int round = 0; round < 20000; ++round) {
        // Zeroed records agree in all fields that the round does not fill.
        TSurveyPoint a{}, b{};
        randomText(a.SSID, sizeof a.SSID);
        // Often share a prefix so that later words decide.
        if (next() % 2) {
            std::memcpy(b.SSID, a.SSID, sizeof a.SSID);
            // The index runs from 0 to the text's length: for "AZ", 0 or 1 replaces a letter and 2
            // appends one, making A a prefix of B. The cap at size - 2 keeps the field's last byte
            // zero.
            b.SSID[next() % std::min<std::size_t>(std::strlen(a.SSID) + 1, sizeof b.SSID - 1)] =
                alphabet[next() % sizeof alphabet];
        } else
            randomText(b.SSID, sizeof b.SSID);
        randomText(a.MAC, sizeof a.MAC);
        randomText(b.MAC, sizeof b.MAC);
        randomText(a.Time, sizeof a.Time);
        randomText(b.Time, sizeof b.Time);
        auto sgn = [](int v) { return (v > 0) - (v < 0); };
        // The reference goes through SSID, MAC and time, moving on only while the result is 0.
        // strcmp compares bytes as unsigned and does not fold case, as the time requires.
        int expected = CompareTextNoCase(a.SSID, b.SSID);
        if (!expected)
            expected = CompareTextNoCase(a.MAC, b.MAC);
        if (!expected)
            expected = std::strcmp(a.Time, b.Time);
        QCOMPARE(sgn(ComparePoints(a, b, SortMode::Time)), sgn(expected));
    }
}

// This main creates no application object, which these tests do not need. The .moc include below
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_APPLESS_MAIN(TestPointOrder)
#include "tst_point_order.moc"
