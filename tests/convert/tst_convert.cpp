#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "full_file_system.h"
#include "sqlite_fixtures.h"

#if defined(__SANITIZE_ADDRESS__)
#define BRISOLDE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRISOLDE_ASAN 1
#endif
#endif

namespace {

const QString kData = QStringLiteral(BRISOLDE_TEST_DATA "/convert");

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run Convert(const QStringList& arguments, const QByteArray& input = {}, const QString& workingDirectory = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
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

// By the name's bytes, which need not be valid in any encoding.
QByteArray ReadFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char block[65536];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0)
        bytes.append(block, n);
    close(fd);
    return bytes;
}

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The names in a folder as bytes, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// How the converter is started when its arguments are raw bytes, or when the
// test needs its process: its limits, its signals, its exit.
struct Launch {
    std::vector<std::string> Arguments;    // after the program name
    std::vector<std::string> Environment;  // NAME=value, added
    int Input = -1;                        // standard input; -1 for /dev/null
    rlim_t AddressSpace = 0;               // 0: no limit
};

class ConverterProcess {
public:
    explicit ConverterProcess(const Launch& launch)
    {
        const std::string program = BRISOLDE_BIN_DIR "/brisolde-convert";
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), launch.Arguments.begin(), launch.Arguments.end());
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        environment.insert(environment.end(), launch.Environment.begin(), launch.Environment.end());
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int in = launch.Input >= 0 ? launch.Input : open("/dev/null", O_RDONLY);
        const int out = open(Native(dir_.filePath("out")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(Native(dir_.filePath("err")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

        pid_ = fork();
        if (pid_ == 0) {
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
                std::signal(s, SIG_DFL);
            if (launch.AddressSpace) {
                const rlimit limit{launch.AddressSpace, launch.AddressSpace};
                setrlimit(RLIMIT_AS, &limit);
            }
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (launch.Input < 0)
            close(in);
        close(out);
        close(err);
    }

    pid_t Pid() const { return pid_; }

    // Waits for the end; `status` is as waitpid gives it.
    void Finish(int& status, QByteArray& out, QByteArray& err)
    {
        status = -1;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        out = ReadFile(dir_.filePath("out"));
        err = ReadFile(dir_.filePath("err"));
    }

private:
    QTemporaryDir dir_;
    pid_t pid_ = -1;
};

// The bytes packed by gzip, as the WiGLE app writes its .csv.gz files.
QByteArray Gzip(const QByteArray& bytes)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    gzip.waitForStarted();
    gzip.write(bytes);
    gzip.closeWriteChannel();
    gzip.waitForFinished(30000);
    return gzip.exitStatus() == QProcess::NormalExit && gzip.exitCode() == 0 ? gzip.readAllStandardOutput()
                                                                              : QByteArray("<gzip failed>");
}

// A survey of many observations, for a map file of several megabytes.
QByteArray LargeSurvey()
{
    const QByteArray small = ReadFile(kData + "/small.txt");
    const QByteArray records = small.mid(small.indexOf('\n') + 1);
    return records.repeated(40000);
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
    void severalSurveys_data();
    void severalSurveys();
    void databasesAndLogs_data();
    void databasesAndLogs();
    void failuresLeaveOutputUntouched_data();
    void failuresLeaveOutputUntouched();
    void badUsage_data();
    void badUsage();
    void fileNamesAreBytes();
    void fullFileSystemKeepsOldFile();
    void devicesAreWrittenInPlace_data();
    void devicesAreWrittenInPlace();
    void signalDuringSaveLeavesNoDebris_data();
    void signalDuringSaveLeavesNoDebris();
    void endlessInputRunsOutOfMemory_data();
    void endlessInputRunsOutOfMemory();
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
    // Kept when read, the observations without a fix reach the export,
    // which leaves out those that are not valid positions.
    QTest::newRow("GPX, positions left out") << QStringList{"--format", "gpx", "--keep-no-fix"} << "bad-positions.txt"
                                             << gpxStart << QByteArray("<wpt ") << 1 << QByteArray("</gpx>\n")
                                             << QByteArray("2 observations without a valid position left out\n");
    QTest::newRow("KML, positions left out")
        << QStringList{"--format", "kml", "--points", "best-snr", "--keep-no-fix"} << "bad-positions.txt" << kmlStart
        << QByteArray("<Placemark>") << 1 << QByteArray("</kml>\n")
        << QByteArray("2 observations without a valid position left out\n");
    QTest::newRow("KML, no fix left out when read")
        << QStringList{"--format", "kml", "--points", "best-snr"} << "bad-positions.txt" << kmlStart
        << QByteArray("<Placemark>") << 1 << QByteArray("</kml>\n")
        << QByteArray("2 observations without a GPS fix left out\n");
}

// A whole KML or GPX file, to a file and to standard output; observations
// left out are counted on standard error and the run still succeeds.
// (Standard input would name the document "-".)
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

    const Run piped = Convert(options + QStringList{kData + "/" + survey, "-"});
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(piped.out, file);
}

void TestConvert::severalSurveys_data()
{
    // Run in the fixtures' folder, so that names as given are short and
    // byte-exact. OUT stands for the output file.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QByteArray>("file");

    const QByteArray missing("<missing>");
    // wigle.csv: linksys (also in small.txt), Harbour Wifi with one row
    // without a fix, a Bluetooth and a cell row, an unreadable row at line 8,
    // and an access point seen only at an impossible latitude.
    const QByteArray summary("2 observations without a GPS fix left out\n"
                             "2 Bluetooth and cell rows skipped\n");
    const QByteArray keptSummary("2 Bluetooth and cell rows skipped\n"
                                 "1 unreadable row skipped (first at line 8)\n");
    const QByteArray twoFilesList("00:0a:1b:2c:3d:99 13 cafe\n"
                                  "10:20:30:40:50:60 36 Harbour Wifi\n"
                                  "00:0a:1b:2c:3d:4e  6 linksys\n");

    QTest::newRow("list: two files as one survey, the same AP once")
        << QStringList{"--list", "small.txt", "wigle.csv"} << QByteArray() << 0 << twoFilesList
        << summary + "1 unreadable row skipped (first in wigle.csv at line 8)\n" << missing;
    QTest::newRow("list: gzip on standard input, then a scanner file")
        << QStringList{"--list", "-", "small.txt"} << Gzip(ReadFile(kData + "/wigle.csv")) << 0 << twoFilesList
        << summary + "1 unreadable row skipped (first in - at line 8)\n" << missing;
    QTest::newRow("list: one WiGLE file")
        << QStringList{"--list", "wigle.csv"} << QByteArray() << 0
        << QByteArray("10:20:30:40:50:60 36 Harbour Wifi\n00:0A:1B:2C:3D:4E  6 linksys\n")
        << summary + "1 unreadable row skipped (first at line 8)\n" << missing;
    QTest::newRow("list: --keep-no-fix lists an AP seen only without a fix")
        << QStringList{"--list", "--keep-no-fix", "wigle.csv", "small.txt"} << QByteArray() << 0
        << twoFilesList + "30:40:50:60:70:80 11 nofix only\n"
        << QByteArray("2 Bluetooth and cell rows skipped\n"
                      "1 unreadable row skipped (first in wigle.csv at line 8)\n")
        << missing;

    QTest::newRow("old: strongest across files, with a fix")
        << QStringList{"--points", "strongest", "small.txt", "wigle.csv", "OUT"} << QByteArray() << 0 << QByteArray()
        << summary + "1 unreadable row skipped (first in wigle.csv at line 8)\n"
        << QByteArray("40.7000000,-73.9000000, cafe,12,0,1\r\n"
                      "40.7300000,-73.9300000, Harbour Wifi,12,0,1\r\n"
                      "40.7200000,-73.9200000, linksys,12,0,1\r\n");
    QTest::newRow("old: no fix left out when read")
        << QStringList{"wigle.csv", "OUT"} << QByteArray() << 0 << QByteArray()
        << summary + "1 unreadable row skipped (first at line 8)\n"
        << QByteArray("40.7300000,-73.9300000, Harbour Wifi,12,3,2\r\n"
                      "40.7200000,-73.9200000, linksys,12,4,3\r\n");
    QTest::newRow("old: --keep-no-fix writes them as recorded")
        << QStringList{"--keep-no-fix", "wigle.csv", "OUT"} << QByteArray() << 0 << QByteArray() << keptSummary
        << QByteArray("40.7300000,-73.9300000, Harbour Wifi,12,3,2\r\n"
                      "0.0,0.0, Harbour Wifi,12,4,3\r\n"
                      "40.7200000,-73.9200000, linksys,12,4,3\r\n"
                      "91.5,-73.9, nofix only,12,4,3\r\n");
    QTest::newRow("KML: named after both files, each placemark after its own")
        << QStringList{"--format", "kml", "--points", "strongest", "small.txt", "wigle.csv", "OUT"} << QByteArray()
        << 0 << QByteArray() << summary + "1 unreadable row skipped (first in wigle.csv at line 8)\n"
        << ReadFile(kData + "/two-surveys-strongest.kml");
    QTest::newRow("GPX: --keep-no-fix writes 0,0 and leaves out a latitude beyond 90")
        << QStringList{"--format", "gpx", "--keep-no-fix", "wigle.csv", "OUT"} << QByteArray() << 0 << QByteArray()
        << keptSummary + "1 observation without a valid position left out\n"
        << ReadFile(kData + "/wigle-keep-no-fix.gpx");

    QTest::newRow("format error in the second file writes nothing")
        << QStringList{"small.txt", "bad-line-3.txt", "OUT"} << QByteArray() << 1 << QByteArray()
        << QByteArray("Format error in input file bad-line-3.txt at line 3.\n") << missing;
    QTest::newRow("list: format error in the second file lists nothing")
        << QStringList{"--list", "wigle.csv", "bad-line-3.txt"} << QByteArray() << 1 << QByteArray()
        << QByteArray("Format error in input file bad-line-3.txt at line 3.\n") << missing;
    QTest::newRow("second file cannot be read")
        << QStringList{"small.txt", "no-such-file.csv", "OUT"} << QByteArray() << 1 << QByteArray()
        << QByteArray("Cannot open file no-such-file.csv\n") << missing;
}

// Surveys given together are read in order as one; what was left out or
// skipped when reading is told on standard error, one part a line.
void TestConvert::severalSurveys()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, file);

    QTemporaryDir dir;
    const QString output = dir.filePath("out");
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), output);
    const Run run = Convert(arguments, input, kData);
    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    QCOMPARE(ReadFile(output), file);
}

