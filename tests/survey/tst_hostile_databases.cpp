// SQLite surveys made to hurt the reader: tables that are views or virtual
// tables, queries that never end, a writer at work in WAL mode, the program
// ended by a signal while it holds a private copy, folders left by killed
// runs, a temporary folder that cannot be used.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "messages.h"
#include "open_files.h"
#include "private_folder.h"
#include "sqlite_fixtures.h"
#include "sqlite_guard.h"
#include "sqlite_rows.h"

using namespace brisolde;

namespace {

constexpr std::int64_t kT = 1700000000;
const std::string kMac = "AA:BB:CC:00:00:01";

std::string Path(const QTemporaryDir& dir, const char* name)
{
    return QFile::encodeName(dir.filePath(QString::fromUtf8(name))).toStdString();
}

struct Opened {
    OpenedFiles Result;
    SurveyData Survey;
    SelectorList List;
};

void OpenFiles(Opened& opened, const std::vector<std::string>& names, const std::atomic<bool>* cancel = nullptr)
{
    OpenSettings settings;
    settings.Cancel = cancel;
    opened.Result = OpenSurveyFiles(names, opened.Survey, opened.List, settings);
}

std::map<QString, QByteArray> Snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::ReadOnly);
        files[name] = file.readAll();
    }
    return files;
}

QStringList PrivateFolders(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("brisolde-*")}, QDir::Dirs | QDir::Hidden | QDir::System);
}

bool MakeLog(const std::string& path)
{
    return fixtures::MakeKismetLog(path, 10, {{kMac, fixtures::DeviceJson("Wi-Fi AP", "6", "\"dot11.advertisedssid.ssid\": \"net\"")}},
                                   {{kMac, kT, 1.5, 2.5, -50}, {kMac, kT + 1, 1.5, 2.5, -52}});
}

bool Gzip(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gzFile out = gzopen(to.c_str(), "wb1");
    if (!out)
        return false;
    const bool written = gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) == int(bytes.size());
    return gzclose(out) == Z_OK && written;
}

// The process's own temporary folder while a test runs.
class TemporaryFolderSet {
public:
    explicit TemporaryFolderSet(const QByteArray& folder) : old_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", folder);
    }
    ~TemporaryFolderSet()
    {
        if (had_)
            qputenv("TMPDIR", old_);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray old_;
    bool had_;
};

}  // namespace

class TestHostileDatabases : public QObject {
    Q_OBJECT

private slots:
    void tablesThatAreNotTables_data();
    void tablesThatAreNotTables();
    void numbersTakenAsTheyAre_data();
    void numbersTakenAsTheyAre();
    void manyPhys();
    void guardStopsWhatMakesNoRows();
    void cancelledRead();
    void walFileWhileItsWriterWrites();
    void signalRemovesPrivateCopy_data();
    void signalRemovesPrivateCopy();
    void abandonedFoldersRemoved();
    void unusableTemporaryFolder_data();
    void unusableTemporaryFolder();
};

void TestHostileDatabases::tablesThatAreNotTables_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("change");

    QTest::newRow("Kismet devices as a recursive view")
        << "kismet"
        << "DROP TABLE devices; CREATE VIEW devices AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM "
           "r) SELECT 'IEEE802.11' AS phyname, 'AA:BB:CC:00:00:01' AS devmac, '{}' AS device FROM r";
    QTest::newRow("Kismet packets as a view")
        << "kismet" << "ALTER TABLE packets RENAME TO p; CREATE VIEW packets AS SELECT * FROM p, p AS q, p AS r";
    QTest::newRow("Kismet packets as a virtual table of an unknown module")
        << "kismet"
        << "DROP TABLE packets; PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('table', 'packets', "
           "'packets', 0, 'CREATE VIRTUAL TABLE packets USING nosuchmodule(ts_sec)')";
    QTest::newRow("WiGLE location as a view")
        << "wigle" << "ALTER TABLE location RENAME TO l; CREATE VIEW location AS SELECT * FROM l";
}

