/*
 * Runs the built brisolde-convert program as a separate process and checks its exit code, its
 * standard output and error, and the files it leaves. Tests that need just arguments and input go
 * through Convert, which returns a Run; those that need raw bytes, limits, signals, another user
 * or a pause during the save describe a Launch and drive a ConverterProcess. Most tests come in
 * pairs, a _data slot that lists rows and a slot that fetches one row and runs it. Files are made
 * in temporary folders, so the tests share no state but the read-only fixtures. Cases that need
 * root, mounts or more address space skip themselves where these are not to be had.
 */
#include <QDir>
#include <QMap>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <string>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "full_file_system.h"
#include "gzip_test_bytes.h"
#include "sqlite_fixtures.h"

#include "sanitizer_build.h"

namespace {

// The macro is a string literal that the build defines, joined to the folder name when compiled.
const QString kData = QStringLiteral(BRISOLDE_TEST_DATA "/convert");

// What one finished run left behind. The -1 stands for an end that was no normal exit, so it can
// match none of the codes 0, 1 and 2 that the tests expect.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the converter to its end with QProcess. An empty workingDirectory leaves it in the test's
// own folder, and the input, if any, goes to standard input.
Run Convert(const QStringList& arguments, const QByteArray& input = {}, const QString& workingDirectory = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"), arguments);
    process.waitForStarted();
    if (!input.isEmpty())
        process.write(input);
    // The channel closes once the queued input is written. Without it a converter reading "-"
    // would wait for more input, also in the rows that give none and expect an empty survey.
    process.closeWriteChannel();
    // Waiting also moves the data: the input is sent and both outputs are collected meanwhile, so
    // a large output does not block the converter on a full pipe.
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// The system's reason for an error number, as the converter's second line.
QByteArray SystemReason(int errorNumber)
{
    // Ends with the newline the converter prints, so it can be appended to an expected message as
    // it is. Where a test adds the newline itself, it chops this one off or uses Reason.
    return QByteArray(std::strerror(errorNumber)) + '\n';
}

// A file that cannot be opened gives the text "<missing>", which sets it apart from an empty one.
// Tests compare with that text to check that no output was made.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// By the name's bytes, which need not be valid in any encoding.
QByteArray ReadFile(const std::string& path)
{
    // The argument's type picks the overload: a std::string is opened as it stands, with no trip
    // through QString that could change bytes which do not decode.
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char block[65536];
    ssize_t n;
    // read may return less than a block, so it goes on until 0 at the end of the file or a
    // negative result.
    while ((n = read(fd, block, sizeof block)) > 0)
        bytes.append(block, n);
    close(fd);
    return bytes;
}

// The bytes the system gets for a Qt file name. The system calls below and the Launch arguments
// take these.
std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The system's text for an error number, as the converter prints it on the
// line after its own message.
QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The names in a folder as bytes, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    // Used to prove that a save left nothing beside its result. An unreadable folder gives an
    // empty list.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order, and the tests compare with lists written in order.
    std::sort(names.begin(), names.end());
    return names;
}

// How the converter is started when its arguments are raw bytes, or when the
// test needs its process: its limits, its signals, its exit.
struct Launch {
    // Tests fill these fields by position, as in Launch{{survey, output}, hooks, input, limit}, so
    // a new field belongs at the end; the last ones are set by name. Descriptors given as Input or
    // Output stay the caller's to close.
    std::vector<std::string> Arguments;    // after the program name
    std::vector<std::string> Environment;  // NAME=value, added
    int Input = -1;                        // standard input; -1 for /dev/null
    rlim_t AddressSpace = 0;               // 0: no limit
    int Output = -1;                       // standard output; -1 for a file of the test's
    std::string Directory{};               // the working folder; empty: the test's
    bool AsNobody = false;                 // runs as the unprivileged user "nobody"
    int Umask = -1;                        // -1: the test's
};

// The unprivileged user and group the permission tests run the converter as.
struct Nobody {
    // Known tells whether the user was found. Without it the zeros here would read as root's own
    // ids, so tests check it before they use the other two.
    uid_t User = 0;
    gid_t Group = 0;
    bool Known = false;
};

Nobody FindNobody()
{
    const passwd* user = getpwnam("nobody");
    if (!user)
        return {};
    // Some systems have a group named nogroup for this user; where there is none, the user's own
    // primary group is taken.
    const group* nogroup = getgrnam("nogroup");
    return {user->pw_uid, nogroup ? nogroup->gr_gid : user->pw_gid, true};
}

// One converter process started with fork and execve. The constructor starts it, WaitForStop may
// follow when the pause hook is set, and one of the Finish calls collects the status and the
// output. The output is held in files of the object's own folder, so it has to be read before the
// object goes.
class ConverterProcess {
public:
    explicit ConverterProcess(const Launch& launch)
    {
        const std::string program = BRISOLDE_BIN_DIR "/brisolde-convert";
        // argv[0] is the program's own path, and the given arguments follow as raw bytes.
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), launch.Arguments.begin(), launch.Arguments.end());
        // The test's whole environment goes along, with the hooks added after it.
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        environment.insert(environment.end(), launch.Environment.begin(), launch.Environment.end());
        // The pointers lead into the strings above, so both string vectors must be complete before
        // this and must not grow until execve has run. Both arrays end with a null pointer, as
        // execve asks.
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int in = launch.Input >= 0 ? launch.Input : open("/dev/null", O_RDONLY);
        // Output goes to files and not to pipes, so the converter cannot block on a reader while
        // the test waits for it to stop or end.
        const int out = launch.Output >= 0
                            ? launch.Output
                            : open(Native(dir_.filePath("out")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(Native(dir_.filePath("err")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The lookup is done before the fork. Together with the argument arrays built above it
        // leaves the child little more than system calls to make.
        const Nobody nobody = launch.AsNobody ? FindNobody() : Nobody();

        // From here two processes run the code. The child ends in execve or _exit and never
        // returns to the test; the parent goes on below with the child's id.
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            // An ignored signal stays ignored across execve. A test run started with SIGHUP
            // ignored would hand that on, and the tests that end the converter by a signal would
            // see nothing happen.
            for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
                std::signal(s, SIG_DFL);
            // Set in the child, so the test process itself keeps its memory. Soft and hard limit
            // are equal.
            if (launch.AddressSpace) {
                const rlimit limit{launch.AddressSpace, launch.AddressSpace};
                setrlimit(RLIMIT_AS, &limit);
            }
            // Each step that fails before the program runs has its own code: 126 for the folder,
            // 125 for the change of user, 127 for execve. _exit is used so the child does not
            // flush buffers copied from the parent.
            if (!launch.Directory.empty() && chdir(launch.Directory.c_str()) != 0)
                _exit(126);
            if (launch.Umask >= 0)
                umask(static_cast<mode_t>(launch.Umask));
            // The order is fixed: extra groups first, then the group ids, the user ids last. Once
            // the user is no longer root, the first two calls would be refused. Real, effective
            // and saved ids are all set, so there is no way back.
            const auto becomeNobody = [&] {
                return nobody.Known && setgroups(0, nullptr) == 0
                       && setresgid(nobody.Group, nobody.Group, nobody.Group) == 0
                       && setresuid(nobody.User, nobody.User, nobody.User) == 0;
            };
            if (launch.AsNobody && !becomeNobody())
                _exit(125);
            // Returns only when the program could not be started.
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        // The parent closes just the descriptors it opened itself. Those of the caller stay open,
        // which is why a test that passes a pipe closes its own end afterwards.
        if (launch.Input < 0)
            close(in);
        if (launch.Output < 0)
            close(out);
        close(err);
    }

    pid_t Pid() const { return pid_; }

    // Waits until the converter stops itself (the hook that pauses before
    // the commit); false when it ended instead.
    bool WaitForStop()
    {
        // WUNTRACED makes waitpid report a stopped child as well as an ended one. An interrupted
        // wait is simply repeated.
        int status = -1;
        while (waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        if (WIFSTOPPED(status))
            return true;
        // An ended child can be waited for once only, so its status is kept for Finish.
        ended_ = status;
        return false;
    }

    // Waits for the end; `status` is as waitpid gives it.
    void Finish(int& status, QByteArray& out, QByteArray& err)
    {
        // A value other than -1 means WaitForStop already collected the end, and the loop makes no
        // call. Otherwise waitpid fills in the status, repeated while signals interrupt it.
        status = ended_;
        while (status == -1 && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // When the caller passed its own Output, no file "out" was made here, and this gives
        // "<missing>".
        out = ReadFile(dir_.filePath("out"));
        err = ReadFile(dir_.filePath("err"));
    }

    // The exit code, or -1 when the converter did not exit by itself.
    int Finish(QByteArray& err)
    {
        // For tests that care just for the exit code and the messages; death by a signal becomes
        // -1.
        int status;
        QByteArray out;
        Finish(status, out, err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Holds the files "out" and "err" and is removed with the object. A temporary ConverterProcess
    // lives to the end of its statement, long enough for Finish to read them.
    QTemporaryDir dir_;
    pid_t pid_ = -1;
    // A wait status, or -1 while the process has not been seen to end.
    int ended_ = -1;
};

// The save layer's test hooks: a named temporary file, as on vfat or NFS;
// the converter stopping itself before the commit (SIGCONT goes on).
std::vector<std::string> SaveHooks(bool namedTemporary, bool pauseBeforeCommit)
{
    // Each entry is a NAME=value pair for Launch::Environment. With both arguments false the list
    // is empty and the save takes its normal way.
    std::vector<std::string> hooks;
    if (namedTemporary)
        hooks.push_back("BRISOLDE_TEST_HOOK_NAMED_TEMPORARY=1");
    if (pauseBeforeCommit)
        hooks.push_back("BRISOLDE_TEST_HOOK_PAUSE_BEFORE_COMMIT=1");
    return hooks;
}

// small.txt as a map file with the default options.
const QByteArray kSmallMap("40.7000000,-73.9000000, cafe,12,0,0\r\n"
                           "40.7100000,-73.9100000, linksys,12,4,3\r\n"
                           "40.7564200,-73.9834100, linksys,12,3,2\r\n");

// Creates the file or empties an existing one first, and checks that every byte was taken.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

struct stat StatOf(const QString& path)
{
    // lstat describes a link itself, not its target. The structure starts as zeros, so a name that
    // does not exist gives mode 0, which is neither a link nor a file.
    struct stat info{};
    lstat(Native(path).c_str(), &info);
    return info;
}

// Every file of a folder with its bytes (a link by what it holds).
QMap<QString, QByteArray> Contents(const QString& folder)
{
    // Taken before and after a run, two such maps show at once whether a file was added, removed
    // or changed. A link counts by its target, so one that was replaced by a real file shows too,
    // and one that leads nowhere can still be compared.
    QMap<QString, QByteArray> contents;
    for (const std::string& name : Names(Native(folder))) {
        const QString path = folder + '/' + QFile::decodeName(name.c_str());
        contents.insert(QFile::decodeName(name.c_str()),
                        S_ISLNK(StatOf(path).st_mode) ? "-> " + QFile::encodeName(QFile::symLinkTarget(path))
                                                      : ReadFile(path));
    }
    return contents;
}

// A survey of many observations, for a map file of several megabytes.
QByteArray LargeSurvey()
{
    // The first line is the header and is dropped; the three records after it, repeated 40000
    // times, give 120,000 observations.
    const QByteArray small = ReadFile(kData + "/small.txt");
    const QByteArray records = small.mid(small.indexOf('\n') + 1);
    return records.repeated(40000);
}

}  // namespace

// Qt Test calls each private slot as a test, in the order declared. A slot whose name ends in
// _data runs first and adds the rows, and its partner then runs once for each row, so the two
// names must stay in step.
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
    void surveysItCannotRead_data();
    void surveysItCannotRead();
    void version();
    void helpNamesEveryFormat();
    void localTimes_data();
    void localTimes();
    void badUsage_data();
    void badUsage();
    void filtersUntick_data();
    void filtersUntick();
    void minimumDbmGoesByReadings_data();
    void minimumDbmGoesByReadings();
    void badFilterValues_data();
    void badFilterValues();
    void bluetoothInEveryFormat_data();
    void bluetoothInEveryFormat();
    void bluetoothOffWritesAsBefore_data();
    void bluetoothOffWritesAsBefore();
    void confidenceLevels_data();
    void confidenceLevels();
    void fileNamesAreBytes();
    void fullFileSystemKeepsOldFile();
    void devicesAreWrittenInPlace_data();
    void devicesAreWrittenInPlace();
    void signalDuringSaveLeavesNoDebris_data();
    void signalDuringSaveLeavesNoDebris();
    void endlessInputRunsOutOfMemory_data();
    void endlessInputRunsOutOfMemory();
    void outputOverASurveyIsRefused_data();
    void outputOverASurveyIsRefused();
    void standardOutputNamesKeepTheirNature_data();
    void standardOutputNamesKeepTheirNature();
    void linkPlantedInStickyFolder_data();
    void linkPlantedInStickyFolder();
    void folderSwappedBeforeCommit_data();
    void folderSwappedBeforeCommit();
    void temporaryIsPrivateUntilCommit_data();
    void temporaryIsPrivateUntilCommit();
    void longOutputNames_data();
    void longOutputNames();
    void replacedFileKeepsOwner_data();
    void replacedFileKeepsOwner();
    void unwritableTargetIsRefused_data();
    void unwritableTargetIsRefused();
    void limitsAreTold_data();
    void limitsAreTold();
    void moreThan65535FilesAreNamedRightly();
    void exclusions_data();
    void exclusions();
    void badAreas_data();
    void badAreas();
    void placedInAreas_data();
    void placedInAreas();
    void estimateNotes_data();
    void estimateNotes();
};

void TestConvert::list_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    const QString small = kData + "/small.txt";
    // small.txt holds three observations of two access points. The list shows each access point
    // once: address, channel padded to two places, then SSID.
    QTest::newRow("default order") << QStringList{"--list", small}
                                   << QByteArray("00:0a:1b:2c:3d:99 13 cafe\n00:0a:1b:2c:3d:4e  6 linksys\n");
    QTest::newRow("strongest") << QStringList{"--list", "--points", "strongest", small}
                               << QByteArray("00:0a:1b:2c:3d:99 13 cafe\n00:0a:1b:2c:3d:4e  6 linksys\n");
    // No input reaches the converter, so "-" is at its end at once: an empty list, not an error.
    QTest::newRow("empty survey on standard input") << QStringList{"--list", "-"} << QByteArray();
}

void TestConvert::list()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    // Standard error is compared first, so a failing run shows its message in the report before
    // its exit code.
    const Run run = Convert(arguments);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, expected);
}

void TestConvert::mapFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");

    // The last two fields are the size and the colour, here chosen by signal for each of the three
    // observations. The label has room for a channel before the SSID, which is why " cafe" starts
    // with a blank when the channel is off.
    QTest::newRow("defaults: old format, SSID, size and colour by signal")
        << QStringList{}
        << QByteArray("40.7000000,-73.9000000, cafe,12,0,0\r\n"
                      "40.7100000,-73.9100000, linksys,12,4,3\r\n"
                      "40.7564200,-73.9834100, linksys,12,3,2\r\n");
    // Strongest leaves one observation for each access point: linksys keeps 40.71 and loses
    // 40.75642. The option --wep turns its pin into "Red X", while cafe keeps the plain "Map Pin".
    QTest::newRow("new format, strongest, every label part, WEP")
        << QStringList{"--format", "new", "--points", "strongest", "--channel", "--mac", "--wep"}
        << QByteArray("40.7000000,-73.9000000,13 cafe 00:0a:1b:2c:3d:99,Map Pin\r\n"
                      "40.7100000,-73.9100000,6 linksys 00:0a:1b:2c:3d:4e,Red X\r\n");
    // The address is given in capitals though the survey has small letters, so it must match in
    // either case. The fixed values show where they land: size -1, then 4 for yellow. With every
    // label part off the label is empty, without the blank.
    QTest::newRow("excluded AP, fixed size and colour, no label")
        << QStringList{"--exclude", "00:0A:1B:2C:3D:4E", "--no-ssid", "--no-color-code", "--no-size-code", "--size",
                       "-1", "--color", "yellow"}
        << QByteArray("40.7000000,-73.9000000,,12,-1,4\r\n");
    // With First the given size and colour hold for every point, 5 and 2 for blue, although
    // neither coding by signal was switched off.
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
    // Run once with file names and once with "-" for both; the map must not depend on the way the
    // bytes travel.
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
    // Whole documents are not compared here. Each row gives the start, the end, a piece of text
    // and how often it must occur, which is enough to tell how many points were written.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("survey");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QByteArray>("err");

    const QByteArray kmlStart("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n");
    const QByteArray gpxStart("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" ");
    // All writes the three observations; First, in the next row, writes one for each of the two
    // access points.
    QTest::newRow("KML, All") << QStringList{"--format", "kml"} << "small.txt" << kmlStart
                              << QByteArray("<Placemark>") << 3 << QByteArray("</Document>\n</kml>\n") << QByteArray();
    QTest::newRow("KML, First") << QStringList{"--format", "kml", "--points", "first"} << "small.txt" << kmlStart
                                << QByteArray("<Placemark>") << 2 << QByteArray("</kml>\n") << QByteArray();
    // One of the two waypoints belongs to a WEP network, so the red symbol occurs once.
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
    QTest::newRow("GeoJSON, positions left out")
        << QStringList{"--format", "geojson", "--keep-no-fix"} << "bad-positions.txt"
        << QByteArray("{\"type\":\"FeatureCollection\",\"features\":[\n") << QByteArray("{\"type\":\"Feature\",") << 1
        << QByteArray("}}\n]}\n") << QByteArray("2 observations without a valid position left out\n");
    // WiGLE CSV takes the same walk; rows without a date and time are left out.
    const QByteArray wigleStart("WigleWifi-1.6,appRelease=Brisolde ");
    // Two of the file's Wi-Fi rows have a fix and are written. The rest shows in the three lines
    // of the summary: no fix, other radios, unreadable.
    QTest::newRow("WiGLE CSV, a WiGLE survey") << QStringList{"--format", "wigle"} << "wigle.csv" << wigleStart
                                               << QByteArray(",WIFI\n") << 2 << QByteArray(",,,WIFI\n")
                                               << QByteArray("2 observations without a GPS fix left out\n"
                                                             "2 Bluetooth and cell rows skipped\n"
                                                             "1 unreadable row skipped (first at line 8)\n");
    // The scanner's file has times but no dates. One row for each of the two access points is left
    // out, and the file holds its two header lines alone.
    QTest::newRow("WiGLE CSV, a survey without dates")
        << QStringList{"--format", "wigle", "--points", "first"} << "small.txt" << wigleStart << QByteArray(",WIFI\n")
        << 0 << QByteArray("MfgrId,Type\n")
        << QByteArray("2 observations without a valid date and time or a signal reading left out\n");
    // The same survey as above without --keep-no-fix: the two observations now go when the file is
    // read, so the message speaks of a GPS fix and not of a valid position.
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
    // These formats end their lines with a bare newline, unlike the map files, which use CR LF.
    QVERIFY(!file.contains('\r'));

    // Standard output must carry the same bytes as the file, compared with the file just checked.
    const Run piped = Convert(options + QStringList{kData + "/" + survey, "-"});
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(piped.out, file);
}

void TestConvert::severalSurveys_data()
{
    // Run in the fixtures' folder, so that names as given are short and
    // byte-exact. OUT stands for the output file.
    QTest::addColumn<QStringList>("arguments");
    // Bytes for standard input, for the row that names "-" as a survey.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QByteArray>("file");

    // What ReadFile gives when there is no output file: expected for each --list row and after
    // each error.
    const QByteArray missing("<missing>");
    // wigle.csv: linksys (also in small.txt), Harbour Wifi with one row
    // without a fix, a Bluetooth and a cell row, an unreadable row at line 8,
    // and an access point seen only at an impossible latitude.
    const QByteArray summary("2 observations without a GPS fix left out\n"
                             "2 Bluetooth and cell rows skipped\n");
    const QByteArray keptSummary("2 Bluetooth and cell rows skipped\n"
                                 "1 unreadable row skipped (first at line 8)\n");
    // Sorted by name without regard to letter case, so Harbour Wifi comes between cafe and
    // linksys. Both files know linksys, one address in small letters and one in capitals; it is
    // one access point, shown in small letters whichever file is named first.
    const QByteArray twoFilesList("00:0a:1b:2c:3d:99 13 cafe\n"
                                  "10:20:30:40:50:60 36 Harbour Wifi\n"
                                  "00:0a:1b:2c:3d:4e  6 linksys\n");

    // With more than one survey the message about the unreadable row names the file; with a single
    // one, further below, it gives just the line.
    QTest::newRow("list: two files as one survey, the same AP once")
        << QStringList{"--list", "small.txt", "wigle.csv"} << QByteArray() << 0 << twoFilesList
        << summary + "1 unreadable row skipped (first in wigle.csv at line 8)\n" << missing;
    // The packed data is recognised by its content, as standard input has no name to go by. In the
    // message the file is called "-".
    QTest::newRow("list: gzip on standard input, then a scanner file")
        << QStringList{"--list", "-", "small.txt"} << Gzip(ReadFile(kData + "/wigle.csv")) << 0 << twoFilesList
        << summary + "1 unreadable row skipped (first in - at line 8)\n" << missing;
    QTest::newRow("list: one WiGLE file")
        << QStringList{"--list", "wigle.csv"} << QByteArray() << 0
        << QByteArray("10:20:30:40:50:60 36 Harbour Wifi\n00:0A:1B:2C:3D:4E  6 linksys\n")
        << summary + "1 unreadable row skipped (first at line 8)\n" << missing;
    // The extra access point was seen only at latitude 91.5. Kept when read, it appears in the
    // list, and the line about missing fixes disappears from the summary.
    QTest::newRow("list: --keep-no-fix lists an AP seen only without a fix")
        << QStringList{"--list", "--keep-no-fix", "wigle.csv", "small.txt"} << QByteArray() << 0
        << twoFilesList + "30:40:50:60:70:80 11 nofix only\n"
        << QByteArray("2 Bluetooth and cell rows skipped\n"
                      "1 unreadable row skipped (first in wigle.csv at line 8)\n")
        << missing;

    // The two files compete for linksys: the -50 dBm observation at 40.72 in wigle.csv wins over
    // those in small.txt. With Strongest every point gets the default size 0 and colour 1.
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
    // Positions are written as the survey has them: "0.0,0.0" and "91.5,-73.9" keep their own
    // digits, as this format makes no check of the range.
    QTest::newRow("old: --keep-no-fix writes them as recorded")
        << QStringList{"--keep-no-fix", "wigle.csv", "OUT"} << QByteArray() << 0 << QByteArray() << keptSummary
        << QByteArray("40.7300000,-73.9300000, Harbour Wifi,12,3,2\r\n"
                      "0.0,0.0, Harbour Wifi,12,4,3\r\n"
                      "40.7200000,-73.9200000, linksys,12,4,3\r\n"
                      "91.5,-73.9, nofix only,12,4,3\r\n");
    // An upload holds what was observed: Estimated writes Strongest's rows and says so.
    const QByteArray wigleRows =
        "WigleWifi-1.6,appRelease=Brisolde " BRISOLDE_VERSION ",model=Brisolde,release=" BRISOLDE_VERSION
        ",device=brisolde,display=,board=,brand=Brisolde,star=Sol,body=3,subBody=0\n"
        "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
        "AccuracyMeters,RCOIs,MfgrId,Type\n"
        "10:20:30:40:50:60,Harbour Wifi,[WPA2-PSK-CCMP][ESS],2024-05-01 12:00:05,36,5180,-70,40.7300000,-73.9300000,"
        "10,5,,,WIFI\n"
        "00:0A:1B:2C:3D:4E,linksys,[WEP][ESS],2024-05-01 12:00:00,6,2437,-50,40.7200000,-73.9200000,10,5,,,WIFI\n";
    for (const char* points : {"strongest", "estimated"}) {
        // points is a plain pointer, so one side is made a string_view; comparing it with the
        // literal directly would compare addresses.
        const bool estimated = points == std::string_view("estimated");
        QTest::addRow("WiGLE CSV, %s", points)
            << QStringList{"--format", "wigle", "--points", points, "wigle.csv", "OUT"} << QByteArray() << 0
            << QByteArray()
            << summary + "1 unreadable row skipped (first at line 8)\n"
                   + (estimated ? "WiGLE CSV holds observations as recorded: estimated places are not written\n" : "")
            << wigleRows;
    }
    QTest::newRow("KML: named after both files, each placemark after its own")
        << QStringList{"--format", "kml", "--points", "strongest", "small.txt", "wigle.csv", "OUT"} << QByteArray()
        << 0 << QByteArray() << summary + "1 unreadable row skipped (first in wigle.csv at line 8)\n"
        << ReadFile(kData + "/two-surveys-strongest.kml");
    // The expected documents are fixtures compared byte for byte, so a change to the writer's
    // layout means changing them too.
    QTest::newRow("GeoJSON: each feature with its survey file")
        << QStringList{"--format", "geojson", "small.txt", "wigle.csv", "OUT"} << QByteArray() << 0 << QByteArray()
        << summary + "1 unreadable row skipped (first in wigle.csv at line 8)\n"
        << ReadFile(kData + "/two-surveys-all.geojson");
    // 0,0 lies within the valid range and is written when the option keeps it; 91.5 does not and
    // is left out. So of the two observations without a fix, one is counted here.
    QTest::newRow("GPX: --keep-no-fix writes 0,0 and leaves out a latitude beyond 90")
        << QStringList{"--format", "gpx", "--keep-no-fix", "wigle.csv", "OUT"} << QByteArray() << 0 << QByteArray()
        << keptSummary + "1 observation without a valid position left out\n"
        << ReadFile(kData + "/wigle-keep-no-fix.gpx");

    // small.txt was read without trouble, but the output is made after all surveys are read, so
    // the error leaves no file.
    QTest::newRow("format error in the second file writes nothing")
        << QStringList{"small.txt", "bad-line-3.txt", "OUT"} << QByteArray() << 1 << QByteArray()
        << QByteArray("Format error in input file bad-line-3.txt at line 3.\n") << missing;
    // Only the error is printed: the summary that wigle.csv alone would give does not appear,
    // although it is named first.
    QTest::newRow("list: format error in the second file lists nothing")
        << QStringList{"--list", "wigle.csv", "bad-line-3.txt"} << QByteArray() << 1 << QByteArray()
        << QByteArray("Format error in input file bad-line-3.txt at line 3.\n") << missing;
    // The file is named as it was given, and the system's reason follows on a line of its own.
    QTest::newRow("second file cannot be read")
        << QStringList{"small.txt", "no-such-file.csv", "OUT"} << QByteArray() << 1 << QByteArray()
        << "Cannot open file no-such-file.csv\n" + SystemReason(ENOENT) << missing;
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
    // The pattern is anchored, so only an argument that is exactly OUT is replaced and no file
    // name that happens to contain it.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), output);
    // Run in the fixtures' folder, so that messages and documents name the surveys without the
    // path of the machine.
    const Run run = Convert(arguments, input, kData);
    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    // Rows that list do not name the output, so for them this checks that no file appeared.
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

    // Three packets of the access point fall in the same second: one stays and two are counted as
    // folded. The client's packet is not among them, as its device is skipped.
    QTest::newRow("list: a Kismet log, one observation per second")
        << QStringList{"--list", "log.kismet"} << QString() << 0 << QByteArray("AA:BB:CC:00:00:01  6 HomeNet\n")
        << QByteArray("1 client row skipped\n2 packets folded into one observation per second\n");
    // The list is the same, since it shows each access point once anyway; the missing line about
    // folding tells the difference.
    QTest::newRow("list: --every-packet folds nothing")
        << QStringList{"--list", "--every-packet", "log.kismet"} << QString() << 0
        << QByteArray("AA:BB:CC:00:00:01  6 HomeNet\n") << QByteArray("1 client row skipped\n");
    // The SSID "Cafe, Bar" holds a comma, and the log has no channel column, so the channel is 0.
    // The clients of both files are added up in one line.
    QTest::newRow("list: a Kismet log and an airodump-ng log as one survey")
        << QStringList{"--list", "log.kismet", "dump-01.log.csv"} << QString() << 0
        << QByteArray("AA:BB:CC:00:00:02  0 Cafe, Bar\nAA:BB:CC:00:00:01  6 HomeNet\n")
        << QByteArray("2 client rows skipped\n2 packets folded into one observation per second\n");
    QTest::newRow("list: an airodump-ng log on standard input")
        << QStringList{"--list", "-"} << QString("dump-01.log.csv") << 0
        << QByteArray("AA:BB:CC:00:00:02  0 Cafe, Bar\n") << QByteArray("1 client row skipped\n");
    // The bytes on standard input are recognised as SQLite and refused with advice to name the
    // file.
    QTest::newRow("an SQLite file on standard input is refused")
        << QStringList{"--list", "-"} << QString("log.kismet") << 1 << QByteArray()
        << QByteArray("Standard input holds an SQLite file: name the file instead\n");
    // The first survey reads well and the second fails, so the run ends with SQLite's own reason,
    // without a summary and without out.kml.
    QTest::newRow("a damaged SQLite file")
        << QStringList{"log.kismet", "damaged.sqlite", "out.kml"} << QString() << 1 << QByteArray()
        << QByteArray("Cannot open file damaged.sqlite: file is not a database\n");
    // Both logs are read first, so their summary is printed before the refusal. The comparison at
    // the end of the test proves the log kept its bytes.
    QTest::newRow("the map file is never written over a Kismet log")
        << QStringList{"dump-01.log.csv", "log.kismet", "log.kismet"} << QString() << 1 << QByteArray()
        << QByteArray("2 client rows skipped\n2 packets folded into one observation per second\n"
                      "Cannot write the map file over the survey log.kismet\n");
    // A sound SQLite file can still be the wrong one: it opens, but has neither the tables of
    // Kismet nor those of the WiGLE app.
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
    // Version 10 stores positions as degrees. The access point has three packets at -60, -50 and
    // -55 dBm in second 1700000000, and the client one in the same second.
    QVERIFY(fixtures::MakeKismetLog(Native(dir.filePath("log.kismet")), 10,
                                    {{ap, apJson}, {"11:22:33:44:55:66", fixtures::DeviceJson("Wi-Fi Client", "6", "")}},
                                    {{ap, 1700000000, 1.5, 2.5, -60},
                                     {ap, 1700000000, 1.5, 2.5, -50},
                                     {"11:22:33:44:55:66", 1700000000, 1.5, 2.5, -50},
                                     {ap, 1700000000, 1.5, 2.5, -55}}));
    // Kept to compare at the end: no row may change the log, whether it is read or named as the
    // output.
    const QByteArray kismetLog = ReadFile(dir.filePath("log.kismet"));
    QFile dump(dir.filePath("dump-01.log.csv"));
    QVERIFY(dump.open(QIODevice::WriteOnly));
    // One access point and one client. The comma in the SSID stands unquoted, so the line has one
    // more separator than the header has, and a plain split would shift the fields after it.
    dump.write("LocalTime, GPSTime, ESSID, BSSID, Power, Security, Latitude, Longitude, Latitude Error, "
               "Longitude Error, Type\r\n"
               "2024-05-01 11:15:00,2024-05-01 09:15:00,Cafe, Bar,AA:BB:CC:00:00:02,-61, WPA2 ,52.520008,13.404954,"
               "3.000,4.000,AP\r\n"
               "2024-05-01 11:15:01,2024-05-01 09:15:01,,11:22:33:44:55:66,-40,,52.520008,13.404954,3.000,4.000,"
               "Client\r\n");
    dump.close();
    QVERIFY(QFile::copy(dir.filePath("log.kismet"), dir.filePath("damaged.sqlite")));
    QFile damaged(dir.filePath("damaged.sqlite"));
    // An SQLite header has 100 bytes, and the first 16 say what the file is. Bytes 16 to 99 are
    // overwritten, 84 in all, so the file is still taken for SQLite but SQLite refuses it.
    QVERIFY(damaged.open(QIODevice::ReadWrite) && damaged.seek(16) && damaged.write(QByteArray(84, '\xA5')) == 84);
    damaged.close();
    {
        // The block closes the database before the converter opens it.
        fixtures::Db notes(Native(dir.filePath("notes.sqlite")));
        QVERIFY(notes.Exec("CREATE TABLE notes (text TEXT)"));
    }

    const Run run = Convert(arguments, input.isEmpty() ? QByteArray() : ReadFile(dir.filePath(input)), dir.path());
    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    if (exitCode != 0)
        QVERIFY(!QFile::exists(dir.filePath("out.kml")));
    QCOMPARE(ReadFile(dir.filePath("log.kismet")), kismetLog);
}

void TestConvert::failuresLeaveOutputUntouched_data()
{
    QTest::addColumn<QString>("survey");
    QTest::addColumn<bool>("outputInMissingFolder");
    QTest::addColumn<QString>("message");

    // %OUT% in a message stands for the output path, known only when the test has made its folder.
    QTest::newRow("format error") << kData + "/bad-line-3.txt" << false
                                  << QStringLiteral("Format error in input file at line 3.");
    // The reason loses its newline here, as the test adds one to each expected message.
    QTest::newRow("unreadable survey") << kData + "/no-such-file.txt" << false
                                       << QStringLiteral("Cannot open file %1\n%2")
                                              .arg(kData + "/no-such-file.txt", QString::fromLocal8Bit(SystemReason(ENOENT)).chopped(1));
    QTest::newRow("output cannot be created") << kData + "/small.txt" << true
                                              << QStringLiteral("Cannot create file %OUT%\n") + Reason(ENOENT);
}

void TestConvert::failuresLeaveOutputUntouched()
{
    QFETCH(QString, survey);
    QFETCH(bool, outputInMissingFolder);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QString output = dir.filePath("out.txt");
    // Either the folder is missing, and nothing may be created, or the output already exists and
    // must keep its old text.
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

void TestConvert::surveysItCannotRead_data()
{
    QTest::addColumn<QByteArray>("bytes");  // of the survey, SURVEY in the messages
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");

    const QByteArray notASurvey =
        "SURVEY is not a survey file. Brisolde reads the NetStumbler text export, WiGLE CSV, airodump-ng logs, Kismet "
        "logs and WiGLE app databases, also gzip-packed.\n";
    const QByteArray header = "# $Creator: Network Stumbler Version 0.4.0\r\n";
    const QByteArray record = "N 40.7000000\tW 73.9000000\t( cafe )\tBSS\t( 00:0a:00:00:00:01 )\t"
                              "10:00:00 (GMT)\t[ 21 70 49 ]\t# (  )\t0011\t00000040\r\n";
    // The length is given because the bytes contain zeros, where a plain string would end.
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << 1 << notASurvey;
    QTest::newRow("random bytes") << QByteArray::fromHex("9f3ac4e1b2770d5a1ce38846f0b19d2e") << 1 << notASurvey;
    QTest::newRow("a text file") << QByteArray("Shopping list\nmilk\n") << 1 << notASurvey;
    // The header and a good record follow, but the first line decides what kind of file it is, and
    // a blank one fits none.
    QTest::newRow("blank first line") << "\r\n" + header + record << 1 << notASurvey;
    // Not an error: the run succeeds and writes a map without points.
    QTest::newRow("empty file: an empty map") << QByteArray() << 0 << QByteArray();
    // The header marks the file as a scanner's export, so the fault is reported by its line and
    // not as an unknown kind of file.
    QTest::newRow("first record bad: a format error") << header + "N 40.7 garbage\r\n" << 1
                                                      << QByteArray("Format error in input file at line 2.\n");
    // The header and three records make four whole lines, and the broken fifth does not count. The
    // run still fails and writes nothing, though the lines before the break were read.
    QTest::newRow("cut gzip") << GzipCut(header + record + record + record + "N 40.7") << 1
                              << QByteArray("SURVEY: the packed data ends early, after line 4; "
                                            "the lines before were read.\n");
}

// What the converter says of surveys it cannot read, naming the file.
void TestConvert::surveysItCannotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);

    QTemporaryDir dir;
    const QString survey = dir.filePath("survey.dat");
    QFile file(survey);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const QString output = dir.filePath("out.kml");
    const Run run = Convert({"--format", "kml", survey, output});
    QCOMPARE(run.err, err.replace("SURVEY", survey.toLocal8Bit()));
    QCOMPARE(run.exitCode, exitCode);
    // A map must exist exactly when the run succeeded, which also covers the empty survey.
    QCOMPARE(QFile::exists(output), exitCode == 0);
}

void TestConvert::version()
{
    const Run run = Convert({"--version"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("brisolde-convert " BRISOLDE_VERSION "\n"));
    QCOMPARE(run.err, QByteArray());
}

void TestConvert::helpNamesEveryFormat()
{
    const Run run = Convert({"--help"});
    QCOMPARE(run.exitCode, 0);
    const QByteArray description = run.out.mid(run.out.indexOf("\nWrites "), run.out.indexOf("\nOptions:"));
    // The format is passed as the failure text too, so a report says which one the help leaves
    // out.
    for (const char* format : {"\"Old\" Street Atlas", "\"New\" Street Atlas", "Garmin MapSource PCX5",
                               "Google Earth KML", "GPX waypoints", "GeoJSON", "WiGLE CSV for upload",
                               "Google Earth KMZ"})
        QVERIFY2(description.contains(format), format);
}

void TestConvert::localTimes_data()
{
    QTest::addColumn<QStringList>("arguments");  // SURVEY: the WiGLE app 2.26 CSV
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray wigleHead = "WigleWifi-1.6,appRelease=Brisolde " BRISOLDE_VERSION ",model=Brisolde,release="
                                 BRISOLDE_VERSION ",device=brisolde,display=,board=,brand=Brisolde,star=Sol,body=3,"
                                 "subBody=0\nMAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,"
                                 "CurrentLongitude,AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n";
    const QByteArray row = "0a:00:00:00:00:01,net,[WPA2-PSK-CCMP][ESS],2019-03-15 22:44:38,6,2437,-60,47.5,-91.5,0,"
                           "0,,,WIFI\n";
    // One expected document for two rows: TIME and DATE are filled in with the time element, or
    // nothing, and with the lines that tell date and time.
    const QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"Brisolde\" "
                           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n  <metadata>\n    <name>wigle-app-2.26.csv"
                           "</name>\n  </metadata>\n  <wpt lat=\"47.5\" lon=\"-91.5\">\n    TIME<name>net</name>\n"
                           "    <desc>SSID: net\nMAC: 0a:00:00:00:00:01\nChannel: 6\nSecurity: WPA2\nSignal: -60 dBm\n"
                           "DATE</desc>\n    <sym>Waypoint</sym>\n    <type>WPA2</type>\n  </wpt>\n</gpx>\n";
    // The same moment twice: 05:44:38 on the 16th, minus the offset of seven hours, is 22:44:38 on
    // the 15th. The offset moves the date as well, which the row with +07:00 relies on.
    const QByteArray local = "Date: 2019-03-16\nTime: 05:44:38 local time";
    const QByteArray utc = "Date: 2019-03-15\nTime: 22:44:38";
    // Without an offset the moment in UTC is unknown. The description says "local time", and the
    // waypoint has no time element, since GPX times are in UTC.
    QTest::newRow("GPX: described as local, no time")
        << QStringList{"--format", "gpx", "SURVEY", "-"} << 0
        << QByteArray(gpx).replace("TIME", "").replace("DATE", local) << QByteArray();
    // replace changes the array it is called on, so each row works on a copy of the template.
    QTest::newRow("GPX, +07:00: UTC") << QStringList{"--format", "gpx", "--local-time-offset", "SURVEY=+07:00",
                                                     "SURVEY", "-"}
                                      << 0
                                      << QByteArray(gpx)
                                             .replace("TIME", "<time>2019-03-15T22:44:38Z</time>\n    ")
                                             .replace("DATE", utc)
                                      << QByteArray();
    // This format has no place for a local time, so the row is left out, with advice on how to
    // keep it.
    QTest::newRow("WiGLE CSV: left out, counted")
        << QStringList{"--format", "wigle", "SURVEY", "-"} << 0 << wigleHead
        << QByteArray("1 observation in local time left out (give the file's offset from UTC)\n");
    // The option joined with "=" has a second "=" inside its value; the first ends the option's
    // name and the value is still FILE=+HH:MM.
    QTest::newRow("WiGLE CSV, +07:00: in UTC")
        << QStringList{"--format", "wigle", "--local-time-offset=SURVEY=+07:00", "SURVEY", "-"} << 0
        << wigleHead + row << QByteArray();
    // An offset for a file that is not read counts as bad usage, code 2, and not as a failed run.
    QTest::newRow("offset of a file not read") << QStringList{"--local-time-offset", "other.csv=+07:00", "SURVEY", "-"}
                                               << 2 << QByteArray()
                                               << QByteArray("--local-time-offset names other.csv, which is not one "
                                                             "of the surveys\n");
    QTest::newRow("offset without minutes") << QStringList{"--local-time-offset", "SURVEY=+7", "SURVEY", "-"} << 2
                                            << QByteArray()
                                            << QByteArray("Bad value for --local-time-offset: \"SURVEY=+7\" (expected "
                                                          "FILE=+HH:MM, from -14:00 to +14:00)\n");
    // One minute beyond the limit of fourteen hours.
    QTest::newRow("offset beyond 14 hours") << QStringList{"--local-time-offset", "SURVEY=-14:01", "SURVEY", "-"} << 2
                                            << QByteArray()
                                            << QByteArray("Bad value for --local-time-offset: \"SURVEY=-14:01\" "
                                                          "(expected FILE=+HH:MM, from -14:00 to +14:00)\n");
}

// A WiGLE app CSV before release 2.78 holds the phone's local times: never
// written as UTC unless the file's offset is given.
void TestConvert::localTimes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const QString survey = QStringLiteral("wigle-app-2.26.csv");
    // SURVEY is replaced inside longer arguments too, such as SURVEY=+07:00.
    arguments.replaceInStrings(QStringLiteral("SURVEY"), survey);
    err.replace("SURVEY", survey.toUtf8());
    const Run run = Convert(arguments, {}, kData);
    QCOMPARE(run.exitCode, exitCode);
    // After a bad option the usage text follows the message, so only the start of standard error
    // is compared.
    if (exitCode == 2) {
        QVERIFY(run.err.startsWith(err));
        return;
    }
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
}

void TestConvert::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString small = kData + "/small.txt";
    QTest::newRow("no arguments") << QStringList{};
    QTest::newRow("no output") << QStringList{small};
    QTest::newRow("list without a survey") << QStringList{"--list"};
    // Standard input can be read just once, so "-" may stand for one survey only.
    QTest::newRow("standard input twice") << QStringList{"-", small, "-", "out.txt"};
    QTest::newRow("list: standard input twice") << QStringList{"--list", "-", "-"};
    QTest::newRow("unknown format") << QStringList{"--format", "shp", small, "out.txt"};
    QTest::newRow("unknown selection") << QStringList{"--points", "best", small, "out.txt"};
    // One above 5, the size the map tests use.
    QTest::newRow("size too large") << QStringList{"--size", "6", small, "out.txt"};
    QTest::newRow("size not a number") << QStringList{"--size", "big", small, "out.txt"};
    QTest::newRow("unknown colour") << QStringList{"--color", "pink", small, "out.txt"};
    QTest::newRow("unknown option") << QStringList{"--bogus", small, "out.txt"};
}