void TestConvert::databasesAndLogs_data()
{
    // Run in a folder of files made by the test: log.kismet (one access point
    // beaconing three times in one second, a client), dump-01.log.csv,
    // damaged.sqlite, notes.sqlite.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");  // a file of the folder for standard input, or empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("list: a Kismet log, one observation per second")
        << QStringList{"--list", "log.kismet"} << QString() << 0 << QByteArray("AA:BB:CC:00:00:01  6 HomeNet\n")
        << QByteArray("1 client row skipped\n2 packets folded into one observation per second\n");
    QTest::newRow("list: --every-packet folds nothing")
        << QStringList{"--list", "--every-packet", "log.kismet"} << QString() << 0
        << QByteArray("AA:BB:CC:00:00:01  6 HomeNet\n") << QByteArray("1 client row skipped\n");
    QTest::newRow("list: a Kismet log and an airodump-ng log as one survey")
        << QStringList{"--list", "log.kismet", "dump-01.log.csv"} << QString() << 0
        << QByteArray("AA:BB:CC:00:00:02  0 Cafe, Bar\nAA:BB:CC:00:00:01  6 HomeNet\n")
        << QByteArray("2 client rows skipped\n2 packets folded into one observation per second\n");
    QTest::newRow("list: an airodump-ng log on standard input")
        << QStringList{"--list", "-"} << QString("dump-01.log.csv") << 0
        << QByteArray("AA:BB:CC:00:00:02  0 Cafe, Bar\n") << QByteArray("1 client row skipped\n");
    QTest::newRow("an SQLite file on standard input is refused")
        << QStringList{"--list", "-"} << QString("log.kismet") << 1 << QByteArray()
        << QByteArray("Standard input holds an SQLite file: name the file instead\n");
    QTest::newRow("a damaged SQLite file")
        << QStringList{"log.kismet", "damaged.sqlite", "out.kml"} << QString() << 1 << QByteArray()
        << QByteArray("Cannot open file damaged.sqlite: file is not a database\n");
    QTest::newRow("an SQLite file of another kind")
        << QStringList{"--list", "notes.sqlite"} << QString() << 1 << QByteArray()
        << QByteArray("notes.sqlite is an SQLite file but not a Kismet log or a WiGLE database\n");
}

