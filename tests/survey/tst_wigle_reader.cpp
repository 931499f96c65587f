/*
 * Tests the WiGLE CSV reader, from whole files down to the functions that read single fields. Most
 * tests pass CSV text as one in-memory input to LoadSurveys or OpenSurveys and compare the
 * records, the counts in the summary or the error line; the rest call helpers such as ReadMetres,
 * ChannelFromFrequency and ReadFirstSeen directly. Opening sorts the record table, so tests that
 * expect file order restore it first from each record's Sequence. The tables in the `_data` slots
 * hold the cases, and the slots of the same names run once for each row.
 */
#include <QTest>

#include <charconv>
#include <cmath>
#include <cstring>

#include "capability_table.h"
#include "channel.h"
#include "open_survey.h"
#include "survey_records.h"
#include "wigle_reader.h"
#include "messages.h"

using namespace brisolde;

namespace {

// A text of one row opened as a file: whether it opened to one record.
bool ReadOneRecord(const QByteArray& text, SurveyData& survey)
{
    std::vector<SurveyInput> inputs;
    inputs.push_back(Input("a.csv", text));
    // LoadSurveys fills the record table without building a selector list. A text that opens but
    // gives no record, or two, counts as failure, so callers may use PointTable[0] once this is
    // true.
    return LoadSurveys(survey, std::move(inputs), LoadOptions()).Status == OpenStatus::Opened
           && survey.PointCount == 1;
}

}  // namespace

// Each test makes its own survey and inputs, so the slots don't depend on one another or on their
// order.
class TestWigleReader : public QObject {
    Q_OBJECT

private slots:
    void files_data();
    void files();
    void quoting_data();
    void quoting();
    void formatErrors_data();
    void formatErrors();
    void rowTypes_data();
    void rowTypes();
    void signalIsMeasuredNoiseNever_data();
    void signalIsMeasuredNoiseNever();
    void optionalDetails_data();
    void optionalDetails();
    void metresAsTheFullConversion();
    void capabilityTexts();
    void channelFromFrequency_data();
    void channelFromFrequency();
    void securityFromAuthMode_data();
    void securityFromAuthMode();
    void firstSeen_data();
    void firstSeen();
};

void TestWigleReader::files_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArrayList>("records");  // in file order, RecordText
    QTest::addColumn<QByteArray>("summary");

    // The third last field is signal, SNR and noise: -67 dBm becomes 82 by adding 149, and 82 less
    // 49 is 33. Coordinates are compared as text, so `52.52011` and `-33.86880000` must keep the
    // digits they were written with. The four records, one row without a fix and two other rows
    // account for seven rows.
    QTest::newRow("WiGLE 1.4, cell and Bluetooth rows, a row without a fix")
        << "wigle-1.4.csv"
        << QByteArrayList{
               "00:1a:2b:3c:4d:5e|HomeNet|52.52001234|13.40495678|20190302 18:04:11|6|82/33/49|WPA2|10",
               "a4:2b:b0:11:22:33||52.52011|13.40511|20190302 18:04:12|11|68/19/49|WPA2|10",
               "d8:50:e6:aa:bb:cc|Cafe Libre|52.5203|13.4052|20190302 18:04:15|1|94/45/49|Open|0",
               "00:0f:66:12:34:56|linksys|-33.86880000|-151.20930000|20190302 18:05:02|36|59/10/49|WEP|10",
           }
        << QByteArray("4 observations, 4 access points; 1 observation without a GPS fix left out; "
                      "2 Bluetooth and cell rows skipped");
    // A name that contains commas, doubled quotes or a line break comes out as one field. Each
    // character of a line break becomes a blank, which is how a break of two characters gives `Two
    // Lines`.
    QTest::newRow("WiGLE 1.6, quoted names, channels from frequencies")
        << "wigle-1.6.csv"
        << QByteArrayList{
               "f0:9f:c2:10:20:30|Cafe, Bar & Grill|47.71111183|-91.01217500|20240501 09:15:00|6|91/42/49|WPA2|10",
               "f0:9f:c2:10:20:31|Joe's \"Free\" WiFi|47.71112|-91.01218|20240501 09:15:02|149|78/29/49|WPA3|10",
               "f0:9f:c2:10:20:32|Two  Lines|47.71113|-91.01219|20240501 09:15:03|33|69/20/49|Open|0",
               "f0:9f:c2:10:20:33|guest|47.71114|-91.0122|20240501 09:15:04|14|83/34/49|WPA|10",
               "f0:9f:c2:10:20:34|office|47.71117|-91.0122|20240502 00:00:01|1|79/30/49|WPA2|10",
           }
        << QByteArray("5 observations, 5 access points; 2 Bluetooth and cell rows skipped");
    // The escapes in the names are decoded to bytes, so the accented letter is expected as its two
    // UTF-8 bytes, and a doubled backslash as a single one.
    QTest::newRow("Kismet: 12-field rows, octal escapes, kHz")
        << "kismet.csv"
        << QByteArrayList{
               "AA:BB:CC:00:11:22|Kismet,Net|40.7564200|-73.9834100|20221003 20:01:02|11|88/39/49|WPA2|10",
               "AA:BB:CC:00:11:23|caf\xC3\xA9|40.75643|-73.98342|20221003 20:01:03|36|74/25/49|WPA2|10",
               "AA:BB:CC:00:11:24|back\\slash\\12|40.75644|-73.98343|20221003 20:01:04|1|69/20/49|Open|0",
               "AA:BB:CC:00:11:25|nul|40.75645|-73.98344|20221003 20:01:05|2|67/18/49|WEP|10",
               "AA:BB:CC:00:11:26|tab and  break|40.75646|-73.98345|20221003 20:01:06|1|65/16/49|WPA3|10",
           }
        << QByteArray("5 observations, 5 access points; 1 Bluetooth and cell row skipped");
    // The last record has date 0 and an empty time: a first-seen text that can't be read doesn't
    // make the row unreadable. The record is kept and only its time is unknown.
    QTest::newRow("header-only variant, unpadded dates")
        << "esp-header-only.csv"
        << QByteArrayList{
               "64:66:b3:12:34:56|esp-net|51.5074|-0.1278|20210719 14:34:06|6|79/30/49|WPA2|10",
               "64:66:b3:12:34:57|open-esp|51.50741|-0.12781|20210719 14:34:17|11|67/18/49|Open|0",
               "64:66:b3:12:34:58|wpa3-esp|51.50742|-0.12782|20211201 09:05:00|1|89/40/49|WPA3|10",
               "64:66:b3:12:34:59|mixed|51.50743|-0.12783|20211201 09:05:01|13|58/9/49|WPA2|10",
               "64:66:b3:12:34:5a|old|51.50744|-0.12784|0 |3|74/25/49|WPA|10",
           }
        << QByteArray("5 observations, 5 access points");
    // The gaps in the MAC numbers are the rows that were left out, two for want of a fix and five
    // as unreadable. Coordinates such as `.5` and `-.25`, without a digit before the point, are
    // valid, and a bad row doesn't end the reading as it does in a scanner file.
    QTest::newRow("unreadable rows skipped, stray quotes kept, no fix")
        << "wigle-quirks.csv"
        << QByteArrayList{
               "00:00:00:00:00:01|good|10.5|20.5|20240501 10:00:00|1|99/50/49|Open|0",
               "00:00:00:00:00:06|strayquote|10.5|20.5|20240501 10:00:06|1|99/50/49|Open|0",
               "00:00:00:00:00:07|mid\"quote|10.5|20.5|20240501 10:00:07|1|99/50/49|Open|0",
               "00:00:00:00:00:0a|dot|.5|-.25|20240501 10:00:10|1|99/50/49|Open|0",
               "00:00:00:00:00:0b|\"open quote|10.5|20.5|20240501 10:00:11|1|99/50/49|Open|0",
               "00:00:00:00:00:0c|after|10.5|20.5|20240501 10:00:12|1|99/50/49|Open|0",
           }
        << QByteArray("6 observations, 6 access points; 2 observations without a GPS fix left out; "
                      "5 unreadable rows skipped (first at line 5)");
}