void TestConvert::badUsage()
{
    QFETCH(QStringList, arguments);
    const Run run = Convert(arguments);
    // Code 2 sets wrong usage apart from a run that failed, which gives 1. Both usage lines must
    // be printed, the one for writing and the one for listing.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains(" [options] SURVEY... OUTPUT\n"));
    QVERIFY(run.err.contains(" --list [--points P] SURVEY...\n"));
    QCOMPARE(run.out, QByteArray());
}

// filters.csv and filters.txt read as one: open24 (Open, 2.4 GHz, -50
// dBm), wpa2on5 (WPA2, 5 GHz by its frequency, -75), wepweak (WEP, 2.4,
// -90), wpa3dual (WPA3, 2.4 at -80 and 5 at -70), wpa (WPA, 5, -71); quiet
// (Encrypted, 2.4, no signal measured), nochannel (Open, no band, -60).
void TestConvert::filtersUntick_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("written");  // SSIDs, sorted

    // The seven networks of the two files, in the order the test sorts them.
    const QStringList all{"nochannel", "open24", "quiet", "wepweak", "wpa", "wpa2on5", "wpa3dual"};
    QTest::newRow("no filter") << QStringList{} << all;
    QTest::newRow("open") << QStringList{"--security", "open"} << QStringList{"nochannel", "open24"};
    // Names may be written in either case, and a comma list takes the union of its classes.
    QTest::newRow("wpa2 and WPA3, one argument")
        << QStringList{"--security=wpa2,WPA3"} << QStringList{"wpa2on5", "wpa3dual"};
    // Finds only the network known to be encrypted in some way; those with a known class such as
    // WEP or WPA2 do not count as "encrypted" here.
    QTest::newRow("encrypted: the privacy bit alone") << QStringList{"--security", "encrypted"}
                                                      << QStringList{"quiet"};
    // The second option adds to the first instead of replacing it.
    QTest::newRow("--security twice adds up")
        << QStringList{"--security", "wep", "--security", "wpa"} << QStringList{"wepweak", "wpa"};
    // wpa3dual was heard on both bands and so appears here and in the row for 5 GHz.
    QTest::newRow("2.4 GHz") << QStringList{"--band", "2.4"} << QStringList{"open24", "quiet", "wepweak", "wpa3dual"};
    QTest::newRow("5 GHz, one argument") << QStringList{"--band=5"} << QStringList{"wpa", "wpa2on5", "wpa3dual"};
    // Naming every band is not the same as no filter: nochannel has no known band and drops out.
    QTest::newRow("every band: the unknown one is left out")
        << QStringList{"--band", "2.4,5,6"} << QStringList{"open24", "quiet", "wepweak", "wpa", "wpa2on5", "wpa3dual"};
    QTest::newRow("6 GHz: none") << QStringList{"--band", "6"} << QStringList{};
    // "-70" begins with a dash but must be taken as the value, not as another option. The limit is
    // inclusive: wpa3dual reaches exactly -70, while wpa at -71 needs the row after next.
    QTest::newRow("--min-dbm -70, two arguments")
        << QStringList{"--min-dbm", "-70"} << QStringList{"nochannel", "open24", "wpa3dual"};
    QTest::newRow("--min-dbm=-70") << QStringList{"--min-dbm=-70"} << QStringList{"nochannel", "open24", "wpa3dual"};
    QTest::newRow("--min-dbm -71") << QStringList{"--min-dbm", "-71"}
                                   << QStringList{"nochannel", "open24", "wpa", "wpa3dual"};
    // The lowest limit allowed still drops quiet, which has no measured signal at all.
    QTest::newRow("-200: every measured signal")
        << QStringList{"--min-dbm", "-200"} << QStringList{"nochannel", "open24", "wepweak", "wpa", "wpa2on5", "wpa3dual"};
    // Different filters must all be met. WPA3 and open allow three networks, 5 GHz leaves wpa3dual
    // of them, and its -70 dBm is above -75.
    QTest::newRow("all three") << QStringList{"--security", "wpa3,open", "--band", "5", "--min-dbm", "-75"}
                               << QStringList{"wpa3dual"};
    // The same as "open" above without open24, which the address excludes.
    QTest::newRow("with --exclude") << QStringList{"--exclude", "02:00:00:00:00:01", "--security", "open"}
                                    << QStringList{"nochannel"};
}

