#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kData = QStringLiteral(BRISOLDE_TEST_DATA "/convert");

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run Convert(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"), arguments);
    process.waitForStarted();
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestConvert : public QObject {
    Q_OBJECT

private slots:
    void list_data();
    void list();
    void mapFile_data();
    void mapFile();
    void xmlFormats_data();
    void xmlFormats();
    void failuresLeaveOutputUntouched_data();
    void failuresLeaveOutputUntouched();
    void badUsage_data();
    void badUsage();
};

void TestConvert::list_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    const QString small = kData + "/small.txt";
    QTest::newRow("default order") << QStringList{"--list", small}
                                   << QByteArray("00:0a:1b:2c:3d:99 13 cafe\n00:0a:1b:2c:3d:4e  6 linksys\n");
    QTest::newRow("strongest") << QStringList{"--list", "--points", "strongest", small}
                               << QByteArray("00:0a:1b:2c:3d:99 13 cafe\n00:0a:1b:2c:3d:4e  6 linksys\n");
    QTest::newRow("empty survey on standard input") << QStringList{"--list", "-"} << QByteArray();
}

void TestConvert::list()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    const Run run = Convert(arguments);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, expected);
}

void TestConvert::mapFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("defaults: old format, SSID, size and colour by signal")
        << QStringList{}
        << QByteArray("40.7000000,-73.9000000, cafe,12,0,0\r\n"
                      "40.7100000,-73.9100000, linksys,12,4,3\r\n"
                      "40.7564200,-73.9834100, linksys,12,3,2\r\n");
    QTest::newRow("new format, strongest, every label part, WEP")
        << QStringList{"--format", "new", "--points", "strongest", "--channel", "--mac", "--wep"}
        << QByteArray("40.7000000,-73.9000000,13 cafe 00:0a:1b:2c:3d:99,Map Pin\r\n"
                      "40.7100000,-73.9100000,6 linksys 00:0a:1b:2c:3d:4e,Red X\r\n");
    QTest::newRow("excluded AP, fixed size and colour, no label")
        << QStringList{"--exclude", "00:0A:1B:2C:3D:4E", "--no-ssid", "--no-color-code", "--no-size-code", "--size",
                       "-1", "--color", "yellow"}
        << QByteArray("40.7000000,-73.9000000,,12,-1,4\r\n");
    QTest::newRow("first observation takes the default size and colour")
        << QStringList{"--points", "first", "--size", "5", "--color", "blue"}
        << QByteArray("40.7000000,-73.9000000, cafe,12,5,2\r\n"
                      "40.7100000,-73.9100000, linksys,12,5,2\r\n");
}

void TestConvert::mapFile()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString output = dir.filePath("out.txt");
    Run run = Convert(options + QStringList{kData + "/small.txt", output});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadFile(output), expected);

    // The same from standard input to standard output.
    run = Convert(options + QStringList{"-", "-"}, ReadFile(kData + "/small.txt"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, expected);
}

void TestConvert::xmlFormats_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("survey");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QByteArray>("err");

    const QByteArray kmlStart("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n");
    const QByteArray gpxStart("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" ");
    QTest::newRow("KML, All") << QStringList{"--format", "kml"} << "small.txt" << kmlStart
                              << QByteArray("<Placemark>") << 3 << QByteArray("</Document>\n</kml>\n") << QByteArray();
    QTest::newRow("KML, First") << QStringList{"--format", "kml", "--points", "first"} << "small.txt" << kmlStart
                                << QByteArray("<Placemark>") << 2 << QByteArray("</kml>\n") << QByteArray();
    QTest::newRow("GPX, Strongest, WEP") << QStringList{"--format", "gpx", "--points", "strongest", "--wep"}
                                         << "small.txt" << gpxStart << QByteArray("<sym>Navaid, Red</sym>") << 1
                                         << QByteArray("</gpx>\n") << QByteArray();
    QTest::newRow("GPX, positions left out") << QStringList{"--format", "gpx"} << "bad-positions.txt" << gpxStart
                                             << QByteArray("<wpt ") << 1 << QByteArray("</gpx>\n")
                                             << QByteArray("2 observations without a valid position left out\n");
    QTest::newRow("KML, positions left out") << QStringList{"--format", "kml", "--points", "best-snr"}
                                             << "bad-positions.txt" << kmlStart << QByteArray("<Placemark>") << 1
                                             << QByteArray("</kml>\n")
                                             << QByteArray("2 observations without a valid position left out\n");
}