void TestWigleReader::files()
{
    QFETCH(QString, file);
    QFETCH(QByteArrayList, records);
    QFETCH(QByteArray, summary);

    SurveyData survey;
    SelectorList list;
    std::vector<SurveyInput> inputs;
    // The input gets a fixed name while the bytes come from the test file, so the format has to be
    // recognised from the content.
    inputs.push_back(Input("survey.csv", SurveyTestFile(file)));
    const SurveyOpenResult result = OpenSurveys(survey, list, std::move(inputs), PointSelection::All, LoadOptions());
    QCOMPARE(int(result.Status), int(OpenStatus::Opened));
    // The survey's own table is sorted by now, so the records are put back in file order before
    // comparing.
    QCOMPARE(RecordsInFileOrder(survey), records);
    // A WiGLE file counts as having the extended fields even when some of its rows leave columns
    // empty.
    QVERIFY(survey.HasExtendedFields);
    QCOMPARE(QByteArray::fromStdString(SurveySummaryText(survey.Summary, survey.FileNames)), summary);
}

namespace {

const QByteArray kWigle14Head = "WigleWifi-1.4,appRelease=2.26\n"
                                "MAC,SSID,AuthMode,FirstSeen,Channel,RSSI,CurrentLatitude,CurrentLongitude,"
                                "AltitudeMeters,AccuracyMeters,Type\n";

// A Wi-Fi row of the 11-field header above, the SSID as the file writes it.
QByteArray Row(const QByteArray& mac, const QByteArray& ssid)
{
    // The name goes in exactly as given, with no quoting or escaping, so a case can hold broken
    // quotes and line breaks. Everything else is valid, which leaves the quotes as the only reason
    // for a row to fail.
    return mac + ',' + ssid + ",[ESS],2024-05-01 10:00:00,6,-60,10.5,20.5,0,0,WIFI\n";
}

// "LINE MAC SSID" of each record, in file order; LINE is one-based.
QByteArrayList LinesMacsSsids(const SurveyData& survey)
{
    // The records are copied and the copy is sorted, so the survey keeps its own order.
    std::vector<TSurveyPoint> records(survey.PointTable.get(), survey.PointTable.get() + survey.PointCount);
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.Sequence < b.Sequence; });
    QByteArrayList texts;
    for (const TSurveyPoint& p : records)
        texts << QByteArray::number(p.Sequence + 1) + ' ' + p.MAC + ' ' + p.SSID;
    return texts;
}

}  // namespace