void TestConvert::filtersUntick()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, written);

    QTemporaryDir dir;
    const QString output = dir.filePath("out.txt");
    // Strongest writes one line for each access point, so the labels can be compared as a list
    // without repeats.
    const Run run = Convert(options + QStringList{"--points", "strongest", kData + "/filters.csv",
                                                  kData + "/filters.txt", output});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QStringList got;
    // In the old format the label is the third field, number 2 counted from 0, and it starts with
    // a blank that trimmed() takes off. The empty piece after the last newline is skipped.
    for (const QByteArray& line : ReadFile(output).split('\n')) {
        if (!line.isEmpty())
            got << QString::fromLatin1(line).section(QLatin1Char(','), 2, 2).trimmed();
    }
    got.sort();
    QCOMPARE(got, written);
}

// A WiGLE survey: "zero" heard with RSSI 0 (no reading) and at -120 dBm,
// "positive" only with a positive RSSI, "real" at -60 dBm. --min-dbm goes by
// the readings alone, and Strongest writes the reading.
void TestConvert::minimumDbmGoesByReadings_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("written");

    // Written at 51.501, where -120 dBm was read, and not at 51.5, where the RSSI was 0: Strongest
    // prefers a real reading, however weak, to none.
    const QByteArray zero = "51.501,-0.121, zero,12,0,1\r\n";
    const QByteArray positive = "51.6,-0.13, positive,12,0,1\r\n";
    const QByteArray real = "51.7,-0.14, real,12,0,1\r\n";
    // Without the filter an access point that has no reading is still written.
    QTest::newRow("no filter") << QStringList{} << positive + real + zero;
    // Every reading passes the lowest limit, so what is missing here, "positive", is missing for
    // want of a reading.
    QTest::newRow("--min-dbm -200: every access point with a reading") << QStringList{"--min-dbm", "-200"}
                                                                       << real + zero;
    // A signal equal to the limit passes; one dBm more, in the next row, leaves just "real".
    QTest::newRow("--min-dbm -120") << QStringList{"--min-dbm", "-120"} << real + zero;
    QTest::newRow("--min-dbm -119") << QStringList{"--min-dbm", "-119"} << real;
    // Neither an RSSI of 0 nor a positive one counts as a reading of at least 0 dBm, so the map is
    // empty and the run still succeeds.
    QTest::newRow("--min-dbm 0") << QStringList{"--min-dbm", "0"} << QByteArray();
}

