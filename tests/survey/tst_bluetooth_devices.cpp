// Bluetooth and BLE devices of the surveys that record them: counted as
// skipped unless the user asks for them, then read as items of their own
// classes, left out by the excluded areas and name patterns as Wi-Fi is.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "falloff_fit.h"
#include "open_files.h"
#include "position_estimate.h"
#include "test_records.h"
#include "item_texts.h"
#include "messages.h"
#include "sqlite_fixtures.h"
#include "survey_records.h"

using namespace brisolde;
using fixtures::LogDevice;
using fixtures::LogPacket;

// Writes small surveys into a temporary folder, opens them through OpenSurveyFiles and compares
// what was read, as text, with rows of expected records and summaries. WriteSurvey makes the file,
// OpenAs reads it into an Opened, and the test slots compare its parts, checking the error first.
// The last two tests open no file: they ask for the fall-off priors and run the position estimate
// on readings computed in memory. ReadExclusions is declared to Qt's meta types because a column
// of test data carries it.
Q_DECLARE_METATYPE(ReadExclusions)

namespace {

// Wi-Fi, two observations of headphones (BT), a watch (BLE) and a cell.
const QByteArray kWigleCsv =
    "WigleWifi-1.6,appRelease=2.80,model=Pixel 7,release=14,device=panther,display=x,board=x,brand=google,star=Sol,"
    "body=3,subBody=0\n"
    "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
    "AccuracyMeters,RCOIs,MfgrId,Type\n"
    "00:0A:1B:2C:3D:4E,linksys,[WEP][ESS],2024-05-01 12:00:00,6,2437,-50,40.7200000,-73.9200000,10,5,,,WIFI\n"
    "C0:FF:EE:00:00:01,Jo's Headphones,Headphones;10,2024-05-01 12:00:01,0,7936,-62,40.7201000,-73.9201000,10,5,,,BT\n"
    "C0:FF:EE:00:00:01,Jo's Headphones,Headphones;10,2024-05-01 12:00:03,3,7936,-58,40.7202000,-73.9202000,10,5,,,bt\n"
    "D4:AA:00:00:00:02,Watch,Misc [LE],2024-05-01 12:00:02,0,0,-75,40.7203000,-73.9203000,10,5,,,BLE\n"
    "310260_56_1234,T-Mobile,GSM;us,2024-05-01 12:00:04,0,0,-90,40.7200000,-73.9200000,10,5,,,GSM\n";

std::string Path(const QTemporaryDir& dir, const char* name)
{
    // encodeName gives the bytes the file system uses for the name, which is the form the reader
    // takes its paths in.
    return QFile::encodeName(dir.filePath(QString::fromUtf8(name))).toStdString();
}

// The survey of a kind, written into `dir`.
std::string WriteSurvey(const QTemporaryDir& dir, const QString& kind)
{
    // An empty path means the survey could not be written, and callers check for it before
    // opening. A kind that matches neither name below falls through to the Kismet log, so a
    // misspelt kind in a data row gives a Kismet file and not a failure.
    if (kind == QLatin1String("WiGLE CSV")) {
        const std::string path = Path(dir, "wigle.csv");
        QFile file(QString::fromStdString(path));
        // A short write counts as a failure too, so that a cut file is not taken for a fault of
        // the reader.
        if (!file.open(QIODevice::WriteOnly) || file.write(kWigleCsv) != kWigleCsv.size())
            return {};
        // The QFile is destroyed on return, which flushes and closes it before the caller opens
        // the path.
        return path;
    }
    if (kind == QLatin1String("WiGLE database")) {
        const std::string path = Path(dir, "backup-1714554900000.sqlite");
        // Milliseconds here, where the Kismet log below counts seconds: t + 1000 is expected back
        // as 09:15:01.
        const std::int64_t t = 1714554900000;  // 2024-05-01 09:15:00 UTC
        // The app keeps a Bluetooth device's class where a network's frequency goes.
        const bool made = fixtures::MakeWigleDatabase(
            path,
            {{"00:11:22:33:44:55", "Cafe", 2437, "[WPA2-PSK-CCMP][ESS]"},
             {"cc:dd:ee:ff:00:11", "Headphones", 7936, "Misc [BT]", "B"},
             {"f0:f1:f2:f3:f4:f5", "Watch", 2412, "Misc [LE]", "E"},
             {"310260_56_1234", "T-Mobile", 0, "LTE;us", "L"}},
            {{"00:11:22:33:44:55", -55, 51.5, -0.12, t},
             {"cc:dd:ee:ff:00:11", -60, 51.5001, -0.1201, t + 1000},
             {"f0:f1:f2:f3:f4:f5", -70, 51.5002, -0.1202, t + 2000},
             {"310260_56_1234", -90, 51.5, -0.12, t + 3000}});
        // The watch is given 2412, a Wi-Fi frequency, on purpose of the check: its type E has to
        // decide, so its record is expected with channel 0 and no frequency.
        return made ? path : std::string();
    }
    const std::string path = Path(dir, "Kismet-20231114-22-13-20-1.kismet");
    const std::int64_t kT = 1700000000;  // 2023-11-14 22:13:20 UTC
    // The least JSON that tells a device's type and name. The channel is left empty, which is
    // expected to read as 0. The texts are pasted in unescaped, so a name with a double quote or a
    // backslash would break the JSON.
    const auto device = [](const char* type, const char* name) {
        return std::string("{\"kismet.device.base.type\": \"") + type
               + "\", \"kismet.device.base.channel\": \"\", \"kismet.device.base.name\": \"" + name + "\"}";
    };
    // The third value of a device is its phy, and a packet ends with the same phy name. The watch
    // has the phy Bluetooth but the type BTLE, so that phy and type disagree and the type has to
    // make it BLE. The RTL433 sensor is the one radio here that is neither Wi-Fi nor Bluetooth.
    const bool made = fixtures::MakeKismetLog(
        path, 8,
        {{"AA:BB:CC:00:00:01",
          fixtures::DeviceJson("Wi-Fi AP", "6", "\"dot11.advertisedssid.ssid\": \"HomeNet\", "
                                                "\"dot11.advertisedssid.crypt_bitfield\": 0")},
         {"22:33:44:55:66:77", device("BR/EDR", "Jo's Headphones"), "Bluetooth"},
         {"22:33:44:55:66:78", device("BTLE", "Tag"), "BTLE"},
         {"22:33:44:55:66:79", device("BTLE", "Watch"), "Bluetooth"},
         {"22:33:44:55:66:80", device("Sensor", "Weather"), "RTL433"}},
        {{"AA:BB:CC:00:00:01", kT, 1.5, 2.5, -50},
         {"22:33:44:55:66:77", kT + 1, 1.5001, 2.5001, -60, 2402000, "Bluetooth"},
         {"22:33:44:55:66:78", kT + 2, 1.5002, 2.5002, -70, 2426000, "BTLE"},
         {"22:33:44:55:66:79", kT + 3, 1.5003, 2.5003, -55, 2480000, "Bluetooth"},
         {"22:33:44:55:66:80", kT + 4, 1.5, 2.5, -40, 433920, "RTL433"}});
    return made ? path : std::string();
}

// What one open leaves behind. An empty Error means that the open succeeded; Summary() makes its
// text anew from Survey at each call, so it is only worth reading after OpenAs.
struct Opened {
    SurveyData Survey;
    SelectorList List;
    QByteArray Error;
    QByteArray Summary() const { return QByteArray::fromStdString(SurveySummaryText(Survey.Summary, Survey.FileNames)); }
};

// Opens a single file with default settings apart from the load options. Only the message of the
// result is kept, so a test has to compare Error before it trusts the survey.
void OpenAs(Opened& opened, const std::string& path, const LoadOptions& load)
{
    OpenSettings settings;
    settings.Load = load;
    opened.Error = QByteArray::fromStdString(OpenSurveyFiles({path}, opened.Survey, opened.List, settings).Message);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data first fills the
// rows for the slot of the same name without it. Renaming one of a pair without the other would
// leave the test without its rows.
class TestBluetoothDevices : public QObject {
    Q_OBJECT

private slots:
    void readByChoice_data();
    void readByChoice();
    void exclusionsApply_data();
    void exclusionsApply();
    void shorterRangePriors_data();
    void shorterRangePriors();
    void estimateTakesTheDevicesPriors();
};

void TestBluetoothDevices::readByChoice_data()
{
    // The column names and types here must match the QFETCH lines of readByChoice, which look them
    // up by name at run time.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("bluetooth");
    QTest::addColumn<QByteArrayList>("records");
    QTest::addColumn<QByteArray>("details");  // DetailsInFileOrder
    QTest::addColumn<QByteArray>("summary");

    // Shared by the off and on rows, since reading Bluetooth must not change a Wi-Fi record. The
    // signal part follows from the RSSI: -50 dBm gives 99 (-50 + 149), and 99 less 49 gives the 50
    // in the middle.
    const QByteArray linksys = "00:0A:1B:2C:3D:4E|linksys|40.7200000|-73.9200000|20240501 12:00:00|6|99/50/49|WEP|10";
    // Four rows are skipped: two of the headphones, the watch and the GSM cell. With Bluetooth on
    // only the cell stays skipped, and the four observations make three access points because the
    // headphones were seen twice.
    QTest::newRow("WiGLE CSV, off: skipped as today")
        << "WiGLE CSV" << false << QByteArrayList{linksys} << QByteArray("2437|[WEP][ESS]|10|5")
        << QByteArray("1 observation, 1 access point; 4 Bluetooth and cell rows skipped");
    // Type in any letter case; no channel or frequency (the app's device
    // class and type stand there), the AuthMode text kept as written.
    QTest::newRow("WiGLE CSV, on")
        << "WiGLE CSV" << true
        << QByteArrayList{linksys,
                          "C0:FF:EE:00:00:01|Jo's Headphones|40.7201000|-73.9201000|20240501 12:00:01|0|87/38/49|"
                          "Bluetooth|0",
                          "C0:FF:EE:00:00:01|Jo's Headphones|40.7202000|-73.9202000|20240501 12:00:03|0|91/42/49|"
                          "Bluetooth|0",
                          "D4:AA:00:00:00:02|Watch|40.7203000|-73.9203000|20240501 12:00:02|0|74/25/49|BLE|0"}
        << QByteArray("2437|[WEP][ESS]|10|5 -|Headphones;10|10|5 -|Headphones;10|10|5 -|Misc [LE]|10|5")
        << QByteArray("4 observations, 3 access points; 1 cell and other radio row skipped");

    // -55 dBm gives 94/45/49 by the same sum: -55 + 149 is 94, and 94 - 49 is 45.
    const QByteArray cafe = "00:11:22:33:44:55|Cafe|51.5|-0.12|20240501 09:15:00|6|94/45/49|WPA2|10";
    QTest::newRow("WiGLE database, off")
        << "WiGLE database" << false << QByteArrayList{cafe} << QByteArray("2437|[WPA2-PSK-CCMP][ESS]|12.5|4")
        << QByteArray("1 observation, 1 access point; 3 Bluetooth and cell rows skipped");
    // The LTE network, type L, is the one left to be skipped.
    QTest::newRow("WiGLE database, on: types B and E")
        << "WiGLE database" << true
        << QByteArrayList{cafe, "cc:dd:ee:ff:00:11|Headphones|51.5001|-0.1201|20240501 09:15:01|0|89/40/49|Bluetooth|0",
                          "f0:f1:f2:f3:f4:f5|Watch|51.5002|-0.1202|20240501 09:15:02|0|79/30/49|BLE|0"}
        << QByteArray("2437|[WPA2-PSK-CCMP][ESS]|12.5|4 -|Misc [BT]|12.5|4 -|Misc [LE]|12.5|4")
        << QByteArray("3 observations, 3 access points; 1 cell and other radio row skipped");

    const QByteArray home = "AA:BB:CC:00:00:01|HomeNet|1.5|2.5|20231114 22:13:20|6|99/50/49|Open|0";
    // The skipped four are the packets of the three Bluetooth devices and of the sensor, one each.
    QTest::newRow("Kismet log, off")
        << "Kismet log" << false << QByteArrayList{home} << QByteArray("2437|-|-|-")
        << QByteArray("1 observation, 1 access point; 4 Bluetooth and cell rows skipped");
    // Classic Bluetooth, the BTLE phy, and a Bluetooth device of type BTLE;
    // the sensor's radio stays skipped.
    QTest::newRow("Kismet log, on: the Bluetooth phys")
        << "Kismet log" << true
        << QByteArrayList{home,
                          "22:33:44:55:66:77|Jo's Headphones|1.5001|2.5001|20231114 22:13:21|0|89/40/49|Bluetooth|0",
                          "22:33:44:55:66:78|Tag|1.5002|2.5002|20231114 22:13:22|0|79/30/49|BLE|0",
                          "22:33:44:55:66:79|Watch|1.5003|2.5003|20231114 22:13:23|0|94/45/49|BLE|0"}
        << QByteArray("2437|-|-|- -|-|-|- -|-|-|- -|-|-|-")
        << QByteArray("4 observations, 4 access points; 1 cell and other radio row skipped");
}

void TestBluetoothDevices::readByChoice()
{
    QFETCH(QString, kind);
    QFETCH(bool, bluetooth);
    QFETCH(QByteArrayList, records);
    QFETCH(QByteArray, details);
    QFETCH(QByteArray, summary);

    QTemporaryDir dir;
    const std::string path = WriteSurvey(dir, kind);
    // Stops here if the fixture could not be made, so that a failed write does not show up as a
    // reading error.
    QVERIFY(!path.empty());
    LoadOptions load;
    load.IncludeBluetooth = bluetooth;
    Opened opened;
    OpenAs(opened, path, load);
    QCOMPARE(opened.Error, QByteArray());
    QCOMPARE(RecordsInFileOrder(opened.Survey), records);
    QCOMPARE(DetailsInFileOrder(opened.Survey), details);
    QCOMPARE(opened.Summary(), summary);
    // The survey has to remember the choice itself, in both settings, and not only show its effect
    // in the records.
    QCOMPARE(opened.Survey.BluetoothRead, bluetooth);
}

void TestBluetoothDevices::exclusionsApply_data()
{
    QTest::addColumn<ReadExclusions>("exclusions");
    QTest::addColumn<QByteArrayList>("items");
    QTest::addColumn<QByteArray>("summary");

    // The headphones' first fix lies 14 m from linksys and from their second.
    ReadExclusions firstFix;
    // A radius of 5 m around the first fix takes that observation alone: the second is 0.0001
    // degrees away each way, about 11 m north and 8 m west. The headphones therefore stay in the
    // list through their second observation, and three of the four observations remain.
    firstFix.Areas = {{"desk", 40.7201, -73.9201, 5}};
    QTest::newRow("an area around one observation")
        << firstFix
        << QByteArrayList{"00:0A:1B:2C:3D:4E  6 linksys", "C0:FF:EE:00:00:01  0 Jo's Headphones",
                          "D4:AA:00:00:00:02  0 Watch"}
        << QByteArray("3 observations, 3 access points; 1 observation in excluded areas left out; "
                      "1 cell and other radio row skipped");
    ReadExclusions byName;
    // The patterns differ in case from the names, "WATCH" against "Watch", and one ends in a
    // wildcard. The summary counts devices here, not observations: two are left out, though they
    // had three observations between them.
    byName.SsidPatterns = {"jo's *", "WATCH"};
    QTest::newRow("names matched as SSIDs are")
        << byName << QByteArrayList{"00:0A:1B:2C:3D:4E  6 linksys"}
        << QByteArray("1 observation, 1 access point; 2 access points excluded by name left out; "
                      "1 cell and other radio row skipped");
    ReadExclusions everything;
    // The farthest fix, the watch's, is about 42 m from the centre, so all four observations fall
    // inside. A survey with nothing left still opens without an error, and the cell row is still
    // counted as skipped, not as excluded.
    everything.Areas = {{"block", 40.72, -73.92, 1000}};
    QTest::newRow("an area over all of them")
        << everything << QByteArrayList{}
        << QByteArray("0 observations, 0 access points; 4 observations in excluded areas left out; "
                      "1 cell and other radio row skipped");
}

void TestBluetoothDevices::exclusionsApply()
{
    QFETCH(ReadExclusions, exclusions);
    QFETCH(QByteArrayList, items);
    QFETCH(QByteArray, summary);

    QTemporaryDir dir;
    const std::string path = WriteSurvey(dir, QStringLiteral("WiGLE CSV"));
    QVERIFY(!path.empty());
    LoadOptions load;
    // Without this only linksys would be read, and the exclusions would have no Bluetooth device
    // to act on.
    load.IncludeBluetooth = true;
    load.Exclusions = exclusions;
    Opened opened;
    OpenAs(opened, path, load);
    QCOMPARE(opened.Error, QByteArray());
    // Which items, whatever the list's order.
    QByteArrayList got = ItemTexts(opened.List);
    // Both sides are sorted, so the test holds only which items are listed. QFETCH made a local
    // copy of the expected list, so sorting it leaves the test data alone.
    std::sort(got.begin(), got.end());
    std::sort(items.begin(), items.end());
    QCOMPARE(got, items);
    QCOMPARE(opened.Summary(), summary);
}

void TestBluetoothDevices::shorterRangePriors_data()
{
    QTest::addColumn<int>("security");
    QTest::addColumn<bool>("bluetooth");
    // Goes through all the classes by number, so a class added to the enumeration gets its row
    // without a change here. This needs the enumerators to run from 0 to kSecurityClassCount - 1
    // without gaps.
    for (std::size_t c = 0; c < kSecurityClassCount; ++c) {
        const auto security = static_cast<SecurityClass>(c);
        // The temporary string gives newRow a name that ends in a null and lives until the call
        // returns.
        QTest::newRow(std::string(SecurityName(security)).c_str())
            << int(c) << (RadioKindOf(security) != RadioKind::WiFi);
    }
}

void TestBluetoothDevices::shorterRangePriors()
{
    QFETCH(int, security);
    QFETCH(bool, bluetooth);
    const FallOffPriors wifi = FallOffPriorsFor(SecurityClass::Open);
    const FallOffPriors priors = FallOffPriorsFor(static_cast<SecurityClass>(security));
    // With equal exponents only the power at 1 m sets how far a reading reaches. At an exponent of
    // 3, for example, 15 dB less makes the distance for the same reading 10^(15/30), about 3.2
    // times, shorter.
    QCOMPARE(priors.Exponent, wifi.Exponent);
    // Every Wi-Fi class alike; a Bluetooth device is held to a weaker power
    // at 1 m, so that the same reading puts it nearer.
    if (bluetooth)
        QVERIFY(priors.Reference <= wifi.Reference - 15);
    else
        QCOMPARE(priors.Reference, wifi.Reference);
}

void TestBluetoothDevices::estimateTakesTheDevicesPriors()
{
    // A device 10 m off a road, read as a Bluetooth device falls off (-60
    // dBm at 1 m, exponent 3) without shadowing: its region is narrower
    // under the Bluetooth priors, which the readings agree with, than under
    // Wi-Fi's, which ask for a power 20 dB above what it has.
    constexpr double kMetresPerDegree = 111195.0;
    const double latitude0 = 45.0;
    const double longitude0 = 7.0;
    // A degree of longitude shrinks with the cosine of the latitude: at 45 degrees it is about
    // 78,627 m.
    const double metresPerLongitude = kMetresPerDegree * std::cos(latitude0 * 3.14159265358979 / 180.0);
    std::vector<TSurveyPoint> readings;
    // Adds the reading taken x metres east and y metres north of the device, which sits at the
    // origin.
    const auto add = [&](double x, double y) {
        // The 9 is a height difference of 3 m squared, which also keeps the distance from being 0,
        // where the logarithm has no value.
        const double distance = std::sqrt(x * x + y * y + 9.0);
        // At x = 0, y = 10 the distance is 10.44 m and the power -90.56, rounded to -91 dBm; at x
        // = 40 it is -108 dBm.
        const int dbm = static_cast<int>(std::lround(-60.0 - 30.0 * std::log10(distance)));
        const std::string lat = std::to_string(latitude0 + y / kMetresPerDegree);
        const std::string lon = std::to_string(longitude0 + x / metresPerLongitude);
        // The signal is stored as dBm + 149, as in the records above: -91 becomes 58, and the
        // weakest, -108, becomes 41, still above 0.
        readings.push_back(MakeRecord(lat.c_str(), lon.c_str(), "Watch", "D4:AA:00:00:00:02", "", dbm + 149, 0, 0, 0));
    };
    // 21 readings, 4 m apart, along a straight line that passes the device at 10 m.
    for (int x = -40; x <= 40; x += 4)
        add(x, 10);

    // Relabels the same readings in place and estimates again, so the security class is all that
    // differs between two results. Each call sets the class of every reading, so the order of the
    // calls does not matter.
    const auto estimateAs = [&](SecurityClass security) {
        for (TSurveyPoint& p : readings)
            p.Security = security;
        return EstimatePosition(readings);
    };
    const PositionEstimate asWifi = estimateAs(SecurityClass::WPA2);
    const PositionEstimate asBle = estimateAs(SecurityClass::BLE);
    const PositionEstimate asBluetooth = estimateAs(SecurityClass::Bluetooth);
    // The sigmas are compared only once both estimates are known to have a radius.
    QVERIFY(asWifi.HasRadius() && asBle.HasRadius());
    QVERIFY2(asBle.SigmaMajorMetres < asWifi.SigmaMajorMetres,
             qPrintable(QStringLiteral("BLE %1 m, Wi-Fi %2 m").arg(asBle.SigmaMajorMetres).arg(asWifi.SigmaMajorMetres)));
    // The two Bluetooth classes are expected to share their priors, so equal readings have to give
    // an equal region.
    QCOMPARE(asBluetooth.SigmaMajorMetres, asBle.SigmaMajorMetres);
    // Every Wi-Fi class alike.
    QCOMPARE(estimateAs(SecurityClass::Unknown).SigmaMajorMetres, asWifi.SigmaMajorMetres);
}

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestBluetoothDevices)
#include "tst_bluetooth_devices.moc"
