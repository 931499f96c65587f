// WiGLE CSV for upload: the rows written, what is left out, and that our
// own reader and GDAL's CSV driver read the file back.

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "../survey/survey_records.h"
#include "capability_table.h"
#include "export_test_support.h"
#include "map_export.h"
#include "messages.h"
#include "open_survey.h"
#include "tool_run.h"

using namespace brisolde;

namespace {

// BRISOLDE_VERSION is joined in by the compiler as adjacent literals, so the expected line follows
// a version change without an edit here. The final newline counts in size(): gdalReadsThePositions
// uses that length as the byte offset at which the header row starts.
const QByteArray kPreHeader = "WigleWifi-1.6,appRelease=Brisolde " BRISOLDE_VERSION ",model=Brisolde,release="
                              BRISOLDE_VERSION ",device=brisolde,display=,board=,brand=Brisolde,star=Sol,body=3,"
                              "subBody=0\n";
// Fourteen columns. gdalReadsThePositions relies on both that count and the places of the
// coordinates: counted from 0, latitude is field 7 and longitude is field 8.
const QByteArray kHeader = "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                           "AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n";

// A record with a fix, a date and time and a signal of -55 dBm, and the
// details the row's test gives it.
TSurveyPoint Observation(SecurityClass security = SecurityClass::WPA2, unsigned channel = 6)
{
    // A stored signal is the dBm value plus 149, so 94 is written as -55. Only the signal bit is
    // set in Measured, which is why altitude and accuracy come out as 0 in rows built on this
    // record. No frequency is given either, so the writer has to work it out from the channel:
    // 2407 + 5 * 6 = 2437.
    return Record({.Latitude = "47.71111183", .Longitude = "-91.012175", .SSID = "home", .MAC = "00:1a:2b:3c:4d:5e",
                   .Time = "09:15:00", .Signal = 94, .Date = 20240501, .Channel = channel, .Security = security,
                   .Measured = kMeasuredSignal});
}

// The selection is a plain number because the data tables carry it as an int column; 0 takes every
// observation and 1 the first of each access point. The selector list is built afresh from the
// survey on each call. Pass a result only where the counts matter.
QByteArray Export(SurveyData& survey, MapFileResult* result = nullptr, int selection = 0)
{
    SelectorList list = OpenList(survey);
    return QByteArray::fromStdString(
        BuildMapFile(survey, list, Options(OutputFormat::WigleCsv, selection, {"ssid"}), result));
}

// The survey of a text as the program opens it.
bool Read(const QByteArray& text, SurveyData& survey, SelectorList& list)
{
    // OpenSurvey answers -1 when the whole text was opened, so any other value makes this false.
    return OpenSurvey(survey, list, text.toStdString(), PointSelection::All) == -1;
}

// What the round trip keeps of each observation, with the capabilities by
// their text, in the order of the table (sorted for All).
QByteArrayList Observations(const SurveyData& survey)
{
    // One text for each observation lets QCOMPARE name the first record that differs, which a
    // comparison of whole structs could not do.
    QByteArrayList texts;
    for (std::int32_t i = 0; i < survey.PointCount; ++i) {
        const TSurveyPoint& p = survey.PointTable[static_cast<std::size_t>(i)];
        // A string_view need not end in a zero byte, so its length is passed on explicitly when
        // the bytes are copied.
        const std::string_view capabilities = CapabilityText(survey.CapabilityTexts, p);
        QByteArray text = RecordText(p) + '|' + QByteArray::number(p.Frequency) + '|'
                          + QByteArray(capabilities.data(), qsizetype(capabilities.size())) + '|';
        // What was not measured is written as 0.
        text += QByteArray::number((p.Measured & kMeasuredAltitude) ? p.Altitude : 0.0f) + '|';
        // Unmeasured and measured zero give the same text here. That is needed because an empty
        // altitude or accuracy is exported as 0 and may come back with its bit set.
        text += QByteArray::number((p.Measured & kMeasuredAccuracy) ? p.Accuracy : 0.0f);
        texts << text;
    }
    return texts;
}

QByteArrayList Items(const SelectorList& list)
{
    // The item texts stand for the access points in the round trip: two surveys count as alike
    // when their lists show the same texts in the same order.
    QByteArrayList items;
    for (const SelectorItem& item : list)
        items << QByteArray::fromStdString(item.Text);
    return items;
}

}  // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first to
// fill the table for its namesake. Each test builds its own surveys, so none depends on another
// having run.
class TestWigleCsv : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void leftOutAndCounted();
    void estimatedWritesTheRecordsAsRecorded();
    void ourReaderReadsItBack_data();
    void ourReaderReadsItBack();
    void gdalReadsThePositions_data();
    void gdalReadsThePositions();
    void securityReadsBack_data();
    void securityReadsBack();
    void localTimesLeftOut();
};

