// What counts as a signal reading, in every kind of survey that gives signals
// in dBm, and what the ordering, the list, the filters and every writer make
// of a record without one. Each survey holds one access point heard twice:
// first without a reading (the value under test), then at -120 dBm, weaker
// than the noise floor a record without a reading is given, so that a choice
// by the stored value alone takes the wrong record.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <string>

#include "access_point_filter.h"
#include "dbm_signal.h"
#include "map_export.h"
#include "open_files.h"
#include "point_order.h"
#include "sqlite_fixtures.h"
#include "survey_records.h"

using namespace brisolde;

namespace {

enum class Kind { WigleCsv, WigleDatabase, KismetLog, AirodumpLog };

constexpr std::int64_t kT = 1714554900;  // 2024-05-01 09:15:00 UTC
constexpr const char* kMac = "AA:BB:CC:00:00:01";
constexpr const char* kLeadLatitude = "51.5";      // the record without a reading
constexpr const char* kReadingLatitude = "51.501";  // the one at -120 dBm

// A value of the survey's signal field: a number, or text as it stands.
struct Value {
    std::string Text;
    bool IsNumber = true;
};

fixtures::Db::Value SqlValue(const Value& value)
{
    if (!value.IsNumber)
        return fixtures::Db::Value(value.Text);
    return fixtures::Db::Value(static_cast<std::int64_t>(std::stoll(value.Text)));
}

QByteArray CsvFile(const Value& lead, const Value& reading)
{
    QByteArray text = "WigleWifi-1.4,appRelease=2.80\n"
                      "MAC,SSID,AuthMode,FirstSeen,Channel,RSSI,CurrentLatitude,CurrentLongitude,"
                      "AltitudeMeters,AccuracyMeters,Type\n";
    text += QByteArray(kMac) + ",net,[WPA2-PSK-CCMP][ESS],2024-05-01 09:15:00,6," + lead.Text.c_str() + ','
            + kLeadLatitude + ",-0.12,0,0,WIFI\n";
    text += QByteArray(kMac) + ",net,[WPA2-PSK-CCMP][ESS],2024-05-01 09:15:10,6," + reading.Text.c_str() + ','
            + kReadingLatitude + ",-0.121,0,0,WIFI\n";
    return text;
}

QByteArray AirodumpFile(const Value& lead, const Value& reading)
{
    QByteArray text = "LocalTime, GPSTime, ESSID, BSSID, Power, Security, Latitude, Longitude, Latitude Error, "
                      "Longitude Error, Type\r\n";
    text += QByteArray("2024-05-01 11:15:00,2024-05-01 09:15:00,net,") + kMac + ',' + lead.Text.c_str() + ", WPA2 ,"
            + kLeadLatitude + ",-0.12,3.000,4.000,AP\r\n";
    text += QByteArray("2024-05-01 11:15:10,2024-05-01 09:15:10,net,") + kMac + ',' + reading.Text.c_str()
            + ", WPA2 ," + kReadingLatitude + ",-0.121,3.000,4.000,AP\r\n";
    return text;
}

bool WriteFile(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The survey file of `kind` with the two observations; `sameSecond` puts
// both Kismet packets into one second, where the log keeps one of them.
std::string MakeSurvey(const QTemporaryDir& dir, Kind kind, const Value& lead, const Value& reading,
                       bool sameSecond = false)
{
    const std::string folder = QFile::encodeName(dir.path()).toStdString() + '/';
    switch (kind) {
    case Kind::WigleCsv: {
        const std::string path = folder + "wigle.csv";
        return WriteFile(path, CsvFile(lead, reading)) ? path : std::string();
    }
    case Kind::AirodumpLog: {
        const std::string path = folder + "dump-01.log.csv";
        return WriteFile(path, AirodumpFile(lead, reading)) ? path : std::string();
    }
    case Kind::WigleDatabase: {
        const std::string path = folder + "backup-1714554900000.sqlite";
        const bool made = fixtures::MakeWigleDatabase(
            path, {{kMac, "net", 2437, "[WPA2-PSK-CCMP][ESS]"}},
            {{kMac, SqlValue(lead), 51.5, -0.12, kT * 1000}, {kMac, SqlValue(reading), 51.501, -0.121, kT * 1000 + 10000}});
        return made ? path : std::string();
    }
    case Kind::KismetLog: {
        const std::string path = folder + "Kismet-20240501-09-15-00-1.kismet";
        const std::string device = fixtures::DeviceJson(
            "Wi-Fi AP", "6", "\"dot11.advertisedssid.ssid\": \"net\", \"dot11.advertisedssid.crypt_bitfield\": 0");
        const bool made = fixtures::MakeKismetLog(
            path, 10, {{kMac, device}},
            {{kMac, kT, 51.5, -0.12, SqlValue(lead)}, {kMac, sameSecond ? kT : kT + 10, 51.501, -0.121, SqlValue(reading)}});
        return made ? path : std::string();
    }
    }
    return {};
}

struct Opened {
    QByteArray Error;
    SurveyData Survey;
    SelectorList List;
};

void Open(Opened& opened, const std::string& path)
{
    OpenSettings settings;
    opened.Error = QByteArray::fromStdString(OpenSurveyFiles({path}, opened.Survey, opened.List, settings).Message);
}

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::WigleCsv:
        return "WiGLE CSV";
    case Kind::WigleDatabase:
        return "WiGLE database";
    case Kind::KismetLog:
        return "Kismet log";
    case Kind::AirodumpLog:
        return "airodump-ng log";
    }
    return "?";
}