void TestWigleReader::quoting_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("records");  // LinesMacsSsids
    QTest::addColumn<QByteArray>("summary");

    const QByteArray head = kWigle14Head;  // rows start at line 3
    // The quote before Joe is not closed anywhere, so it is part of the name. The rows after it
    // must not be swallowed in the search for its end.
    QTest::newRow("quote at the start of an unquoted name")
        << head + Row("m1", "\"Joe") + Row("m2", "plain") + Row("m3", "after")
        << QByteArrayList{"3 m1 \"Joe", "4 m2 plain", "5 m3 after"} << QByteArray("3 observations, 3 access points");
    // A quote that doesn't start a field is an ordinary character, in the MAC as well as in the
    // name. A field of just two quotes is an empty quoted name.
    QTest::newRow("quotes inside unquoted fields")
        << head + Row("m1", "Jo\"e") + Row("m\"2", "Joe\"") + Row("m3", "\"\"")
        << QByteArrayList{"3 m1 Jo\"e", "4 m\"2 Joe\"", "5 m3 "} << QByteArray("3 observations, 3 access points");
    // Inside quotes a comma belongs to the name and two quotes stand for one. Text after the
    // closing quote is appended, so `"stray"quote` reads as `strayquote`.
    QTest::newRow("quoted fields closed on their line")
        << head + Row("m1", "\"Cafe, Bar\"") + Row("m2", "\"Joe's \"\"Free\"\"\"") + Row("m3", "\"stray\"quote")
        << QByteArrayList{"3 m1 Cafe, Bar", "4 m2 Joe's \"Free\"", "5 m3 strayquote"}
        << QByteArray("3 observations, 3 access points");
    // Each of these quotes could be closed by the one on the next row. Pairing them would join two
    // access points into one, so four records are expected, each with its quote kept.
    QTest::newRow("names starting with a quote on every row")
        << head + Row("m1", "\"Joe") + Row("m2", "\"Ann") + Row("m3", "\"Bob") + Row("m4", "\"")
        << QByteArrayList{"3 m1 \"Joe", "4 m2 \"Ann", "5 m3 \"Bob", "6 m4 \""}
        << QByteArray("4 observations, 4 access points");
    QTest::newRow("a name's quote closed by a name ending in one, two rows on")
        << head + Row("m1", "\"Joe") + Row("m2", "plain") + Row("m3", "Ann\"")
        << QByteArrayList{"3 m1 \"Joe", "4 m2 plain", "5 m3 Ann\""} << QByteArray("3 observations, 3 access points");
    QTest::newRow("a cut line's quote closed by the next row's quoted name")
        << head + "m1,\"Jo\n" + Row("m2", "\"home\"") + Row("m3", "after")
        << QByteArrayList{"4 m2 home", "5 m3 after"}
        << QByteArray("2 observations, 2 access points; 1 unreadable row skipped (first at line 3)");
    QTest::newRow("unclosed quote at the top")
        << head + Row("m1", "\"never closed") + Row("m2", "b") + Row("m3", "c") + Row("m4", "d") + Row("m5", "e")
               + Row("m6", "f")
        << QByteArrayList{"3 m1 \"never closed", "4 m2 b", "5 m3 c", "6 m4 d", "7 m5 e", "8 m6 f"}
        << QByteArray("6 observations, 6 access points");
    QTest::newRow("unclosed quote on a cut line in the middle")
        << head + Row("m1", "a") + "m2,\"never\n" + Row("m3", "c") + "\n" + Row("m4", "d")
        << QByteArrayList{"3 m1 a", "5 m3 c", "7 m4 d"}
        << QByteArray("3 observations, 3 access points; 1 unreadable row skipped (first at line 4)");
    // The cut row ends the text without a line break and must still be seen and counted.
    QTest::newRow("unclosed quote on the last line, no break after it")
        << head + Row("m1", "a") + "m2,\"open"
        << QByteArrayList{"3 m1 a"}
        << QByteArray("1 observation, 1 access point; 1 unreadable row skipped (first at line 4)");
    QTest::newRow("quoted name over two lines")
        << head + Row("m1", "\"Two\nLines\"") + Row("m2", "next")
        << QByteArrayList{"3 m1 Two Lines", "5 m2 next"} << QByteArray("2 observations, 2 access points");
    QTest::newRow("quoted name over five lines, blank and CR LF among them")
        << head + Row("m1", "\"a\n\nb\r\nc\rd\"") + Row("m2", "next")
        << QByteArrayList{"3 m1 a  b  c d", "8 m2 next"} << QByteArray("2 observations, 2 access points");
    QTest::newRow("quoted name over six lines: each line alone")
        << head + Row("m1", "\"a\nb\nc\nd\ne\nf\"") + Row("m2", "next")
        << QByteArrayList{"9 m2 next"}
        << QByteArray("1 observation, 1 access point; 6 unreadable rows skipped (first at line 3)");
    // Joined, this row has only 10 of the 11 fields, so the join is refused and both lines count
    // as unreadable.
    QTest::newRow("quoted name over two lines, the row a field short: each line alone")
        << head + "m1,\"Two\nLines\",[ESS],2024-05-01 10:00:00,6,-60,10.5,20.5,0,0\n" + Row("m2", "next")
        << QByteArrayList{"5 m2 next"}
        << QByteArray("1 observation, 1 access point; 2 unreadable rows skipped (first at line 3)");
    // With the name in the last column the closing quote is followed by the end of the line and
    // not by a comma, which must end the field just as well.
    QTest::newRow("quoted last field over two lines")
        << QByteArray("WigleWifi-1.4\nMAC,CurrentLatitude,CurrentLongitude,SSID\n"
                      "m1,10.5,20.5,\"Two\nLines\"\nm2,10.5,20.5,x\n")
        << QByteArrayList{"3 m1 Two Lines", "5 m2 x"} << QByteArray("2 observations, 2 access points");

    // As an ESP32 wardriver writes names, unquoted: every seventh begins
    // with a quote, two rows before a name quoted properly.
    QByteArray many = head;
    QByteArrayList manyRecords;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray mac = "m" + QByteArray::number(i);
        // The loop mixes both kinds: row 0 is the raw name `"Joe0` and row 2 the properly quoted
        // `"net2"`. The opening quote of row 2 could close that of row 0, three lines later, which
        // again would make a row of 11 fields.
        const QByteArray ssid = i % 7 == 0 ? "\"Joe" + QByteArray::number(i) : "net" + QByteArray::number(i);
        many += Row(mac, i % 7 == 2 ? '"' + ssid + '"' : ssid);
        // Nothing is joined, so record i is on line i + 3. One wrong join would shift the expected
        // list from there on.
        manyRecords << QByteArray::number(i + 3) + ' ' + mac + ' ' + ssid;
    }
    QTest::newRow("a thousand access points, names starting with quotes among quoted ones")
        << many << manyRecords << QByteArray("1000 observations, 1000 access points");
}