void TestWigleCsv::rows_data()
{
    // The names and types given here must match the QFETCH lines in rows(), or the test aborts
    // when it fetches them.
    QTest::addColumn<TSurveyPoint>("point");
    QTest::addColumn<QByteArray>("capabilities");  // the survey's text the record names, if any
    QTest::addColumn<QByteArray>("row");

    using S = SecurityClass;
    // Starts with the comma before RSSI. A row with a frequency therefore ends its own part in
    // "2437", while a row without one ends in "0,", which joined to this gives "0,,-55" and so an
    // empty Frequency field.
    const QByteArray tail = ",-55,47.71111183,-91.012175,0,0,,,WIFI\n";
    QTest::newRow("WPA2 from the class, frequency from a 2.4 GHz channel")
        << Observation() << QByteArray() << "00:1a:2b:3c:4d:5e,home,[WPA2-PSK][ESS],2024-05-01 09:15:00,6,2437" + tail;
    // WEP and Encrypted share one AuthMode text, so the file can't tell them apart afterwards.
    // Unknown writes nothing between its commas.
    const struct {
        const char* Name;
        S Class;
        const char* AuthMode;
    } classes[] = {{"Open", S::Open, "[ESS]"},           {"WEP", S::WEP, "[WEP][ESS]"},
                   {"WPA", S::WPA, "[WPA-PSK][ESS]"},    {"WPA3", S::WPA3, "[WPA3-SAE][ESS]"},
                   {"Encrypted (the scanner's flag)", S::Encrypted, "[WEP][ESS]"}, {"Unknown", S::Unknown, ""}};
    // Channel 14 lies off the 5 MHz grid of the other 2.4 GHz channels: 2407 + 5 * 14 would give
    // 2477, but its centre is 2484. The names go through "%s" because addRow takes a printf
    // format.
    for (const auto& c : classes)
        QTest::addRow("%s", c.Name) << Observation(c.Class, 14) << QByteArray()
                                    << "00:1a:2b:3c:4d:5e,home," + QByteArray(c.AuthMode)
                                           + ",2024-05-01 09:15:00,14,2484" + tail;

    // Capabilities counts from 1: the value 1 picks the single text that rows() puts into
    // CapabilityTexts. That text is then written in place of the one the security class would
    // give.
    TSurveyPoint read = Observation(S::WPA2, 36);
    read.Capabilities = 1;
    read.Frequency = 5180;
    read.Altitude = 300.4f;
    read.Accuracy = 7.8f;
    read.Measured |= kMeasuredAltitude | kMeasuredAccuracy;
    QTest::newRow("capabilities, frequency, altitude and accuracy as read")
        << read << QByteArray("[WPA2-PSK-CCMP][RSN-PSK-CCMP][ESS][WPS]")
        << QByteArray("00:1a:2b:3c:4d:5e,home,[WPA2-PSK-CCMP][RSN-PSK-CCMP][ESS][WPS],2024-05-01 09:15:00,36,5180,-55,"
                      "47.71111183,-91.012175,300.4,7.8,,,WIFI\n");
    // The row above already holds its own copy of the record, so changing it here leaves that row
    // alone. The altitude 300.4 and accuracy 7.8 are still stored, but with only the signal bit
    // left both must be written as 0.
    read.Measured = kMeasuredSignal;
    QTest::newRow("values without their bits are not written")
        << read << QByteArray("[ESS]")
        << QByteArray("00:1a:2b:3c:4d:5e,home,[ESS],2024-05-01 09:15:00,36,5180" + tail);

    // The SSID has a comma, quotes and a line break at once: the field is quoted, each inner quote
    // is doubled and the break stays as it is, so one record spans two lines of the file. The hour
    // 9 is padded to 09. The strings copied into these records must fit their fixed arrays with
    // the ending zero.
    TSurveyPoint quoted = Observation(S::Open, 0);
    std::strcpy(quoted.SSID, "Joe's \"Free\", WiFi\nnow");
    std::strcpy(quoted.Time, "9:05:07");
    QTest::newRow("quoted SSID, one-digit hour, no channel")
        << quoted << QByteArray()
        << "00:1a:2b:3c:4d:5e,\"Joe's \"\"Free\"\", WiFi\nnow\",[ESS],2024-05-01 09:05:07,0," + tail;
    // Channel 200 is still written, but no frequency can be derived from it, so that field stays
    // empty instead of holding a guess.
    TSurveyPoint commaText = Observation(S::WPA2, 200);
    commaText.Capabilities = 1;
    QTest::newRow("a capabilities text with a comma, a channel of no band")
        << commaText << QByteArray("[WPA2-PSK-CCMP,TKIP][ESS]")
        << "00:1a:2b:3c:4d:5e,home,\"[WPA2-PSK-CCMP,TKIP][ESS]\",2024-05-01 09:15:00,200," + tail;

    // WiGLE reads UTF-8: a name that is not is written as the other
    // formats show it, each byte a Windows-1252 character.
    const struct {
        // The encoding is decided for the whole name, not byte by byte. In the last case a valid
        // two-byte character is followed by a lone lead byte, and the expected text has all three
        // bytes converted singly. Quoting comes on top of the conversion, as the case with a comma
        // and a quote shows.
        const char* Name;
        const char* Ssid;
        const char* Written;
    } names[] = {
        {"a Windows-1252 name as UTF-8", "Caf\xe9 \x93Zo\xeb\x94", "Caf\xc3\xa9 \xe2\x80\x9cZo\xc3\xab\xe2\x80\x9d"},
        {"a UTF-8 name as it is", "Caf\xc3\xa9 \xe2\x80\x9cZo\xc3\xab\xe2\x80\x9d",
         "Caf\xc3\xa9 \xe2\x80\x9cZo\xc3\xab\xe2\x80\x9d"},
        {"a Windows-1252 name with a comma and a quote, in quotes",
         "\x80 1,\"\xa0\"", "\"\xe2\x82\xac 1,\"\"\xc2\xa0\"\"\""},
        {"a byte Windows-1252 leaves undefined", "a\x81", "a\xef\xbf\xbd"},
        {"broken UTF-8 read as Windows-1252", "\xc3\xa9\xc3", "\xc3\x83\xc2\xa9\xc3\x83"},
    };
    for (const auto& n : names) {
        TSurveyPoint named = Observation();
        std::strcpy(named.SSID, n.Ssid);
        QTest::addRow("%s", n.Name) << named << QByteArray()
                                    << "00:1a:2b:3c:4d:5e," + QByteArray(n.Written)
                                           + ",[WPA2-PSK][ESS],2024-05-01 09:15:00,6,2437" + tail;
    }
}