void TestConvert::databasesAndLogs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    QTemporaryDir dir;
    const std::string ap = "AA:BB:CC:00:00:01";
    const std::string apJson = fixtures::DeviceJson(
        "Wi-Fi AP", "6", "\"dot11.advertisedssid.ssid\": \"HomeNet\", \"dot11.advertisedssid.crypt_bitfield\": 8");
    QVERIFY(fixtures::MakeKismetLog(Native(dir.filePath("log.kismet")), 10,
                                    {{ap, apJson}, {"11:22:33:44:55:66", fixtures::DeviceJson("Wi-Fi Client", "6", "")}},
                                    {{ap, 1700000000, 1.5, 2.5, -60},
                                     {ap, 1700000000, 1.5, 2.5, -50},
                                     {"11:22:33:44:55:66", 1700000000, 1.5, 2.5, -50},
                                     {ap, 1700000000, 1.5, 2.5, -55}}));
    QFile dump(dir.filePath("dump-01.log.csv"));
    QVERIFY(dump.open(QIODevice::WriteOnly));
    dump.write("LocalTime, GPSTime, ESSID, BSSID, Power, Security, Latitude, Longitude, Latitude Error, "
               "Longitude Error, Type\r\n"
               "2024-05-01 11:15:00,2024-05-01 09:15:00,Cafe, Bar,AA:BB:CC:00:00:02,-61, WPA2 ,52.520008,13.404954,"
               "3.000,4.000,AP\r\n"
               "2024-05-01 11:15:01,2024-05-01 09:15:01,,11:22:33:44:55:66,-40,,52.520008,13.404954,3.000,4.000,"
               "Client\r\n");
    dump.close();
    QVERIFY(QFile::copy(dir.filePath("log.kismet"), dir.filePath("damaged.sqlite")));
    QFile damaged(dir.filePath("damaged.sqlite"));
    QVERIFY(damaged.open(QIODevice::ReadWrite) && damaged.seek(16) && damaged.write(QByteArray(84, '\xA5')) == 84);
    damaged.close();
    {
        fixtures::Db notes(Native(dir.filePath("notes.sqlite")));
        QVERIFY(notes.Exec("CREATE TABLE notes (text TEXT)"));
    }

    const Run run = Convert(arguments, input.isEmpty() ? QByteArray() : ReadFile(dir.filePath(input)), dir.path());
    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    if (exitCode != 0)
        QVERIFY(!QFile::exists(dir.filePath("out.kml")));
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
    QTest::newRow("list without a survey") << QStringList{"--list"};
    QTest::newRow("standard input twice") << QStringList{"-", small, "-", "out.txt"};
    QTest::newRow("list: standard input twice") << QStringList{"--list", "-", "-"};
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
    QVERIFY(run.err.contains(" [options] SURVEY... OUTPUT\n"));
    QVERIFY(run.err.contains(" --list [--points P] SURVEY...\n"));
    QCOMPARE(run.out, QByteArray());
}

