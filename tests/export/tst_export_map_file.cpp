/*
 * Checks the exporter that turns a survey and its ticked list into map files, comparing written
 * text with expected fields, columns and whole files. Small surveys are built in memory by the
 * helpers, opened into a selector list, ticked and passed to BuildMapFile; the golden file test
 * starts from survey text instead. The streaming tests call WriteMapFile with a sink that records
 * what it receives, and compare the joined pieces with the string BuildMapFile returns. The list
 * has to come from the opened survey before anything is ticked, and one test also relies on the
 * export leaving the survey's table in its sorted order.
 */
#include <QTest>

#include <climits>
#include <cmath>

#include "chunk_writer.h"
#include "estimated_position.h"
#include "export_test_support.h"
#include "map_export.h"
#include "open_survey.h"
#include "pcx5_format.h"

using namespace brisolde;

// Qt needs these declarations to carry the two types through its test data tables (addColumn and
// QFETCH). They stand outside any namespace and before the first use, as the macro specializes a
// Qt template.
Q_DECLARE_METATYPE(brisolde::ExportOptions)
Q_DECLARE_METATYPE(brisolde::OutputFormat)

namespace {

// Three access points a, b, c (list order), observed 3, 2 and 2 times; the
// latitude names the observation. In time order a is 1.2 1.1 1.3, b is
// 2.2 2.1, c is 3.1 3.2; the strongest are 1.3, 2.2, 3.2 and the best SNR
// 1.1, 2.1, 3.1. Two spare slots after the records hold c's MAC.
SurveyData ThreeAccessPoints()
{
    // Longitude, flags and the last argument are fixed here, so records differ in just the fields
    // the walks sort or choose by. The longitude "0" is what walks() checks in the second field.
    const auto r = [](const char* lat, const char* ssid, const char* mac, const char* time, int signal, int snr) {
        return MakeRecord(lat, "0", ssid, mac, time, signal, snr, 0, 64);
    };
    // The records are shuffled across and within access points, so the expected orders can come
    // only from sorting. The spare record has c's MAC and the highest signal and SNR (99 and 99).
    // Reading past the record count would therefore bring 9.9 into c's group and make it the
    // strongest and the best SNR.
    return MakeSurvey({r("3.2", "c", "0c:01", "12:00:01", 90, 40), r("1.1", "a", "0a:01", "10:00:02", 40, 50),
                       r("2.1", "b", "0b:01", "11:00:01", 30, 20), r("1.3", "a", "0a:01", "10:00:03", 60, 10),
                       r("3.1", "c", "0c:01", "12:00:00", 10, 45), r("2.2", "b", "0b:01", "11:00:00", 35, 10),
                       r("1.2", "a", "0a:01", "10:00:01", 20, 35)},
                      true, 2, r("9.9", "c", "0c:01", "12:00:02", 99, 99));
}

// Takes one character per list item, in list order: '1' ticks the item and any other character
// unticks it. With the three access points, "101" selects a and c.
void Tick(SelectorList& list, const QByteArray& ticks)
{
    // The cast gives both sides one type, which QCOMPARE requires: the list's size is unsigned,
    // the byte array's is signed. Equal lengths also keep the index into `ticks` in range.
    QCOMPARE(qsizetype(list.size()), ticks.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].Checked = ticks.at(qsizetype(i)) == '1';
}

// The first field of every entry.
QByteArrayList FirstFields(const QByteArrayList& entries)
{
    QByteArrayList fields;
    for (const QByteArray& entry : entries)
        fields << entry.left(entry.indexOf(','));
    // In these tests the first field is the latitude, which identifies the observation, so the
    // result reads as the order of the records written.
    return fields;
}

// Keeps what it is handed, piece by piece; refuses every piece from the
// `refuseFrom`th on (counting from 1; 0 never).
class RecordingSink final : public ByteSink {
public:
    // With 0 the sink accepts everything, which the streaming test needs. A positive value makes
    // it refuse that piece and every later one.
    explicit RecordingSink(int refuseFrom = 0) : refuseFrom_(refuseFrom) {}

    bool Put(std::string_view bytes) override
    {
        // The bytes are copied because a string_view does not own them. The piece is stored before
        // the decision below, so a refused piece is counted in Pieces as well.
        Pieces << QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
        // The size already includes the current piece. With refuseFrom 2, the first call sees 1 <
        // 2 and accepts, and the second sees 2 < 2 and refuses.
        return refuseFrom_ == 0 || Pieces.size() < refuseFrom_;
    }

    QByteArrayList Pieces;

private:
    int refuseFrom_;
};

// `count` access points seen once each, about 150 bytes of PCX5 apiece.
SurveyData ManyAccessPoints(int count)
{
    std::vector<TSurveyPoint> records;
    for (int i = 0; i < count; ++i) {
        // The counter in hexadecimal, padded to six digits, gives every record its own MAC, so
        // each one forms its own access point: 10 becomes "0a:00000a". A repeated MAC would make
        // the access point count differ from the observation count.
        const QByteArray mac = "0a:" + QByteArray::number(i, 16).rightJustified(6, '0');
        // The remainder keeps the latitude between 0.5 and 89.5 for any count. Latitudes therefore
        // repeat, and only the MAC tells such records apart.
        const QByteArray latitude = QByteArray::number(i % 90) + ".5";
        records.push_back(MakeRecord(latitude.constData(), "-12.25", "net", mac.constData(), "01:00:00", i % 100, 0,
                                     0, 64));
    }
    return MakeSurvey(records, true);
}

// BRISOLDE_TEST_DATA must expand to a string literal, since it is joined with "/export/" at
// compile time.
QByteArray Golden(const char* name)
{
    return ReadTestFile(QStringLiteral(BRISOLDE_TEST_DATA "/export/") + QLatin1String(name));
}

}  // namespace

