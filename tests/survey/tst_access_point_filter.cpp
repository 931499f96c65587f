/*
 * Checks how a record's band follows from its frequency and channel, which list items stay ticked
 * under the security, band and signal filters, and how comma-separated names become sets. Each
 * test runs once per row of its data function. The filter test builds a small table, fills a
 * selector list from it, applies the filters and compares the names still ticked. Its rows give
 * filters as names, so it also relies on the name parsing that the last test covers.
 */
#include <QTest>

#include <optional>
#include <vector>

#include "access_point_filter.h"
#include "survey_records.h"

using namespace brisolde;

namespace {

QString BandText(std::optional<Band> band)
{
    // The enum value serves as index into Bands(), so that table has to keep the order of the
    // enum. A record without a band becomes "none", which lets one text column hold both outcomes.
    if (!band)
        return QStringLiteral("none");
    return QString::fromLatin1(Bands()[static_cast<std::size_t>(*band)].ConverterName.data());
}

// A record of the filters' survey: `dbm` 0 is no measured signal.
TSurveyPoint Ap(const char* mac, SecurityClass security, unsigned channel, unsigned frequency, int dbm)
{
    // A dBm value is shifted by kSignalToDbm into the stored scale, while 0 stays 0 instead of
    // turning into a strong reading. SSID and MAC get the same name, so the item's text begins
    // with it whichever comes first. Designated initializers must follow the order in which the
    // fields are declared.
    TSurveyPoint p = Record({.SSID = mac, .MAC = mac, .Signal = dbm != 0 ? dbm + kSignalToDbm : 0,
                             .Channel = channel, .Security = security});
    p.Frequency = static_cast<std::uint16_t>(frequency);
    return p;
}

// One access point of each kind the filters tell apart, in table order.
std::vector<TSurveyPoint> FilterSurvey()
{
    using S = SecurityClass;
    // The two "dual" records share a MAC and become one list item, so seven records give six
    // items. Changing a record here shifts the expected lists of the filter rows.
    return {
        Ap("open24", S::Open, 6, 0, -60),
        Ap("wpa2on5", S::WPA2, 36, 5180, -75),
        Ap("wpa3on6", S::WPA3, 1, 5955, -50),  // channel 1 of 6 GHz, known by its frequency
        Ap("wepnosignal", S::WEP, 11, 0, 0),
        Ap("unknownband", S::Unknown, 0, 0, -40),
        Ap("dual", S::Encrypted, 1, 0, -80),  // heard on 2.4 and 5 GHz, seen as Encrypted and WPA2
        Ap("dual", S::WPA2, 149, 5745, -70),
    };
}

}  // namespace

// Qt Test pairs a test slot with the slot of the same name plus "_data", so the two have to be
// renamed together.
class TestAccessPointFilter : public QObject {
    Q_OBJECT

private slots:
    void bandOfRecord_data();
    void bandOfRecord();
    void untickFilteredOut_data();
    void untickFilteredOut();
    void namesOfSets_data();
    void namesOfSets();
};

// The rows sit on both sides of each limit: channels 1 to 14 and 32 to 177, and 2400 to 2500, 4900
// to 5924 and 5925 to 7125 MHz. A frequency other than 0 decides alone; the channel counts when
// the frequency is 0.
void TestAccessPointFilter::bandOfRecord_data()
{
    QTest::addColumn<uint>("frequency");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QString>("band");

    QTest::newRow("nothing known") << 0u << 0u << "none";
    QTest::newRow("channel 1") << 0u << 1u << "2.4";
    QTest::newRow("channel 14") << 0u << 14u << "2.4";
    QTest::newRow("channel 15") << 0u << 15u << "none";
    QTest::newRow("channel 31") << 0u << 31u << "none";
    QTest::newRow("channel 32") << 0u << 32u << "5";
    QTest::newRow("channel 177") << 0u << 177u << "5";
    QTest::newRow("channel 178") << 0u << 178u << "none";
    QTest::newRow("6 GHz channel 233 alone") << 0u << 233u << "none";
    // Channel 1 alone would give 2.4, so "none" shows that a frequency outside the bands does not
    // fall back to the channel.
    QTest::newRow("2399 MHz, the channel not asked") << 2399u << 1u << "none";
    QTest::newRow("2400 MHz") << 2400u << 0u << "2.4";
    QTest::newRow("2484 MHz, channel 14") << 2484u << 14u << "2.4";
    QTest::newRow("2500 MHz") << 2500u << 0u << "2.4";
    QTest::newRow("2501 MHz") << 2501u << 0u << "none";
    QTest::newRow("4899 MHz") << 4899u << 0u << "none";
    QTest::newRow("4900 MHz") << 4900u << 0u << "5";
    QTest::newRow("5885 MHz, channel 177") << 5885u << 177u << "5";
    QTest::newRow("5924 MHz") << 5924u << 0u << "5";
    QTest::newRow("5925 MHz") << 5925u << 0u << "6";
    // Channel numbers repeat across bands: without the frequency, this channel 1 would be taken
    // for 2.4 GHz.
    QTest::newRow("5955 MHz, 6 GHz channel 1") << 5955u << 1u << "6";
    QTest::newRow("6135 MHz, 6 GHz channel 37") << 6135u << 37u << "6";
    QTest::newRow("7125 MHz") << 7125u << 0u << "6";
    QTest::newRow("7126 MHz") << 7126u << 0u << "none";
}