void TestConvert::fileNamesAreBytes()
{
    // Names that are not UTF-8 reach the system byte for byte, in messages too.
    QTemporaryDir dir;
    const std::string folder = Native(dir.path());
    const std::string survey = folder + "/in\xe9.txt";
    const std::string output = folder + "/caf\xe9.txt";
    QVERIFY(QFile::copy(kData + "/small.txt", QFile::decodeName((folder + "/plain.txt").c_str())));
    QCOMPARE(rename((folder + "/plain.txt").c_str(), survey.c_str()), 0);

    int status;
    QByteArray out, err;
    ConverterProcess(Launch{{survey, output}, {}}).Finish(status, out, err);
    QCOMPARE(err, QByteArray());
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(Names(folder), (std::vector<std::string>{"caf\xe9.txt", "in\xe9.txt"}));
    QCOMPARE(ReadFile(output), QByteArray("40.7000000,-73.9000000, cafe,12,0,0\r\n"
                                          "40.7100000,-73.9100000, linksys,12,4,3\r\n"
                                          "40.7564200,-73.9834100, linksys,12,3,2\r\n"));

    const std::string missing = folder + "/gone\xe9.txt";
    ConverterProcess(Launch{{missing, output}, {}}).Finish(status, out, err);
    QCOMPARE(WEXITSTATUS(status), 1);
    QCOMPARE(err, QByteArray::fromStdString("Cannot open file " + missing + "\n"));
    // QTemporaryDir cannot remove names it cannot decode.
    unlink(survey.c_str());
    unlink(output.c_str());
}

void TestConvert::fullFileSystemKeepsOldFile()
{
    FullFileSystem fs;
    if (!fs.Mount())
        QSKIP("needs root and permission to mount a tmpfs");
    const QString output = fs.Path() + "/map.txt";
    {
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous contents\r\n");
    }
    QVERIFY(fs.Fill());
    const Run run = Convert({kData + "/small.txt", output});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("Cannot create file %1\n").arg(output).toLocal8Bit());
    QCOMPARE(ReadFile(output), QByteArray("previous contents\r\n"));
    QCOMPARE(Names(Native(fs.Path())), (std::vector<std::string>{"filler", "map.txt"}));
}