constexpr Kind kKinds[] = {Kind::WigleCsv, Kind::WigleDatabase, Kind::KismetLog, Kind::AirodumpLog};

// The values that are no reading in every kind: the "no reading" of WiGLE
// and Kismet (and airodump-ng's before the first beacon), positive readings
// and a reading one below the weakest.
const Value kNoReadings[] = {{"0"}, {"1"}, {"20"}, {"-151"}};

int Count(const QByteArray& text, const QByteArray& part)
{
    return static_cast<int>(text.count(part));
}

}  // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Value)
Q_DECLARE_METATYPE(brisolde::PointSelection)
Q_DECLARE_METATYPE(brisolde::OutputFormat)

class TestSignalReadings : public QObject {
    Q_OBJECT

private slots:
    void theRule_data();
    void theRule();
    void readings_data();
    void readings();
    void pointSelections_data();
    void pointSelections();
    void listAndMinimumDbm_data();
    void listAndMinimumDbm();
    void writers_data();
    void writers();
    void writtenBytes_data();
    void writtenBytes();
};

void TestSignalReadings::theRule_data()
{
    QTest::addColumn<qint64>("dbm");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<int>("signal");  // on the scanner's scale

    QTest::newRow("-150 dBm, the weakest") << qint64(-150) << true << -1;
    QTest::newRow("-151 dBm") << qint64(-151) << false << 49;
    QTest::newRow("-1 dBm, the strongest") << qint64(-1) << true << 148;
    QTest::newRow("0: no reading") << qint64(0) << false << 49;
    QTest::newRow("positive") << qint64(30) << false << 49;
    QTest::newRow("2^63-1") << qint64(INT64_MAX) << false << 49;
    QTest::newRow("-2^63") << qint64(INT64_MIN) << false << 49;
    QTest::newRow("2^31 below 0") << qint64(-2147483648LL) << false << 49;
}

// The one rule, and what a record is given by it.
void TestSignalReadings::theRule()
{
    QFETCH(qint64, dbm);
    QFETCH(bool, reading);
    QFETCH(int, signal);

    QCOMPARE(IsSignalReadingDbm(dbm), reading);
    TSurveyPoint point{};
    point.Measured = kMeasuredSignal | kMeasuredNoise | kMeasuredSnr;
    SetSignalFromDbm(point, dbm);
    QCOMPARE(HasSignal(point), reading);
    QCOMPARE(HasSnr(point), false);
    QCOMPARE(point.Signal, signal);
    QCOMPARE(point.SNR, signal - 49);
}