// Qt Test calls each slot that has no _data partner once. Where there is a partner, it runs first
// to fill a table, and the test slot is then called once per row. The column names and types given
// to addColumn must match those in QFETCH, which is checked only at run time.
class TestMapFile : public QObject {
    Q_OBJECT

private slots:
    void walks_data();
    void walks();
    void pcx5Identifiers_data();
    void pcx5Identifiers();
    void signalClasses_data();
    void signalClasses();
    void sizeAndColorOptions_data();
    void sizeAndColorOptions();
    void labelsAndSymbols_data();
    void labelsAndSymbols();
    void symbolFollowsEachObservation();
    void emptyFiles_data();
    void emptyFiles();
    void itemMembership_data();
    void itemMembership();
    void macBeginningAnotherKeepsItsRecords_data();
    void macBeginningAnotherKeepsItsRecords();
    void sevenDecimals_data();
    void sevenDecimals();
    void roundsHalfAwayFromZero_data();
    void roundsHalfAwayFromZero();
    void goldenFiles_data();
    void goldenFiles();
    void streamsInChunks_data();
    void streamsInChunks();
    void refusedBytesEndTheExport_data();
    void refusedBytesEndTheExport();
};

void TestMapFile::walks_data()
{
    QTest::addColumn<int>("selection");
    QTest::addColumn<QByteArray>("ticks");
    QTest::addColumn<QByteArrayList>("written");

    QTest::newRow("All, a and c") << 0 << QByteArray("101") << QByteArrayList{"1.2", "1.1", "1.3", "3.1", "3.2"};
    QTest::newRow("All, b only") << 0 << QByteArray("010") << QByteArrayList{"2.2", "2.1"};
    // Position 6 is the last real record. A walk that ended a group only where the MAC changes
    // would run on into the two spare slots and add 9.9.
    QTest::newRow("All, last group stops at the record count") << 0 << QByteArray("001")
                                                               << QByteArrayList{"3.1", "3.2"};
    QTest::newRow("All, every item") << 0 << QByteArray("111")
                                     << QByteArrayList{"1.2", "1.1", "1.3", "2.2", "2.1", "3.1", "3.2"};
    QTest::newRow("All, none") << 0 << QByteArray("000") << QByteArrayList{};
    // The three single-record selections choose differently for a: 1.2 is the earliest, 1.3 has
    // the highest signal (60) and 1.1 the best SNR (50). Mixing up two selections therefore
    // changes the output.
    QTest::newRow("First, a and c") << 1 << QByteArray("101") << QByteArrayList{"1.2", "3.1"};
    QTest::newRow("Strongest, a and c") << 2 << QByteArray("101") << QByteArrayList{"1.3", "3.2"};
    QTest::newRow("Best SNR, a and c") << 3 << QByteArray("101") << QByteArrayList{"1.1", "3.1"};
    QTest::newRow("Strongest, every item") << 2 << QByteArray("111") << QByteArrayList{"1.3", "2.2", "3.2"};
    QTest::newRow("First, b only") << 1 << QByteArray("010") << QByteArrayList{"2.2"};
    QTest::newRow("First, last group only") << 1 << QByteArray("001") << QByteArrayList{"3.1"};
    // Only a's 1.3 and c's 3.2 carry a signal reading: each is its estimate,
    // in 7 decimals; b has none and is written as Strongest writes it.
    QTest::newRow("Estimated, every item") << 4 << QByteArray("111")
                                           << QByteArrayList{"1.3000000", "2.2", "3.2000000"};
    // Selections outside the known range have to give no entries even though every item is ticked,
    // rather than fall back to another walk.
    QTest::newRow("selection 5 writes nothing") << 5 << QByteArray("111") << QByteArrayList{};
    QTest::newRow("selection -1 writes nothing") << -1 << QByteArray("111") << QByteArrayList{};
}

void TestMapFile::walks()
{
    QFETCH(int, selection);
    QFETCH(QByteArray, ticks);
    QFETCH(QByteArrayList, written);

    SurveyData survey = ThreeAccessPoints();
    SelectorList list = OpenList(survey);
    Tick(list, ticks);
    // Options gets no label parts here, so the label field is empty and each entry must end in
    // ",,Map Pin".
    const QByteArrayList entries = Entries(BuildMapFile(survey, list, Options(OutputFormat::NewAtlas, selection)));
    QCOMPARE(FirstFields(entries), written);
    for (const QByteArray& entry : entries) {
        QVERIFY(entry.endsWith(",,Map Pin"));
        QCOMPARE(entry.split(',').at(1).toDouble(), 0.0);
    }
}