// Refused before any row is read, however long the query would run.
void TestHostileDatabases::tablesThatAreNotTables()
{
    QFETCH(QString, kind);
    QFETCH(QString, change);

    QTemporaryDir dir;
    const std::string path = Path(dir, "hostile.sqlite");
    if (kind == "kismet")
        QVERIFY(MakeLog(path));
    else
        QVERIFY(fixtures::MakeWigleDatabase(path, {{kMac, "net", 2437, "[ESS]"}}, {{kMac, -50, 1.5, 2.5, kT * 1000}}));
    {
        fixtures::Db db(path);
        QVERIFY(db.Exec(change.toStdString()));
    }
    Opened opened;
    OpenFiles(opened, {path});
    QCOMPARE(QByteArray::fromStdString(opened.Result.Message),
             "Cannot open file " + QByteArray::fromStdString(path) + ": its tables are views or queries that do not end");
    QCOMPARE(opened.Survey.PointCount, 0);
}

void TestHostileDatabases::numbersTakenAsTheyAre_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArrayList>("records");  // latitude, longitude, date and time of each

    const QByteArrayList asWritten{"1.5 2.5 20231114 22:13:20", "1.5 2.5 20231114 22:13:21"};
    QTest::newRow("as written") << QString() << asWritten;
    // Cut to 32 bits it would be 4, whose positions are hundred-thousandths.
    QTest::newRow("a version past 32 bits") << "UPDATE KISMET SET db_version = 4294967300" << asWritten;
    QTest::newRow("a time that is a text")
        << "UPDATE packets SET ts_sec = 'noon' WHERE ts_sec = 1700000000"
        << QByteArrayList{"1.5 2.5 0 ", "1.5 2.5 20231114 22:13:21"};
    QTest::newRow("a time that is not whole")
        << "UPDATE packets SET ts_sec = 1700000001.5 WHERE ts_sec = 1700000001"
        << QByteArrayList{"1.5 2.5 20231114 22:13:20", "1.5 2.5 0 "};
}

// Numbers of a log are taken for what they are: a version read whole, a
// time that is not a whole number of seconds unknown, its row kept.
void TestHostileDatabases::numbersTakenAsTheyAre()
{
    QFETCH(QString, change);
    QFETCH(QByteArrayList, records);

    QTemporaryDir dir;
    const std::string path = Path(dir, "log.kismet");
    QVERIFY(MakeLog(path));
    if (!change.isEmpty()) {
        fixtures::Db db(path);
        QVERIFY(db.Exec(change.toStdString()));
    }
    Opened opened;
    OpenFiles(opened, {path});
    QCOMPARE(QByteArray::fromStdString(opened.Result.Message), QByteArray());
    QByteArrayList read;
    for (std::int32_t i = 0; i < opened.Survey.PointCount; ++i) {
        const TSurveyPoint& point = opened.Survey.PointTable.get()[i];
        read << QByteArray(point.Latitude) + ' ' + point.Longitude + ' ' + QByteArray::number(point.Date) + ' '
                    + point.Time;
    }
    std::sort(read.begin(), read.end());
    std::sort(records.begin(), records.end());
    QCOMPARE(read, records);
}

// A log of more phys than 16 bits can number: a device of the 65,537th phy
// with an access point's MAC is another device, and the access point's
// packets stay its own.
void TestHostileDatabases::manyPhys()
{
    QTemporaryDir dir;
    const std::string path = Path(dir, "log.kismet");
    std::vector<fixtures::LogDevice> devices;
    devices.push_back({kMac, fixtures::DeviceJson("Wi-Fi AP", "6", "\"dot11.advertisedssid.ssid\": \"home\"")});
    for (int phy = 1; phy <= 65536; ++phy)
        devices.push_back({phy == 65536 ? kMac : "00:00:00:00:00:01", fixtures::DeviceJson("Wi-Fi Client", "6", ""),
                           "phy" + std::to_string(phy)});
    QVERIFY(fixtures::MakeKismetLog(path, 10, devices, {{kMac, kT, 1.5, 2.5, -50}, {kMac, kT + 1, 1.5, 2.5, -52}}));
    Opened opened;
    OpenFiles(opened, {path});
    QCOMPARE(QByteArray::fromStdString(opened.Result.Message), QByteArray());
    QCOMPARE(opened.Survey.PointCount, 2);
    QCOMPARE(opened.Survey.Summary.ClientRows, std::uint64_t(0));
    QCOMPARE(QByteArray(opened.Survey.PointTable.get()[0].SSID), QByteArray("home"));
}