void TestWigleReader::quoting()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, records);
    QFETCH(QByteArray, summary);

    SurveyData survey;
    SelectorList list;
    std::vector<SurveyInput> inputs;
    inputs.push_back(Input("a.csv", text));
    const SurveyOpenResult result = OpenSurveys(survey, list, std::move(inputs), PointSelection::All, LoadOptions());
    // Broken quotes cost single rows at most: the file still opens, and the loss shows only in the
    // summary.
    QCOMPARE(int(result.Status), int(OpenStatus::Opened));
    QCOMPARE(LinesMacsSsids(survey), records);
    QCOMPARE(QByteArray::fromStdString(SurveySummaryText(survey.Summary, survey.FileNames)), summary);
}

void TestWigleReader::formatErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("errorLine");  // zero-based, -1 for none

    // The version line is index 0, so the header below it is index 1, and an error in the header
    // is reported there.
    const QByteArray version = "WigleWifi-1.4,appRelease=2.26\n";
    QTest::newRow("complete header") << version + "MAC,SSID,CurrentLatitude,CurrentLongitude\n" << -1;
    // Columns are found by name, whatever their order or case: the row `1,WIFI,x,m,2` gives
    // longitude 1, name x, MAC m and latitude 2.
    QTest::newRow("header names in any order and case")
        << version + "currentlongitude,Type,ssid,mac,CURRENTLATITUDE\n1,WIFI,x,m,2\n" << -1;
    QTest::newRow("no MAC column") << version + "SSID,CurrentLatitude,CurrentLongitude\n" << 1;
    QTest::newRow("no SSID column") << version + "MAC,CurrentLatitude,CurrentLongitude\n" << 1;
    QTest::newRow("no latitude column") << version + "MAC,SSID,CurrentLongitude\n" << 1;
    // `Longitud` must not pass as the longitude column: MAC, name and both coordinates are
    // required, and a similar name doesn't stand in for one.
    QTest::newRow("no longitude column") << version + "MAC,SSID,CurrentLatitude,Longitud\n" << 1;
    // The error is at index 1 although the text ends after the version line: it is the place where
    // the header was expected. A blank line in that place counts as the header too and is not
    // skipped.
    QTest::newRow("no header at all") << version << 1;
    QTest::newRow("blank second line") << version + "\nMAC,SSID,CurrentLatitude,CurrentLongitude\n" << 1;
    // A quote left open in the version line must not run on into the header, or the columns would
    // be lost.
    QTest::newRow("quote left open in the version line")
        << QByteArray("WigleWifi-1.4,\"model=Pixel\nMAC,SSID,CurrentLatitude,CurrentLongitude\n") << -1;
    // Without a version line the header is the first line, so the error is at index 0. MAC and
    // SSID are there, so it is a format error and not a foreign file.
    QTest::newRow("header-only variant without coordinates") << QByteArray("MAC,SSID,Channel\n1,2,3\n") << 0;
}

void TestWigleReader::formatErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(int, errorLine);

    SurveyData survey;
    std::vector<SurveyInput> inputs;
    inputs.push_back(Input("a.csv", text));
    const SurveyOpenResult result = LoadSurveys(survey, std::move(inputs), LoadOptions());
    QCOMPARE(int(result.Status), int(errorLine < 0 ? OpenStatus::Opened : OpenStatus::FormatError));
    QCOMPARE(result.LineIndex, errorLine);
    if (errorLine == 1)
        QCOMPARE(SurveyOpenMessage(result, survey.FileNames), std::string("Format error in input file at line 2."));
}

