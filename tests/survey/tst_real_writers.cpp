// What real writers put in their files, read as they meant it: a byte-order
// mark before the first line, clocks that were never set, the WiGLE app's
// local times before release 2.78, AuthModes that tell nothing, positions the
// WiGLE app stores without a fix, and Kismet's WDS access points.

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

#include "messages.h"
#include "open_files.h"
#include "open_survey.h"
#include "sqlite_fixtures.h"
#include "survey_records.h"

using namespace brisolde;

namespace {

// The three bytes of the UTF-8 byte-order mark. Put in front of a survey, they push the text that
// names its format away from the first byte, so a reader that compares the start of the file must
// skip them first.
const QByteArray kBom = "\xEF\xBB\xBF";

// Builds a survey of one row whose three varying fields go in as given, without quoting: a comma
// in authMode or firstSeen would shift the columns behind it. An empty versionLine still leaves
// its newline at the front, which the header-only row of textSurveys_data cuts off.
QByteArray WigleCsv(const QByteArray& versionLine, const QByteArray& authMode, const QByteArray& firstSeen)
{
    return versionLine + "\nMAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                         "AltitudeMeters,AccuracyMeters,Type\n"
                         "0a:00:00:00:00:01,net," + authMode + "," + firstSeen + ",6,2437,-60,47.5,-91.5,0,0,WIFI\n";
}

// Every field of the version line but the release is fixed, so a difference between two rows built
// here comes from the release or the time alone.
QByteArray AppCsv(const QByteArray& release, const QByteArray& firstSeen = "2019-03-16 05:44:38")
{
    return WigleCsv("WigleWifi-1.4,appRelease=" + release + ",model=Pixel 3,release=10,device=blueline,"
                    "display=QQ3A,board=blueline,brand=google",
                    "[WPA2-PSK-CCMP][ESS]", firstSeen);
}

// The two clocks differ by two hours on purpose. The row that uses this expects 09:15:00 and not
// local, which only the GPSTime column gives; taking LocalTime would give 11:15:00.
const QByteArray kAirodump = "LocalTime, GPSTime, ESSID, BSSID, Power, Security, Latitude, Longitude, "
                             "Latitude Error, Longitude Error, Type\r\n"
                             "2024-05-01 11:15:00,2024-05-01 09:15:00,net,0A:00:00:00:00:01,-60,WPA2,47.5,-91.5,"
                             "3.000,4.000,AP\r\n";
// The date stands only in the header and the time only in the row, so the expected 20240501 and
// 09:15:00 must be joined from both. The row names no cipher, hence Encrypted and not WPA2 is
// expected.
const QByteArray kScanner = "# $Creator: Network Stumbler Version 0.4.0\r\n# $DateGMT: 2024-05-01\r\n"
                            "N 47.5000000\tW 91.5000000\t( net )\tBSS\t( 0a:00:00:00:00:01 )\t09:15:00 (GMT)\t"
                            "[ 11 60 49 ]\t# (  )\t0011\t00000040\r\n";

using Offsets = std::vector<std::pair<std::string, std::int32_t>>;

}  // namespace

// Lets SecurityClass travel through QTest's data table, which stores each cell by its meta type.
// It has to stand outside any namespace and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(brisolde::SecurityClass)

class TestRealWriters : public QObject {
    Q_OBJECT

private slots:
    // QTest runs each private slot as a test, except that a slot ending in _data fills the table
    // for the slot of the same name without the ending. Rename the two together, or the test loses
    // its rows.
    void textSurveys_data();
    void textSurveys();
    void spreadsheetDates_data();
    void spreadsheetDates();
    void wigleDatabaseWithoutClockOrFix();
    void kismetWdsAccessPoints();
};