void TestConvert::minimumDbmGoesByReadings()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    const QString survey = dir.filePath("readings.csv");
    QFile file(survey);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("WigleWifi-1.4,appRelease=2.26\n"
               "MAC,SSID,AuthMode,FirstSeen,Channel,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
               "AccuracyMeters,Type\n"
               "aa:00:00:00:00:01,zero,[ESS],2024-05-01 09:15:00,6,0,51.5,-0.12,0,0,WIFI\n"
               "aa:00:00:00:00:01,zero,[ESS],2024-05-01 09:15:10,6,-120,51.501,-0.121,0,0,WIFI\n"
               "aa:00:00:00:00:02,positive,[ESS],2024-05-01 09:15:20,6,20,51.6,-0.13,0,0,WIFI\n"
               "aa:00:00:00:00:03,real,[ESS],2024-05-01 09:15:30,6,-60,51.7,-0.14,0,0,WIFI\n");
    file.close();
    const QString output = dir.filePath("out.txt");
    const Run run = Convert(options + QStringList{"--points", "strongest", survey, output});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadFile(output), written);
}

void TestConvert::badFilterValues_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("message");

    // The three endings tell what is accepted. Each row joins one of them to the value quoted as
    // it was typed.
    const QByteArray classes = " (expected a comma list of open, wep, wpa, wpa2, wpa3, encrypted, unknown, bluetooth, ble)\n";
    const QByteArray bands = " (expected a comma list of 2.4, 5, 6)\n";
    const QByteArray dbm = " (expected a whole number of dBm from -200 to 0)\n";
    QTest::newRow("unknown class") << QStringList{"--security", "wpa4"}
                                   << "Bad value for --security: \"wpa4\"" + classes;
    QTest::newRow("no class") << QStringList{"--security="} << "Bad value for --security: \"\"" + classes;
    QTest::newRow("empty name in the list") << QStringList{"--security", "open,,wep"}
                                            << "Bad value for --security: \"open,,wep\"" + classes;
    // The message quotes the bad value, though a good one came before it.
    QTest::newRow("a good and a bad --security") << QStringList{"--security", "open", "--security", "opne"}
                                                 << "Bad value for --security: \"opne\"" + classes;
    // A decimal comma makes this a list of "2" and "4", neither of which is a band.
    QTest::newRow("2,4") << QStringList{"--band", "2,4"} << "Bad value for --band: \"2,4\"" + bands;
    QTest::newRow("band with its unit") << QStringList{"--band=5GHz"} << "Bad value for --band: \"5GHz\"" + bands;
    QTest::newRow("below -200") << QStringList{"--min-dbm", "-201"} << "Bad value for --min-dbm: \"-201\"" + dbm;
    QTest::newRow("above 0") << QStringList{"--min-dbm=1"} << "Bad value for --min-dbm: \"1\"" + dbm;
    QTest::newRow("a fraction") << QStringList{"--min-dbm", "-70.5"} << "Bad value for --min-dbm: \"-70.5\"" + dbm;
    QTest::newRow("not a number") << QStringList{"--min-dbm", "strong"} << "Bad value for --min-dbm: \"strong\"" + dbm;
    // --min-dbm takes the next argument whatever it looks like, so "--band" is quoted as its
    // value.
    QTest::newRow("an option for a value") << QStringList{"--min-dbm", "--band", "5"}
                                           << "Bad value for --min-dbm: \"--band\"" + dbm;
    // The level is compared as text: 0.95 and even 095 are refused, although one means the same
    // share and the other the same number.
    const QByteArray levels = " (expected 68 or 95)\n";
    QTest::newRow("confidence 90") << QStringList{"--confidence", "90"} << "Bad value for --confidence: \"90\"" + levels;
    QTest::newRow("confidence with its unit") << QStringList{"--confidence=95%"}
                                              << "Bad value for --confidence: \"95%\"" + levels;
    QTest::newRow("confidence as a share") << QStringList{"--confidence", "0.95"}
                                           << "Bad value for --confidence: \"0.95\"" + levels;
    QTest::newRow("confidence with a leading zero") << QStringList{"--confidence", "095"}
                                                    << "Bad value for --confidence: \"095\"" + levels;
    QTest::newRow("no confidence") << QStringList{"--confidence="} << "Bad value for --confidence: \"\"" + levels;
}