void TestAccessPointFilter::bandOfRecord()
{
    QFETCH(uint, frequency);
    QFETCH(uint, channel);
    QFETCH(QString, band);
    TSurveyPoint point = Ap("m", SecurityClass::Open, channel, frequency, 0);
    QCOMPARE(BandText(BandOf(point)), band);
}

void TestAccessPointFilter::untickFilteredOut_data()
{
    QTest::addColumn<QString>("securities");  // converter names; empty: any
    QTest::addColumn<QString>("bands");
    QTest::addColumn<int>("minimumDbm");  // 1: any
    QTest::addColumn<QStringList>("ticked");

    // Expected names stand in table order, because the test compares the lists in order, and
    // "dual" appears once for its two records.
    const QStringList all{"open24", "wpa2on5", "wpa3on6", "wepnosignal", "unknownband", "dual"};
    QTest::newRow("no filter") << "" << "" << 1 << all;
    QTest::newRow("open") << "open" << "" << 1 << QStringList{"open24"};
    QTest::newRow("wpa2 and wpa3: either class of dual")
        << "wpa2,wpa3" << "" << 1 << QStringList{"wpa2on5", "wpa3on6", "dual"};
    QTest::newRow("encrypted is the class, not WEP or WPA") << "encrypted" << "" << 1 << QStringList{"dual"};
    QTest::newRow("wpa: a class no record has") << "wpa" << "" << 1 << QStringList{};
    QTest::newRow("unknown security is a class") << "unknown" << "" << 1 << QStringList{"unknownband"};
    QTest::newRow("every class") << "open,wep,wpa,wpa2,wpa3,encrypted,unknown" << "" << 1 << all;
    QTest::newRow("2.4 GHz") << "" << "2.4" << 1 << QStringList{"open24", "wepnosignal", "dual"};
    QTest::newRow("5 GHz") << "" << "5" << 1 << QStringList{"wpa2on5", "dual"};
    QTest::newRow("6 GHz, by frequency") << "" << "6" << 1 << QStringList{"wpa3on6"};
    QTest::newRow("every band: an unknown band does not pass")
        << "" << "2.4,5,6" << 1 << QStringList{"open24", "wpa2on5", "wpa3on6", "wepnosignal", "dual"};
    // The limit is inclusive, and an access point passes by its stronger record: "dual" has -80
    // and -70. "wpa2on5" at -75 drops out, as does "wepnosignal", whose 0 is not read as 0 dBm.
    QTest::newRow("-70 dBm passes -70, not a missing signal")
        << "" << "" << -70 << QStringList{"open24", "wpa3on6", "unknownband", "dual"};
    QTest::newRow("-69 dBm") << "" << "" << -69 << QStringList{"open24", "wpa3on6", "unknownband"};
    QTest::newRow("-200 dBm: any measured signal")
        << "" << "" << -200 << QStringList{"open24", "wpa2on5", "wpa3on6", "unknownband", "dual"};
    QTest::newRow("2.4 GHz and -65 dBm") << "" << "2.4" << -65 << QStringList{"open24"};
    // The second record of "dual" meets all three: WPA2, 5745 MHz and -70 dBm. "wpa2on5" has the
    // right class and band but fails at -75.
    QTest::newRow("all three") << "encrypted,wpa2" << "5" << -72 << QStringList{"dual"};
    QTest::newRow("nothing passes") << "open" << "5" << 1 << QStringList{};
}