// Each column as WiGLE reads it, after the version line and the header.
void TestWigleCsv::rows()
{
    QFETCH(TSurveyPoint, point);
    QFETCH(QByteArray, capabilities);
    QFETCH(QByteArray, row);
    SurveyData survey = MakeSurvey({point}, true);
    // Without a text the survey's table is left as MakeSurvey made it, and AuthMode has to come
    // from the security class.
    if (!capabilities.isEmpty())
        survey.CapabilityTexts = {capabilities.toStdString()};
    MapFileResult result;
    // The whole file is compared, so an extra row, a missing final newline or a changed header
    // fails as well as a wrong column.
    QCOMPARE(Export(survey, &result), kPreHeader + kHeader + row);
    QCOMPARE(result.ObservationsWritten, 1);
    QCOMPARE(result.AccessPointsWritten, 1);
}

// WiGLE takes no row without a time, a signal or a position: such
// observations are left out and counted apart.
void TestWigleCsv::leftOutAndCounted()
{
    // Each rejected record has exactly one defect, so the counts show which check caught it: date
    // 0, hour 25 and a cleared signal bit make three, and latitude 95, beyond the 90 degree limit,
    // makes one. The kept record has a time of its own, 09:16:00, so its row can't be mistaken for
    // one of the others.
    TSurveyPoint noDate = Observation();
    noDate.Date = 0;
    TSurveyPoint badTime = Observation();
    std::strcpy(badTime.Time, "25:00:00");
    TSurveyPoint noSignal = Observation();
    noSignal.Measured = 0;
    TSurveyPoint noPosition = Observation();
    std::strcpy(noPosition.Latitude, "95.0");
    TSurveyPoint kept = Observation();
    std::strcpy(kept.Time, "09:16:00");
    SurveyData survey = MakeSurvey({noDate, badTime, noSignal, noPosition, kept}, true);
    MapFileResult result;
    const QByteArray bytes = Export(survey, &result);
    QCOMPARE(bytes, kPreHeader + kHeader
                        + "00:1a:2b:3c:4d:5e,home,[WPA2-PSK][ESS],2024-05-01 09:16:00,6,2437,-55,47.71111183,"
                          "-91.012175,0,0,,,WIFI\n");
    QCOMPARE(result.ObservationsWritten, 1);
    QCOMPARE(result.LeftOutWithoutPosition, 1);
    QCOMPARE(result.LeftOutWithoutTimeOrSignal, 3);
    QCOMPARE(LeftOutMessage(result), std::string("1 observation without a valid position left out; 3 observations "
                                                 "without a valid date and time or a signal reading left out"));
}