// --confidence 68 is the default; 95 writes the 95 % radius, and either is
// accepted with every point selection.
void TestConvert::confidenceLevels_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("sameAs");  // options that write the same bytes
    QTest::addColumn<QByteArray>("level");    // in every description with a radius; empty: none

    const QStringList kml{"--format", "kml"};
    const QStringList estimated = kml + QStringList{"--points", "estimated"};
    // The same run is made without and with the option; equal bytes prove the default.
    QTest::newRow("the default is 68") << estimated << estimated + QStringList{"--confidence", "68"}
                                       << QByteArray(" m (68 %)");
    QTest::newRow("95") << estimated + QStringList{"--confidence", "95"}
                        << estimated + QStringList{"--confidence=95"} << QByteArray(" m (95 %)");
    // Strongest writes places where a network was seen, which have no radius, so the option is
    // accepted and has no effect.
    QTest::newRow("95 with Strongest changes nothing") << kml + QStringList{"--points", "strongest", "--confidence", "95"}
                                                      << kml + QStringList{"--points", "strongest"} << QByteArray();
}

void TestConvert::confidenceLevels()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, sameAs);
    QFETCH(QByteArray, level);

    QTemporaryDir dir;
    const QString survey = QStringLiteral(BRISOLDE_TEST_DATA "/export/survey-estimated.txt");
    const Run run = Convert(options + QStringList{survey, dir.filePath("a.kml")});
    QCOMPARE(run.exitCode, 0);
    const Run same = Convert(sameAs + QStringList{survey, dir.filePath("b.kml")});
    QCOMPARE(same.exitCode, 0);
    const QByteArray written = ReadFile(dir.filePath("a.kml"));
    QCOMPARE(written, ReadFile(dir.filePath("b.kml")));
    // Counts the descriptions that give a radius. The level must occur just as often, so none may
    // lack it or show another.
    const qsizetype radii = written.count(", within about ");
    if (level.isEmpty()) {
        QCOMPARE(radii, 0);
        return;
    }
    QVERIFY(radii > 0);
    QCOMPARE(written.count(level), radii);
}

// A bad value is named with its option; nothing is read or written.
void TestConvert::badFilterValues()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, message);

    QTemporaryDir dir;
    const QString output = dir.filePath("out.txt");
    const Run run = Convert(options + QStringList{kData + "/filters.csv", output});
    QCOMPARE(run.exitCode, 2);
    // Only the first line is the message; the usage text after it is checked on its own.
    QCOMPARE(run.err.left(run.err.indexOf('\n') + 1), message);
    QVERIFY(run.err.contains(" [options] SURVEY... OUTPUT\n"));
    QCOMPARE(run.out, QByteArray());
    // A good survey was given, so only the bad option can have kept the file from being written.
    QVERIFY(!QFile::exists(output));
}

void TestConvert::fileNamesAreBytes()
{
    // Names that are not UTF-8 reach the system byte for byte, in messages too.
    QTemporaryDir dir;
    const std::string folder = Native(dir.path());
    // The byte E9 alone is not valid UTF-8. The dot after it is no hex digit, so the escape ends
    // where it should.
    const std::string survey = folder + "/in\xe9.txt";
    const std::string output = folder + "/caf\xe9.txt";
    // Copied under a plain name first and then renamed with the system call, which takes the bytes
    // as they are; a Qt name could not be relied on to carry them.
    QVERIFY(QFile::copy(kData + "/small.txt", QFile::decodeName((folder + "/plain.txt").c_str())));
    QCOMPARE(rename((folder + "/plain.txt").c_str(), survey.c_str()), 0);

    int status;
    QByteArray out, err;
    // ConverterProcess instead of Convert, because QProcess takes its arguments as QString.
    ConverterProcess(Launch{{survey, output}, {}}).Finish(status, out, err);
    QCOMPARE(err, QByteArray());
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // The output has exactly the name that was asked for, and no second file with a changed name
    // exists.
    QCOMPARE(Names(folder), (std::vector<std::string>{"caf\xe9.txt", "in\xe9.txt"}));
    QCOMPARE(ReadFile(output), QByteArray("40.7000000,-73.9000000, cafe,12,0,0\r\n"
                                          "40.7100000,-73.9100000, linksys,12,4,3\r\n"
                                          "40.7564200,-73.9834100, linksys,12,3,2\r\n"));

    // The failing name must come back in the message with the same byte in it.
    const std::string missing = folder + "/gone\xe9.txt";
    ConverterProcess(Launch{{missing, output}, {}}).Finish(status, out, err);
    QCOMPARE(WEXITSTATUS(status), 1);
    QCOMPARE(err, QByteArray::fromStdString("Cannot open file " + missing + "\n") + SystemReason(ENOENT));
    // QTemporaryDir cannot remove names it cannot decode.
    unlink(survey.c_str());
    unlink(output.c_str());
}

void TestConvert::fullFileSystemKeepsOldFile()
{
    FullFileSystem fs;
    if (!fs.Mount())
        QSKIP("needs root and permission to mount a tmpfs");
    // The old map is written while there is still room; Fill then takes the rest, so the new one
    // cannot be stored.
    const QString output = fs.Path() + "/map.txt";
    {
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous contents\r\n");
    }
    QVERIFY(fs.Fill());
    const Run run = Convert({kData + "/small.txt", output});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("Cannot create file %1\n%2\n").arg(output, Reason(ENOSPC)).toLocal8Bit());
    QCOMPARE(ReadFile(output), QByteArray("previous contents\r\n"));
    // Besides the filler only the old map remains, so the failed save removed what it had begun.
    QCOMPARE(Names(Native(fs.Path())), (std::vector<std::string>{"filler", "map.txt"}));
}

void TestConvert::devicesAreWrittenInPlace_data()
{
    QTest::addColumn<unsigned>("device");
    QTest::addColumn<int>("exitCode");
    // On Linux these numbers are those of /dev/null, which takes everything, and /dev/full, where
    // each write fails with ENOSPC.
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
    // Fails without the right to make device nodes, so ordinary users skip the test.
    if (mknod(Native(node).c_str(), S_IFCHR | 0666, device) != 0)
        QSKIP("making a device node needs root");
    const Run run = Convert({kData + "/small.txt", node});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, exitCode ? QStringLiteral("Cannot create file %1\n%2\n").arg(node, Reason(ENOSPC)).toLocal8Bit()
                               : QByteArray());
    // A save that puts a new file in the place of the old name would turn the node into a regular
    // file. Type and device number show it is still the same kind of node.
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
        // Large enough that the save has megabytes to write before it is interrupted.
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
    ConverterProcess converter(Launch{{survey, output}, SaveHooks(true, true)});
    QVERIFY(converter.WaitForStop());
    // The old map and the temporary file. Without this check the test would pass even if the hook
    // had stopped the converter before the file was made.
    QCOMPARE(Names(folder).size(), std::size_t(2));
    // A stopped process does not handle a signal yet; it stays pending. SIGCONT then wakes the
    // converter, which meets the signal before it can commit.
    kill(converter.Pid(), signal);
    kill(converter.Pid(), SIGCONT);

    int status;
    QByteArray out, err;
    converter.Finish(status, out, err);
    // The converter must clean up and still die of the signal itself, so that a shell sees the
    // true cause; a normal exit would fail here.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signal);
    // The temporary file is gone and the old map is whole.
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
    // The local variable hides the function of the same name, hence ::pipe below.
    if (pipe) {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        // The writer is a process of its own because a pipe holds little: the test itself would
        // block in write while it should wait for the converter.
        writer = fork();
        if (writer == 0) {
            // `yes` of comment lines, until the reader goes away.
            std::signal(SIGPIPE, SIG_DFL);
            close(ends[0]);
            char lines[65536];
            // Each pair is a comment mark and a newline, so the input looks like a survey that
            // goes on for ever without a record.
            for (std::size_t i = 0; i < sizeof lines; i += 2) {
                lines[i] = '#';
                lines[i + 1] = '\n';
            }
            while (write(ends[1], lines, sizeof lines) > 0) {
            }
            _exit(0);
        }
        // The writer now holds the only write end in use, and the test keeps just the end the
        // converter reads from.
        close(ends[1]);
        input = ends[0];
    }
    int status;
    QByteArray out, err;
    // The limit is 2 to the power of 30 bytes, 1 GiB of address space, so the endless input is
    // stopped there and not by the memory of the machine.
    ConverterProcess(Launch{{survey, output}, {}, input, rlim_t(1) << 30}).Finish(status, out, err);
    if (pipe) {
        // The writer is killed and waited for, so that no process outlives the test.
        close(input);
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    // Running out of memory must end as an ordinary error with a message and code 1, not as a
    // crash.
    QCOMPARE(err, QByteArray::fromStdString("Cannot open file " + survey + ": out of memory\n"));
    QCOMPARE(out, QByteArray());
    QCOMPARE(Names(Native(dir.path())), std::vector<std::string>{});
}

void TestConvert::outputOverASurveyIsRefused_data()
{
    // Run in a folder of surveys: a.txt (the scanner's), b.csv (WiGLE), a.txt.gz,
    // link.txt (a symbolic link to a.txt) and hard.txt (a hard link to it).
    // %DIR% stands for the folder's path.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");     // the file on standard input; empty for none
    QTest::addColumn<QString>("appendTo");  // the file standard output appends to; empty for none
    QTest::addColumn<QString>("survey");    // as the message names it

    // Each row reaches the same file by another way. The message always names the survey as it was
    // given, not the output.
    QTest::newRow("the same name") << QStringList{"a.txt", "a.txt"} << "" << "" << "a.txt";
    QTest::newRow("./ before the name") << QStringList{"a.txt", "./a.txt"} << "" << "" << "a.txt";
    QTest::newRow("absolute survey, relative output")
        << QStringList{"%DIR%/a.txt", "a.txt"} << "" << "" << "%DIR%/a.txt";
    QTest::newRow("a symbolic link to the survey") << QStringList{"a.txt", "link.txt"} << "" << "" << "a.txt";
    // Two names for one file with nothing in common as paths, so comparing names or resolving
    // links cannot find it; the files' identity must be compared.
    QTest::newRow("a hard link of the survey") << QStringList{"hard.txt", "a.txt"} << "" << "" << "hard.txt";
    QTest::newRow("KML over a WiGLE file") << QStringList{"--format", "kml", "b.csv", "b.csv"} << "" << "" << "b.csv";
    QTest::newRow("over the second survey") << QStringList{"a.txt", "b.csv", "%DIR%/b.csv"} << "" << "" << "b.csv";
    QTest::newRow("a gzip survey") << QStringList{"a.txt.gz", "a.txt.gz"} << "" << "" << "a.txt.gz";
    // The survey has no name here, as it comes through an open descriptor. The file behind
    // standard input has to be compared with the output.
    QTest::newRow("standard input is the survey") << QStringList{"-", "a.txt"} << "a.txt" << "" << "-";
    // The output is "-", but the shell's ">>" could have tied it to the survey; writing would add
    // the map to the file being read.
    QTest::newRow("standard output appends to the survey") << QStringList{"a.txt", "-"} << "" << "a.txt" << "a.txt";
    QTest::newRow("/dev/stdout appends to the survey")
        << QStringList{"b.csv", "/dev/stdout"} << "" << "b.csv" << "b.csv";
    QTest::newRow("/dev/stdout appends to standard input's file")
        << QStringList{"-", "/dev/stdout"} << "a.txt" << "a.txt" << "-";
}

// "brisolde-convert a.txt a.txt" once replaced the survey with its map.
void TestConvert::outputOverASurveyIsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, appendTo);
    QFETCH(QString, survey);
    QTemporaryDir dir;
    const QByteArray small = ReadFile(kData + "/small.txt");
    WriteFile(dir.filePath("a.txt"), small);
    WriteFile(dir.filePath("b.csv"), ReadFile(kData + "/wigle.csv"));
    WriteFile(dir.filePath("a.txt.gz"), Gzip(small));
    // The target is relative, so the link leads to the a.txt beside it.
    QVERIFY(QFile::link("a.txt", dir.filePath("link.txt")));
    QCOMPARE(link(Native(dir.filePath("a.txt")).c_str(), Native(dir.filePath("hard.txt")).c_str()), 0);
    // Compared at the end, it covers every survey and both links, and shows any extra file.
    const QMap<QString, QByteArray> before = Contents(dir.path());

    arguments.replaceInStrings("%DIR%", dir.path());
    survey.replace("%DIR%", dir.path());
    std::vector<std::string> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(Native(argument));
    // Opened by the test as a shell would for "<" and ">>". O_APPEND without truncation leaves the
    // survey as it is until something is written.
    const int in = input.isEmpty() ? -1 : open(Native(dir.filePath(input)).c_str(), O_RDONLY);
    const int out = appendTo.isEmpty() ? -1 : open(Native(dir.filePath(appendTo)).c_str(), O_WRONLY | O_APPEND);
    ConverterProcess converter(Launch{bytes, {}, in, 0, out, Native(dir.path())});
    QByteArray err;
    const int exitCode = converter.Finish(err);
    for (const int fd : {in, out})
        if (fd >= 0)
            close(fd);

    QCOMPARE(exitCode, 1);
    // The WiGLE file's summary may come first.
    const QByteArray message = "Cannot write the map file over the survey " + QFile::encodeName(survey) + "\n";
    // The refusal must come from the check itself; a failure to create the file would also give
    // code 1, but for another reason.
    QVERIFY2(err.endsWith(message) && !err.contains("Cannot create"), err.constData());
    QCOMPARE(Contents(dir.path()), before);
}