void TestWigleReader::rowTypes_data()
{
    // Header with a Type column as the last of 14; rows may stop short of it.
    QTest::addColumn<QByteArray>("row");
    // The rows differ only in how they end. A row of another radio type belongs in the second
    // count and not among the unreadable ones.
    QTest::addColumn<int>("observations");
    QTest::addColumn<int>("otherRows");

    QTest::newRow("WIFI") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,WIFI") << 1 << 0;
    // An empty type is Wi-Fi, but a word that isn't known, such as ZIGBEE below, counts as another
    // radio.
    QTest::newRow("empty type is Wi-Fi") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,") << 1 << 0;
    QTest::newRow("type word in lower case") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,wifi") << 1 << 0;
    QTest::newRow("BT") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,BT") << 0 << 1;
    QTest::newRow("BLE") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,BLE") << 0 << 1;
    QTest::newRow("GSM") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,GSM") << 0 << 1;
    QTest::newRow("NR") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,NR") << 0 << 1;
    QTest::newRow("unknown type") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,ZIGBEE") << 0 << 1;
    // The row has 12 fields, so LTE is under RCOIs and the Type column isn't reached. The last
    // field is looked at instead, and its type word decides.
    QTest::newRow("short row ending in a type word") << QByteArray("m,s,,,1,0,-50,1,2,0,0,LTE") << 0 << 1;
    QTest::newRow("short row ending in WIFI") << QByteArray("m,s,,,1,0,-50,1,2,0,0,WIFI") << 1 << 0;
    // Nine fields reach just as far as the longitude. That is enough for a record, and with no
    // type word at the end it is taken as Wi-Fi.
    QTest::newRow("short row, no type word: Wi-Fi") << QByteArray("m,s,,,1,0,-50,1,2") << 1 << 0;
    // The words after field 14 have no column, so the BT there doesn't change the type.
    QTest::newRow("fields past the header ignored") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,WIFI,BT,x") << 1 << 0;
    QTest::newRow("quoted type") << QByteArray("m,s,,,1,0,-50,1,2,0,0,,,\"BLE\"") << 0 << 1;
}

void TestWigleReader::rowTypes()
{
    QFETCH(QByteArray, row);
    QFETCH(int, observations);
    QFETCH(int, otherRows);

    const QByteArray text = "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                            "AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n"
                            + row + "\n";
    SurveyData survey;
    std::vector<SurveyInput> inputs;
    inputs.push_back(Input("a.csv", text));
    // The file opens even when its only row is of another type and no record remains.
    QCOMPARE(int(LoadSurveys(survey, std::move(inputs), LoadOptions()).Status), int(OpenStatus::Opened));
    QCOMPARE(survey.PointCount, observations);
    QCOMPARE(int(survey.Summary.OtherRadioRows), otherRows);
    QCOMPARE(int(survey.Summary.UnreadableRows), 0);
}

void TestWigleReader::signalIsMeasuredNoiseNever_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("measured");
    QTest::addColumn<int>("signal");  // on the scanner's scale, dBm + 149

    // -55 dBm plus 149 is 94, and the flag for a measured signal is set.
    QTest::newRow("RSSI column") << QByteArray("MAC,SSID,RSSI,CurrentLatitude,CurrentLongitude\nm,s,-55,1,2\n")
                                 << uint(kMeasuredSignal) << 94;
    // Without a reading the signal is 49, the value that makes the SNR 0. Since 49 would also
    // stand for a reading of -100 dBm, the missing flag is what tells the two apart.
    QTest::newRow("no RSSI column") << QByteArray("MAC,SSID,CurrentLatitude,CurrentLongitude\nm,s,1,2\n") << 0u
                                    << 49;
    QTest::newRow("row stops before the RSSI")
        << QByteArray("MAC,SSID,CurrentLatitude,CurrentLongitude,RSSI\nm,s,1,2\n") << 0u << 49;
}

// WiGLE files carry no noise figure: the SNR is never shown, though its
// value (signal - 49) still orders Best SNR as before.
void TestWigleReader::signalIsMeasuredNoiseNever()
{
    QFETCH(QByteArray, text);
    QFETCH(uint, measured);
    QFETCH(int, signal);
    SurveyData survey;
    QVERIFY(ReadOneRecord(text, survey));
    const TSurveyPoint& p = survey.PointTable[0];
    QCOMPARE(uint(p.Measured), measured);
    QCOMPARE(p.Signal, signal);
    // The SNR is still filled in, 45 for a signal of 94, while HasSnr says it isn't a measured
    // one.
    QCOMPARE(p.SNR, signal - 49);
    QVERIFY(!HasSnr(p));
}

void TestWigleReader::optionalDetails_data()
{
    QTest::addColumn<QByteArray>("text");  // one row
    QTest::addColumn<uint>("frequency");
    QTest::addColumn<QByteArray>("capabilities");  // "-" for none
    QTest::addColumn<double>("altitude");          // NaN: not measured
    QTest::addColumn<double>("accuracy");

    const QByteArray v16 = "WigleWifi-1.6,appRelease=2.80\nMAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,"
                           "CurrentLatitude,CurrentLongitude,AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n";
    // NaN serves in the table as the mark for not measured, since 0 is a possible altitude. The
    // test turns it into a missing flag and a stored 0.
    const double none = std::nan("");
    QTest::newRow("1.6 row") << v16 + "m,s,[WPA2-PSK-CCMP][ESS],2024-05-01 09:15:00,6,2437,-55,1,2,300.4,7.8,,,WIFI\n"
                             << 2437u << QByteArray("[WPA2-PSK-CCMP][ESS]") << 300.4 << 7.8;
    QTest::newRow("negative altitude, whole metres")
        << v16 + "m,s,[ESS],2024-05-01 09:15:00,36,5180,-55,1,2,-12,3,,,WIFI\n" << 5180u << QByteArray("[ESS]") << -12.0
        << 3.0;
    // An empty field and a word give the same result, not measured, and the row stays readable.
    // The empty AuthMode still counts as a text, unlike the missing column in the last case.
    QTest::newRow("empty and unreadable metres, no frequency")
        << v16 + "m,s,,2024-05-01 09:15:00,6,0,-55,1,2,,high,,,WIFI\n" << 0u << QByteArray("") << none << none;
    // 5180000 is taken as kHz and stored as 5180 MHz. `1e3` and `nan` would pass as floating-point
    // numbers elsewhere but are refused as metres. The quoted text keeps its comma.
    QTest::newRow("kHz frequency, a quoted text with a comma")
        << v16 + "m,s,\"[WPA2-PSK-CCMP,TKIP][ESS]\",2024-05-01 09:15:00,0,5180000,-55,1,2,1e3,nan,,,WIFI\n" << 5180u
        << QByteArray("[WPA2-PSK-CCMP,TKIP][ESS]") << none << none;
    QTest::newRow("header-only variant without the columns")
        << QByteArray("MAC,SSID,RSSI,CurrentLatitude,CurrentLongitude\nm,s,-55,1,2\n") << 0u << QByteArray("-") << none
        << none;
}