void TestMapFile::pcx5Identifiers_data()
{
    QTest::addColumn<int>("selection");
    QTest::addColumn<QByteArray>("ticks");
    QTest::addColumn<QByteArrayList>("identifiers");

    // Sorted, a takes positions 0 to 2, b 3 and 4, c 5 and 6. Skipping b leaves a gap from 000002
    // to 000005: identifiers are not renumbered for the records written.
    QTest::newRow("All, b skipped") << 0 << QByteArray("101")
                                    << QByteArrayList{"000000", "000001", "000002", "000005", "000006"};
    QTest::newRow("All, a skipped") << 0 << QByteArray("011")
                                    << QByteArrayList{"000003", "000004", "000005", "000006"};
    // One record is written per access point, and it stands first in its group once the table is
    // sorted by strength, so a gives 0 and c gives 5.
    QTest::newRow("Strongest, a and c") << 2 << QByteArray("101") << QByteArrayList{"000000", "000005"};
}

// The identifier is the record's position in the table as sorted for the
// export.
void TestMapFile::pcx5Identifiers()
{
    QFETCH(int, selection);
    QFETCH(QByteArray, ticks);
    QFETCH(QByteArrayList, identifiers);

    SurveyData survey = ThreeAccessPoints();
    SelectorList list = OpenList(survey);
    Tick(list, ticks);
    QByteArrayList entries = Entries(BuildMapFile(survey, list, Options(OutputFormat::Pcx5, selection)));
    QVERIFY(!entries.isEmpty());
    // The header comes back as the first entry and has to be removed, or the fixed column offsets
    // below would be applied to it.
    QCOMPARE(entries.takeFirst(), QByteArray::fromStdString(std::string(kPcx5Header)));
    QByteArrayList written;
    for (const QByteArray& entry : entries) {
        // PCX5 entries have fixed columns: the six identifier digits start at offset 3 and the 11
        // characters of latitude at offset 10.
        written << entry.mid(3, 6);
        const int position = entry.mid(3, 6).toInt();
        // Looks the record up in the survey after the export. This works because the export sorts
        // the survey it was given, so the identifier still points at the record that was written.
        QCOMPARE(entry.mid(10, 11),
                 QByteArray::fromStdString(FormatDegMin(survey.PointTable[position].Latitude, true)));
    }
    QCOMPARE(written, identifiers);
}

void TestMapFile::signalClasses_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("sizeAndColor");

    // The rows sit on both sides of the class limits. Dividing the signal by 20 and stopping at 4
    // gives the expected size: 39 gives 1, 40 gives 2, and 250 gives 12, held at 4. The colours
    // for classes 0 to 4 are 0, 1, 4, 2 and 3, so colour does not simply follow size.
    QTest::newRow("0") << 0 << QByteArray("0,0");
    QTest::newRow("19") << 19 << QByteArray("0,0");
    QTest::newRow("20") << 20 << QByteArray("1,1");
    QTest::newRow("39") << 39 << QByteArray("1,1");
    QTest::newRow("40") << 40 << QByteArray("2,4");
    QTest::newRow("45") << 45 << QByteArray("2,4");
    QTest::newRow("60") << 60 << QByteArray("3,2");
    QTest::newRow("79") << 79 << QByteArray("3,2");
    QTest::newRow("80") << 80 << QByteArray("4,3");
    QTest::newRow("99") << 99 << QByteArray("4,3");
    QTest::newRow("100") << 100 << QByteArray("4,3");
    QTest::newRow("250") << 250 << QByteArray("4,3");
    // Negative signals must land in class 0. Truncating division alone would do that for -1 but
    // not for -25, which gives -1, and INT_MIN is a value that cannot be negated in an int.
    QTest::newRow("-1 counts as 0") << -1 << QByteArray("0,0");
    QTest::newRow("-25 counts as 0") << -25 << QByteArray("0,0");
    QTest::newRow("lowest integer counts as 0") << INT_MIN << QByteArray("0,0");
}

void TestMapFile::signalClasses()
{
    QFETCH(int, signal);
    QFETCH(QByteArray, sizeAndColor);

    SurveyData survey = MakeSurvey({MakeRecord("1.5", "2.5", "net", "0a:01", "01:00:00", signal, 0, 0, 64)}, true);
    SelectorList list = OpenList(survey);
    // The default size 5 is not a class, so if the size code were ignored, the 5 would show in the
    // output.
    const QByteArrayList entries =
        Entries(BuildMapFile(survey, list, Options(OutputFormat::OldAtlas, 0, {"color", "size"}, 5, kYellow)));
    QCOMPARE(entries, QByteArrayList{"1.5,2.5,,12," + sizeAndColor});
}

void TestMapFile::sizeAndColorOptions_data()
{
    QTest::addColumn<ExportOptions>("options");
    QTest::addColumn<QByteArray>("sizeAndColor");

    // The record's signal 79 is class 3, colour 2.
    QTest::newRow("All, colour by signal, default size") << Options(OutputFormat::OldAtlas, 0, {"color"}, 5, kYellow)
                                                         << QByteArray("5,2");
    // Only the size follows the signal here: 79 gives size 3, while the colour stays at the
    // default, kYellow, written as 4.
    QTest::newRow("All, size by signal, default colour") << Options(OutputFormat::OldAtlas, 0, {"size"}, 5, kYellow)
                                                         << QByteArray("3,4");
    // A default size of -1 is written as it stands; it does not drop the field.
    QTest::newRow("All, no default size") << Options(OutputFormat::OldAtlas, 0, {}, -1, kBlack) << QByteArray("-1,0");
    // The codes by signal apply to All alone. The three selections that write one record per
    // access point use the default size and colour even with both codes on, so signal 79 does not
    // produce "3,2" here.
    QTest::newRow("First ignores both codes") << Options(OutputFormat::OldAtlas, 1, {"color", "size"}, 2, kRed)
                                              << QByteArray("2,1");
    QTest::newRow("Strongest ignores both codes") << Options(OutputFormat::OldAtlas, 2, {"color", "size"}, 0, kGreen)
                                                  << QByteArray("0,3");
    QTest::newRow("Best SNR ignores both codes") << Options(OutputFormat::OldAtlas, 3, {"color", "size"}, -1, kBlue)
                                                 << QByteArray("-1,2");
}