void TestRealWriters::textSurveys_data()
{
    QTest::addColumn<QByteArray>("survey");
    QTest::addColumn<int>("offset");  // minutes ahead of UTC given for the file; INT_MIN: none
    QTest::addColumn<uint>("date");   // of the one record, 0: unknown
    // Empty wherever the date is 0: a clock that was never set gives neither a day nor a time.
    QTest::addColumn<QByteArray>("time");
    // True only where the time is still the writer's own, that is, for an old app release with no
    // offset given. Once an offset is applied the time is UTC and this is false.
    QTest::addColumn<bool>("local");
    QTest::addColumn<SecurityClass>("security");

    // Zero and negative offsets are real values, so neither could mark "none". textSurveys tests
    // for the same INT_MIN.
    constexpr int none = INT_MIN;
    const QByteArray v16 = "WigleWifi-1.6,appRelease=2.80";
    const SecurityClass wpa2 = SecurityClass::WPA2;
    // A byte-order mark in front of each text kind.
    QTest::newRow("BOM, WiGLE CSV") << kBom + WigleCsv(v16, "[WPA2-PSK-CCMP][ESS]", "2024-05-01 09:15:00") << none
                                    << 20240501u << QByteArray("09:15:00") << false << wpa2;
    // mid(1) drops the newline left by the empty version line, so the byte-order mark touches the
    // column names directly.
    QTest::newRow("BOM, header-only WiGLE CSV")
        << kBom + WigleCsv("", "[WPA2-PSK-CCMP][ESS]", "2024-05-01 09:15:00").mid(1) << none << 20240501u
        << QByteArray("09:15:00") << false << wpa2;
    QTest::newRow("BOM, airodump-ng") << kBom + kAirodump << none << 20240501u << QByteArray("09:15:00") << false
                                      << wpa2;
    QTest::newRow("BOM, scanner export") << kBom + kScanner << none << 20240501u << QByteArray("09:15:00") << false
                                         << SecurityClass::Encrypted;
    // Clocks that were never set.
    QTest::newRow("1970-01-01, time 0") << WigleCsv(v16, "[ESS]", "1970-01-01 00:00:00") << none << 0u << QByteArray()
                                        << false << SecurityClass::Open;
    // The last second before the accepted range; the next row is the first second inside it.
    // Together they pin the lower limit to the exact day.
    QTest::newRow("1989-12-31") << WigleCsv(v16, "[ESS]", "1989-12-31 23:59:59") << none << 0u << QByteArray()
                                << false << SecurityClass::Open;
    // Midnight is a real time here: it must come out as 00:00:00, not as the empty time of an
    // unset clock.
    QTest::newRow("1990-01-01 is a day") << WigleCsv(v16, "[ESS]", "1990-01-01 00:00:00") << none << 19900101u
                                         << QByteArray("00:00:00") << false << SecurityClass::Open;
    QTest::newRow("2100-12-31 is a day") << WigleCsv(v16, "[ESS]", "2100-12-31 23:59:59") << none << 21001231u
                                         << QByteArray("23:59:59") << false << SecurityClass::Open;
    QTest::newRow("2101-01-01") << WigleCsv(v16, "[ESS]", "2101-01-01 00:00:00") << none << 0u << QByteArray()
                                << false << SecurityClass::Open;
    // The WiGLE app's local times, and UTC from release 2.78.
    QTest::newRow("app 2.26: local") << AppCsv("2.26") << none << 20190316u << QByteArray("05:44:38") << true << wpa2;
    // This row and the next differ only in the release, so they pin the change to UTC between 2.77
    // and 2.78.
    QTest::newRow("app 2.77: local") << AppCsv("2.77") << none << 20190316u << QByteArray("05:44:38") << true << wpa2;
    QTest::newRow("app 2.78: UTC") << AppCsv("2.78") << none << 20190316u << QByteArray("05:44:38") << false << wpa2;
    // The offset is subtracted: 05:44:38 less 7 hours is 22:44:38 of the day before, so the date
    // has to move along with the time.
    QTest::newRow("app 2.26, +07:00 given") << AppCsv("2.26") << 7 * 60 << 20190315u << QByteArray("22:44:38")
                                            << false << wpa2;
    // Subtracting -330 minutes adds 5:30: 20:00 becomes 01:30 of the next day, which here also
    // carries into the next month and year.
    QTest::newRow("app 2.26, -05:30 across midnight") << AppCsv("2.26", "2019-12-31 20:00:00") << -(5 * 60 + 30)
                                                      << 20200101u << QByteArray("01:30:00") << false << wpa2;
    // The unset clock has to be noticed in spite of the offset. Shifted by an hour, it would be
    // 1969-12-31 23:00:00, and it must still give no date, no time and no local mark.
    QTest::newRow("app 2.26, offset, clock not set") << AppCsv("2.26", "1970-01-01 00:00:00") << 60 << 0u
                                                     << QByteArray() << false << wpa2;
    QTest::newRow("Marauder v0.13.10: UTC") << AppCsv("v0.13.10") << none << 20190316u << QByteArray("05:44:38")
                                            << false << wpa2;
    // As a number 1.2.0 lies below 2.78, yet the time is UTC. Comparing the release with 2.78
    // alone would take this writer for an old app and mark its times as local.
    QTest::newRow("wardriver 1.2.0: UTC") << AppCsv("1.2.0") << none << 20190316u << QByteArray("05:44:38") << false
                                          << wpa2;
    // AuthModes without a word that tells the security.
    QTest::newRow("AuthMode empty") << WigleCsv(v16, "", "2024-05-01 09:15:00") << none << 20240501u
                                    << QByteArray("09:15:00") << false << SecurityClass::Unknown;
    QTest::newRow("AuthMode [UNDEFINED]") << WigleCsv(v16, "[UNDEFINED]", "2024-05-01 09:15:00") << none << 20240501u
                                          << QByteArray("09:15:00") << false << SecurityClass::Unknown;
    QTest::newRow("AuthMode Misc") << WigleCsv(v16, "Misc", "2024-05-01 09:15:00") << none << 20240501u
                                   << QByteArray("09:15:00") << false << SecurityClass::Unknown;
    // The counterpart of the three rows above: [ESS] alone does tell something, namely an open
    // network, and must not fall to Unknown.
    QTest::newRow("AuthMode [ESS]") << WigleCsv(v16, "[ESS]", "2024-05-01 09:15:00") << none << 20240501u
                                    << QByteArray("09:15:00") << false << SecurityClass::Open;
}

