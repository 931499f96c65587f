/*
 * Checks the two comma-separated line formats for Street Atlas by passing each row's values to
 * both formatters and comparing the results with literal text. The old line ends in symbol, size
 * and colour numbers, while the new one ends in a symbol name derived from the same symbol code.
 */
#include <QTest>

#include "street_atlas_format.h"

using namespace brisolde;

class TestStreetAtlas : public QObject {
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

// Each row carries input for both formats; size and color affect only oldLine. Values must be
// streamed in the order of the addColumn calls.
void TestStreetAtlas::lines_data()
{
    QTest::addColumn<QByteArray>("latitude");
    QTest::addColumn<QByteArray>("longitude");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<int>("symbol");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("color");
    QTest::addColumn<QByteArray>("oldLine");
    QTest::addColumn<QByteArray>("newLine");

    const QByteArray lat("40.7564200");
    const QByteArray lon("-73.9834100");
    QTest::newRow("WEP access point with channel and SSID")
        << lat << lon << QByteArray("6 linksys") << 16 << 3 << 2
        << QByteArray("40.7564200,-73.9834100,6 linksys,16,3,2") << QByteArray("40.7564200,-73.9834100,6 linksys,Red X");
    QTest::newRow("plain access point, label without channel")
        << lat << lon << QByteArray(" linksys") << 12 << 3 << 2
        << QByteArray("40.7564200,-73.9834100, linksys,12,3,2") << QByteArray("40.7564200,-73.9834100, linksys,Map Pin");
    // The two commas in a row keep the later fields in their places when there is no label.
    QTest::newRow("empty label keeps its separators")
        << lat << lon << QByteArray() << 12 << 3 << 2
        << QByteArray("40.7564200,-73.9834100,,12,3,2") << QByteArray("40.7564200,-73.9834100,,Map Pin");
    // A size of -1 is written out as it stands, not left blank or replaced.
    QTest::newRow("no default size")
        << lat << lon << QByteArray(" a") << 12 << -1 << 0
        << QByteArray("40.7564200,-73.9834100, a,12,-1,0") << QByteArray("40.7564200,-73.9834100, a,Map Pin");
    // The trailing zeros show that coordinates pass through as text; a conversion to a number and
    // back could drop them.
    QTest::newRow("coordinates copied as they are")
        << QByteArray("-33.86880000") << QByteArray("151.2") << QByteArray("1") << 12 << 5 << 4
        << QByteArray("-33.86880000,151.2,1,12,5,4") << QByteArray("-33.86880000,151.2,1,Map Pin");
    // A comma inside the label would read as a separator and shift the fields after it, so it is
    // replaced; the colon and the spaces stay.
    QTest::newRow("comma in the label becomes a semicolon")
        << lat << lon << QByteArray(" cafe,free 0f:11") << 12 << 0 << 1
        << QByteArray("40.7564200,-73.9834100, cafe;free 0f:11,12,0,1")
        << QByteArray("40.7564200,-73.9834100, cafe;free 0f:11,Map Pin");
    QTest::newRow("label of commas only")
        << lat << lon << QByteArray(",,") << 16 << 1 << 3
        << QByteArray("40.7564200,-73.9834100,;;,16,1,3") << QByteArray("40.7564200,-73.9834100,;;,Red X");
    // Only 12 gives Map Pin. 13 gives Red X just as 16 does, while the old line keeps the number
    // itself.
    QTest::newRow("any code but the plain one is the WEP symbol")
        << lat << lon << QByteArray("x") << 13 << 0 << 0
        << QByteArray("40.7564200,-73.9834100,x,13,0,0") << QByteArray("40.7564200,-73.9834100,x,Red X");
}

void TestStreetAtlas::lines()
{
    QFETCH(QByteArray, latitude);
    QFETCH(QByteArray, longitude);
    QFETCH(QByteArray, label);
    QFETCH(int, symbol);
    QFETCH(int, size);
    QFETCH(int, color);
    QFETCH(QByteArray, oldLine);
    QFETCH(QByteArray, newLine);

    QCOMPARE(QByteArray::fromStdString(FormatOldAtlasLine(latitude.toStdString(), longitude.toStdString(),
                                                          label.toStdString(), symbol, size, color)),
             oldLine);
    QCOMPARE(QByteArray::fromStdString(
                 FormatNewAtlasLine(latitude.toStdString(), longitude.toStdString(), label.toStdString(), symbol)),
             newLine);
}

QTEST_APPLESS_MAIN(TestStreetAtlas)
#include "tst_export_street_atlas.moc"