void TestSignalReadings::readings_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Value>("lead");
    QTest::addColumn<bool>("sameSecond");
    QTest::addColumn<QByteArray>("measured");  // MeasuredInFileOrder
    QTest::addColumn<QByteArray>("stored");    // the records' Signal, in file order

    for (const Kind kind : kKinds) {
        const QByteArray name = KindName(kind);
        for (const Value& lead : kNoReadings)
            QTest::newRow((name + ", " + lead.Text.c_str()).constData())
                << kind << lead << false << QByteArray("- S") << QByteArray("49 29");
        QTest::newRow((name + ", -150 is a reading").constData())
            << kind << Value{"-150"} << false << QByteArray("S S") << QByteArray("-1 29");
    }
    // Numbers far out of range, and text: the SQLite readers keep the row
    // without a reading, and WiGLE CSV a number of any length; a WiGLE CSV
    // row whose RSSI is not a number, or an airodump-ng row whose power is
    // not one of at most eight characters, is unreadable.
    for (const Kind kind : {Kind::WigleCsv, Kind::WigleDatabase, Kind::KismetLog}) {
        const QByteArray name = KindName(kind);
        QTest::newRow((name + ", 2^63-1").constData())
            << kind << Value{"9223372036854775807"} << false << QByteArray("- S") << QByteArray("49 29");
        QTest::newRow((name + ", -2^63").constData())
            << kind << Value{"-9223372036854775808"} << false << QByteArray("- S") << QByteArray("49 29");
        QTest::newRow((name + ", 2^32-60").constData())
            << kind << Value{"4294967236"} << false << QByteArray("- S") << QByteArray("49 29");
    }
    for (const Kind kind : {Kind::WigleDatabase, Kind::KismetLog}) {
        const QByteArray name = KindName(kind);
        QTest::newRow((name + ", text").constData())
            << kind << Value{"strong", false} << false << QByteArray("- S") << QByteArray("49 29");
        QTest::newRow((name + ", text of a number").constData())
            << kind << Value{"-60 dBm", false} << false << QByteArray("- S") << QByteArray("49 29");
    }
    for (const Kind kind : {Kind::WigleCsv, Kind::AirodumpLog})
        QTest::newRow((KindName(kind) + std::string(", text")).c_str())
            << kind << Value{"strong", false} << false << QByteArray("S") << QByteArray("29");
    QTest::newRow("airodump-ng log, 2^63-1")
        << Kind::AirodumpLog << Value{"9223372036854775807"} << false << QByteArray("S") << QByteArray("29");
    QTest::newRow("WiGLE CSV, -1 is a reading") << Kind::WigleCsv << Value{"-1"} << false << QByteArray("S S")
                                                << QByteArray("148 29");
    QTest::newRow("airodump-ng log, -1 is its no reading")
        << Kind::AirodumpLog << Value{"-1"} << false << QByteArray("- S") << QByteArray("49 29");
    for (const Value& lead : {Value{"0"}, Value{"9223372036854775807"}, Value{"strong", false}})
        QTest::newRow(("Kismet log, one second: the packet with the reading over " + lead.Text).c_str())
            << Kind::KismetLog << lead << true << QByteArray("S") << QByteArray("29");
}

void TestSignalReadings::readings()
{
    QFETCH(Kind, kind);
    QFETCH(Value, lead);
    QFETCH(bool, sameSecond);
    QFETCH(QByteArray, measured);
    QFETCH(QByteArray, stored);

    QTemporaryDir dir;
    const std::string path = MakeSurvey(dir, kind, lead, Value{"-120"}, sameSecond);
    QVERIFY(!path.empty());
    Opened opened;
    Open(opened, path);
    QCOMPARE(opened.Error, QByteArray());
    QCOMPARE(MeasuredInFileOrder(opened.Survey), measured);
    QByteArrayList values;
    for (const TSurveyPoint& p : RecordsInLineOrder(opened.Survey))
        values << QByteArray::number(p.Signal);
    QCOMPARE(values.join(' '), stored);
}

void TestSignalReadings::pointSelections_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Value>("lead");
    QTest::addColumn<PointSelection>("selection");
    QTest::addColumn<QByteArray>("latitude");  // of the record written
    QTest::addColumn<bool>("signalShown");

    const std::pair<PointSelection, const char*> selections[] = {{PointSelection::First, "First"},
                                                                 {PointSelection::Strongest, "Strongest"},
                                                                 {PointSelection::BestSnr, "Best SNR"},
                                                                 {PointSelection::Estimated, "Estimated"}};
    for (const Kind kind : kKinds)
        for (const Value& lead : {Value{"0"}, Value{"20"}})
            for (const auto& [selection, name] : selections) {
                const bool first = selection == PointSelection::First;
                QTest::newRow((std::string(KindName(kind)) + ", " + lead.Text + ", " + name).c_str())
                    << kind << lead << selection << QByteArray(first ? kLeadLatitude : kReadingLatitude) << !first;
            }
}