void TestRealWriters::textSurveys()
{
    QFETCH(QByteArray, survey);
    QFETCH(int, offset);
    QFETCH(uint, date);
    QFETCH(QByteArray, time);
    QFETCH(bool, local);
    QFETCH(SecurityClass, security);

    std::vector<SurveyInput> inputs;
    // The name matters: the offset for this survey is looked up under "drive.csv".
    inputs.push_back(Input("drive.csv", survey));
    LoadOptions options;
    // The entry for another file comes first on purpose. Taking the first offset instead of the
    // one with the matching name would apply 0 and leave 05:44:38 where 22:44:38 is expected.
    if (offset != INT_MIN)
        options.LocalTimeOffsets = {{"elsewhere.csv", 0}, {"drive.csv", offset}};
    SurveyData data;
    SelectorList list;
    QCOMPARE(OpenSurveys(data, list, std::move(inputs), PointSelection::All, options).Status, OpenStatus::Opened);
    // Guards the access to PointTable[0] below, since a failed QCOMPARE leaves the function.
    QCOMPARE(data.PointCount, 1);
    const TSurveyPoint& point = data.PointTable[0];
    // Lower-cased because the airodump-ng sample writes its address in capitals and the others do
    // not.
    QCOMPARE(QByteArray(point.MAC).toLower(), QByteArray("0a:00:00:00:00:01"));
    QCOMPARE(uint(point.Date), date);
    QCOMPARE(QByteArray(point.Time), time);
    QCOMPARE(HasLocalTime(point), local);
    QCOMPARE(point.Security, security);
    // Only the one bit is compared, so other flags may be set; it has to agree with the security
    // class of the same row.
    QCOMPARE(point.Flags & kWepFlag, PrivacyFlag(security));
}