// Frequency, the capabilities text and the fix's altitude and accuracy,
// kept as read for WiGLE CSV written out again.
void TestWigleReader::optionalDetails()
{
    QFETCH(QByteArray, text);
    QFETCH(uint, frequency);
    QFETCH(QByteArray, capabilities);
    QFETCH(double, altitude);
    QFETCH(double, accuracy);
    SurveyData survey;
    QVERIFY(ReadOneRecord(text, survey));
    const TSurveyPoint& p = survey.PointTable[0];
    QCOMPARE(uint(p.Frequency), frequency);
    // Number 0 means that the record has no text, which happens when the file lacks the column. An
    // empty text gets a number of its own, so that writing the file again can tell the two apart.
    if (capabilities == "-") {
        QCOMPARE(p.Capabilities, 0);
    } else {
        QVERIFY(p.Capabilities != 0);
        QCOMPARE(QByteArray::fromStdString(std::string(CapabilityText(survey.CapabilityTexts, p))), capabilities);
    }
    QCOMPARE((p.Measured & kMeasuredAltitude) != 0, !std::isnan(altitude));
    QCOMPARE((p.Measured & kMeasuredAccuracy) != 0, !std::isnan(accuracy));
    // The record stores floats, so the expected value goes through float as well: 300.4 isn't
    // exact in binary, and the double would differ from the stored one in its last digits.
    QCOMPARE(double(p.Altitude), std::isnan(altitude) ? 0.0 : double(float(altitude)));
    QCOMPARE(double(p.Accuracy), std::isnan(accuracy) ? 0.0 : double(float(accuracy)));
}

// The quick path for short decimals gives the float the full conversion
// gives, on every length it takes and at its limits.
void TestWigleReader::metresAsTheFullConversion()
{
    // A fixed start makes the same texts on every run, so a failure can be repeated.
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper 31 bits are used, as the low bits of such a generator repeat after short
        // periods and the remainders below would show it.
        return state >> 33;
    };
    // 16777215 is 2 to the 24th less 1, and up to 2 to the 24th a float holds every whole number
    // exactly. The others test a tenth near that size, many decimals, a negative zero, a missing
    // digit on either side of the point, and a number of 11 digits.
    QStringList texts = {"16777215", "16777216", "1677721.5", "0.0000000001", "-0.0", "7.", ".5", "99999999999"};
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + int(next() % 9);
        const int fraction = int(next() % (digits + 1));
        // The number is padded to nine digits and its last ones are taken, so leading zeros occur.
        // For 1234567 and four digits this gives `4567`, and with a fraction of two the point
        // makes it `45.67`. A fraction as long as the number puts the point in front.
        QString number = QString::number(next() % 1000000000).rightJustified(9, QLatin1Char('0')).right(digits);
        if (fraction > 0)
            number.insert(digits - fraction, QLatin1Char('.'));
        texts << ((next() % 2) ? QLatin1Char('-') + number : number);
    }
    for (const QString& text : texts) {
        const std::string bytes = text.toStdString();
        float quick = 0;
        float full = 0;
        QVERIFY(ReadMetres(bytes, quick));
        const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), full);
        QVERIFY(error == std::errc() && end == bytes.data() + bytes.size());
        // The bits are compared and not the values, since 0.0 and -0.0 are equal as floats and a
        // lost sign would go unnoticed.
        QVERIFY2(std::memcmp(&quick, &full, sizeof quick) == 0, bytes.c_str());
    }
    float unused = 0;
    // std::from_chars alone would take `1e3`, `nan` and `inf`, and it would stop quietly before
    // the blank in `12 `. ReadMetres must refuse the whole text in each of these cases.
    for (const char* bad : {"", "-", ".", "1e3", "nan", "inf", "1.2.3", "+5", "12 "})
        QVERIFY2(!ReadMetres(bad, unused), bad);
}