// The filters untick who does not pass, and never tick.
void TestAccessPointFilter::untickFilteredOut()
{
    QFETCH(QString, securities);
    QFETCH(QString, bands);
    QFETCH(int, minimumDbm);
    QFETCH(QStringList, ticked);

    AccessPointFilters filters;
    // An empty column must leave its filter unset: the parsers return no value for an empty
    // string, and value() would then throw. It throws for a misspelled name in a row too.
    if (!securities.isEmpty())
        filters.Securities = SecuritySetFromNames(securities.toStdString()).value();
    if (!bands.isEmpty())
        filters.Bands = BandSetFromNames(bands.toStdString()).value();
    if (minimumDbm <= 0)
        filters.MinimumDbm = minimumDbm;
    QCOMPARE(filters.AnySet(), !securities.isEmpty() || !bands.isEmpty() || minimumDbm <= 0);

    const std::vector<TSurveyPoint> table = FilterSurvey();
    SelectorList list;
    FillSelectorBox(list, table.data(), static_cast<std::int32_t>(table.size()));
    QCOMPARE(list.size(), std::size_t(6));
    // No record count is passed here, so the list has to be the one filled from this same table.
    UntickFilteredOut(list, table.data(), filters);
    QStringList got;
    for (const SelectorItem& item : list) {
        // The text up to the first space is the access point's name, which works because no name
        // in FilterSurvey contains a space.
        if (item.Checked)
            got << QString::fromStdString(item.Text).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    }
    QCOMPARE(got, ticked);

    // What was unticked stays so.
    CheckAllItems(list, false);
    // All items start unticked now, so an item that passes the filters would show up here if the
    // call set ticks instead of just clearing them.
    UntickFilteredOut(list, table.data(), filters);
    for (const SelectorItem& item : list)
        QVERIFY(!item.Checked);
}

void TestAccessPointFilter::namesOfSets_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("set");  // -1: refused

    const auto bit = [](SecurityClass s) { return int(SecurityBit(s)); };
    QTest::newRow("one class") << "security" << "wep" << bit(SecurityClass::WEP);
    QTest::newRow("letter case, spaces")
        << "security" << "OPEN, Wpa3 " << (bit(SecurityClass::Open) | bit(SecurityClass::WPA3));
    QTest::newRow("a class twice") << "security" << "wpa,wpa" << bit(SecurityClass::WPA);
    // The Bluetooth classes lie past the eighth bit.
    QTest::newRow("bluetooth kinds")
        << "security" << "bluetooth,BLE" << (bit(SecurityClass::Bluetooth) | bit(SecurityClass::BLE));
    QTest::newRow("wifi and ble") << "security" << "wpa2, ble" << (bit(SecurityClass::WPA2) | bit(SecurityClass::BLE));
    QTest::newRow("empty") << "security" << "" << -1;
    // One empty name refuses the whole list; the valid names beside it do not yield a partial set.
    QTest::newRow("empty name") << "security" << "open,,wep" << -1;
    QTest::newRow("trailing comma") << "security" << "open," << -1;
    QTest::newRow("unknown class") << "security" << "wpa4" << -1;
    QTest::newRow("display name with a space") << "security" << "w pa" << -1;
    QTest::newRow("bands") << "band" << "2.4,6" << (int(BandBit(Band::Ghz2_4)) | int(BandBit(Band::Ghz6)));
    QTest::newRow("5") << "band" << "5" << int(BandBit(Band::Ghz5));
    // The comma separates names, so this asks for bands "2" and "4", neither of which exists.
    QTest::newRow("2,4 is not 2.4") << "band" << "2,4" << -1;
    QTest::newRow("with its unit") << "band" << "5GHz" << -1;
    QTest::newRow("no band") << "band" << "" << -1;
}

void TestAccessPointFilter::namesOfSets()
{
    QFETCH(QString, option);
    QFETCH(QString, names);
    QFETCH(int, set);
    const std::string text = names.toStdString();
    // Both kinds of set are widened to int, so one column can hold either, and -1 marks a refusal
    // because no combination of these bits gives it.
    std::optional<int> got;
    if (option == QLatin1String("security")) {
        if (const std::optional<SecuritySet> securities = SecuritySetFromNames(text))
            got = *securities;
    } else if (const std::optional<BandSet> bands = BandSetFromNames(text)) {
        got = *bands;
    }
    QCOMPARE(got.value_or(-1), set);
}

// This main creates no application object, so code under test here must not need one. The moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestAccessPointFilter)
#include "tst_access_point_filter.moc"
