/*
 * Checks the helpers that build the list of access points: reading a channel number from a bit
 * field, filling the list from a table of survey records, and checking or clearing all its items.
 * The first two are table-driven, so Qt Test runs each once for every row its _data method adds.
 * Every test builds its own data, so they can run in any order.
 */
#include <QTest>

#include <vector>

#include "selector_list.h"
#include "survey_records.h"

using namespace brisolde;

// QTest columns and QFETCH carry values in a QVariant, which needs the type declared here, at
// global scope and by its qualified name.
Q_DECLARE_METATYPE(std::vector<brisolde::TSurveyPoint>)

class TestSelectorList : public QObject {
    Q_OBJECT

private slots:
    void channelFromBits_data();
    void channelFromBits();
    void fill_data();
    void fill();
    void checkAll();
};

void TestSelectorList::channelFromBits_data()
{
    QTest::addColumn<uint>("bits");
    QTest::addColumn<int>("channel");
    // No bit and bit 0 both give 0, so the result alone cannot tell them apart.
    QTest::newRow("no bit: no channel") << 0u << 0;
    QTest::newRow("bit 0") << 1u << 0;
    QTest::newRow("bit 1") << 2u << 1;
    QTest::newRow("bit 6") << 64u << 6;
    // 66 is 64 + 2, bits 6 and 1, and the lower one wins.
    QTest::newRow("lowest of bits 1 and 6") << 66u << 1;
    QTest::newRow("channel 13") << (1u << 13) << 13;
    QTest::newRow("channel 14") << (1u << 14) << 14;
    QTest::newRow("top bit") << 0x80000000u << 31;
}

void TestSelectorList::channelFromBits()
{
    QFETCH(uint, bits);
    QFETCH(int, channel);
    QCOMPARE(ChannelFromBits(bits), channel);
}

void TestSelectorList::fill_data()
{
    QTest::addColumn<std::vector<TSurveyPoint>>("table");
    QTest::addColumn<QByteArrayList>("items");

    QTest::newRow("empty") << std::vector<TSurveyPoint>{} << QByteArrayList{};
    QTest::newRow("one access point seen often")
        << std::vector<TSurveyPoint>{MakePoint("home", "00:11:22:33:44:55", "1", 0, 0, 64),
                                     MakePoint("home", "00:11:22:33:44:55", "2", 0, 0, 64),
                                     MakePoint("home", "00:11:22:33:44:55", "3", 0, 0, 64)}
        << QByteArrayList{"00:11:22:33:44:55  6 home"};
    TSurveyPoint fiveGHz = MakePoint("c", "m3");
    // Set directly, because a 32-bit field has no bit for channel 149.
    fiveGHz.Channel = 149;
    QTest::newRow("two-digit, unknown and three-digit channels")
        << std::vector<TSurveyPoint>{MakePoint("a", "m1", "1", 0, 0, 1u << 11), MakePoint("b", "m2", "1", 0, 0, 0),
                                     fiveGHz}
        << QByteArrayList{"m1 11 a", "m2  0 b", "m3 149 c"};
    QTest::newRow("empty SSID") << std::vector<TSurveyPoint>{MakePoint("", "m1", "1", 0, 0, 2)}
                                << QByteArrayList{"m1  1 "};
    QTest::newRow("MAC case ignored, first record's text")
        << std::vector<TSurveyPoint>{MakePoint("a", "0a:bc", "1", 0, 0, 2), MakePoint("a", "0A:BC", "2", 0, 0, 4)}
        << QByteArrayList{"0a:bc  1 a"};
    // A repeated MAC is dropped next to its own kind but not across another one: m1, m2, m1 stays
    // three items, while the next row's m1, m1 becomes one.
    QTest::newRow("one AP under two SSIDs, apart")
        << std::vector<TSurveyPoint>{MakePoint("a", "m1"), MakePoint("b", "m2"), MakePoint("c", "m1")}
        << QByteArrayList{"m1  0 a", "m2  0 b", "m1  0 c"};
    QTest::newRow("one AP under two SSIDs, together")
        << std::vector<TSurveyPoint>{MakePoint("a", "m1"), MakePoint("b", "m1")} << QByteArrayList{"m1  0 a"};
}

void TestSelectorList::fill()
{
    QFETCH(std::vector<TSurveyPoint>, table);
    QFETCH(QByteArrayList, items);

    // The unchecked stale item shows that filling replaces what the list held and that new items
    // start checked.
    SelectorList list{{"stale", false}};
    FillSelectorBox(list, table.data(), static_cast<std::int32_t>(table.size()));
    QByteArrayList got;
    for (const SelectorItem& item : list) {
        got << QByteArray::fromStdString(item.Text);
        QVERIFY(item.Checked);
    }
    QCOMPARE(got, items);
}

void TestSelectorList::checkAll()
{
    SelectorList list{{"a", true}, {"b", false}, {"c", true}};
    CheckAllItems(list, false);
    for (const SelectorItem& item : list)
        QVERIFY(!item.Checked);
    CheckAllItems(list, true);
    for (const SelectorItem& item : list)
        QVERIFY(item.Checked);
    SelectorList empty;
    CheckAllItems(empty, true);
    QVERIFY(empty.empty());
}

QTEST_APPLESS_MAIN(TestSelectorList)
#include "tst_selector_list.moc"
