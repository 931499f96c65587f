// airodump-ng's log.csv, written here as airodump-ng writes it: never quoted,
// lines ended by CR LF.

#include <QTest>

#include "messages.h"
#include "open_survey.h"
#include "parallel_read.h"
#include "survey_records.h"

using namespace brisolde;

namespace {

const QByteArray kHeader = "LocalTime, GPSTime, ESSID, BSSID, Power, Security, Latitude, Longitude, Latitude Error, "
                           "Longitude Error, Type\r\n";

// A row: LocalTime is an hour ahead of GPSTime, as in a zone east of UTC.
QByteArray Row(const QByteArray& essid, const QByteArray& bssid, const QByteArray& power, const QByteArray& security,
               const QByteArray& position = "52.520008,13.404954", const QByteArray& type = "AP",
               const QByteArray& gpsTime = "2024-05-01 09:15:00")
{
    // The position argument fills two columns, latitude and longitude, and so must contain one
    // comma. Nothing is escaped: each comma in an ESSID adds a field to the row, as it does in a
    // real log.
    return "2024-05-01 11:15:00," + gpsTime + ',' + essid + ',' + bssid + ',' + power + ',' + security + ','
           + position + ",3.000,4.000," + type + "\r\n";
}

}  // namespace

class TestAirodumpReader : public QObject {
    Q_OBJECT

private slots:
    void logs_data();
    void logs();
    void readInPartsAsInOne();
    void onlyTheSignalIsMeasured();
    void accuracyFromPositionErrors();
};