void TestRealWriters::spreadsheetDates_data()
{
    QTest::addColumn<QByteArrayList>("firstSeen");  // of the rows, in file order
    QTest::addColumn<QByteArrayList>("read");       // "yyyymmdd hh:mm:ss" of each, "0 hh:mm:ss" for no date
    QTest::addColumn<int>("unreadable");            // observations with a date that cannot be read

    using L = QByteArrayList;
    // 3/10 could be either order, but 26 cannot be a month, so the file is day first and 3/10 is 3
    // October. The deciding row comes second, so a date cannot be settled when its own row is
    // read.
    QTest::newRow("day first, decided by the 26th")
        << L{"3/10/2017 14:07", "26/10/2017 14:07"} << L{"20171003 14:07:00", "20171026 14:07:00"} << 0;
    // 2 PM becomes 14 and 12 AM becomes 00; seconds that are not written count as 00.
    QTest::newRow("month first, 12-hour, seconds")
        << L{"10/3/2017 2:07:33 PM", "10/26/2017 12:00 AM"} << L{"20171003 14:07:33", "20171026 00:00:00"} << 0;
    QTest::newRow("12 PM is noon") << L{"10/26/2017 12:15 PM"} << L{"20171026 12:15:00"} << 0;
    QTest::newRow("dots, day first") << L{"26.10.2017 14:07:05"} << L{"20171026 14:07:05"} << 0;
    // No number above 12 settles the order, so both dates are given up and counted, but the times
    // are kept.
    QTest::newRow("nothing above 12: counted")
        << L{"3/10/2017 14:07", "4/10/2017 09:00"} << L{"0 14:07:00", "0 09:00:00"} << 2;
    // 3/3 is the same day in either order, so it is read, but it decides nothing for 4/10.
    QTest::newRow("day and month alike read either way")
        << L{"3/3/2017 14:07", "4/10/2017 09:00"} << L{"20170303 14:07:00", "0 09:00:00"} << 1;
    // 26/10 makes the file day first; 10/26 would then need a month 26, so it loses its date, is
    // counted and keeps its time.
    QTest::newRow("the first decides; a later one against it is counted")
        << L{"26/10/2017 14:07", "10/26/2017 14:08"} << L{"20171026 14:07:00", "0 14:08:00"} << 1;
    QTest::newRow("beside ISO dates") << L{"2017-10-03 10:00:00", "26/10/2017 14:07"}
                                      << L{"20171003 10:00:00", "20171026 14:07:00"} << 0;
    QTest::newRow("before 1990: no date, not counted") << L{"26/10/1970 00:00"} << L{"0 "} << 0;
    // A date without a time, an hour of 25 and a time without a date do not have the form at all:
    // date and time both stay empty, and none adds to the count.
    QTest::newRow("not a date") << L{"26/10/2017", "26/10/2017 25:00", "13 PM"} << L{"0 ", "0 ", "0 "} << 0;
}

// A WiGLE CSV saved again by a spreadsheet: the file's own dates tell the
// order of day and month, once for the file.
void TestRealWriters::spreadsheetDates()
{
    QFETCH(QByteArrayList, firstSeen);
    QFETCH(QByteArrayList, read);
    QFETCH(int, unreadable);

    QByteArray text = WigleCsv("WigleWifi-1.6,appRelease=2.80", "[ESS]", "2024-05-01 00:00:00");
    // Keeps the version line and the header with its newline, and drops the sample row, so the
    // rows of the test can follow.
    text.truncate(text.indexOf("\n0a:") + 1);
    // Each row gets its own address, ending in its number, by which it is found again below. One
    // digit is appended, so a data row can hold at most nine dates.
    for (int i = 0; i < firstSeen.size(); ++i)
        text += "0a:00:00:00:00:0" + QByteArray::number(i + 1) + ",net,[ESS]," + firstSeen[i]
                + ",6,2437,-60,47.5,-91.5,0,0,WIFI\n";
    std::vector<SurveyInput> inputs;
    inputs.push_back(Input("resaved.csv", text));
    SurveyData data;
    SelectorList list;
    QCOMPARE(OpenSurveys(data, list, std::move(inputs), PointSelection::All, LoadOptions()).Status,
             OpenStatus::Opened);
    QCOMPARE(data.PointCount, firstSeen.size());
    // Collects the results in file order. A row that is missing from the table leaves the list
    // short, so the comparison with read fails instead of passing unnoticed.
    QByteArrayList got;
    for (int i = 0; i < data.PointCount; ++i) {
        // The table is ordered by access point: find each row by its MAC.
        for (int j = 0; j < data.PointCount; ++j) {
            const TSurveyPoint& p = data.PointTable[static_cast<std::size_t>(j)];
            if (QByteArray(p.MAC) == "0a:00:00:00:00:0" + QByteArray::number(i + 1))
                got << QByteArray::number(p.Date) + ' ' + QByteArray(p.Time);
        }
    }
    QCOMPARE(got, read);
    QCOMPARE(data.Summary.UnreadableDates, quint64(unreadable));
    // The summary must end with the count in the right number, such as "; 1 observation with a
    // date that cannot be read" against "; 2 observations with ...".
    if (unreadable > 0)
        QVERIFY(QByteArray::fromStdString(SurveySummaryText(data.Summary, data.FileNames))
                    .endsWith("; " + QByteArray::number(unreadable)
                              + (unreadable == 1 ? " observation" : " observations") + " with a date that cannot be read"));
}