// Numbers from 1 in the order met, kept by a table that starts from known
// texts; a merge renumbers only what differs; a text too long, or past what
// a record can number, gets none (a file cannot grow the table further).
void TestWigleReader::capabilityTexts()
{
    // The two starting texts hold the numbers 1 and 2, so the first new text gets 3, and asking
    // for a known one returns its old number. The empty text is numbered like any other.
    CapabilityTable table({"[ESS]", "[WEP][ESS]"});
    QCOMPARE(table.Number("[WEP][ESS]"), 2);
    QCOMPARE(table.Number(""), 3);
    QCOMPARE(table.Number("[ESS]"), 1);
    // The longest length allowed is itself still accepted; one character more gives 0, the number
    // for no text.
    QCOMPARE(table.Number(std::string(kLongestCapabilityText, 'W')), 4);
    QCOMPARE(table.Number(std::string(kLongestCapabilityText + 1, 'W')), 0);

    std::vector<std::string> merged = {"[ESS]", "[WEP][ESS]"};
    // The two starting texts agree with those in `merged`, and the other two are appended at the
    // same places. No record needs a new number, which the empty result says.
    QVERIFY(MergeCapabilityTexts(merged, table.Texts()).empty());  // the same numbers
    QCOMPARE(merged, (std::vector<std::string>{"[ESS]", "[WEP][ESS]", "", std::string(kLongestCapabilityText, 'W')}));
    const std::vector<std::uint16_t> numbers = MergeCapabilityTexts(merged, {"[OWE]", "", "[ESS]"});
    // The result is indexed by the old number, and entry 0 stays 0 for records without a text.
    // `[OWE]` is new and becomes 5, the empty text is 3 already and `[ESS]` is 1.
    QCOMPARE(numbers, (std::vector<std::uint16_t>{0, 5, 3, 1}));
    QCOMPARE(merged.size(), std::size_t(5));
    TSurveyPoint records[3] = {};
    records[0].Capabilities = 1;
    records[1].Capabilities = 3;
    // Old number 1 becomes 5 and 3 becomes 1. The third record has 0 and keeps it. The table must
    // be applied once only, as a second pass would map the new numbers again.
    RenumberCapabilities(records, 3, numbers);
    QCOMPARE(records[0].Capabilities, 5);
    QCOMPARE(records[1].Capabilities, 1);
    QCOMPARE(records[2].Capabilities, 0);

    CapabilityTable full;
    // Filling the table up to its limit shows that the last number, kMostCapabilityTexts, is still
    // given out.
    for (std::size_t i = 0; i < kMostCapabilityTexts; ++i)
        QCOMPARE(std::size_t(full.Number(std::to_string(i))), i + 1);
    QCOMPARE(full.Number("one more"), 0);
    // A full table refuses new texts but still finds the old ones: `17` was the eighteenth text
    // added.
    QCOMPARE(full.Number("17"), 18);
    QCOMPARE(full.Texts().size(), kMostCapabilityTexts);
}

void TestWigleReader::channelFromFrequency_data()
{
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<int>("channel");
    // The expected channels in this band fit (MHz - 2407) / 5, so 2412 is 1 and 2472 is 13.
    // Channel 14 lies apart at 2484, and 2477, where the rule would also give 14, must be 0.
    QTest::newRow("2412 MHz") << qint64(2412) << 1;
    QTest::newRow("2437 MHz") << qint64(2437) << 6;
    QTest::newRow("2472 MHz") << qint64(2472) << 13;
    QTest::newRow("2484 MHz") << qint64(2484) << 14;
    QTest::newRow("2411 MHz") << qint64(2411) << 0;
    QTest::newRow("2477 MHz") << qint64(2477) << 0;
    // In the 5 GHz band the values fit (MHz - 5000) / 5: 5150 is 30 and 5895 is 179, the last one
    // here before 5900 gives 0.
    QTest::newRow("5150 MHz") << qint64(5150) << 30;
    QTest::newRow("5180 MHz") << qint64(5180) << 36;
    QTest::newRow("5885 MHz") << qint64(5885) << 177;
    QTest::newRow("5895 MHz") << qint64(5895) << 179;
    QTest::newRow("5900 MHz") << qint64(5900) << 0;
    // The 6 GHz values fit (MHz - 5950) / 5, from 5955 as 1 to 7115 as 233. 5935 is below that
    // start and is a case of its own with channel 2.
    QTest::newRow("5935 MHz, 6 GHz channel 2") << qint64(5935) << 2;
    QTest::newRow("5955 MHz") << qint64(5955) << 1;
    QTest::newRow("7115 MHz") << qint64(7115) << 233;
    QTest::newRow("7120 MHz") << qint64(7120) << 0;
    // Large values are read as kHz: 2462000 becomes 2462 MHz and so channel 11. 100000 is too
    // small for that and too large for MHz, and gives 0.
    QTest::newRow("kHz") << qint64(2462000) << 11;
    QTest::newRow("6 GHz in kHz") << qint64(6115000) << 33;
    QTest::newRow("100000 is not kHz") << qint64(100000) << 0;
    QTest::newRow("zero") << qint64(0) << 0;
    QTest::newRow("negative") << qint64(-2412) << 0;
}

void TestWigleReader::channelFromFrequency()
{
    QFETCH(qint64, frequency);
    QFETCH(int, channel);
    QCOMPARE(ChannelFromFrequency(frequency), channel);
}