// An upload holds what was observed: with Estimated, WiGLE CSV writes the
// records Strongest writes, where they were recorded, and says so once.
void TestWigleCsv::estimatedWritesTheRecordsAsRecorded()
{
    // Sets only what differs between the observations; SSID, date, channel and security stay those
    // of Observation().
    const auto at = [](const char* mac, const char* latitude, const char* longitude, std::uint8_t signal,
                       const char* time) {
        TSurveyPoint p = Observation();
        std::strcpy(p.MAC, mac);
        std::strcpy(p.Latitude, latitude);
        std::strcpy(p.Longitude, longitude);
        std::strcpy(p.Time, time);
        p.Signal = signal;
        return p;
    };
    // Three observations of one access point around it, one of another.
    const std::vector<TSurveyPoint> records = {
        at("00:1a:2b:3c:4d:5e", "47.7100000", "-91.0100000", 80, "09:15:00"),
        at("00:1a:2b:3c:4d:5e", "47.7110000", "-91.0110000", 100, "09:15:10"),
        at("00:1a:2b:3c:4d:5e", "47.7120000", "-91.0090000", 90, "09:15:20"),
        at("00:1a:2b:3c:4d:5f", "47.7200000", "-91.0200000", 70, "09:16:00"),
    };
    // The first access point's signals are 80, 100 and 90, so its second record wins and is
    // written as 100 - 149 = -49 at that record's own position. The other has one record, 70,
    // written as -79. An averaged position would match neither row.
    const QByteArray expected = kPreHeader + kHeader
                                + "00:1a:2b:3c:4d:5e,home,[WPA2-PSK][ESS],2024-05-01 09:15:10,6,2437,-49,47.7110000,"
                                  "-91.0110000,0,0,,,WIFI\n"
                                  "00:1a:2b:3c:4d:5f,home,[WPA2-PSK][ESS],2024-05-01 09:16:00,6,2437,-79,47.7200000,"
                                  "-91.0200000,0,0,,,WIFI\n";
    const std::string note = "WiGLE CSV holds observations as recorded: estimated places are not written";
    // Both selections must give the same bytes; only the flag and the messages tell them apart.
    // The survey is built anew for each pass, since Export takes it by non-const reference.
    for (const PointSelection selection : {PointSelection::Strongest, PointSelection::Estimated}) {
        SurveyData survey = MakeSurvey(records, true);
        MapFileResult result;
        QCOMPARE(Export(survey, &result, static_cast<int>(selection)), expected);
        QCOMPARE(result.ObservationsWritten, 2);
        const bool estimated = selection == PointSelection::Estimated;
        QCOMPARE(result.EstimatesNotWritten, estimated);
        QCOMPARE(LeftOutMessage(result), estimated ? note : std::string());
        QCOMPARE(SavedMessage(result, "up.csv"), "Saved 2 access points to up.csv" + (estimated ? "; " + note : ""));
    }
    // Told once, before what was left out.
    std::vector<TSurveyPoint> withoutFix = records;
    // The fourth record is the only one of its access point, so spoiling its latitude leaves no
    // other record to stand in for it, and exactly one observation is counted.
    std::strcpy(withoutFix[3].Latitude, "95.0");
    SurveyData survey = MakeSurvey(withoutFix, true);
    MapFileResult result;
    Export(survey, &result, static_cast<int>(PointSelection::Estimated));
    QCOMPARE(LeftOutMessage(result), note + "; 1 observation without a valid position left out");
}