// In the expected texts a power of -61 reads 88/39/49: the signal is -61 + 149 = 88, the noise is
// a fixed 49, and the SNR is 88 - 49 = 39. The time is GPSTime, 09:15, not LocalTime, 11:15. The
// channel is 0 because the log has no such column, and the flags are 10 for encrypted rows and 0
// for open or unknown ones.
void TestAirodumpReader::logs_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<bool>("keepNoFix");
    QTest::addColumn<QByteArrayList>("records");  // in file order, RecordText
    QTest::addColumn<QByteArray>("summary");

    // These rows have 12 and 15 fields instead of 11. The surplus belongs to the ESSID, whose
    // leading, doubled and trailing commas must survive, while the columns after it still land in
    // their places.
    QTest::newRow("commas in ESSIDs")
        << Row("Cafe, Bar & Grill", "AA:BB:CC:DD:EE:01", "-61", " WPA2 ")
               + Row(",lead,,trail,", "AA:BB:CC:DD:EE:02", "-61", " OPN")
        << false
        << QByteArrayList{"AA:BB:CC:DD:EE:01|Cafe, Bar & Grill|52.520008|13.404954|20240501 09:15:00|0|88/39/49|WPA2|10",
                          "AA:BB:CC:DD:EE:02|,lead,,trail,|52.520008|13.404954|20240501 09:15:00|0|88/39/49|Open|0"}
        << QByteArray("2 observations, 2 access points");
    // " WPA2  WPA " counts as WPA2 although both words are there. A blank column gives Unknown,
    // which is different from the Open that OPN gives.
    QTest::newRow("security words, the strongest of several")
        << Row("a", "AA:BB:CC:DD:EE:01", "-50", " WPA2  WPA ") + Row("b", "AA:BB:CC:DD:EE:02", "-50", " WPA ")
               + Row("c", "AA:BB:CC:DD:EE:03", "-50", " WEP ") + Row("d", "AA:BB:CC:DD:EE:04", "-50", " OPN")
               + Row("e", "AA:BB:CC:DD:EE:05", "-50", " ")
        << false
        << QByteArrayList{"AA:BB:CC:DD:EE:01|a|52.520008|13.404954|20240501 09:15:00|0|99/50/49|WPA2|10",
                          "AA:BB:CC:DD:EE:02|b|52.520008|13.404954|20240501 09:15:00|0|99/50/49|WPA|10",
                          "AA:BB:CC:DD:EE:03|c|52.520008|13.404954|20240501 09:15:00|0|99/50/49|WEP|10",
                          "AA:BB:CC:DD:EE:04|d|52.520008|13.404954|20240501 09:15:00|0|99/50/49|Open|0",
                          "AA:BB:CC:DD:EE:05|e|52.520008|13.404954|20240501 09:15:00|0|99/50/49|Unknown|0"}
        << QByteArray("5 observations, 5 access points");
    // The first row of ...:01 takes "HomeNet" and WPA2 from the next row of that BSSID, not
    // "Later" from the one after, and keeps its own signal of 79. ...:02 has no second row and
    // stays empty and Unknown; ...:03 keeps the WPA2 it came with.
    QTest::newRow("a first row takes the ESSID and security of the next row of its BSSID")
        << Row("", "AA:BB:CC:DD:EE:01", "-70", " ") + Row("", "AA:BB:CC:DD:EE:02", "-70", " ")
               + Row("", "AA:BB:CC:DD:EE:03", "-70", " WPA2 ") + Row("HomeNet", "AA:BB:CC:DD:EE:01", "-60", " WPA2 ")
               + Row("Later", "AA:BB:CC:DD:EE:01", "-60", " OPN")
        << false
        << QByteArrayList{"AA:BB:CC:DD:EE:01|HomeNet|52.520008|13.404954|20240501 09:15:00|0|79/30/49|WPA2|10",
                          "AA:BB:CC:DD:EE:02||52.520008|13.404954|20240501 09:15:00|0|79/30/49|Unknown|0",
                          "AA:BB:CC:DD:EE:03||52.520008|13.404954|20240501 09:15:00|0|79/30/49|WPA2|10",
                          "AA:BB:CC:DD:EE:01|HomeNet|52.520008|13.404954|20240501 09:15:00|0|89/40/49|WPA2|10",
                          "AA:BB:CC:DD:EE:01|Later|52.520008|13.404954|20240501 09:15:00|0|89/40/49|Open|0"}
        << QByteArray("5 observations, 3 access points");
    QTest::newRow("client rows skipped and counted")
        << Row("", "11:22:33:44:55:66", "-40", "", "52.520008,13.404954", "Client")
               + Row("net", "AA:BB:CC:DD:EE:01", "-50", " OPN")
               + Row("", "11:22:33:44:55:67", "-40", "", "52.520008,13.404954", "Client")
        << false << QByteArrayList{"AA:BB:CC:DD:EE:01|net|52.520008|13.404954|20240501 09:15:00|0|99/50/49|Open|0"}
        << QByteArray("1 observation, 1 access point; 2 client rows skipped");
    // The row is kept although it has neither date nor reading: the date prints as 0 with an empty
    // time, and the signal equals the noise of 49, which makes the SNR 0.
    QTest::newRow("GPS time 1900-01-00 is no date; power -1 is no reading")
        << Row("net", "AA:BB:CC:DD:EE:01", "-1", " OPN", "52.520008,13.404954", "AP", "1900-01-00 00:00:00")
        << false << QByteArrayList{"AA:BB:CC:DD:EE:01|net|52.520008|13.404954|0 |0|49/0/49|Open|0"}
        << QByteArray("1 observation, 1 access point");
    // The same two rows are loaded with the switch off and on. Both belong to one access point, so
    // the switch changes the number of observations but not that of access points.
    const QByteArray noFix = Row("net", "AA:BB:CC:DD:EE:01", "-50", " OPN", "0.000000,0.000000")
                             + Row("net", "AA:BB:CC:DD:EE:01", "-50", " OPN");
    QTest::newRow("0.000000,0.000000 is no fix") << noFix << false
        << QByteArrayList{"AA:BB:CC:DD:EE:01|net|52.520008|13.404954|20240501 09:15:00|0|99/50/49|Open|0"}
        << QByteArray("1 observation, 1 access point; 1 observation without a GPS fix left out");
    QTest::newRow("no fix kept with the switch") << noFix << true
        << QByteArrayList{"AA:BB:CC:DD:EE:01|net|0.000000|0.000000|20240501 09:15:00|0|99/50/49|Open|0",
                          "AA:BB:CC:DD:EE:01|net|52.520008|13.404954|20240501 09:15:00|0|99/50/49|Open|0"}
        << QByteArray("2 observations, 1 access point");
    QTest::newRow("rows of fewer than 11 fields, bad numbers and types are unreadable")
        << Row("net", "AA:BB:CC:DD:EE:01", "-50", " OPN") + "2024-05-01 11:15:00,2024-05-01 09:15:00,cut,AA:BB\r\n"
               + "\r\n" + Row("net", "AA:BB:CC:DD:EE:01", "strong", " OPN")
               + Row("net", "AA:BB:CC:DD:EE:01", "-50", " OPN", "north,13.4") + Row("net", "", "-50", " OPN")
               + Row("net", "AA:BB:CC:DD:EE:01", "-50", " OPN", "52.520008,13.404954", "Probe")
        << false << QByteArrayList{"AA:BB:CC:DD:EE:01|net|52.520008|13.404954|20240501 09:15:00|0|99/50/49|Open|0"}
        << QByteArray("1 observation, 1 access point; 5 unreadable rows skipped (first at line 3)");
}

void TestAirodumpReader::logs()
{
    QFETCH(QByteArray, rows);
    QFETCH(bool, keepNoFix);
    QFETCH(QByteArrayList, records);
    QFETCH(QByteArray, summary);

    SurveyData survey;
    SelectorList list;
    std::vector<SurveyInput> inputs;
    inputs.push_back(Input("dump-01.log.csv", kHeader + rows));
    LoadOptions options;
    options.KeepNoFix = keepNoFix;
    const SurveyOpenResult result = OpenSurveys(survey, list, std::move(inputs), PointSelection::All, options);
    // Rows that were skipped or left out do not change the status; they show up in the summary.
    // The enums are compared as int so that a failure prints their numbers.
    QCOMPARE(int(result.Status), int(OpenStatus::Opened));
    QCOMPARE(RecordsInFileOrder(survey), records);
    QCOMPARE(QByteArray::fromStdString(SurveySummaryText(survey.Summary, survey.FileNames)), summary);
}