// A whole KML or GPX file, to a file and to standard output; observations
// left out are counted on standard error and the run still succeeds.
void TestConvert::xmlFormats()
{
    QFETCH(QStringList, options);
    QFETCH(QString, survey);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, element);
    QFETCH(int, count);
    QFETCH(QByteArray, end);
    QFETCH(QByteArray, err);

    QTemporaryDir dir;
    const QString output = dir.filePath("out.xml");
    const Run run = Convert(options + QStringList{kData + "/" + survey, output});
    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, 0);
    const QByteArray file = ReadFile(output);
    QVERIFY(file.startsWith(start));
    QCOMPARE(file.count(element), count);
    QVERIFY(file.endsWith(end));
    QVERIFY(!file.contains('\r'));

    const Run piped = Convert(options + QStringList{"-", "-"}, ReadFile(kData + "/" + survey));
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(piped.out, file);
}

void TestConvert::failuresLeaveOutputUntouched_data()
{
    QTest::addColumn<QString>("survey");
    QTest::addColumn<bool>("outputInMissingFolder");
    QTest::addColumn<QString>("message");

    QTest::newRow("format error") << kData + "/bad-line-3.txt" << false
                                  << QStringLiteral("Format error in input file at line 3.");
    QTest::newRow("unreadable survey") << kData + "/no-such-file.txt" << false
                                       << QStringLiteral("Cannot open file %1").arg(kData + "/no-such-file.txt");
    QTest::newRow("output cannot be created") << kData + "/small.txt" << true
                                              << QStringLiteral("Cannot create file %OUT%");
}

void TestConvert::failuresLeaveOutputUntouched()
{
    QFETCH(QString, survey);
    QFETCH(bool, outputInMissingFolder);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QString output = dir.filePath("out.txt");
    if (outputInMissingFolder)
        output = dir.filePath("missing/out.txt");
    else {
        QFile existing(output);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("previous contents\r\n");
    }
    const Run run = Convert({"--format", "pcx5", survey, output});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, message.replace("%OUT%", output).toLocal8Bit() + "\n");
    QCOMPARE(run.out, QByteArray());
    if (outputInMissingFolder)
        QVERIFY(!QFile::exists(output));
    else
        QCOMPARE(ReadFile(output), QByteArray("previous contents\r\n"));
}

void TestConvert::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString small = kData + "/small.txt";
    QTest::newRow("no arguments") << QStringList{};
    QTest::newRow("no output") << QStringList{small};
    QTest::newRow("list with output") << QStringList{"--list", small, "out.txt"};
    QTest::newRow("unknown format") << QStringList{"--format", "kmz", small, "out.txt"};
    QTest::newRow("unknown selection") << QStringList{"--points", "best", small, "out.txt"};
    QTest::newRow("size too large") << QStringList{"--size", "6", small, "out.txt"};
    QTest::newRow("size not a number") << QStringList{"--size", "big", small, "out.txt"};
    QTest::newRow("unknown colour") << QStringList{"--color", "pink", small, "out.txt"};
    QTest::newRow("unknown option") << QStringList{"--bogus", small, "out.txt"};
}

void TestConvert::badUsage()
{
    QFETCH(QStringList, arguments);
    const Run run = Convert(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains("Usage:"));
    QCOMPARE(run.out, QByteArray());
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