void TestConvert::devicesAreWrittenInPlace_data()
{
    QTest::addColumn<unsigned>("device");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("null device") << unsigned(makedev(1, 3)) << 0;
    QTest::newRow("full device") << unsigned(makedev(1, 7)) << 1;
}

void TestConvert::devicesAreWrittenInPlace()
{
    QFETCH(unsigned, device);
    QFETCH(int, exitCode);
    // Made here, never the machine's own nodes.
    QTemporaryDir dir;
    const QString node = dir.filePath("device");
    if (mknod(Native(node).c_str(), S_IFCHR | 0666, device) != 0)
        QSKIP("making a device node needs root");
    const Run run = Convert({kData + "/small.txt", node});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, exitCode ? QStringLiteral("Cannot create file %1\n").arg(node).toLocal8Bit() : QByteArray());
    struct stat info;
    QCOMPARE(lstat(Native(node).c_str(), &info), 0);
    QVERIFY(S_ISCHR(info.st_mode));
    QCOMPARE(unsigned(info.st_rdev), device);
    QCOMPARE(Names(Native(dir.path())), std::vector<std::string>{"device"});
}

void TestConvert::signalDuringSaveLeavesNoDebris_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestConvert::signalDuringSaveLeavesNoDebris()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const std::string survey = Native(dir.filePath("survey.txt"));
    {
        QFile file(dir.filePath("survey.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(LargeSurvey());
    }
    QVERIFY(QDir(dir.path()).mkdir("maps"));
    const std::string folder = Native(dir.filePath("maps"));
    const std::string output = folder + "/map.txt";
    {
        QFile old(QFile::decodeName(output.c_str()));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous contents\r\n");
    }

    // The hooks make the save use a named temporary file, as on vfat or NFS,
    // and hold it before the sync with every byte written.
    ConverterProcess converter(Launch{{survey, output},
                                      {"BRISOLDE_TEST_HOOK_NAMED_TEMPORARY=1",
                                       "BRISOLDE_TEST_HOOK_PAUSE_BEFORE_COMMIT=1"}});
    QElapsedTimer timer;
    timer.start();
    while (Names(folder).size() < 2 && timer.elapsed() < 60000)
        QTest::qSleep(5);
    QCOMPARE(Names(folder).size(), std::size_t(2));
    kill(converter.Pid(), signal);

    int status;
    QByteArray out, err;
    converter.Finish(status, out, err);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signal);
    QCOMPARE(Names(folder), std::vector<std::string>{"map.txt"});
    QCOMPARE(ReadFile(output), QByteArray("previous contents\r\n"));
}

void TestConvert::endlessInputRunsOutOfMemory_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::newRow("/dev/zero") << false;
    QTest::newRow("endless pipe on standard input") << true;
}

void TestConvert::endlessInputRunsOutOfMemory()
{
#ifdef BRISOLDE_ASAN
    QSKIP("the address sanitizer needs more address space than the limit leaves");
#endif
    QFETCH(bool, pipe);
    QTemporaryDir dir;
    const std::string output = Native(dir.filePath("map.txt"));
    const std::string survey = pipe ? "-" : "/dev/zero";

    int input = -1;
    pid_t writer = -1;
    if (pipe) {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        writer = fork();
        if (writer == 0) {
            // `yes` of comment lines, until the reader goes away.
            std::signal(SIGPIPE, SIG_DFL);
            close(ends[0]);
            char lines[65536];
            for (std::size_t i = 0; i < sizeof lines; i += 2) {
                lines[i] = '#';
                lines[i + 1] = '\n';
            }
            while (write(ends[1], lines, sizeof lines) > 0) {
            }
            _exit(0);
        }
        close(ends[1]);
        input = ends[0];
    }
    int status;
    QByteArray out, err;
    ConverterProcess(Launch{{survey, output}, {}, input, rlim_t(1) << 30}).Finish(status, out, err);
    if (pipe) {
        close(input);
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    QCOMPARE(err, QByteArray::fromStdString("Cannot open file " + survey + ": out of memory\n"));
    QCOMPARE(out, QByteArray());
    QCOMPARE(Names(Native(dir.path())), std::vector<std::string>{});
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