void TestConvert::standardOutputNamesKeepTheirNature_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("pipe");  // standard output is a pipe, else appends to a file
    // Four spellings of standard output: the converter's own "-", two system paths and a link of
    // the test's that leads to one of them.
    for (const char* output : {"-", "/dev/stdout", "/dev/fd/1", "to-stdout"}) {
        QTest::addRow("%s appended to a file", output) << output << false;
        QTest::addRow("%s into a pipe", output) << output << true;
    }
}

// "brisolde-convert a.txt /dev/stdout >> log.txt" once replaced the log;
// into a pipe, /dev/stdout could not be created.
void TestConvert::standardOutputNamesKeepTheirNature()
{
    QFETCH(QString, output);
    QFETCH(bool, pipe);
    QTemporaryDir dir;
    QVERIFY(QFile::link("/dev/stdout", dir.filePath("to-stdout")));
    const QString log = dir.filePath("log.txt");
    WriteFile(log, "log line\n");
    // The inode shows later whether the log was written to or exchanged for a new file of the same
    // name.
    const ino_t logInode = StatOf(log).st_ino;

    int ends[2] = {-1, -1};
    int out;
    if (pipe) {
        // The write end becomes the converter's standard output, and the test reads the other end
        // after the converter has finished.
        QCOMPARE(::pipe(ends), 0);
        out = ends[1];
    } else {
        out = open(Native(log).c_str(), O_WRONLY | O_APPEND);
    }
    ConverterProcess converter(Launch{{Native(kData + "/small.txt"), Native(output)}, {}, -1, 0, out,
                                      Native(dir.path())});
    // Closed once the converter has its own copy. Left open, the write end here would keep the
    // pipe from ever reaching its end.
    close(out);
    QByteArray err;
    const int exitCode = converter.Finish(err);
    QCOMPARE(err, QByteArray());
    QCOMPARE(exitCode, 0);
    if (pipe) {
        // The whole map is three short lines, far less than a pipe holds, so the converter can
        // finish before anyone reads and one read gets everything.
        QByteArray received(4096, '\0');
        const ssize_t n = read(ends[0], received.data(), size_t(received.size()));
        close(ends[0]);
        received.resize(n > 0 ? n : 0);
        QCOMPARE(received, kSmallMap);
        QCOMPARE(ReadFile(log), QByteArray("log line\n"));
    } else {
        QCOMPARE(ReadFile(log), "log line\n" + kSmallMap);
        // The same inode and the old line in front: the map was appended to the log itself.
        QCOMPARE(StatOf(log).st_ino, logInode);
    }
    QCOMPARE(Names(Native(dir.path())), (std::vector<std::string>{"log.txt", "to-stdout"}));
}

void TestConvert::linkPlantedInStickyFolder_data()
{
    // The second column tells whether the link leads to an existing file; a dangling link must not
    // be used to create one either.
    QTest::addColumn<bool>("othersLink");  // the link is another user's
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("another user's link to a file") << true << true;
    QTest::newRow("another user's link to a file not there yet") << true << false;
    QTest::newRow("one's own link is followed") << false << true;
}

// In a sticky folder anyone may write (/tmp), another user's link named as
// the output must not send the map over the file it leads to, whether or
// not the system's protection of such links (fs.protected_symlinks) is on.
void TestConvert::linkPlantedInStickyFolder()
{
    QFETCH(bool, othersLink);
    QFETCH(bool, targetExists);
    const Nobody nobody = FindNobody();
    // Giving a link to another user takes root, and there must be such a user.
    if (geteuid() != 0 || !nobody.Known)
        QSKIP("needs root and the user nobody");
    QTemporaryDir dir;
    const QString shared = dir.filePath("shared");
    const QString home = dir.filePath("home");
    QVERIFY(QDir(dir.path()).mkdir("shared") && QDir(dir.path()).mkdir("home"));
    // Everyone may write, and the leading 1 is the sticky bit, by which users may remove only
    // their own entries, as in /tmp.
    QCOMPARE(chmod(Native(shared).c_str(), 01777), 0);
    const QString victim = home + "/victim";
    if (targetExists)
        WriteFile(victim, "the victim's data\n");
    const QString link = shared + "/out.kml";
    QVERIFY(QFile::link(victim, link));
    // lchown changes the owner of the link itself; chown would follow it to the victim.
    if (othersLink)
        QCOMPARE(lchown(Native(link).c_str(), nobody.User, nobody.Group), 0);
    const QMap<QString, QByteArray> sharedBefore = Contents(shared);
    const QMap<QString, QByteArray> homeBefore = Contents(home);
    const ino_t victimInode = StatOf(victim).st_ino;

    ConverterProcess converter(Launch{{"--format", "kml", Native(kData + "/small.txt"), Native(link)}, {}});
    QByteArray err;
    const int exitCode = converter.Finish(err);
    // Holds for both outcomes: the link is still a link to the same target and no temporary file
    // stays beside it.
    QCOMPARE(Contents(shared), sharedBefore);
    if (othersLink) {
        QCOMPARE(exitCode, 1);
        QCOMPARE(err, QStringLiteral("Cannot create file %1\n%2\n").arg(link, Reason(EACCES)).toLocal8Bit());
        // No rename onto the link's target, nothing made beside it.
        QCOMPARE(Contents(home), homeBefore);
        QCOMPARE(StatOf(victim).st_ino, victimInode);
    } else {
        // A link of one's own is followed, so the map lands in the file it leads to while the link
        // remains.
        QCOMPARE(exitCode, 0);
        QVERIFY(ReadFile(victim).startsWith("<?xml"));
    }
}

void TestConvert::folderSwappedBeforeCommit_data()
{
    // Both kinds of temporary file are tried, with and without an old map, because the last step
    // of the save differs between them.
    QTest::addColumn<bool>("namedTemporary");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("new file") << false << false;
    QTest::newRow("new file, named temporary") << true << false;
    QTest::newRow("replaced file") << false << true;
    QTest::newRow("replaced file, named temporary") << true << true;
}

// The save holds its folder: the folder swapped for a link to another one
// while the map is made changes neither where the map goes nor what is left.
void TestConvert::folderSwappedBeforeCommit()
{
    QFETCH(bool, namedTemporary);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("maps") && QDir(dir.path()).mkdir("other"));
    const QString output = dir.filePath("maps/map.txt");
    if (targetExists)
        WriteFile(output, "previous contents\r\n");
    const std::vector<std::string> hooks = SaveHooks(namedTemporary, true);

    ConverterProcess converter(Launch{{Native(kData + "/small.txt"), Native(output)}, hooks});
    // The pause gives a fixed moment for the exchange: the map is made but not yet in place. No
    // timing is involved.
    QVERIFY(converter.WaitForStop());
    // The folder moves away and its old path becomes a link to "other". A save that looked the
    // path up again would now write there.
    QCOMPARE(rename(Native(dir.filePath("maps")).c_str(), Native(dir.filePath("moved")).c_str()), 0);
    QVERIFY(QFile::link("other", dir.filePath("maps")));
    kill(converter.Pid(), SIGCONT);
    QByteArray err;
    QCOMPARE(converter.Finish(err), 0);
    QCOMPARE(err, QByteArray());
    // The map is in the folder that was open when the save began, under its new name, with no
    // temporary file left; "other" stays empty.
    QCOMPARE(Names(Native(dir.filePath("moved"))), std::vector<std::string>{"map.txt"});
    QCOMPARE(ReadFile(dir.filePath("moved/map.txt")), kSmallMap);
    QCOMPARE(Names(Native(dir.filePath("other"))), std::vector<std::string>{});
}

void TestConvert::temporaryIsPrivateUntilCommit_data()
{
    QTest::addColumn<bool>("namedTemporary");
    QTest::addColumn<int>("oldMode");  // -1: a new file
    QTest::addColumn<int>("expected");  // under umask 022
    // A new file gets what the umask leaves of 0666, so 022 gives 0644. A replaced file keeps its
    // old mode: 0640 in one row and, for a mode the umask would not produce, 0604 in the last.
    QTest::newRow("new file") << false << -1 << 0644;
    QTest::newRow("new file, named temporary") << true << -1 << 0644;
    QTest::newRow("replaced 0640 file") << false << 0640 << 0640;
    QTest::newRow("replaced 0604 file, named temporary") << true << 0604 << 0604;
}