void TestMapFile::sizeAndColorOptions()
{
    QFETCH(ExportOptions, options);
    QFETCH(QByteArray, sizeAndColor);

    SurveyData survey = MakeSurvey({MakeRecord("1.5", "2.5", "net", "0a:01", "01:00:00", 79, 0, 0, 64)}, true);
    SelectorList list = OpenList(survey);
    QCOMPARE(Entries(BuildMapFile(survey, list, options)), QByteArrayList{"1.5,2.5,,12," + sizeAndColor});
}

void TestMapFile::labelsAndSymbols_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<ExportOptions>("options");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<int>("symbol");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<char>("waypointSymbol");

    const QByteArray linksys("linksys");
    // The two text forms place their separators differently. In the Street Atlas label the SSID
    // and MAC each have a space before them, so " linksys" starts with one. In the PCX5
    // description the channel and SSID each have one after them, so "linksys " ends with one. With
    // all parts present both read the same.
    QTest::newRow("every part, WEP") << true << linksys << 0x11u
        << Options(OutputFormat::OldAtlas, 0, {"channel", "ssid", "mac", "wep"}) << QByteArray("6 linksys 00:0a:1b:2c:3d:4e") << 16
        << QByteArray("6 linksys 00:0a:1b:2c:3d:4e") << '3';
    QTest::newRow("SSID only") << true << linksys << 0u << Options(OutputFormat::OldAtlas, 0, {"ssid"}) << QByteArray(" linksys") << 12
                               << QByteArray("linksys ") << '2';
    QTest::newRow("MAC only") << true << linksys << 0u << Options(OutputFormat::OldAtlas, 0, {"mac"})
                              << QByteArray(" 00:0a:1b:2c:3d:4e") << 12 << QByteArray("00:0a:1b:2c:3d:4e") << '2';
    QTest::newRow("channel only") << true << linksys << 0u << Options(OutputFormat::OldAtlas, 0, {"channel"}) << QByteArray("6") << 12
                                  << QByteArray("6 ") << '2';
    // The flag 0x10 is set but the WEP option is off, so the ordinary symbol must stay: 12 for
    // Street Atlas, '2' for PCX5.
    QTest::newRow("no part") << true << linksys << 0x10u << Options(OutputFormat::OldAtlas, 0, {}) << QByteArray() << 12 << QByteArray()
                             << '2';
    // 0xEF has every bit of the low byte set except 0x10, so this row fails if another flag bit is
    // taken for WEP.
    QTest::newRow("WEP option, flag clear") << true << linksys << 0xEFu << Options(OutputFormat::OldAtlas, 0, {"wep"}) << QByteArray()
                                            << 12 << QByteArray() << '2';
    // Without the extended fields the channel and WEP options have no effect, although both are on
    // and the flag is set. SSID and MAC are still written.
    QTest::newRow("no extended fields, every option") << false << linksys << 0x10u
        << Options(OutputFormat::OldAtlas, 0, {"channel", "ssid", "mac", "wep"}) << QByteArray(" linksys 00:0a:1b:2c:3d:4e") << 12
        << QByteArray("linksys 00:0a:1b:2c:3d:4e") << '2';
    QTest::newRow("no extended fields, channel and WEP") << false << linksys << 0x10u
        << Options(OutputFormat::OldAtlas, 0, {"channel", "wep"}) << QByteArray() << 12 << QByteArray() << '2';
    // In the Street Atlas formats a comma ends a field, so the one in the SSID becomes a
    // semicolon. PCX5 uses fixed columns and keeps it.
    QTest::newRow("comma in the SSID") << true << QByteArray("cafe,free") << 0u << Options(OutputFormat::OldAtlas, 0, {"ssid"})
                                       << QByteArray(" cafe;free") << 12 << QByteArray("cafe,free ") << '2';
}