// A statement that makes no row within its budget of steps is stopped; one
// that makes rows all along is never, whatever it costs in all; a cancel
// stops any.
void TestHostileDatabases::guardStopsWhatMakesNoRows()
{
    fixtures::Db db(":memory:");
    QVERIFY(db.Ok());
    std::atomic<bool> cancel{false};
    {
        const ConnectionGuard guard(db.get(), &cancel, 200'000);
        SqlStatement endless(db.get(), "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                       "SELECT n FROM r WHERE n < 0");
        QVERIFY(!endless.NextRow());
        QVERIFY(!endless.Done());
        QCOMPARE(guard.Stop(), GuardStop::NoRowsInBudget);
    }
    {
        const ConnectionGuard guard(db.get(), &cancel, 200'000);
        SqlStatement many(db.get(), "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 300000) "
                                    "SELECT n FROM r");
        int rows = 0;
        while (many.NextRow())
            ++rows;
        QVERIFY(many.Done());
        QCOMPARE(rows, 300000);
        QCOMPARE(guard.Stop(), GuardStop::None);
    }
    {
        const ConnectionGuard guard(db.get(), &cancel);
        cancel = true;
        SqlStatement any(db.get(), "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 300000) "
                                   "SELECT n FROM r");
        int rows = 0;
        while (any.NextRow())
            ++rows;
        QVERIFY(!any.Done());
        QVERIFY(rows < 1000);
        QCOMPARE(guard.Stop(), GuardStop::Cancelled);
    }
    // What a hostile schema could reach for is off.
    {
        const ConnectionGuard guard(db.get());
        SqlStatement tokenizer(db.get(), "SELECT fts3_tokenizer('hostile', x'0102030405060708')");
        QVERIFY(!tokenizer.NextRow());
        QVERIFY(!tokenizer.Done());
    }
}

// The window's close cancels a long read: the open ends as cancelled, with
// nothing to say and no survey.
void TestHostileDatabases::cancelledRead()
{
    QTemporaryDir dir;
    const std::string path = Path(dir, "backup.sqlite");
    std::vector<fixtures::WigleLocation> locations;
    for (int i = 0; i < 5000; ++i)
        locations.push_back({kMac, -50, 1.5 + i * 1e-6, 2.5, (kT + i) * 1000});
    QVERIFY(fixtures::MakeWigleDatabase(path, {{kMac, "net", 2437, "[ESS]"}}, locations));
    const std::atomic<bool> cancel{true};
    Opened opened;
    OpenFiles(opened, {path}, &cancel);
    QCOMPARE(opened.Result.Outcome, OpenOutcome::Cancelled);
    QCOMPARE(QByteArray::fromStdString(opened.Result.Message), QByteArray());
    QCOMPARE(opened.Survey.PointCount, 0);

    Opened again;
    OpenFiles(again, {path});
    QCOMPARE(again.Result.Outcome, OpenOutcome::Opened);
    QCOMPARE(again.Survey.PointCount, 5000);
}

// A database its writer (another process) commits to all along, checkpoints
// included, is read as of one commit every time, and nothing is written to
// its files or made beside them.
void TestHostileDatabases::walFileWhileItsWriterWrites()
{
    QTemporaryDir dir;
    const std::string path = Path(dir, "backup.sqlite");
    QProcess writer;
    writer.start(QStringLiteral(BRISOLDE_WAL_WRITER), {QString::fromStdString(path)});
    QVERIFY(writer.waitForStarted());
    QVERIFY(writer.waitForReadyRead(10000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));

    // The writer waits: its files must stay byte for byte as they are.
    const auto before = Snapshot(dir.path());
    QVERIFY(before.count(QStringLiteral("backup.sqlite-wal")) == 1);
    {
        Opened opened;
        OpenFiles(opened, {path});
        QCOMPARE(QByteArray::fromStdString(opened.Result.Message), QByteArray());
        QCOMPARE(opened.Survey.PointCount, 200);
    }
    QVERIFY(Snapshot(dir.path()) == before);

    writer.write("go\n");
    QVERIFY(writer.waitForBytesWritten());
    std::int32_t last = 200;
    for (int read = 0; read < 10; ++read) {
        Opened opened;
        OpenFiles(opened, {path});
        QCOMPARE(QByteArray::fromStdString(opened.Result.Message), QByteArray());
        // Whole commits only: the writer commits 20 at a time.
        QCOMPARE(opened.Survey.PointCount % 20, 0);
        QVERIFY(opened.Survey.PointCount >= last);
        last = opened.Survey.PointCount;
        QTest::qWait(20);
    }
    writer.kill();
    writer.waitForFinished();
    QVERIFY(last > 200);
    const QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(names, QStringList({"backup.sqlite", "backup.sqlite-shm", "backup.sqlite-wal"}));
}

void TestHostileDatabases::signalRemovesPrivateCopy_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The converter ended while it reads a packed database unpacked into its
// private folder: the folder goes, and the converter ends by the signal.
void TestHostileDatabases::signalRemovesPrivateCopy()
{
    QFETCH(int, signal);

    QTemporaryDir dir;
    const std::string made = Path(dir, "made.sqlite");
    std::vector<fixtures::WigleLocation> locations;
    for (int i = 0; i < 400000; ++i)
        locations.push_back({kMac, -50 - i % 40, 1.5 + i * 1e-6, 2.5, (kT + i) * 1000});
    QVERIFY(fixtures::MakeWigleDatabase(made, {{kMac, "net", 2437, "[ESS]"}}, locations));
    const std::string packed = Path(dir, "backup.sqlite.gz");
    QVERIFY(Gzip(made, packed));
    const QString temporary = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(temporary));

    QProcess convert;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    convert.setProcessEnvironment(environment);
    convert.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"),
                  {QStringLiteral("--format"), QStringLiteral("kml"), QString::fromStdString(packed),
                   dir.filePath(QStringLiteral("out.kml"))});
    QVERIFY(convert.waitForStarted());
    bool seen = false;
    for (int wait = 0; wait < 20000 && !seen && convert.state() == QProcess::Running; ++wait) {
        seen = !PrivateFolders(temporary).isEmpty();
        if (!seen)
            usleep(500);
    }
    if (!seen)
        QSKIP("the converter was done before its private folder was seen");
    kill(static_cast<pid_t>(convert.processId()), signal);
    QVERIFY(convert.waitForFinished(15000));
    QCOMPARE(convert.exitStatus(), QProcess::CrashExit);
    QCOMPARE(PrivateFolders(temporary), QStringList());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.kml"))));
}

// Folders of runs that were killed go when the programs start; a folder of a
// process that runs, another user's, or a link named like one stays.
void TestHostileDatabases::abandonedFoldersRemoved()
{
    QTemporaryDir dir;
    const TemporaryFolderSet set(QFile::encodeName(dir.path()));
    const auto makeFolder = [&](const QString& name) {
        QDir(dir.path()).mkdir(name);
        QFile file(dir.filePath(name + QStringLiteral("/survey")));
        return file.open(QIODevice::WriteOnly) && file.write("copy") == 4;
    };
    // No process has an id this high: the kernel's largest is 2^22.
    const QString dead = QStringLiteral("brisolde-99999999-12345-0011aabb");
    QVERIFY(makeFolder(dead));
    // This process, with another start time: the id was reused.
    const QString reused = QStringLiteral("brisolde-%1-1-22").arg(getpid());
    QVERIFY(makeFolder(reused));
    const QString other = QStringLiteral("brisolde-99999998-1-33");
    QVERIFY(makeFolder(other));
    const bool root = geteuid() == 0;
    if (root)
        QVERIFY(chown(QFile::encodeName(dir.filePath(other)).constData(), 65534, 65534) == 0);
    const QString target = QStringLiteral("kept");
    QVERIFY(makeFolder(target));
    QVERIFY(QFile::link(dir.filePath(target), dir.filePath(QStringLiteral("brisolde-99999997-1-44"))));
    const QString notOurs = QStringLiteral("brisolde-notes");
    QVERIFY(makeFolder(notOurs));

    int error = 0;
    const std::unique_ptr<PrivateFolder> live = PrivateFolder::Make(error);
    QVERIFY(live);
    const QString liveName = QFileInfo(QString::fromStdString(live->Path())).fileName();

    RemoveAbandonedPrivateFolders();
    QVERIFY(!QFileInfo::exists(dir.filePath(dead)));
    QVERIFY(!QFileInfo::exists(dir.filePath(reused)));
    QCOMPARE(QFileInfo::exists(dir.filePath(other)), root);
    QVERIFY(QFileInfo::exists(dir.filePath(target + QStringLiteral("/survey"))));
    QVERIFY(QFileInfo::exists(dir.filePath(notOurs + QStringLiteral("/survey"))));
    QVERIFY(QFileInfo::exists(dir.filePath(liveName)));

    // Its own folder: 0700, files 0600 that were not there before.
    struct stat status{};
    QCOMPARE(stat(live->Path().c_str(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0700));
    const int fd = live->CreateFile("survey", error);
    QVERIFY(fd >= 0);
    QCOMPARE(fstat(fd, &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
    close(fd);
    QCOMPARE(live->CreateFile("survey", error), -1);
    QCOMPARE(error, EEXIST);
}

void TestHostileDatabases::unusableTemporaryFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("survey");  // packed: unpacked first; hot: copied first
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("packed, no such folder") << "missing" << "packed" << QByteArray("No such file or directory");
    QTest::newRow("packed, a file, not a folder") << "file" << "packed" << QByteArray("Not a directory");
    QTest::newRow("hot journal, no such folder") << "missing" << "hot" << QByteArray("No such file or directory");
}

// A packed database, or one its writer left in the middle of a change, with
// a TMPDIR that cannot hold its private copy: refused with the system's
// reason, and nothing made or changed anywhere.
void TestHostileDatabases::unusableTemporaryFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, survey);
    QFETCH(QByteArray, reason);

    QTemporaryDir dir;
    const std::string made = Path(dir, "made.kismet");
    QVERIFY(MakeLog(made));
    std::string path = Path(dir, "log.kismet.gz");
    QByteArray refusal = "cannot unpack it to a temporary file: ";
    if (survey == "packed") {
        QVERIFY(Gzip(made, path));
    } else {
        // A copy of the file and its journal taken in the middle of a change
        // that spilled to the file: what a power cut leaves.
        path = Path(dir, "log.kismet");
        fixtures::Db db(made);
        QVERIFY(db.Exec("PRAGMA cache_size = 2") && db.Exec("BEGIN"));
        for (int i = 0; i < 50; ++i)
            QVERIFY(db.Insert("INSERT INTO packets (ts_sec, phyname, sourcemac, lat, lon, signal, frequency, packet) "
                              "VALUES (?, 'IEEE802.11', ?, 1.5, 2.5, -50, 2437000, zeroblob(4000))",
                              {kT + 2, kMac}));
        QVERIFY(QFile::copy(QString::fromStdString(made), QString::fromStdString(path)));
        QVERIFY(QFile::copy(QString::fromStdString(made + "-journal"), QString::fromStdString(path + "-journal")));
        db.Exec("ROLLBACK");
        refusal = "cannot make a private copy: ";
    }
    QString temporary = dir.filePath(QStringLiteral("gone/tmp"));
    if (kind == "file") {
        temporary = dir.filePath(QStringLiteral("plain"));
        QFile file(temporary);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("14 bytes here.") == 14);
    }
    const bool rootFileThere = QFileInfo::exists(QStringLiteral("/unpacked"));
    const auto before = Snapshot(dir.path());
    Opened opened;
    {
        const TemporaryFolderSet set(QFile::encodeName(temporary));
        OpenFiles(opened, {path});
    }
    const QByteArray message = QByteArray::fromStdString(opened.Result.Message);
    QVERIFY2(message.startsWith("Cannot open file " + QByteArray::fromStdString(path) + ": " + refusal), message.constData());
    QVERIFY2(message.contains(reason), message.constData());
    QVERIFY(Snapshot(dir.path()) == before);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/unpacked")), rootFileThere);
}

QTEST_GUILESS_MAIN(TestHostileDatabases)
#include "tst_hostile_databases.moc"