// Nobody else may read the map while it is made, whatever its final mode.
void TestConvert::temporaryIsPrivateUntilCommit()
{
    QFETCH(bool, namedTemporary);
    QFETCH(int, oldMode);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString folder = dir.filePath("maps");
    QVERIFY(QDir(dir.path()).mkdir("maps"));
    const QString output = folder + "/map.txt";
    if (oldMode >= 0) {
        WriteFile(output, "previous contents\r\n");
        QCOMPARE(chmod(Native(output).c_str(), static_cast<mode_t>(oldMode)), 0);
    }
    const std::vector<std::string> hooks = SaveHooks(namedTemporary, true);
    Launch launch{{Native(kData + "/small.txt"), Native(output)}, hooks};
    // Set for the converter alone, so the expected modes do not depend on the umask the tests are
    // started with.
    launch.Umask = 022;
    ConverterProcess converter(launch);
    QVERIFY(converter.WaitForStop());

    // The temporary file: by its name in the folder, or, unnamed, among the
    // converter's open files.
    QString temporary;
    // A named temporary is simply the one other file in the folder.
    if (namedTemporary) {
        for (const std::string& name : Names(Native(folder)))
            if (name != "map.txt")
                temporary = folder + '/' + QFile::decodeName(name.c_str());
    } else {
        // An unnamed one shows only in /proc, where each open descriptor is a link to its file.
        const std::string fds = "/proc/" + std::to_string(converter.Pid()) + "/fd/";
        for (const std::string& fd : Names(fds)) {
            char target[4096];
            // readlink adds no closing zero, so the text is taken by the length it returns.
            const ssize_t n = readlink((fds + fd).c_str(), target, sizeof target);
            const QByteArray held(target, n > 0 ? n : 0);
            // Linux shows a file without a name as a path in its folder followed by " (deleted)".
            // The path in /proc is kept, since stat can reach the open file through it.
            if (held.startsWith(QFile::encodeName(folder) + '/') && held.endsWith(" (deleted)"))
                temporary = QFile::decodeName((fds + fd).c_str());
        }
    }
    QVERIFY(!temporary.isEmpty());
    struct stat info;
    // stat and not lstat, so that the link in /proc is followed to the file itself.
    QCOMPARE(stat(Native(temporary).c_str(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0600);
    // The size proves that the complete map is already there while only the owner may read it; the
    // final mode comes after the pause.
    QCOMPARE(qint64(info.st_size), qint64(kSmallMap.size()));

    kill(converter.Pid(), SIGCONT);
    QByteArray err;
    QCOMPARE(converter.Finish(err), 0);
    QCOMPARE(int(StatOf(output).st_mode & 07777), expected);
    QCOMPARE(Names(Native(folder)), std::vector<std::string>{"map.txt"});
}

void TestConvert::longOutputNames_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("namedTemporary");
    QTest::addColumn<int>("error");
    // 255 bytes is the longest name the usual Linux file systems take, so there is no room to make
    // a temporary name by adding to it.
    QTest::newRow("255 bytes, new file") << 255 << false << false << 0;
    QTest::newRow("255 bytes, new file, named temporary") << 255 << false << true << 0;
    QTest::newRow("255 bytes, replaced file") << 255 << true << false << 0;
    QTest::newRow("255 bytes, replaced file, named temporary") << 255 << true << true << 0;
    // One byte more is refused by the system, and its reason must be passed on.
    QTest::newRow("256 bytes") << 256 << false << false << int(ENAMETOOLONG);
}

// The temporary file's name once grew past the 255 bytes a name may have.
void TestConvert::longOutputNames()
{
    QFETCH(int, length);
    QFETCH(bool, exists);
    QFETCH(bool, namedTemporary);
    QFETCH(int, error);
    QTemporaryDir dir;
    // The four bytes of ".txt" are part of the count: 251 letters and the ending make 255.
    const std::string name = std::string(std::size_t(length) - 4, 'm') + ".txt";
    const QString output = dir.filePath(QString::fromStdString(name));
    if (exists)
        WriteFile(output, "previous contents\r\n");
    const std::vector<std::string> hooks = SaveHooks(namedTemporary, false);

    ConverterProcess converter(Launch{{Native(kData + "/small.txt"), Native(output)}, hooks});
    QByteArray err;
    const int exitCode = converter.Finish(err);
    if (error) {
        QCOMPARE(exitCode, 1);
        QCOMPARE(err, QStringLiteral("Cannot create file %1\n%2\n").arg(output, Reason(error)).toLocal8Bit());
        // The name could not be used, and no temporary file was left under a shorter one.
        QCOMPARE(Names(Native(dir.path())), std::vector<std::string>{});
    } else {
        QCOMPARE(err, QByteArray());
        QCOMPARE(exitCode, 0);
        QCOMPARE(ReadFile(output), kSmallMap);
        QCOMPARE(Names(Native(dir.path())), std::vector<std::string>{name});
    }
}

void TestConvert::replacedFileKeepsOwner_data()
{
    QTest::addColumn<bool>("namedTemporary");
    QTest::newRow("unnamed temporary") << false;
    QTest::newRow("named temporary") << true;
}

// Saving as root over another user's file once made the file root's.
void TestConvert::replacedFileKeepsOwner()
{
    QFETCH(bool, namedTemporary);
    const Nobody nobody = FindNobody();
    if (geteuid() != 0 || !nobody.Known)
        QSKIP("needs root and the user nobody");
    QTemporaryDir dir;
    const QString output = dir.filePath("map.txt");
    WriteFile(output, "previous contents\r\n");
    // Owner, group and a mode unlike the usual 0644 are set, so each can be seen to survive.
    QCOMPARE(chown(Native(output).c_str(), nobody.User, nobody.Group), 0);
    QCOMPARE(chmod(Native(output).c_str(), 0640), 0);
    const std::vector<std::string> hooks = SaveHooks(namedTemporary, false);

    ConverterProcess converter(Launch{{Native(kData + "/small.txt"), Native(output)}, hooks});
    QByteArray err;
    QCOMPARE(converter.Finish(err), 0);
    QCOMPARE(ReadFile(output), kSmallMap);
    const struct stat info = StatOf(output);
    // The map has new contents but the old owner, group and mode, whichever kind of temporary file
    // was used.
    QCOMPARE(info.st_uid, nobody.User);
    QCOMPARE(info.st_gid, nobody.Group);
    QCOMPARE(int(info.st_mode & 07777), 0640);
}

void TestConvert::unwritableTargetIsRefused_data()
{
    QTest::addColumn<bool>("readOnlyMount");  // else a folder of nobody's, the converter running as nobody
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("nobodysFile");    // the old file belongs to nobody, else to root
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("error");
    // The owner could rename a new file over this one, as that needs only the folder. The save
    // must look at the file's own permission and refuse.
    QTest::newRow("one's own read-only file") << false << true << true << 0444 << int(EACCES);
    // Here too the folder would allow the exchange, but nobody may not write root's file.
    QTest::newRow("another user's file in one's own folder") << false << true << false << 0644 << int(EACCES);
    // The counterpart that must succeed, so the refusals above are not just the result of running
    // as nobody.
    QTest::newRow("one's own writable file") << false << true << true << 0644 << 0;
    QTest::newRow("a file on a read-only mount") << true << true << false << 0644 << int(EROFS);
    QTest::newRow("a new file on a read-only mount") << true << false << false << 0644 << int(EROFS);
}

// The save refuses what ">" refuses, with the system's reason.
void TestConvert::unwritableTargetIsRefused()
{
    QFETCH(bool, readOnlyMount);
    QFETCH(bool, exists);
    QFETCH(bool, nobodysFile);
    QFETCH(int, mode);
    QFETCH(int, error);
    const Nobody nobody = FindNobody();
    if (geteuid() != 0 || !nobody.Known)
        QSKIP("needs root and the user nobody");
    QTemporaryDir dir;
    FullFileSystem fs;
    QString folder = dir.filePath("home");
    if (readOnlyMount) {
        if (!fs.Mount())
            QSKIP("needs permission to mount a tmpfs");
        folder = fs.Path();
    } else {
        // QTemporaryDir makes its folder for the owner alone. Opened to 0755, it lets nobody reach
        // the survey and the output inside.
        QCOMPARE(chmod(Native(dir.path()).c_str(), 0755), 0);
        QVERIFY(QDir(dir.path()).mkdir("home"));
        QCOMPARE(chown(Native(folder).c_str(), nobody.User, nobody.Group), 0);
    }
    const QString survey = dir.filePath("survey.txt");
    // A copy that nobody may read; the fixtures' folder might not be open to that user.
    WriteFile(survey, ReadFile(kData + "/small.txt"));
    QCOMPARE(chmod(Native(survey).c_str(), 0644), 0);
    const QString output = folder + "/map.txt";
    if (exists) {
        // Contents first, then the mode and the owner. On the small file system this must also
        // come before it is made read-only.
        WriteFile(output, "previous contents\r\n");
        QCOMPARE(chmod(Native(output).c_str(), static_cast<mode_t>(mode)), 0);
        if (nobodysFile)
            QCOMPARE(chown(Native(output).c_str(), nobody.User, nobody.Group), 0);
    }
    if (readOnlyMount)
        QVERIFY(fs.MakeReadOnly());

    Launch launch{{Native(survey), Native(output)}, {}};
    // On the read-only mount the converter stays root, so the refusal comes from the mount and not
    // from a permission.
    launch.AsNobody = !readOnlyMount;
    ConverterProcess converter(launch);
    QByteArray err;
    const int exitCode = converter.Finish(err);
    if (error) {
        QCOMPARE(exitCode, 1);
        QCOMPARE(err, QStringLiteral("Cannot create file %1\n%2\n").arg(output, Reason(error)).toLocal8Bit());
        // The old map is whole, or the new one was never made, and the folder holds nothing else.
        QCOMPARE(ReadFile(output), exists ? QByteArray("previous contents\r\n") : QByteArray("<missing>"));
        QCOMPARE(Names(Native(folder)), exists ? std::vector<std::string>{"map.txt"} : std::vector<std::string>{});
    } else {
        QCOMPARE(err, QByteArray());
        QCOMPARE(exitCode, 0);
        QCOMPARE(ReadFile(output), kSmallMap);
    }
}

void TestConvert::limitsAreTold_data()
{
    // Surveys made by the test: one.txt and two.txt hold a survey of S bytes,
    // one.gz and two.gz the same packed; six-a.txt and six-b.txt six lines.
    // The read limit is 1.5 S.
    QTest::addColumn<QStringList>("surveys");
    QTest::addColumn<QString>("lineLimit");  // empty: none set
    QTest::addColumn<QByteArray>("err");
    // Two times S is more than 1.5 S, and the first file alone is below it, so the second is the
    // one named.
    QTest::newRow("plain files together pass the read limit")
        << QStringList{"one.txt", "two.txt"} << "" << QByteArray("Cannot open file two.txt: out of memory\n");
    // The bytes after unpacking count: packed, the two files together are far smaller than the
    // limit.
    QTest::newRow("gzip files unpack past the read limit together")
        << QStringList{"one.gz", "two.gz"} << "" << QByteArray("Cannot open file two.gz: out of memory\n");
    QTest::newRow("a plain file, then a gzip file") << QStringList{"one.txt", "two.gz"} << ""
                                                     << QByteArray("Cannot open file two.gz: out of memory\n");
    // S alone is below 1.5 S, which shows that the limit is not simply refusing gzip.
    QTest::newRow("one gzip file within the limit") << QStringList{"one.gz"} << "" << QByteArray();
    // Six and six lines make twelve: one too many for 11, and just allowed for 12 in the next row,
    // so the limit itself is still permitted.
    QTest::newRow("lines together pass the line limit")
        << QStringList{"six-a.txt", "six-b.txt"} << "11"
        << QByteArray("Cannot open file six-b.txt: more than 11 lines\n");
    QTest::newRow("lines as many as the line limit") << QStringList{"six-a.txt", "six-b.txt"} << "12" << QByteArray();
}

// What all the surveys of one run take together is limited; the file that
// passes a limit is named before it is parsed.
void TestConvert::limitsAreTold()
{
    QFETCH(QStringList, surveys);
    QFETCH(QString, lineLimit);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    const QByteArray small = ReadFile(kData + "/small.txt");
    // The survey with its three records repeated twenty times more, without a second header, so
    // that it packs well.
    const QByteArray survey = small + small.mid(small.indexOf('\n') + 1).repeated(20);
    // small.txt has four lines, and two comments bring it to six; the next line checks this, as
    // the line limits depend on it.
    const QByteArray sixLines = small + "# end\n# end\n";
    QCOMPARE(sixLines.count('\n'), 6);
    for (const char* name : {"one.txt", "two.txt"})
        WriteFile(dir.filePath(name), survey);
    for (const char* name : {"one.gz", "two.gz"})
        WriteFile(dir.filePath(name), Gzip(survey));
    for (const char* name : {"six-a.txt", "six-b.txt"})
        WriteFile(dir.filePath(name), sixLines);
    std::vector<std::string> arguments{"--list"};
    for (const QString& name : surveys)
        arguments.push_back(Native(name));
    // A hook lowers the limit to one and a half times the survey, so a few kilobytes are enough to
    // pass it.
    std::vector<std::string> hooks{"BRISOLDE_TEST_HOOK_READ_LIMIT=" + std::to_string(survey.size() * 3 / 2)};
    if (!lineLimit.isEmpty())
        hooks.push_back("BRISOLDE_TEST_HOOK_LINE_LIMIT=" + Native(lineLimit));

    ConverterProcess converter(Launch{arguments, hooks, -1, 0, -1, Native(dir.path())});
    int status;
    QByteArray out, printed;
    converter.Finish(status, out, printed);
    QCOMPARE(printed, err);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), err.isEmpty() ? 0 : 1);
    // The list is printed exactly when nothing went wrong; a file over the limit leaves no partial
    // list.
    QCOMPARE(out.isEmpty(), !err.isEmpty());
}

// The file a record, a message or a description names was once held in 16
// bits: the 65,537th file was named as the 65,536th.
void TestConvert::moreThan65535FilesAreNamedRightly()
{
    QTemporaryDir dir;
    std::vector<std::string> arguments{"--format", "kml"};
    // Empty files named 00000 to 65535. Each is a valid survey without observations, so they only
    // take up places in the numbering.
    for (int i = 0; i < 65536; ++i) {
        const std::string name = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')).toStdString();
        const int fd = open((Native(dir.path()) + '/' + name).c_str(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        close(fd);
        arguments.push_back(name);
    }
    // Counted from 0 this file has number 65536, the first that does not fit in 16 bits.
    arguments.push_back("65536");
    arguments.push_back("out.kml");
    // The only file with contents, so each observation and message must name it.
    WriteFile(dir.filePath("65536"), ReadFile(kData + "/wigle.csv"));

    // Run in the folder itself, so the names stay five characters long; with full paths the
    // arguments could pass the size the system allows.
    ConverterProcess converter(Launch{arguments, {}, -1, 0, -1, Native(dir.path())});
    QByteArray err;
    QCOMPARE(converter.Finish(err), 0);
    QCOMPARE(err, QByteArray("2 observations without a GPS fix left out\n"
                             "2 Bluetooth and cell rows skipped\n"
                             "1 unreadable row skipped (first in 65536 at line 8)\n"));
    const QByteArray kml = ReadFile(dir.filePath("out.kml"));
    // The descriptions in the map must name the right file too, and not its neighbour.
    QVERIFY(kml.contains("File: 65536"));
    QVERIFY(!kml.contains("File: 65535"));
}

namespace {

// Home is 100 m around 47.5 N 91 W: "near" is seen there and away, "home"
// only there; "Cabin_NoMap" asks not to be mapped. The window's tests read
// it too.
const QString kPrivacySurvey = QStringLiteral(BRISOLDE_TEST_DATA "/shell/privacy.csv");

}  // namespace

// The exclusions through the converter's options: the list and the summary
// lines on standard error.
void TestConvert::exclusions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("areasFile");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("summary");
    const QByteArray near = "00:00:00:00:00:01  6 near\n";
    const QByteArray home = "00:00:00:00:00:02  6 home\n";
    const QByteArray cabin = "00:00:00:00:00:03  6 Cabin_NoMap\n";
    const QByteArray guest = "00:00:00:00:00:04  6 Guest-5G\n";
    const QByteArray far = "00:00:00:00:00:05  6 far\n";
    const QByteArray noMap = "1 access point that asks not to be mapped left out\n";
    // With no option given, the network whose name ends in _NoMap is left out and counted.
    QTest::newRow("none: _nomap left out") << QStringList{} << QByteArray() << QByteArray(far + guest + home + near)
                                           << noMap;
    QTest::newRow("--keep-nomap") << QStringList{"--keep-nomap"} << QByteArray()
                                  << QByteArray(cabin + far + guest + home + near) << QByteArray();
    // The area removes observations, not networks: "home" loses its only one and vanishes, while
    // "near" loses one of its own and stays through the one seen elsewhere.
    QTest::newRow("--exclude-area") << QStringList{"--exclude-area", "47.5,-91,100"} << QByteArray()
                                    << QByteArray(far + guest + near)
                                    << QByteArray("2 observations in excluded areas left out\n" + noMap);
    // Both options add up: two observations at home from the file and one at the guest house from
    // the argument, so Guest-5G goes as well. The comment and the blank line in the file are
    // passed over.
    QTest::newRow("--exclude-areas, repeated with --exclude-area")
        << QStringList{"--exclude-areas", "%AREAS%", "--exclude-area", "47.8,-91,1,Guest house"}
        << QByteArray("# home\n\n47.5,-91,100,Home\n") << QByteArray(far + near)
        << QByteArray("3 observations in excluded areas left out\n" + noMap);
    // "?" stands for one character and "*" for any run, so the patterns match Guest-5G and
    // Cabin_NoMap in spite of the letter case. --keep-nomap makes sure that the second goes by its
    // name pattern.
    QTest::newRow("--exclude-ssid, letter case and wildcards")
        << QStringList{"--keep-nomap", "--exclude-ssid", "guest-?g", "--exclude-ssid", "*_NOMAP"} << QByteArray()
        << QByteArray(far + home + near) << QByteArray("2 access points excluded by name left out\n");
}

void TestConvert::exclusions()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, areasFile);
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, summary);
    QTemporaryDir dir;
    // Written for each row, empty where the options do not name it.
    WriteFile(dir.filePath("areas.txt"), areasFile);
    options.replaceInStrings("%AREAS%", dir.filePath("areas.txt"));
    const Run run = Convert(QStringList{"--list"} + options + QStringList{kPrivacySurvey});
    QCOMPARE(run.err, summary);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, list);
}