void TestWigleReader::securityFromAuthMode_data()
{
    QTest::addColumn<QByteArray>("authMode");
    QTest::addColumn<QByteArray>("security");
    QTest::newRow("Android WPA2") << QByteArray("[WPA2-PSK-CCMP][RSN-PSK-CCMP][ESS]") << QByteArray("WPA2");
    // The strongest scheme named decides, so WPA beside WPA2 is WPA2, and SAE beside PSK further
    // down is WPA3.
    QTest::newRow("Android WPA and WPA2") << QByteArray("[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]")
                                          << QByteArray("WPA2");
    QTest::newRow("RSN only") << QByteArray("[RSN-PSK-CCMP][ESS]") << QByteArray("WPA2");
    QTest::newRow("SAE") << QByteArray("[RSN-SAE-CCMP][ESS]") << QByteArray("WPA3");
    QTest::newRow("SAE beside PSK") << QByteArray("[WPA2-PSK+SAE-CCMP][ESS]") << QByteArray("WPA3");
    QTest::newRow("OWE") << QByteArray("[RSN-OWE-CCMP][ESS]") << QByteArray("WPA3");
    QTest::newRow("Suite B, underscore") << QByteArray("[RSN-EAP_SUITE_B_192-GCMP-256][ESS]") << QByteArray("WPA3");
    QTest::newRow("Suite B, dash") << QByteArray("[RSN-EAP-SUITE-B-192][ESS]") << QByteArray("WPA3");
    // The words are found anywhere in the text, without brackets and in either case, so WPA3 is
    // seen here behind WPA2.
    QTest::newRow("ESP32 WPA3") << QByteArray("WPA2_WPA3_PSK") << QByteArray("WPA3");
    QTest::newRow("WPA") << QByteArray("[WPA-PSK-TKIP][ESS]") << QByteArray("WPA");
    QTest::newRow("WEP") << QByteArray("[WEP][ESS]") << QByteArray("WEP");
    QTest::newRow("lower case") << QByteArray("wpa2") << QByteArray("WPA2");
    // ESS or IBSS only says what kind of network it is. Standing there without a security word, it
    // means an open one.
    QTest::newRow("ESS only") << QByteArray("[ESS]") << QByteArray("Open");
    QTest::newRow("OPEN") << QByteArray("[OPEN]") << QByteArray("Open");
    QTest::newRow("IBSS") << QByteArray("[IBSS]") << QByteArray("Open");
    QTest::newRow("Kismet's None") << QByteArray("None") << QByteArray("Open");
    // No word that tells the security: unknown, not open.
    QTest::newRow("empty") << QByteArray("") << QByteArray("Unknown");
    QTest::newRow("Marauder's UNDEFINED") << QByteArray("[UNDEFINED]") << QByteArray("Unknown");
    QTest::newRow("Misc") << QByteArray("Misc") << QByteArray("Unknown");
    QTest::newRow("WPS alone") << QByteArray("[WPS]") << QByteArray("Unknown");
}

void TestWigleReader::securityFromAuthMode()
{
    QFETCH(QByteArray, authMode);
    QFETCH(QByteArray, security);
    // The label is compared and not the enum value, so this covers the text shown to the user as
    // well.
    QCOMPARE(QByteArray(SecurityLabel(SecurityFromAuthMode(authMode.toStdString()))), security);
}

void TestWigleReader::firstSeen_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    // A date is one decimal number, year, month and day: 2024-05-01 is 20240501, and so dates
    // compare in calendar order.
    QTest::addColumn<uint>("date");  // 0: unknown
    QTest::addColumn<QByteArray>("time");
    QTest::newRow("padded") << QByteArray("2024-05-01 09:15:00") << true << 20240501u << QByteArray("09:15:00");
    // The parts are padded when read, `14:34:6` to `14:34:06`. Times are kept as text, and without
    // the zero they would sort wrongly.
    QTest::newRow("unpadded") << QByteArray("2021-7-19 14:34:6") << true << 20210719u << QByteArray("14:34:06");
    QTest::newRow("fraction after the seconds") << QByteArray("2021-07-19 14:34:06.250") << true << 20210719u
                                                << QByteArray("14:34:06");
    QTest::newRow("T between date and time") << QByteArray("2021-07-19T14:34:06") << true << 20210719u
                                             << QByteArray("14:34:06");
    // A date that is no real day is unknown, a time out of the day is kept as
    // written (the ordering compares it) but is no time of day.
    QTest::newRow("month 13") << QByteArray("2021-13-01 00:00:00") << true << 0u << QByteArray("00:00:00");
    // The day is checked against its month, so 30 February makes the date unknown even in a leap
    // year, while the time beside it is still read.
    QTest::newRow("30 February") << QByteArray("2024-2-30 10:00:00") << true << 0u << QByteArray("10:00:00");
    QTest::newRow("hour 24") << QByteArray("2021-12-01 24:00:00") << true << 20211201u << QByteArray("24:00:00");
    // From here on the text lacks the shape of a date and time altogether and the call returns
    // false. The expected date and time in these rows are only fillers.
    QTest::newRow("two-digit year") << QByteArray("21-12-01 10:00:00") << false << 0u << QByteArray();
    QTest::newRow("date only") << QByteArray("2021-12-01") << false << 0u << QByteArray();
    QTest::newRow("seconds since 1970") << QByteArray("1625000000") << false << 0u << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << 0u << QByteArray();
}

void TestWigleReader::firstSeen()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QFETCH(uint, date);
    QFETCH(QByteArray, time);
    std::uint32_t gotDate = 0;
    std::string gotTime;
    QCOMPARE(ReadFirstSeen(text.toStdString(), gotDate, gotTime), read);
    // After a refusal the two outputs carry no promised value, so they aren't looked at.
    if (!read)
        return;
    QCOMPARE(gotDate, date);
    QCOMPARE(QByteArray::fromStdString(gotTime), time);
}

QTEST_APPLESS_MAIN(TestWigleReader)
#include "tst_wigle_reader.moc"