// Rows of time 0 have no date and time (First does not take them for the
// earliest); an infinite position is an observation without a fix.
void TestRealWriters::wigleDatabaseWithoutClockOrFix()
{
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(dir.filePath("backup.sqlite")).toStdString();
    // In milliseconds, so the + 1000 and + 2000 below are one and two seconds later.
    const std::int64_t t = 1714554900000;  // 2024-05-01 09:15:00 UTC
    const double inf = std::numeric_limits<double>::infinity();
    // Four observations of one network: one without a time, one sound, one with an infinite
    // latitude and one with a negative infinite longitude. The last two check both coordinates and
    // both signs.
    QVERIFY(fixtures::MakeWigleDatabase(path, {{"00:11:22:33:44:55", "Cafe", 2437, "[WPA2-PSK-CCMP][ESS]"}},
                                        {{"00:11:22:33:44:55", -70, 51.5, -0.12, 0},
                                         {"00:11:22:33:44:55", -60, 51.5001, -0.1201, t},
                                         {"00:11:22:33:44:55", -50, inf, -0.12, t + 1000},
                                         {"00:11:22:33:44:55", -50, 51.5, -inf, t + 2000}}));
    SurveyData survey;
    SelectorList list;
    OpenSettings settings;
    const OpenedFiles opened = OpenSurveyFiles({path}, survey, list, settings);
    QCOMPARE(QByteArray::fromStdString(opened.Message), QByteArray());
    QCOMPARE(survey.PointCount, 2);
    QCOMPARE(survey.Summary.NoFixLeftOut, 2u);
    // The infinite positions count as missing fixes, not as damaged rows; each is counted in one
    // place only.
    QCOMPARE(survey.Summary.UnreadableRows, 0u);
    // In time order the row of time 0 comes last: First takes the other.
    QCOMPARE(survey.PointTable[0].Date, 20240501u);
    QCOMPARE(QByteArray(survey.PointTable[0].Time), QByteArray("09:15:00"));
    QCOMPARE(survey.PointTable[1].Date, 0u);
    QCOMPARE(QByteArray(survey.PointTable[1].Time), QByteArray());
    // Compared with the other row instead of with a fixed number, so the check holds whatever base
    // Signal is stored against: -70 is 10 below -60.
    QCOMPARE(survey.PointTable[1].Signal, survey.PointTable[0].Signal - 10);  // the -70 dBm row
    // With --keep-no-fix too: an infinite position has nothing to keep.
    settings.Load.KeepNoFix = true;
    // Loads into the same survey and list again. The counts stay at 2, so a load has to replace
    // what was there, not add to it.
    OpenSurveyFiles({path}, survey, list, settings);
    QCOMPARE(survey.PointCount, 2);
    QCOMPARE(survey.Summary.NoFixLeftOut, 2u);
}

// Two devices with the same time, place and signal differ in their type, so the type alone must
// decide that the WDS access point becomes a point and the client is only counted.
void TestRealWriters::kismetWdsAccessPoints()
{
    QTemporaryDir dir;
    // The time in this log is in seconds, unlike the milliseconds of the WiGLE database above.
    const std::string path = QFile::encodeName(dir.filePath("Kismet-20240501-09-15-00-1.kismet")).toStdString();
    const std::string record = "\"dot11.advertisedssid.ssid\": \"Relay\", \"dot11.advertisedssid.crypt_set\": 0";
    QVERIFY(fixtures::MakeKismetLog(path, 8,
                                    {{"AA:BB:CC:00:00:01", fixtures::DeviceJson("Wi-Fi WDS AP", "6", record)},
                                     {"AA:BB:CC:00:00:02", fixtures::DeviceJson("Wi-Fi Client", "6", "")}},
                                    {{"AA:BB:CC:00:00:01", 1714554900, 51.5, -0.12, -60},
                                     {"AA:BB:CC:00:00:02", 1714554900, 51.5, -0.12, -60}}));
    SurveyData survey;
    SelectorList list;
    const OpenedFiles opened = OpenSurveyFiles({path}, survey, list, OpenSettings());
    QCOMPARE(QByteArray::fromStdString(opened.Message), QByteArray());
    QCOMPARE(survey.PointCount, 1);
    // The name comes from the advertised SSID record, which shows that the record is read for this
    // device type too.
    QCOMPARE(QByteArray(survey.PointTable[0].SSID), QByteArray("Relay"));
    QCOMPARE(survey.Summary.ClientRows, 1u);
}

// Runs the tests with a core application only, so no display is needed. The .moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRealWriters)
#include "tst_real_writers.moc"