void TestWigleCsv::ourReaderReadsItBack_data()
{
    QTest::addColumn<QByteArray>("survey");
    QTest::addColumn<int>("selection");

    // The first access point occurs twice, so selections 0 and 1 write different numbers of rows.
    // Channel 37 comes with 6135 MHz, a 6 GHz frequency (5950 + 5 * 37), so the frequency must
    // survive as read. Other rows bring a quoted comma, a line break inside a name, a negative
    // altitude, empty altitude and accuracy fields, an empty AuthMode and a Bluetooth record.
    const QByteArray wigle =
        "WigleWifi-1.6,appRelease=2.80,model=Pixel 7\n"
        "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
        "AccuracyMeters,RCOIs,MfgrId,Type\n"
        "f0:9f:c2:10:20:30,\"Cafe, Bar & Grill\",[WPA2-PSK-CCMP][ESS],2024-05-01 09:15:00,6,2437,-59,47.71111183,"
        "-91.012175,300.4,7.8,,,WIFI\n"
        "f0:9f:c2:10:20:31,\"Joe's \"\"Free\"\"\nWiFi\",[RSN-SAE-CCMP][ESS],2024-05-01 09:15:02,149,5745,-71,47.71112,"
        "-91.01218,-12,3,,,WIFI\n"
        "f0:9f:c2:10:20:30,\"Cafe, Bar & Grill\",[WPA2-PSK-CCMP][ESS],2024-05-01 09:15:09,6,2437,-45,47.7112,"
        "-91.0122,,,,,WIFI\n"
        "f0:9f:c2:10:20:32,caf\xc3\xa9,,2024-05-02 00:00:01,37,6135,-80,-33.8688,151.2093,0,0,,,WIFI\n"
        "f0:9f:c2:10:20:33,open,[ESS],2024-05-02 00:00:02,0,0,-80,-33.8689,151.2094,1.5,,,,WIFI\n"
        "aa:bb:cc:dd:ee:ff,headphones,Misc [BT],2024-05-02 00:00:03,0,0,-60,-33.8689,151.2094,0,0,,,BT\n";
    QTest::newRow("WiGLE CSV, every observation") << wigle << 0;
    QTest::newRow("WiGLE CSV, the first of each") << wigle << 1;
    // An unreadable file gives a text starting "<cannot read" instead of an error; the test looks
    // for that start and skips only this row.
    const QByteArray scanner = ReadTestFile(QStringLiteral(BRISOLDE_SHARED_FIXTURES "/survey-sample.txt"));
    QTest::newRow("the scanner's sample") << scanner << 0;
}

