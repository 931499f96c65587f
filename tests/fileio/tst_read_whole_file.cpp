// Reading whole files, pipes and devices, within the read limit; a read that
// waits can be cancelled; surveys read together share the limit.

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "read_whole_file.h"
#include "survey_file.h"

using namespace brisolde;

namespace {

// The cases are sized from this limit of 1048576 bytes, small enough that a test can write a file
// or feed a pipe one byte past it.
constexpr std::size_t kLimit = std::size_t(1) << 20;

// What a row of reads() puts at the path before reading. Only File and Pipe use the row's size;
// the other three ignore it.
enum class Source { File, Pipe, EndlessDevice, Missing, Folder };

// Repeats seven bytes that include CR, LF and NUL, so a read that translated line ends or stopped
// at a NUL would not compare equal. No power of two is a multiple of seven, so a block of such a
// size put in the wrong place shows up too.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = "#\r\n\0N 1"[i % 7];
    return bytes;
}

#ifndef _WIN32
// Writes the bytes into the FIFO once a reader has opened it.
void FeedFifo(const std::string& fifo, const std::string& bytes)
{
    // Blocks until the other end is opened for reading, which is why this function runs on its own
    // thread.
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0)
        return;
    // write() may take fewer bytes than offered, so each round goes on from where the last one
    // stopped.
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            break;  // the reader gave up
        at += static_cast<std::size_t>(n);
    }
    // Closing the only writing end is what gives the reader its end of file.
    close(fd);
}
#endif

}  // namespace

// Qt Test runs initTestCase() first and cleanupTestCase() last, and calls each _data() slot to
// fill the table for the test of the same name.
class TestReadWholeFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void reads_data();
    void reads();
    void waitingReadIsCancelled();
    void surveysShareOneLimit_data();
    void surveysShareOneLimit();
};

void TestReadWholeFile::initTestCase()
{
    // A reader that stops early must not end the test through SIGPIPE.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Has to be in place before the first read, since the expected statuses in both tables are
    // worked out from kLimit.
    SetReadLimitForTesting(kLimit);
}

void TestReadWholeFile::cleanupTestCase()
{
    SetReadLimitForTesting(0);
}

void TestReadWholeFile::reads_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<ReadStatus>("status");
    QTest::addColumn<int>("error");
    const qsizetype limit = static_cast<qsizetype>(kLimit);
    QTest::newRow("file") << Source::File << qsizetype(1000) << ReadStatus::Ok << 0;
    QTest::newRow("empty file") << Source::File << qsizetype(0) << ReadStatus::Ok << 0;
    QTest::newRow("file as large as the limit") << Source::File << limit << ReadStatus::Ok << 0;
    QTest::newRow("file above the limit") << Source::File << limit + 1 << ReadStatus::OutOfMemory << ENOMEM;
    // A pipe cannot tell its size beforehand, so the 1048476 bytes have to be gathered as they
    // arrive.
    QTest::newRow("pipe, the buffer grows") << Source::Pipe << limit - 100 << ReadStatus::Ok << 0;
    QTest::newRow("pipe as large as the limit") << Source::Pipe << limit << ReadStatus::Ok << 0;
    QTest::newRow("pipe above the limit") << Source::Pipe << limit + 1 << ReadStatus::OutOfMemory << ENOMEM;
    QTest::newRow("endless device") << Source::EndlessDevice << qsizetype(0) << ReadStatus::OutOfMemory << ENOMEM;
    QTest::newRow("missing file") << Source::Missing << qsizetype(0) << ReadStatus::CannotOpen << ENOENT;
    QTest::newRow("a folder") << Source::Folder << qsizetype(0) << ReadStatus::CannotOpen << EISDIR;
}

void TestReadWholeFile::reads()
{
    QFETCH(Source, source);
    QFETCH(qsizetype, size);
    QFETCH(ReadStatus, status);
    QFETCH(int, error);
    QTemporaryDir dir;
    const std::string bytes = Pattern(static_cast<std::size_t>(size));
    std::string path = QFile::encodeName(dir.filePath("survey.txt")).toStdString();
    std::thread feeder;
#ifdef _WIN32
    if (source == Source::Pipe || source == Source::EndlessDevice)
        QSKIP("Windows has neither FIFOs in folders nor /dev/zero");
#endif
    switch (source) {
    case Source::File: {
        // The QFile lives only in this block: its destructor flushes and closes it, so the bytes
        // are on disk before ReadWholeFile() opens the path.
        QFile file(QFile::decodeName(path.c_str()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes.data(), size), size);
        break;
    }
    case Source::Pipe:
#ifndef _WIN32
        // The FIFO must exist before the feeder starts, or its open for writing would create no
        // FIFO and fail. A failed check here returns while no thread is running yet.
        QCOMPARE(mkfifo(path.c_str(), 0600), 0);
        feeder = std::thread(FeedFifo, path, bytes);
#endif
        break;
    case Source::EndlessDevice:
        path = "/dev/zero";
        break;
    case Source::Missing:
        break;
    case Source::Folder:
        path = QFile::encodeName(dir.path()).toStdString();
        break;
    }

    const ReadResult read = ReadWholeFile(path);
    // Joined before the checks below, because a failing QCOMPARE returns from the function and
    // destroying a joinable std::thread ends the program.
    if (feeder.joinable())
        feeder.join();
    QCOMPARE(read.Status, status);
    QCOMPARE(read.Error, error);
    if (status == ReadStatus::Ok)
        QCOMPARE(read.Bytes.view(), std::string_view(bytes));
}