// One observation in the three formats: the Street Atlas label and symbol,
// and the PCX5 description and symbol.
void TestMapFile::labelsAndSymbols()
{
    QFETCH(bool, extended);
    QFETCH(QByteArray, ssid);
    QFETCH(uint, flags);
    QFETCH(ExportOptions, options);
    QFETCH(QByteArray, label);
    QFETCH(int, symbol);
    QFETCH(QByteArray, description);
    QFETCH(char, waypointSymbol);

    SurveyData survey = MakeSurvey({MakeRecord("40.7564200", "-73.9834100", ssid.constData(), "00:0a:1b:2c:3d:4e",
                                               "01:00:00", 62, 30, flags, 64)},
                                   extended);
    SelectorList list = OpenList(survey);

    // `options` is this row's own copy, so it can be changed for each format in turn. Both codes
    // are switched on, and signal 62 is class 3 with colour 2, hence the ",3,2" at the end.
    options.OutputFormat = OutputFormat::OldAtlas;
    options.ColorCode = options.SizeCode = true;
    QCOMPARE(Entries(BuildMapFile(survey, list, options)),
             QByteArrayList{"40.7564200,-73.9834100," + label + "," + QByteArray::number(symbol) + ",3,2"});

    // This format has no size or colour fields; the symbol is a name instead, with "Red X"
    // standing where the old format writes 16.
    options.OutputFormat = OutputFormat::NewAtlas;
    QCOMPARE(Entries(BuildMapFile(survey, list, options)),
             QByteArrayList{"40.7564200,-73.9834100," + label + (symbol == 16 ? ",Red X" : ",Map Pin")});

    options.OutputFormat = OutputFormat::Pcx5;
    const QByteArrayList entries = Entries(BuildMapFile(survey, list, options));
    // The header and one waypoint.
    QCOMPARE(entries.size(), 2);
    // The description fills exactly 41 columns from offset 60, padded with spaces or cut off, as
    // the `true` argument does to the expected text. A shorter or longer one would shift the
    // symbol checked next, which is the last character of the entry.
    QCOMPARE(entries.at(1).mid(60, 41), description.leftJustified(41, ' ', true));
    QCOMPARE(entries.at(1).mid(120), QByteArray(1, waypointSymbol));
}

// Flagged, clear, flagged: the sequence shows that the symbol is worked out again for every record
// of an access point. A symbol kept from the record before would give 16 for the second entry.
void TestMapFile::symbolFollowsEachObservation()
{
    SurveyData survey = MakeSurvey({MakeRecord("1.1", "0", "a", "0a:01", "01:00:00", 50, 0, kWepFlag, 64),
                                    MakeRecord("1.2", "0", "a", "0a:01", "01:00:01", 50, 0, 0, 64),
                                    MakeRecord("1.3", "0", "a", "0a:01", "01:00:02", 50, 0, kWepFlag, 64)},
                                   true);
    SelectorList list = OpenList(survey);
    // The extra parentheses around the expected list keep the preprocessor from splitting it at
    // its commas into further macro arguments.
    QCOMPARE(Entries(BuildMapFile(survey, list, Options(OutputFormat::OldAtlas, 0, {"wep"}, 1, kBlue))),
             (QByteArrayList{"1.1,0,,16,1,2", "1.2,0,,12,1,2", "1.3,0,,16,1,2"}));
}

void TestMapFile::emptyFiles_data()
{
    QTest::addColumn<bool>("withSurvey");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<ExportOptions>("options");
    QTest::addColumn<QByteArray>("file");

    // PCX5 writes its header even when there is nothing to export, so its empty file is the header
    // alone; the other formats here give zero bytes.
    const QByteArray header = Golden("empty.wpt");
    QTest::newRow("Old, no survey") << false << false << Options(OutputFormat::OldAtlas, 0) << QByteArray();
    QTest::newRow("New, no survey") << false << false << Options(OutputFormat::NewAtlas, 1) << QByteArray();
    QTest::newRow("PCX5, no survey") << false << false << Options(OutputFormat::Pcx5, 0) << header;
    QTest::newRow("Old, nothing ticked") << true << false << Options(OutputFormat::OldAtlas, 0) << QByteArray();
    QTest::newRow("New, nothing ticked") << true << false << Options(OutputFormat::NewAtlas, 2) << QByteArray();
    QTest::newRow("PCX5, nothing ticked") << true << false << Options(OutputFormat::Pcx5, 3) << header;
    // Unknown format values must produce nothing at all, even with a survey and every item ticked.
    // An unknown selection differs: the format is still valid, so PCX5 keeps its header.
    QTest::newRow("format 8") << true << true << Options(static_cast<OutputFormat>(8), 0) << QByteArray();
    QTest::newRow("format -1") << true << true << Options(static_cast<OutputFormat>(-1), 1) << QByteArray();
    QTest::newRow("PCX5, selection 5") << true << true << Options(OutputFormat::Pcx5, 5) << header;
    QTest::newRow("Old, selection -1") << true << true << Options(OutputFormat::OldAtlas, -1) << QByteArray();
}

void TestMapFile::emptyFiles()
{
    QFETCH(bool, withSurvey);
    QFETCH(bool, ticked);
    QFETCH(ExportOptions, options);
    QFETCH(QByteArray, file);

    // For the rows without a survey both objects stay default-constructed, and the export has to
    // cope with that as well as with an opened survey.
    SurveyData survey;
    SelectorList list;
    if (withSurvey) {
        survey = ThreeAccessPoints();
        list = OpenList(survey);
        CheckAllItems(list, ticked);
    }
    QCOMPARE(QByteArray::fromStdString(BuildMapFile(survey, list, options)), file);
    // Checks the length of the expected data itself, so a changed or truncated empty.wpt is
    // noticed even if the exporter's header changes in the same way.
    QCOMPARE(file.size(), options.OutputFormat == OutputFormat::Pcx5 ? 399 : 0);
}