// A bad area stops the run before anything is read or written.
void TestConvert::badAreas_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("areasFile");
    QTest::addColumn<QByteArray>("message");
    const QStringList fromFile{"--exclude-areas", "%AREAS%"};
    QTest::newRow("file: two fields") << fromFile << QByteArray("# home\n47.5,-91,100\n\n47.5,-91\n")
                                      << QByteArray("Bad area in %AREAS% at line 4: expected lat,lon,radius_m[,name]");
    // One metre more than the largest radius.
    QTest::newRow("file: radius over 100 km") << fromFile << QByteArray("47.5,-91,100001,far\n")
                                              << QByteArray("Bad area in %AREAS% at line 1: expected lat,lon,radius_m[,name]");
    QTest::newRow("file: decimal commas") << fromFile << QByteArray("47,5;-91,0;100\n")
                                          << QByteArray("Bad area in %AREAS% at line 1: expected lat,lon,radius_m[,name]");
    QTest::newRow("file missing") << QStringList{"--exclude-areas", "%AREAS%.missing"} << QByteArray()
                                  << QByteArray("Cannot open file %AREAS%.missing\n") + SystemReason(ENOENT).chopped(1);
    // An area from the command line is quoted itself, as it has no file or line.
    QTest::newRow("argument: latitude over 90") << QStringList{"--exclude-area", "91,0,10"} << QByteArray()
                                                << QByteArray("Bad area 91,0,10: expected lat,lon,radius_m[,name]");
}

void TestConvert::badAreas()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, areasFile);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    WriteFile(dir.filePath("areas.txt"), areasFile);
    WriteFile(dir.filePath("out.kml"), "previous contents");
    options.replaceInStrings("%AREAS%", dir.filePath("areas.txt"));
    const Run run = Convert(options + QStringList{kPrivacySurvey, dir.filePath("out.kml")});
    // Code 2, as for other wrong options, but with the message alone: here the usage text does not
    // follow.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, message.replace("%AREAS%", QFile::encodeName(dir.filePath("areas.txt"))) + '\n');
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(ReadFile(dir.filePath("out.kml")), QByteArray("previous contents"));
}

// Three access points each heard on rings around its centre: "inside" has an
// area at its centre, "reach" one whose edge passes 1 m from it, "clear" one
// 290 m away; no observation lies in an area.
void TestConvert::placedInAreas_data()
{
    QTest::addColumn<QString>("points");
    for (const char* points : {"all", "first", "strongest", "best-snr", "estimated"})
        QTest::newRow(points) << QString::fromLatin1(points);
}

void TestConvert::placedInAreas()
{
    QFETCH(QString, points);
    QTemporaryDir dir;
    // The areas in order: 30 m at the centre of "inside", then two of 10 m, near "reach" and well
    // away from "clear".
    const QStringList areas{"--exclude-area", "47.5,-91,30",      "--exclude-area", "47.5100914,-90.999944,10",
                            "--exclude-area", "47.522698,-91,10"};
    const QString survey = QStringLiteral(BRISOLDE_TEST_DATA "/survey/placed-in-areas.csv");
    const Run list = Convert(QStringList{"--list", "--points", points} + areas + QStringList{survey});
    // The single line also proves that no observation was counted as lying in an area; both
    // networks go because of where they are placed. The result must be the same for each way to
    // choose points.
    QCOMPARE(list.err, QByteArray("2 access points placed in excluded areas left out\n"));
    QCOMPARE(list.out, QByteArray("00:00:00:00:00:03  6 clear\n"));
    const Run run =
        Convert(QStringList{"--points", points, "--format", "wigle"} + areas + QStringList{survey, dir.filePath("out.csv")});
    QByteArray said = "2 access points placed in excluded areas left out\n";
    // Estimated adds its own note for this format, after the line about the areas.
    if (points == QLatin1String("estimated"))
        said += "WiGLE CSV holds observations as recorded: estimated places are not written\n";
    QCOMPARE(run.err, said);
    QCOMPARE(run.exitCode, 0);
    const QByteArray written = ReadFile(dir.filePath("out.csv"));
    // The file is checked by address: the list and the written map must leave out the same two
    // networks.
    QVERIFY(written.contains("00:00:00:00:00:03,clear,"));
    QVERIFY(!written.contains("00:00:00:00:00:01"));
    QVERIFY(!written.contains("00:00:00:00:00:02"));
}

// Placed at the estimate, an access point without one is written as
// Strongest writes it, and the converter says so after the save.
void TestConvert::estimateNotes_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<QByteArray>("err");
    const QByteArray one = "1 access point without an estimate is written as Strongest writes it\n";
    QTest::newRow("estimated") << QStringLiteral("estimated") << one;
    QTest::newRow("strongest: nothing to tell") << QStringLiteral("strongest") << QByteArray();
    // The words are split at the blank, so one column carries an extra option. The list writes no
    // places, hence no note.
    QTest::newRow("estimated, with the list") << QStringLiteral("estimated --list") << QByteArray();
}

void TestConvert::estimateNotes()
{
    QFETCH(QString, points);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    // "none" has no signal reading (WiGLE's RSSI 0); "some" has three.
    const QByteArray survey =
        "WigleWifi-1.6,appRelease=2.80,model=x,release=14,device=x,display=x,board=x,brand=x,star=Sol,body=3,"
        "subBody=0\n"
        "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
        "AccuracyMeters,RCOIs,MfgrId,Type\n"
        "00:00:00:00:00:01,none,[ESS],2024-05-01 10:00:01,6,2437,0,47.5,-91,0,5,,,WIFI\n"
        "00:00:00:00:00:02,some,[ESS],2024-05-01 10:00:02,6,2437,-60,47.501,-91,0,5,,,WIFI\n"
        "00:00:00:00:00:02,some,[ESS],2024-05-01 10:00:03,6,2437,-62,47.5011,-91,0,5,,,WIFI\n"
        "00:00:00:00:00:02,some,[ESS],2024-05-01 10:00:04,6,2437,-64,47.5012,-91,0,5,,,WIFI\n";
    QStringList arguments = points.split(' ');
    // Gives, for example, --points estimated --list, and then the format and "-" for the survey on
    // standard input.
    arguments.prepend("--points");
    const bool listOnly = arguments.contains("--list");
    arguments << "--format" << "geojson" << "-";
    if (!listOnly)
        arguments << dir.filePath("out.geojson");
    const Run run = Convert(arguments, survey);
    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, 0);
    if (!listOnly) {
        const QByteArray written = ReadFile(dir.filePath("out.geojson"));
        // Where Strongest puts it: where it was seen.
        QVERIFY(written.contains("{\"type\":\"Point\",\"coordinates\":[-91,47.5]}"));
    }
}

void TestConvert::bluetoothInEveryFormat_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("count");

    // wigle-bluetooth.csv: linksys (Wi-Fi), two observations of headphones
    // (BT), one of a watch (BLE) and a GSM cell.
    QTest::newRow("WiGLE CSV, Type BT") << QStringList{"--format", "wigle"} << QByteArray(",,,BT\n") << 2;
    // The row is written as it was read: channel 0, an empty frequency and "Misc [LE]" in place of
    // Wi-Fi security.
    QTest::newRow("WiGLE CSV, a BLE row as read, without channel or frequency")
        << QStringList{"--format", "wigle"}
        << QByteArray("\nD4:AA:00:00:00:02,Watch,Misc [LE],2024-05-01 12:00:02,0,,-75,40.7203000,-73.9203000,10,5,,,BLE\n")
        << 1;
    QTest::newRow("WiGLE CSV, Wi-Fi as before") << QStringList{"--format", "wigle"} << QByteArray(",,,WIFI\n") << 1;
    // The security and the kind are both told. The two headphone observations match; the watch has
    // a kind of its own in the next row.
    QTest::newRow("GeoJSON, bluetooth")
        << QStringList{"--format", "geojson"} << QByteArray(R"("security":"Bluetooth","kind":"bluetooth","signal_dbm")")
        << 2;
    QTest::newRow("GeoJSON, ble") << QStringList{"--format", "geojson"}
                                  << QByteArray(R"("security":"BLE","kind":"ble","signal_dbm":-75)") << 1;
    QTest::newRow("GeoJSON, wifi") << QStringList{"--format", "geojson"}
                                   << QByteArray(R"("security":"WEP","kind":"wifi",)") << 1;
    QTest::newRow("GPX, type Bluetooth") << QStringList{"--format", "gpx"} << QByteArray("<type>Bluetooth</type>") << 2;
    // The description goes from the address straight to the security, with no line for a channel.
    QTest::newRow("GPX, type BLE, no channel")
        << QStringList{"--format", "gpx"}
        << QByteArray("<desc>SSID: Watch\nMAC: D4:AA:00:00:00:02\nSecurity: BLE\nSignal: -75 dBm\n") << 1;
    // One folder for each class: the Wi-Fi network's, Bluetooth and BLE.
    QTest::newRow("KML, a folder each") << QStringList{"--format", "kml"} << QByteArray("<Folder>\n    <name>") << 3;
    QTest::newRow("KML, folder Bluetooth")
        << QStringList{"--format", "kml"} << QByteArray("<Folder>\n    <name>Bluetooth</name>") << 1;
    QTest::newRow("KML, folder BLE") << QStringList{"--format", "kml"}
                                     << QByteArray("<Folder>\n    <name>BLE</name>") << 1;
    // These older formats have no symbol for Bluetooth, so the points look like those of a Wi-Fi
    // network without the WEP mark.
    QTest::newRow("Street Atlas old, Wi-Fi's symbols")
        << QStringList{"--format", "old"} << QByteArray("\n40.7203000,-73.9203000, Watch,12,3,2\r\n") << 1;
    QTest::newRow("Street Atlas new, Wi-Fi's symbols")
        << QStringList{"--format", "new"} << QByteArray(", Jo's Headphones,Map Pin\r\n") << 2;
    QTest::newRow("PCX5, Wi-Fi's symbol") << QStringList{"--format", "pcx5", "--points", "strongest"}
                                          << QByteArray(" Watch                                    0.00000e+00        2")
                                          << 1;
}

void TestConvert::bluetoothInEveryFormat()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, element);
    QFETCH(int, count);

    const Run run = Convert(QStringList{"--bluetooth"} + options + QStringList{kData + "/wigle-bluetooth.csv", "-"});
    QCOMPARE(run.exitCode, 0);
    // Only the GSM cell is skipped now, and the message is worded for what is left: with Bluetooth
    // read, it speaks of cells and other radios.
    QCOMPARE(run.err, QByteArray("1 cell and other radio row skipped\n"));
    QCOMPARE(run.out.count(element), count);
}

void TestConvert::bluetoothOffWritesAsBefore_data()
{
    QTest::addColumn<QString>("format");
    for (const char* format : {"old", "new", "pcx5", "kml", "gpx", "geojson", "wigle"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

void TestConvert::bluetoothOffWritesAsBefore()
{
    QFETCH(QString, format);

    // Without --bluetooth the file writes as the same file without its
    // Bluetooth rows, byte for byte.
    const QByteArray survey = ReadFile(kData + "/wigle-bluetooth.csv");
    QByteArray wifiOnly;
    // Bluetooth rows are known by their last field. The GSM row stays in, as both ways of reading
    // skip it.
    for (const QByteArray& line : survey.split('\n')) {
        if (!line.isEmpty() && !line.endsWith(",BT") && !line.endsWith(",BLE"))
            wifiOnly += line + '\n';
    }
    // Makes sure that something was taken out; otherwise the comparison below would hold a file
    // against itself.
    QVERIFY(wifiOnly.size() < survey.size());
    QTemporaryDir dir;
    // The same file name in another folder, because some formats write the survey's name into the
    // document.
    QFile file(dir.filePath("wigle-bluetooth.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(wifiOnly) == wifiOnly.size());
    file.close();

    const Run off = Convert({"--format", format, kData + "/wigle-bluetooth.csv", "-"});
    const Run before = Convert({"--format", format, file.fileName(), "-"});
    QCOMPARE(off.exitCode, 0);
    // Two of headphones, one of a watch and the GSM cell make four. The other run has fewer rows
    // to skip, so only the output of the two is compared.
    QCOMPARE(off.err, QByteArray("4 Bluetooth and cell rows skipped\n"));
    QVERIFY(!off.out.isEmpty());
    QCOMPARE(off.out, before.out);
    // The Wi-Fi-only file read with --bluetooth differs only where GeoJSON
    // tells each feature's kind.
    const Run on = Convert({"--bluetooth", "--format", format, file.fileName(), "-"});
    // For GeoJSON the one Wi-Fi feature now carries its kind, so the bytes differ there by design.
    if (format == QLatin1String("geojson"))
        QCOMPARE(on.out.count(R"("kind":"wifi")"), 1);
    else
        QCOMPARE(on.out, before.out);
}

// Supplies main with an application object that needs no display. The class is declared in this
// source file, so the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