// Each selection writes the record it chooses: First the earliest, which has
// no reading and is written without a signal; the others the one reading
// (the estimate has no reading it counts, so Estimated writes Strongest's).
void TestSignalReadings::pointSelections()
{
    QFETCH(Kind, kind);
    QFETCH(Value, lead);
    QFETCH(PointSelection, selection);
    QFETCH(QByteArray, latitude);
    QFETCH(bool, signalShown);

    QTemporaryDir dir;
    const std::string path = MakeSurvey(dir, kind, lead, Value{"-120"});
    QVERIFY(!path.empty());
    Opened opened;
    Open(opened, path);
    QCOMPARE(opened.Error, QByteArray());
    QCOMPARE(opened.List.size(), std::size_t(1));

    ExportOptions options;
    options.OutputFormat = OutputFormat::GeoJson;
    options.PointSelection = selection;
    MapFileResult result;
    const QByteArray geojson = QByteArray::fromStdString(BuildMapFile(opened.Survey, opened.List, options, &result));
    QCOMPARE(result.ObservationsWritten, qint64(1));
    // The export ordered the run for the selection: its first record is the one written.
    const TSurveyPoint& chosen = opened.Survey.PointTable[static_cast<std::size_t>(opened.List[0].FirstRecord)];
    QCOMPARE(QByteArray(chosen.Latitude), latitude);
    QCOMPARE(Count(geojson, "\"signal_dbm\""), signalShown ? 1 : 0);
    QCOMPARE(Count(geojson, "-120"), signalShown ? 1 : 0);

    // The comparison the map and the KML folders choose by agrees.
    const TSurveyPoint& other = opened.Survey.PointTable[static_cast<std::size_t>(opened.List[0].FirstRecord + 1)];
    QVERIFY(ComparePoints(chosen, other, SortModeFor(selection)) < 0);
}

void TestSignalReadings::listAndMinimumDbm_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Value>("lead");

    for (const Kind kind : kKinds)
        for (const Value& lead : kNoReadings)
            QTest::newRow((std::string(KindName(kind)) + ", " + lead.Text).c_str()) << kind << lead;
    QTest::newRow("Kismet log, 2^63-1") << Kind::KismetLog << Value{"9223372036854775807"};
    QTest::newRow("WiGLE database, 2^63-1") << Kind::WigleDatabase << Value{"9223372036854775807"};
    QTest::newRow("WiGLE database, -2^63") << Kind::WigleDatabase << Value{"-9223372036854775808"};
}

// The list's strongest dBm is the one reading, and --min-dbm ("Stronger
// than" in the window) goes by it.
void TestSignalReadings::listAndMinimumDbm()
{
    QFETCH(Kind, kind);
    QFETCH(Value, lead);

    QTemporaryDir dir;
    const std::string path = MakeSurvey(dir, kind, lead, Value{"-120"});
    QVERIFY(!path.empty());
    Opened opened;
    Open(opened, path);
    QCOMPARE(opened.Error, QByteArray());
    QCOMPARE(opened.List.size(), std::size_t(1));
    const AccessPointTraits traits = TraitsOf(opened.List[0], opened.Survey.PointTable.get());
    QCOMPARE(traits.StrongestDbm, std::optional<std::int32_t>(-120));

    for (const auto& [minimum, passes] : {std::pair{-120, true}, std::pair{-119, false}, std::pair{0, false}}) {
        AccessPointFilters filters;
        filters.MinimumDbm = minimum;
        QCOMPARE(PassesFilters(filters, traits), passes);
        SelectorList list = opened.List;
        UntickFilteredOut(list, opened.Survey.PointTable.get(), filters);
        QCOMPARE(list[0].Checked, passes);
    }
}

void TestSignalReadings::writers_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Value>("lead");
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<QByteArray>("shown");  // how the reading is written

    const struct {
        OutputFormat Format;
        const char* Name;
        const char* Shown;
    } formats[] = {{OutputFormat::Kml, "KML", "<SimpleData name=\"signal_dbm\">-120</SimpleData>"},
                   {OutputFormat::Kml, "KML description", "Signal: -120 dBm"},
                   {OutputFormat::Gpx, "GPX", "Signal: -120 dBm"},
                   {OutputFormat::GeoJson, "GeoJSON", "\"signal_dbm\":-120"},
                   {OutputFormat::WigleCsv, "WiGLE CSV", ",-120,51.501,"}};
    for (const Kind kind : kKinds)
        for (const Value& lead : {Value{"0"}, Value{"20"}})
            for (const auto& f : formats)
                QTest::newRow((std::string(KindName(kind)) + ", " + lead.Text + ", " + f.Name).c_str())
                    << kind << lead << f.Format << QByteArray(f.Shown);
}