void TestMapFile::itemMembership_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QByteArray>("itemText");
    QTest::addColumn<bool>("belongs");

    // A record belongs to an item when the item's text begins with the record's MAC, ignoring the
    // case of letters, and a space follows directly. The space stops "00:0a:1" from matching
    // "00:0a:1b".
    QTest::newRow("same MAC") << QByteArray("00:0a:1b") << QByteArray("00:0a:1b  6 net") << true;
    QTest::newRow("letter case ignored") << QByteArray("00:0A:1B") << QByteArray("00:0a:1b  6 net") << true;
    QTest::newRow("MAC is the beginning of the item's MAC") << QByteArray("00:0a:1")
                                                           << QByteArray("00:0a:1b  6 net") << false;
    QTest::newRow("item without a space after the MAC") << QByteArray("00:0a:1b") << QByteArray("00:0a:1b")
                                                        << false;
    QTest::newRow("other MAC") << QByteArray("00:0a:1c") << QByteArray("00:0a:1b  6 net") << false;
    // '[' and '{' differ by 0x20, just like 'A' and 'a', and so do the bytes 0xE9 and 0xC9 in the
    // next row. Comparing with that bit masked out would wrongly match both rows.
    QTest::newRow("only a to z fold") << QByteArray("00:0a:1[") << QByteArray("00:0a:1{  6 net") << false;
    QTest::newRow("bytes above 127 do not fold") << QByteArray("00:0a:1\xE9") << QByteArray("00:0a:1\xC9  6 net")
                                                 << false;
}

// One record and one ticked item: the record is written, by either walk,
// only when it belongs to the item.
void TestMapFile::itemMembership()
{
    QFETCH(QByteArray, mac);
    QFETCH(QByteArray, itemText);
    QFETCH(bool, belongs);

    // Selection 0 writes every record of a group and selection 1 a single one, so both ways of
    // walking the table are held to the same membership rule.
    for (int selection : {0, 1}) {
        SurveyData survey = MakeSurvey({MakeRecord("1.5", "2.5", "net", mac.constData(), "01:00:00", 0, 0, 0, 1)},
                                       true);
        // The list is written by hand because one opened from the survey would hold the record's
        // own MAC and could not disagree with it.
        const SelectorList list{{itemText.toStdString(), true}};
        const qsizetype written = Entries(BuildMapFile(survey, list, Options(OutputFormat::NewAtlas, selection))).size();
        QCOMPARE(written, belongs ? 1 : 0);
    }
}

void TestMapFile::macBeginningAnotherKeepsItsRecords_data()
{
    QTest::addColumn<int>("selection");
    QTest::addColumn<QByteArrayList>("written");

    QTest::newRow("All") << 0 << QByteArrayList{"1.1", "1.2"};
    QTest::newRow("First") << 1 << QByteArrayList{"1.1"};
}

// The access point with MAC 0f:aa:bb:cc:dd:e sorts right after the one with
// 0f:aa:bb:cc:dd:ee (by SSID). Its records must not be taken into the ticked
// item of the longer MAC while its own item is unticked.
void TestMapFile::macBeginningAnotherKeepsItsRecords()
{
    QFETCH(int, selection);
    QFETCH(QByteArrayList, written);

    SurveyData survey = MakeSurvey({MakeRecord("2.1", "0", "net2", "0f:aa:bb:cc:dd:e", "01:00:00", 50, 0, 0, 1),
                                    MakeRecord("1.1", "0", "net1", "0f:aa:bb:cc:dd:ee", "01:00:00", 50, 0, 0, 1),
                                    MakeRecord("1.2", "0", "net1", "0f:aa:bb:cc:dd:ee", "01:00:01", 50, 0, 0, 1)},
                                   true);
    SelectorList list = OpenList(survey);
    // The item of the longer MAC comes first because net1 sorts before net2, so "10" ticks it and
    // leaves the shorter MAC unticked. Should 2.1 appear, the record was matched by a bare prefix.
    Tick(list, "10");
    QCOMPARE(FirstFields(Entries(BuildMapFile(survey, list, Options(OutputFormat::NewAtlas, selection)))), written);
}

// An estimated position in the scanner's number style: 7 decimals, rounded
// to the nearest, no sign on a position that rounds to 0.
void TestMapFile::sevenDecimals_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("whole") << 12.5 << QByteArray("12.5000000");
    QTest::newRow("leading zeros of the fraction") << -0.0123 << QByteArray("-0.0123000");
    QTest::newRow("rounds down") << 40.756420049 << QByteArray("40.7564200");
    QTest::newRow("rounds up") << -73.983400051 << QByteArray("-73.9834001");
    // In units of the seventh decimal this is -0.4, which rounds to 0 and must lose its sign; the
    // next row is -0.6 and becomes -1 unit.
    QTest::newRow("tiny negative is 0") << -0.00000004 << QByteArray("0.0000000");
    QTest::newRow("tiny negative rounds away") << -0.00000006 << QByteArray("-0.0000001");
    QTest::newRow("up to the date line") << 179.99999996 << QByteArray("180.0000000");
    QTest::newRow("the pole") << -90.0 << QByteArray("-90.0000000");
    // 1/256 degree is 39062.5 units exactly.
    QTest::newRow("exact half rounds away") << 0.00390625 << QByteArray("0.0039063");
    QTest::newRow("exact negative half rounds away") << -0.00390625 << QByteArray("-0.0039063");
    // Rounding must happen before the whole degrees are split off, so that the carry reaches them:
    // 9.99999996 is 99999999.6 units, rounded to 100000000, which is 10.0000000.
    QTest::newRow("carries into a second digit") << 9.99999996 << QByteArray("10.0000000");
    QTest::newRow("carries into a third digit") << -99.99999996 << QByteArray("-100.0000000");
    QTest::newRow("every digit") << -123.4567891 << QByteArray("-123.4567891");
    QTest::newRow("the date line") << -180.0 << QByteArray("-180.0000000");
}