// Parts read on their own threads and joined give what one reading gives,
// first rows whose next row lies in a later part included.
void TestAirodumpReader::readInPartsAsInOne()
{
    QByteArray log = kHeader;
    for (int i = 0; i < 3000; ++i) {
        // The 200 BSSIDs run from 10 to d7 in their fifth byte, two hex digits each. The first 200
        // rows carry neither ESSID nor security, and each BSSID returns 200 rows later at the
        // earliest, so filling them in has to reach far ahead in the log.
        const QByteArray bssid = "AA:BB:CC:DD:" + QByteArray::number(0x10 + i % 200, 16) + ":01";
        if (i < 200)
            log += Row("", bssid, "-70", " ");
        else if (i % 7 == 0)
            log += Row("", "11:22:33:44:55:66", "-40", "", "52.5,13.4", "Client");
        else
            log += Row("net " + QByteArray::number(i % 200) + ", with a comma", bssid, "-" + QByteArray::number(40 + i % 50),
                       i % 3 ? " WPA2 " : " OPN", i % 11 ? "52.520008,13.404954" : "0.000000,0.000000");
    }
    // A short log might be read in one piece, and the joining of parts would then go untested.
    QVERIFY(log.size() > 200000);
    const auto load = [&](unsigned threads) {
        SurveyData survey;
        std::vector<SurveyInput> inputs;
        inputs.push_back(Input("dump-01.log.csv", log));
        LoadSurveysWith(survey, std::move(inputs), LoadOptions(), ReadThreads{threads, 4096});
        // The survey ends with the lambda, so the texts are made here and returned by value.
        return std::make_pair(RecordsInFileOrder(survey),
                              QByteArray::fromStdString(SurveySummaryText(survey.Summary, survey.FileNames)));
    };
    const auto one = load(1);
    const auto many = load(4);
    // Of the 3000 rows, 400 are clients and 218 others have no fix, which leaves 2382 records. The
    // check keeps two nearly empty results from passing as equal.
    QVERIFY(one.first.size() > 2000);
    // Comparing the two readings would miss a mistake made by both. Later rows say WPA2 or OPN, so
    // "Unknown" could come only from a first row that was not filled in.
    QVERIFY(!one.first.join('\n').contains("Unknown"));
    QCOMPARE(many.first, one.first);
    QCOMPARE(many.second, one.second);
}

// The log has a power and no noise; a power of -1 is no reading, and so is
// the 0 written before the first beacon.
void TestAirodumpReader::onlyTheSignalIsMeasured()
{
    SurveyData survey;
    std::vector<SurveyInput> inputs;
    inputs.push_back(Input("dump-01.log.csv", kHeader + Row("net", "AA:BB:CC:DD:EE:01", "-50", " OPN")
                                                  + Row("net", "AA:BB:CC:DD:EE:01", "-1", " OPN")
                                                  + Row("net", "AA:BB:CC:DD:EE:01", "0", " OPN")));
    QCOMPARE(int(LoadSurveys(survey, std::move(inputs), LoadOptions()).Status), int(OpenStatus::Opened));
    // RecordText shows a noise and an SNR for such rows too; the Measured bits tell that neither
    // was read from the log.
    QCOMPARE(MeasuredInFileOrder(survey), QByteArray("S - -"));
}

// The log names no frequency or altitude; its position errors are gpsd's
// in metres, 0 when the receiver gives none.
void TestAirodumpReader::accuracyFromPositionErrors()
{
    // Errors of 3 and 4 metres give an accuracy of 4: the larger one is taken, not their mean of
    // 3.5 or the combined 5.
    const QByteArray withErrors = Row("net", "AA:BB:CC:DD:EE:01", "-50", " OPN");  // 3.000 and 4.000
    QByteArray withoutErrors = withErrors;
    withoutErrors.replace(",3.000,4.000,", ",0.000,0.000,");
    QByteArray unreadable = withErrors;
    // One unreadable error drops the accuracy altogether instead of falling back to the 3.000
    // beside it, and the row itself is still kept.
    unreadable.replace(",3.000,4.000,", ",3.000,n/a,");
    SurveyData survey;
    std::vector<SurveyInput> inputs;
    inputs.push_back(Input("dump-01.log.csv", kHeader + withErrors + withoutErrors + unreadable));
    QCOMPARE(int(LoadSurveys(survey, std::move(inputs), LoadOptions()).Status), int(OpenStatus::Opened));
    QCOMPARE(DetailsInFileOrder(survey), QByteArray("-|-|-|4 -|-|-|- -|-|-|-"));
}

// This main creates a QCoreApplication without any GUI. The moc file has to be included after the
// class, since the class is defined in this source file.
QTEST_GUILESS_MAIN(TestAirodumpReader)
#include "tst_airodump_reader.moc"