// With every observation written, the record without a reading is written
// without a signal (WiGLE CSV leaves it out and counts it), the other with
// its -120 dBm.
void TestSignalReadings::writers()
{
    QFETCH(Kind, kind);
    QFETCH(Value, lead);
    QFETCH(OutputFormat, format);
    QFETCH(QByteArray, shown);

    QTemporaryDir dir;
    const std::string path = MakeSurvey(dir, kind, lead, Value{"-120"});
    QVERIFY(!path.empty());
    Opened opened;
    Open(opened, path);
    QCOMPARE(opened.Error, QByteArray());

    ExportOptions options;
    options.OutputFormat = format;
    options.PointSelection = PointSelection::All;
    MapFileResult result;
    const QByteArray file = QByteArray::fromStdString(BuildMapFile(opened.Survey, opened.List, options, &result));
    const bool wigle = format == OutputFormat::WigleCsv;
    QCOMPARE(result.ObservationsWritten, qint64(wigle ? 1 : 2));
    QCOMPARE(result.LeftOutWithoutTimeOrSignal, qint64(wigle ? 1 : 0));
    QCOMPARE(Count(file, shown), 1);
    // No other signal anywhere: the lead record's position is written without one.
    if (!wigle) {
        // KML declares the field once in its Schema; only values count.
        QCOMPARE(Count(file, format == OutputFormat::Kml ? "name=\"signal_dbm\">" : "signal_dbm"),
                 format == OutputFormat::Gpx ? 0 : 1);
        QCOMPARE(Count(file, " dBm"), format == OutputFormat::GeoJson ? 0 : 1);
        QVERIFY(file.contains(kLeadLatitude));
    } else {
        QVERIFY(!file.contains(",51.5,"));
    }
}

void TestSignalReadings::writtenBytes_data()
{
    QTest::addColumn<Value>("lead");
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<QByteArray>("expected");  // WiGLE CSV: after its version line

    const QByteArray old = "51.5,-0.12, net,12,2,4\r\n"
                           "51.501,-0.121, net,12,1,1\r\n";
    const QByteArray geojson =
        "{\"type\":\"FeatureCollection\",\"features\":[\n"
        "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-0.12,51.5]},\"properties\":{"
        "\"name\":\"net\",\"ssid\":\"net\",\"mac\":\"AA:BB:CC:00:00:01\",\"channel\":6,\"security\":\"WPA2\","
        "\"time\":\"2024-05-01T09:15:00Z\"}},\n"
        "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-0.121,51.501]},\"properties\":{"
        "\"name\":\"net\",\"ssid\":\"net\",\"mac\":\"AA:BB:CC:00:00:01\",\"channel\":6,\"security\":\"WPA2\","
        "\"signal_dbm\":-120,\"time\":\"2024-05-01T09:15:10Z\"}}\n"
        "]}\n";
    const QByteArray wigle = "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                             "AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n"
                             "AA:BB:CC:00:00:01,net,[WPA2-PSK-CCMP][ESS],2024-05-01 09:15:10,6,2437,-120,51.501,-0.121,"
                             "0,0,,,WIFI\n";
    for (const Value& lead : {Value{"0"}, Value{"20"}, Value{"9223372036854775807"}}) {
        const std::string name = "RSSI " + lead.Text;
        // The colour and size codes of a record without a reading are those
        // of the noise floor it is given, never a strong signal's.
        QTest::newRow((name + ", Old Street Atlas").c_str()) << lead << OutputFormat::OldAtlas << old;
        QTest::newRow((name + ", GeoJSON").c_str()) << lead << OutputFormat::GeoJson << geojson;
        QTest::newRow((name + ", WiGLE CSV").c_str()) << lead << OutputFormat::WigleCsv << wigle;
    }
}

// The whole file, for a WiGLE CSV survey with every observation written.
void TestSignalReadings::writtenBytes()
{
    QFETCH(Value, lead);
    QFETCH(OutputFormat, format);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const std::string path = MakeSurvey(dir, Kind::WigleCsv, lead, Value{"-120"});
    QVERIFY(!path.empty());
    Opened opened;
    Open(opened, path);
    QCOMPARE(opened.Error, QByteArray());
    ExportOptions options;
    options.OutputFormat = format;
    options.PointSelection = PointSelection::All;
    QByteArray file = QByteArray::fromStdString(BuildMapFile(opened.Survey, opened.List, options));
    if (format == OutputFormat::WigleCsv) {
        QVERIFY(file.startsWith("WigleWifi-1.6,"));
        file = file.mid(file.indexOf('\n') + 1);
    }
    QCOMPARE(file, expected);
}

QTEST_GUILESS_MAIN(TestSignalReadings)
#include "tst_signal_readings.moc"