void TestMapFile::sevenDecimals()
{
    QFETCH(double, degrees);
    QFETCH(QByteArray, text);
    // The longest expected text is 12 characters, as in "-180.0000000", so 16 leaves room.
    char out[16];
    const char* const end = PutSevenDecimals(out, degrees);
    // The length comes from the returned end pointer, so the comparison needs no terminating zero
    // in the buffer.
    QCOMPARE(QByteArray(out, end - out), text);
}

// Rounding of the estimated positions and radii: halves away from zero,
// decided exactly, where adding 0.5 and truncating would be off.
void TestMapFile::roundsHalfAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("half") << 2.5 << qint64(3);
    QTest::newRow("negative half") << -2.5 << qint64(-3);
    QTest::newRow("just below a half") << std::nextafter(2.5, 0.0) << qint64(2);
    QTest::newRow("just below a negative half") << std::nextafter(-2.5, 0.0) << qint64(-2);
    // The value is about 0.49999999999999994. Adding 0.5 cannot be represented exactly and rounds
    // to 1.0, so truncating afterwards would give 1 instead of 0.
    QTest::newRow("largest below one half, which x + 0.5 rounds up") << std::nextafter(0.5, 0.0) << qint64(0);
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("negative zero") << -0.0 << qint64(0);
    // Just below 2^52 doubles are 0.5 apart, so this is the largest magnitude at which a half
    // still exists.
    QTest::newRow("half at 2^52") << 4503599627370495.5 << qint64(4503599627370496);
    // 180 degrees is 1800000000 units of the seventh decimal, so this covers the top of the range
    // the coordinates need.
    QTest::newRow("1.8e9 units and a half") << 1800000000.5 << qint64(1800000001);
}

void TestMapFile::roundsHalfAwayFromZero()
{
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    QCOMPARE(RoundHalfAwayFromZero(value), rounded);
#ifndef _WIN32
    // mingw-w64's llround gives 1 for the largest double below one half.
    QCOMPARE(RoundHalfAwayFromZero(value), std::llround(value));
#endif
}

void TestMapFile::goldenFiles_data()
{
    QTest::addColumn<QString>("survey");
    QTest::addColumn<ExportOptions>("options");
    QTest::addColumn<QByteArrayList>("unticked");
    QTest::addColumn<QString>("golden");

    const QByteArrayList none;
    QTest::newRow("Old, All, every option")
        << "survey-small.txt" << Options(OutputFormat::OldAtlas, 0, {"channel", "ssid", "mac", "wep", "color", "size"})
        << none << "small-old-all.txt";
    QTest::newRow("Old, All, null island unticked")
        << "survey-small.txt" << Options(OutputFormat::OldAtlas, 0, {"ssid", "size"}, -1, kGreen)
        << QByteArrayList{"00:00:00:00:00:01"} << "small-old-all-unticked.txt";
    QTest::newRow("New, First, channel and WEP")
        << "survey-small.txt" << Options(OutputFormat::NewAtlas, 1, {"channel", "wep"}) << none << "small-new-first.txt";
    QTest::newRow("PCX5, All, every option, x unticked")
        << "survey-small.txt" << Options(OutputFormat::Pcx5, 0, {"channel", "ssid", "mac", "wep"})
        << QByteArrayList{"0f:aa:bb:cc:dd:e"} << "small-pcx5-all.wpt";
    QTest::newRow("PCX5, Strongest, SSID and MAC")
        << "survey-small.txt" << Options(OutputFormat::Pcx5, 2, {"ssid", "mac"}) << none << "small-pcx5-strongest.wpt";
    QTest::newRow("Old, All, survey without the extended fields")
        << "survey-plain.txt" << Options(OutputFormat::OldAtlas, 0, {"channel", "ssid", "mac", "wep", "color", "size"})
        << none << "plain-old-all.txt";
    QTest::newRow("PCX5, Best SNR, survey without the extended fields")
        << "survey-plain.txt" << Options(OutputFormat::Pcx5, 3, {"channel", "ssid", "mac", "wep"}) << none
        << "plain-pcx5-best-snr.wpt";
    // A drive past (a radius), two observations (no radius), an observation
    // more than 20 dB below the strongest (left out of the estimate), an
    // access point without a signal reading (written as Strongest writes
    // it) and one across the date line.
    QTest::newRow("Old, Estimated, SSID and MAC")
        << "survey-estimated.txt" << Options(OutputFormat::OldAtlas, 4, {"ssid", "mac", "color", "size"}) << none
        << "estimated-old.txt";
    QTest::newRow("New, Estimated, SSID") << "survey-estimated.txt" << Options(OutputFormat::NewAtlas, 4, {"ssid"})
                                          << none << "estimated-new.txt";
    QTest::newRow("PCX5, Estimated, SSID and MAC")
        << "survey-estimated.txt" << Options(OutputFormat::Pcx5, 4, {"ssid", "mac"}) << none << "estimated-pcx5.wpt";
    QTest::newRow("KML, Estimated, every option")
        << "survey-estimated.txt" << Options(OutputFormat::Kml, 4, {"channel", "ssid", "mac", "wep", "color", "size"})
        << none << "estimated.kml";
    QTest::newRow("GPX, Estimated, SSID") << "survey-estimated.txt" << Options(OutputFormat::Gpx, 4, {"ssid"})
                                          << none << "estimated.gpx";
    QTest::newRow("GeoJSON, Estimated, SSID and MAC")
        << "survey-estimated.txt" << Options(OutputFormat::GeoJson, 4, {"ssid", "mac"}) << none << "estimated.geojson";
}