// A FIFO that nobody writes held the window's open, and so its exit, for
// ever: opening it no longer waits, and the read ends once cancelled.
void TestReadWholeFile::waitingReadIsCancelled()
{
#ifdef _WIN32
    QSKIP("Windows has no FIFOs in folders");
#else
    QTemporaryDir dir;
    const std::string fifo = QFile::encodeName(dir.filePath("fifo")).toStdString();
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    // Declared ahead of the thread and the options that refer to it, so that it outlives both;
    // atomic because two threads use it.
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel] {
        // The delay gives the read time to be waiting already when the flag is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    QElapsedTimer clock;
    clock.start();
    ReadOptions options;
    options.Cancel = &cancel;
    const ReadResult read = ReadWholeFile(fifo, options);
    // As in reads(), the join comes before any check that can return early.
    canceller.join();
    QCOMPARE(read.Status, ReadStatus::Cancelled);
    // The flag is set after about 200 ms, which leaves some 1800 ms of slack for a slow machine.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
#endif
}

void TestReadWholeFile::surveysShareOneLimit_data()
{
    QTest::addColumn<QList<qsizetype>>("sizes");  // -1: a missing file
    QTest::addColumn<ReadStatus>("status");
    // Index of the file expected to fail; the rows that end in Ok give 0, which is not compared.
    QTest::addColumn<int>("failed");
    const qsizetype limit = static_cast<qsizetype>(kLimit);
    QTest::newRow("within the limit together") << QList<qsizetype>{limit / 2, limit / 2} << ReadStatus::Ok << 0;
    // 524288 + 524289 is 1048577, one byte too many, so the failure belongs to index 1 although a
    // third file follows.
    QTest::newRow("the second passes what the first left")
        << QList<qsizetype>{limit / 2, limit / 2 + 1, 10} << ReadStatus::OutOfMemory << 1;
    QTest::newRow("an empty file once the limit is reached")
        << QList<qsizetype>{limit, 0} << ReadStatus::Ok << 0;
    QTest::newRow("a byte once the limit is reached")
        << QList<qsizetype>{limit, 1} << ReadStatus::OutOfMemory << 1;
    QTest::newRow("a missing file") << QList<qsizetype>{10, -1, 10} << ReadStatus::CannotOpen << 1;
}

void TestReadWholeFile::surveysShareOneLimit()
{
    QFETCH(QList<qsizetype>, sizes);
    QFETCH(ReadStatus, status);
    QFETCH(int, failed);
    QTemporaryDir dir;
    std::vector<std::string> names;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QString path = dir.filePath(QString::number(i));
        // A size of -1 creates nothing, but the name is still added below, so indexes into names
        // and sizes stay in step.
        if (sizes[i] >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const std::string bytes = Pattern(static_cast<std::size_t>(sizes[i]));
            QCOMPARE(file.write(bytes.data(), sizes[i]), sizes[i]);
        }
        names.push_back(QFile::encodeName(path).toStdString());
    }

    const SurveyFilesRead read = ReadSurveyFiles(names);
    QCOMPARE(read.Status, status);
    if (status != ReadStatus::Ok) {
        QCOMPARE(read.Failed, std::size_t(failed));
        return;
    }
    // Inputs and Identities are expected in the order of the names passed in. Sizes are compared
    // here, not contents, and each identity is checked against one taken afresh from the path.
    QCOMPARE(read.Inputs.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        QCOMPARE(read.Inputs[i].Name, names[i]);
        QCOMPARE(qsizetype(read.Inputs[i].Bytes.size()), sizes[qsizetype(i)]);
        QVERIFY(SameFile(read.Identities[i], IdentityOfFile(names[i])));
    }
}

QTEST_GUILESS_MAIN(TestReadWholeFile)
#include "tst_read_whole_file.moc"