// Read back, the file gives the same access points and observations, the
// capabilities text, frequency, altitude and accuracy included; written
// again, the same bytes.
void TestWigleCsv::ourReaderReadsItBack()
{
    QFETCH(QByteArray, survey);
    QFETCH(int, selection);
    if (survey.startsWith("<cannot read"))
        QSKIP("the shared scanner sample is not here");
    SurveyData original;
    SelectorList originalList;
    QVERIFY(Read(survey, original, originalList));
    MapFileResult result;
    const QByteArray written = Export(original, &result, selection);
    QVERIFY(result.ObservationsWritten > 0);

    SurveyData back;
    SelectorList backList;
    QVERIFY2(Read(written, back, backList), written.constData());
    QCOMPARE(back.PointCount, result.ObservationsWritten);
    QCOMPARE(back.Summary.UnreadableRows, 0u);
    // This holds even when only the first observation of each access point was written: both lists
    // are opened with All and have one item for each access point, whatever the number of its
    // records.
    QCOMPARE(Items(backList), Items(originalList));
    QCOMPARE(Export(back, nullptr, selection), written);
    // With selection 1 the file holds fewer observations than the original, so the record lists
    // could not match. The scanner's sample is held to the checks above only.
    if (survey.startsWith("WigleWifi") && selection == 0) {
        // Every observation as it was read.
        QCOMPARE(Observations(back), Observations(original));
    }
}

// GDAL's CSV driver, told which columns hold the position and started
// after the version line, finds every row where we wrote it.
void TestWigleCsv::gdalReadsThePositions_data()
{
    QTest::addColumn<QString>("surveyPath");
    QTest::newRow("our scanner export") << QStringLiteral(BRISOLDE_TEST_DATA "/shell/extended.txt");
    QTest::newRow("our WiGLE CSV") << QStringLiteral(BRISOLDE_TEST_DATA "/convert/wigle.csv");
    QTest::newRow("the scanner's sample") << QStringLiteral(BRISOLDE_SHARED_FIXTURES "/survey-sample.txt");
}