// Whole files from survey text, through the Open command's reading and list.
void TestMapFile::goldenFiles()
{
    QFETCH(QString, survey);
    QFETCH(ExportOptions, options);
    QFETCH(QByteArrayList, unticked);
    QFETCH(QString, golden);

    SurveyData data;
    SelectorList list;
    const QByteArray bytes = ReadTestFile(QStringLiteral(BRISOLDE_TEST_DATA "/export/") + survey);
    // The survey text must be read completely before the list is used; -1 is the result expected
    // for these files. The survey is opened with All whatever selection the row exports, so the
    // export itself has to apply the row's choice.
    QCOMPARE(OpenSurvey(data, list, bytes.toStdString(), PointSelection::All), -1);
    for (SelectorItem& item : list) {
        for (const QByteArray& mac : unticked) {
            // The added space makes the whole MAC match. Without it, unticking "0f:aa:bb:cc:dd:e"
            // would also untick an item whose MAC is "0f:aa:bb:cc:dd:ee".
            if (QByteArray::fromStdString(item.Text).startsWith(mac + ' '))
                item.Checked = false;
        }
    }
    const QByteArray actual = QByteArray::fromStdString(BuildMapFile(data, list, options));
    QCOMPARE(actual, GoldenFile(golden, actual));
}

void TestMapFile::streamsInChunks_data()
{
    QTest::addColumn<OutputFormat>("format");
    QTest::newRow("PCX5") << OutputFormat::Pcx5;
    QTest::newRow("Old") << OutputFormat::OldAtlas;
    QTest::newRow("KML") << OutputFormat::Kml;
    QTest::newRow("GPX") << OutputFormat::Gpx;
}

// A file of several megabytes reaches the sink in pieces of at most one
// chunk, and together they are the file.
void TestMapFile::streamsInChunks()
{
    QFETCH(OutputFormat, format);

    // At about 150 bytes apiece, 40000 access points make roughly 6 MB of PCX5, enough to need
    // more than one piece.
    SurveyData survey = ManyAccessPoints(40000);
    const SelectorList list = OpenList(survey);
    const ExportOptions options = Options(format, 0, {"ssid", "mac", "color", "size"});
    RecordingSink sink;
    const MapFileResult result = WriteMapFile(survey, list, options, sink);
    QVERIFY(!result.SinkFailed);
    // Both counts equal the number of records, because each access point was seen once and every
    // item is ticked.
    QCOMPARE(result.ObservationsWritten, 40000);
    QCOMPARE(result.AccessPointsWritten, 40000);
    QVERIFY(sink.Pieces.size() > 1);
    for (const QByteArray& piece : sink.Pieces)
        QVERIFY(!piece.isEmpty() && std::size_t(piece.size()) <= ChunkWriter::kChunkSize);
    // Joining the pieces shows that nothing is lost, repeated or reordered where one chunk ends
    // and the next begins.
    QCOMPARE(sink.Pieces.join(), QByteArray::fromStdString(BuildMapFile(survey, list, options)));
}

void TestMapFile::refusedBytesEndTheExport_data()
{
    QTest::addColumn<int>("accessPoints");
    QTest::addColumn<int>("refuseFrom");
    QTest::addColumn<int>("pieces");

    // Three access points fit in one chunk, so the sink is first called when the rest is flushed
    // at the end. The refusal of that last piece has to be reported too.
    QTest::newRow("a small file, refused at the end") << 3 << 1 << 1;
    QTest::newRow("a large file, refused at once") << 40000 << 1 << 1;
    QTest::newRow("a large file, refused at the second piece") << 40000 << 2 << 2;
}

// After the sink refuses bytes it is handed nothing more, the walk stops,
// and the result says so.
void TestMapFile::refusedBytesEndTheExport()
{
    QFETCH(int, accessPoints);
    QFETCH(int, refuseFrom);
    QFETCH(int, pieces);

    SurveyData survey = ManyAccessPoints(accessPoints);
    const SelectorList list = OpenList(survey);
    RecordingSink sink(refuseFrom);
    const MapFileResult result = WriteMapFile(survey, list, Options(OutputFormat::Pcx5, 0), sink);
    QVERIFY(result.SinkFailed);
    // The count includes the refused piece, so refusing from the second one on must leave exactly
    // 2. A further call after the refusal would raise it.
    QCOMPARE(sink.Pieces.size(), pieces);
    QVERIFY(result.ObservationsWritten <= accessPoints);
    // With a large file the refusal comes while records remain, so fewer must have been written.
    // With three records all may already be counted before the flush fails, so only the upper
    // limit above holds.
    if (accessPoints > 10000)
        QVERIFY(result.ObservationsWritten < accessPoints);
}

// Runs the tests without creating an application object, as none of them needs an event loop. The
// moc output is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_APPLESS_MAIN(TestMapFile)
#include "tst_export_map_file.moc"