void TestWigleCsv::gdalReadsThePositions()
{
    QFETCH(QString, surveyPath);
    // The result is empty when the tool is not on the PATH, and the test is then skipped, not
    // failed.
    const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    if (ogrinfo.isEmpty())
        QSKIP("ogrinfo (gdal-bin) is not installed");
    const QByteArray survey = ReadTestFile(surveyPath);
    if (survey.startsWith("<cannot read"))
        QSKIP(qPrintable(surveyPath + " is not here (the shared scanner sample lies outside the checkout)"));
    SurveyData original;
    SelectorList list;
    QVERIFY(Read(survey, original, list));
    const QByteArray written = Export(original);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(written), written.size());
    // Closing flushes what QFile still buffers; without it ogrinfo, a separate process, could read
    // a file that is cut short. The temporary directory must also outlive that run, as its
    // destructor deletes the file.
    file.close();

    // /vsisubfile/ takes an offset and a size, where size 0 means up to the end of the file, so
    // GDAL sees the header as the first line. The CSV: prefix picks the driver, and the two open
    // options make longitude the x and latitude the y of each point.
    const ToolRun run = RunTool(ogrinfo, {"-ro", "-al", "-q", "-oo", "X_POSSIBLE_NAMES=CurrentLongitude", "-oo",
                                          "Y_POSSIBLE_NAMES=CurrentLatitude",
                                          QStringLiteral("CSV:/vsisubfile/%1_0,%2").arg(kPreHeader.size()).arg(path)});
    QVERIFY(run.Started);
    QVERIFY2(run.ExitCode == 0, run.Err.constData());
    static const QRegularExpression point(QStringLiteral("^  POINT \\((\\S+) (\\S+)\\)$"),
                                          QRegularExpression::MultilineOption);
    QList<QPair<double, double>> read;
    for (auto it = point.globalMatch(QString::fromUtf8(run.Out)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // GDAL prints x before y, that is longitude first, so the captures are swapped to hold
        // latitude first like the pairs in wrote.
        read << qMakePair(m.captured(2).toDouble(), m.captured(1).toDouble());
    }
    QList<QPair<double, double>> wrote;
    QList<QByteArray> lines = written.split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        if (fields.size() == 14)
            wrote << qMakePair(fields[7].toDouble(), fields[8].toDouble());
    }
    // Two empty lists would agree with each other, so at least one position is required. The sizes
    // are compared before the loop because it indexes both lists with the same i.
    QVERIFY(!wrote.isEmpty());
    QCOMPARE(read.size(), wrote.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        // Positions such as 47.71111183 have eight decimals, so a tolerance of 1e-9 degrees still
        // notices a change of one in the last digit.
        QVERIFY2(std::fabs(read[i].first - wrote[i].first) < 1e-9 && std::fabs(read[i].second - wrote[i].second) < 1e-9,
                 qPrintable(QStringLiteral("row %1").arg(i)));
    }
}

void TestWigleCsv::securityReadsBack_data()
{
    QTest::addColumn<SecurityClass>("security");
    // Encrypted is absent because it is written as [WEP][ESS], the same text as WEP, and so could
    // not read back as itself.
    for (const SecurityClass security : {SecurityClass::Open, SecurityClass::WEP, SecurityClass::WPA, SecurityClass::WPA2,
                                         SecurityClass::WPA3, SecurityClass::Unknown})
        QTest::addRow("%s", std::string(SecurityName(security)).c_str()) << security;
}

// Every class written without a capabilities text (AuthMode by class, empty
// for Unknown) reads back as the same class.
void TestWigleCsv::securityReadsBack()
{
    QFETCH(SecurityClass, security);
    SurveyData survey = MakeSurvey({Observation(security)}, true);
    const QByteArray written = Export(survey);
    SurveyData back;
    SelectorList list;
    QVERIFY(Read(written, back, list));
    // Must come before the next line: a failed QCOMPARE returns from the test, so PointTable[0] is
    // not touched when nothing was read.
    QCOMPARE(back.PointCount, 1);
    QCOMPARE(back.PointTable[0].Security, security);
}

// A local time of unknown offset is no time for WiGLE: left out, counted
// apart from the rows without a time.
void TestWigleCsv::localTimesLeftOut()
{
    // The first record has a signal and local time, the second only local time. The second is
    // counted as lacking a signal and not as local time too, so each observation left out appears
    // in one count only.
    TSurveyPoint local = Observation();
    local.Measured |= kLocalTime;
    TSurveyPoint noSignal = local;
    noSignal.Measured = kLocalTime;
    SurveyData survey = MakeSurvey({Observation(), local, noSignal}, true);
    MapFileResult result;
    const QByteArray written = Export(survey, &result);
    QCOMPARE(result.ObservationsWritten, 1);
    QCOMPARE(result.LeftOutInLocalTime, 1);
    QCOMPARE(result.LeftOutWithoutTimeOrSignal, 1);
    QCOMPARE(LeftOutMessage(result), std::string("1 observation without a valid date and time or a signal reading left "
                                                 "out; 1 observation in local time left out (give the file's offset "
                                                 "from UTC)"));
}

// Gives the tests a QCoreApplication without needing a display. The .moc file has to be included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestWigleCsv)
#include "tst_export_wigle_csv.moc"
