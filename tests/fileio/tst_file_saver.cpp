// The save layer: a save leaves either the complete new file or the old one
// untouched, whichever step fails; devices, FIFOs and the process's own
// descriptors are written in place; links stay links; permission bits are
// kept; the file a save writes is known by its identity.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "file_identity.h"
#include "file_saver.h"
#include "full_file_system.h"

using namespace brisolde;

namespace {

// Runs FileSaver step by step (Open, Put, Commit) and through the one-call SaveWholeFile on real
// files, links, nodes and descriptors. After a save the tests compare the reported errno, the
// bytes on disk and, where a leftover could show, the names in the folder. Each _data function
// fills a table, and the function of the same name without the suffix runs once per row. Faults
// and the choice of a named temporary are set through free functions, not on a saver, so a test
// sets them before it starts the save and cleanup() clears the faults afterwards.
const QByteArray kOldBytes("old contents\r\n");

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The marker "<missing>" keeps a file that is gone apart from one that is there but empty, so a
// comparison with expected bytes fails in a telling way.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Truncates or creates the file. A failed check marks the running test as failed but returns from
// this helper only, so the caller goes on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every name in the folder, hidden ones and nodes included.
QStringList Names(const QString& folder)
{
    // The System filter also lists links whose target does not exist, which QDir otherwise leaves
    // out. Sorting by name gives a fixed order, so callers can compare two lists directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Permission bits, -1 when there is no such file.
int ModeOf(const QString& path)
{
    struct stat info;
    // The mask 07777 drops the file type and keeps the setuid, setgid and sticky bits beside the
    // nine rwx bits. stat() follows links, so a link gives the mode of its target.
    return stat(Native(path).c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The alphabet repeats every 26 bytes, which does not divide 4096: the second 4 KB piece starts at
// 4096 % 26 = 14, the letter 'o'. A lost, doubled or swapped piece therefore changes the content.
std::string Pattern(qsizetype size)
{
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

// Puts the bytes in pieces of 4 KB, as a streaming writer would.
bool SaveInPieces(const QString& path, const std::string& bytes, int& error)
{
    FileSaver saver;
    bool saved = saver.Open(Native(path));
    // The loop ends at the first Put that fails. substr() cuts the last piece short, so 10000
    // bytes would go out as 4096, 4096 and 1808.
    for (std::size_t at = 0; saved && at < bytes.size(); at += 4096)
        saved = saver.Put(std::string_view(bytes).substr(at, 4096));
    // Commit is reached only when Open and each Put succeeded; otherwise the saver goes out of
    // scope uncommitted. The error is read before that, while the saver still exists.
    saved = saved && saver.Commit();
    error = saver.Error();
    return saved;
}

// Rounds up: 1 and 4096 bytes give 1 piece, 16384 give 4 and 4 MB gives 1024. The 4096 must stay
// equal to the step in SaveInPieces, or LastWrite would hit some other write.
int PieceCount(qsizetype size)
{
    return static_cast<int>((size + 4095) / 4096);
}

// What failingStepKeepsOldFile injects. LastWrite and InterruptedWrite both act on the write step:
// the first with the row's own error on the last piece, the second with EINTR on the second write,
// which the save is expected to survive.
enum class Fault { None, LastWrite, InterruptedWrite, Sync, Rename };

}  // namespace

class TestFileSaver : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void fullFileSystemKeepsOldFile_data();
    void fullFileSystemKeepsOldFile();
    void failingStepKeepsOldFile_data();
    void failingStepKeepsOldFile();
    void uncreatableTargets_data();
    void uncreatableTargets();
    void nodesAreWrittenInPlace_data();
    void nodesAreWrittenInPlace();
    void symbolicLinksStay_data();
    void symbolicLinksStay();
    void permissionBits_data();
    void permissionBits();
    void descriptorNamesAreWrittenInPlace_data();
    void descriptorNamesAreWrittenInPlace();
    void targetIdentity_data();
    void targetIdentity();
};

// Qt Test calls this after each row, also when a failed check left the test function early, so a
// fault armed for one row cannot reach the next.
void TestFileSaver::cleanup()
{
    ClearSaveFaultsForTesting();
}

void TestFileSaver::fullFileSystemKeepsOldFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("namedTemporary");
    // Both kinds of temporary file are tried with each size, eight rows in all, from a save of a
    // single piece to one of 1024 pieces.
    for (const bool named : {false, true}) {
        const char* temporary = named ? "named temporary" : "unnamed temporary";
        QTest::addRow("1 byte, %s", temporary) << qsizetype(1) << named;
        QTest::addRow("4 KB, %s", temporary) << qsizetype(4096) << named;
        QTest::addRow("16 KB, %s", temporary) << qsizetype(16384) << named;
        QTest::addRow("4 MB, %s", temporary) << qsizetype(4 << 20) << named;
    }
}

void TestFileSaver::fullFileSystemKeepsOldFile()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, namedTemporary);
    FullFileSystem fs;
    if (!fs.Mount())
        QSKIP("needs root and permission to mount a tmpfs");
    const QString target = fs.Path() + "/map.txt";
    WriteBytes(target, kOldBytes);
    // The old file has to be written before this, as the full file system has no room left for it.
    QVERIFY(fs.Fill());
    ForceNamedTemporaryForTesting(namedTemporary);

    int error = 0;
    QVERIFY(!SaveInPieces(target, Pattern(size), error));
    QCOMPARE(error, ENOSPC);
    QCOMPARE(ReadBytes(target), kOldBytes);
    // "filler" is what Fill() leaves behind. Comparing the whole list makes a leftover temporary
    // file fail the test.
    QCOMPARE(Names(fs.Path()), (QStringList{"filler", "map.txt"}));
}

void TestFileSaver::failingStepKeepsOldFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("namedTemporary");
    QTest::addColumn<int>("error");

    // With these sizes the failing write is number 1, 1, 4 and 1024, so in the larger rows earlier
    // pieces have already been accepted when the error comes.
    for (const qsizetype size : {qsizetype(1), qsizetype(4096), qsizetype(16384), qsizetype(4 << 20)})
        QTest::addRow("last write fails, %lld bytes", static_cast<long long>(size))
            << size << Fault::LastWrite << false << ENOSPC;
    QTest::newRow("last write fails, named temporary") << qsizetype(16384) << Fault::LastWrite << true << EIO;
    QTest::newRow("sync fails") << qsizetype(4096) << Fault::Sync << false << EIO;
    QTest::newRow("sync fails, named temporary") << qsizetype(4096) << Fault::Sync << true << EIO;
    // EXDEV is what rename() gives for a move between file systems; injecting it spares the test a
    // second file system.
    QTest::newRow("rename fails") << qsizetype(4096) << Fault::Rename << false << EXDEV;
    QTest::newRow("rename fails, named temporary") << qsizetype(4096) << Fault::Rename << true << EXDEV;
    // Success rows: the same saves without a lasting fault.
    QTest::newRow("no fault, 4 MB") << qsizetype(4 << 20) << Fault::None << false << 0;
    QTest::newRow("no fault, named temporary") << qsizetype(4 << 20) << Fault::None << true << 0;
    // The expected error is 0 although EINTR is injected: the save must repeat the write and
    // succeed. 16384 bytes make four pieces, so the interrupted second one has others after it.
    QTest::newRow("interrupted write is repeated") << qsizetype(16384) << Fault::InterruptedWrite << false << 0;
}

void TestFileSaver::failingStepKeepsOldFile()
{
    QFETCH(qsizetype, size);
    QFETCH(Fault, fault);
    QFETCH(bool, namedTemporary);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString target = dir.filePath("map.txt");
    WriteBytes(target, kOldBytes);
    // Set with chmod() so that the umask has no say. 0640 differs from the 0644 that a new file
    // gets under the common umask 022, so the last check can tell kept bits from default ones.
    QCOMPARE(chmod(Native(target).c_str(), 0640), 0);
    ForceNamedTemporaryForTesting(namedTemporary);
    switch (fault) {
    case Fault::None:
        break;
    case Fault::LastWrite:
        // The count picks the write that fails, and SaveInPieces makes one Put per piece: for
        // 16384 bytes that is the fourth.
        InjectSaveFaultForTesting(SaveStep::Write, PieceCount(size), error);
        break;
    case Fault::InterruptedWrite:
        InjectSaveFaultForTesting(SaveStep::Write, 2, EINTR);
        break;
    case Fault::Sync:
        InjectSaveFaultForTesting(SaveStep::Sync, 1, error);
        break;
    case Fault::Rename:
        InjectSaveFaultForTesting(SaveStep::Rename, 1, error);
        break;
    }

    const std::string bytes = Pattern(size);
    int reported = -1;
    const bool saved = SaveInPieces(target, bytes, reported);
    // The same checks serve failing and successful rows: the error column decides both whether the
    // save must succeed and which bytes must be found afterwards.
    QCOMPARE(saved, error == 0);
    QCOMPARE(reported, error);
    QCOMPARE(ReadBytes(target), error ? kOldBytes : QByteArray::fromStdString(bytes));
    // Holds for either outcome: a successful save, too, must leave no temporary file beside the
    // target.
    QCOMPARE(Names(dir.path()), QStringList{"map.txt"});
    QCOMPARE(ModeOf(target), 0640);
}

void TestFileSaver::uncreatableTargets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing folder") << "missing/map.txt" << ENOENT;
    QTest::newRow("a folder") << "folder" << EISDIR;
    QTest::newRow("link loop") << "loop" << ELOOP;
}

void TestFileSaver::uncreatableTargets()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    // The link holds its own name, so resolving it leads back to itself and ends in ELOOP.
    QVERIFY(QFile::link("loop", dir.filePath("loop")));
    const QStringList before = Names(dir.path());

    int reported = 0;
    QVERIFY(!SaveWholeFile(Native(dir.filePath(name)), "bytes", &reported));
    QCOMPARE(reported, error);
    QCOMPARE(Names(dir.path()), before);
    // The list of the outer folder would not show a temporary file made inside "folder", so that
    // one is looked at as well.
    QVERIFY(Names(dir.filePath("folder")).isEmpty());
}

void TestFileSaver::nodesAreWrittenInPlace_data()
{
    QTest::addColumn<int>("kind");  // S_IFCHR or S_IFIFO
    QTest::addColumn<unsigned>("device");
    QTest::addColumn<int>("error");
    // The null device takes everything; the full device refuses every write
    // with ENOSPC.
    QTest::newRow("null device") << int(S_IFCHR) << unsigned(makedev(1, 3)) << 0;
    QTest::newRow("full device") << int(S_IFCHR) << unsigned(makedev(1, 7)) << ENOSPC;
    QTest::newRow("fifo") << int(S_IFIFO) << 0u << 0;
}

void TestFileSaver::nodesAreWrittenInPlace()
{
    QFETCH(int, kind);
    QFETCH(unsigned, device);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString node = dir.filePath("node");
    // mknod() takes the file type and the permission bits in one argument. A FIFO needs no root
    // and ignores the device number, so its row also runs where the device rows are skipped.
    if (mknod(Native(node).c_str(), static_cast<mode_t>(kind) | 0644, device) != 0)
        QSKIP("making a device node needs root");
    int reader = -1;
    if (kind == S_IFIFO) {
        // A reader first, so that opening the FIFO for writing goes ahead.
        reader = open(Native(node).c_str(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
    }
    // Nothing reads the FIFO until the save has returned, so the bytes must fit into the pipe's
    // buffer, 64 KB by default on Linux. A much larger pattern would leave the save waiting.
    const std::string bytes = Pattern(10000);

    int reported = 0;
    QCOMPARE(SaveWholeFile(Native(node), bytes, &reported), error == 0);
    QCOMPARE(reported, error);

    struct stat info;
    // lstat() looks at the name itself. Had the save renamed a regular file over the node, the
    // type or the device number would differ.
    QCOMPARE(lstat(Native(node).c_str(), &info), 0);
    QCOMPARE(int(info.st_mode & S_IFMT), kind);
    QCOMPARE(unsigned(info.st_rdev), device);
    QCOMPARE(Names(dir.path()), QStringList{"node"});
    if (reader >= 0) {
        // One byte more than was sent, so that surplus bytes would show as a longer result instead
        // of being cut off.
        std::string received(bytes.size() + 1, '\0');
        const ssize_t n = read(reader, received.data(), received.size());
        close(reader);
        received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        QCOMPARE(received, bytes);
    }
}

void TestFileSaver::symbolicLinksStay_data()
{
    QTest::addColumn<QString>("link");      // the name saved to, in the folder "a"
    QTest::addColumn<QStringList>("links");  // pairs: link name, what it holds
    QTest::addColumn<QString>("target");    // the file that gets the bytes
    QTest::addColumn<bool>("targetExists");
    // A relative link is resolved from the folder that holds the link, so "real.txt" inside
    // a/map.txt means a/real.txt, whatever the working directory is.
    QTest::newRow("link to a file beside it") << "a/map.txt" << QStringList{"a/map.txt", "real.txt"}
                                              << "a/real.txt" << true;
    QTest::newRow("relative link into another folder") << "a/map.txt" << QStringList{"a/map.txt", "../b/real.txt"}
                                                       << "b/real.txt" << true;
    QTest::newRow("absolute link") << "a/map.txt" << QStringList{"a/map.txt", "%DIR%/b/real.txt"} << "b/real.txt"
                                   << true;
    // a/map.txt leads to b/next.txt, whose "real.txt" counts from b, so the bytes belong in
    // b/real.txt. Both links must survive.
    QTest::newRow("chain of two links") << "a/map.txt"
                                        << QStringList{"a/map.txt", "../b/next.txt", "b/next.txt", "real.txt"}
                                        << "b/real.txt" << true;
    QTest::newRow("link to a file not there yet") << "a/map.txt" << QStringList{"a/map.txt", "../b/new.txt"}
                                                  << "b/new.txt" << false;
}

void TestFileSaver::symbolicLinksStay()
{
    QFETCH(QString, link);
    QFETCH(QStringList, links);
    QFETCH(QString, target);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("a"));
    QVERIFY(QDir(dir.path()).mkdir("b"));
    for (qsizetype i = 0; i < links.size(); i += 2) {
        // Expands the fetched copy in place, so the readlink() check further down compares with
        // the final text.
        links[i + 1].replace("%DIR%", dir.path());
        // symlink() stores the text as given and does not need the target to exist, so the links
        // can be made before the file they lead to.
        QCOMPARE(symlink(Native(links[i + 1]).c_str(), Native(dir.filePath(links[i])).c_str()), 0);
    }
    if (targetExists)
        WriteBytes(dir.filePath(target), kOldBytes);
    const QStringList namesA = Names(dir.filePath("a"));
    const QStringList namesB = Names(dir.filePath("b"));

    QVERIFY(SaveWholeFile(Native(dir.filePath(link)), "new bytes"));
    QCOMPARE(ReadBytes(dir.filePath(target)), QByteArray("new bytes"));
    for (qsizetype i = 0; i < links.size(); i += 2) {
        char held[4096];
        const ssize_t n = readlink(Native(dir.filePath(links[i])).c_str(), held, sizeof held);
        // readlink() adds no closing zero, so its return value gives the length. A failure, as
        // when a regular file has taken the link's place, becomes empty bytes and does not match.
        QCOMPARE(QByteArray(held, n > 0 ? n : 0), QFile::encodeName(links[i + 1]));
    }
    // Nothing else appeared: no temporary file left, no link replaced.
    QStringList expectedB = namesB;
    // Only the link to a file not there yet adds a name: b starts empty and must end with new.txt
    // alone.
    if (!targetExists)
        expectedB.append(QFileInfo(target).fileName());
    expectedB.sort();
    QCOMPARE(Names(dir.filePath("a")), namesA);
    QCOMPARE(Names(dir.filePath("b")), expectedB);
}

void TestFileSaver::permissionBits_data()
{
    QTest::addColumn<int>("oldMode");  // -1: no old file
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("namedTemporary");
    // A new file gets 0666 less the umask: 0666 with 022 gives 0644, with 077 gives 0600 and with
    // 027 gives 0640.
    QTest::newRow("new file, umask 022") << -1 << 022 << 0644 << false;
    QTest::newRow("new file, umask 077") << -1 << 077 << 0600 << false;
    QTest::newRow("new file, umask 027, named temporary") << -1 << 027 << 0640 << true;
    QTest::newRow("replaced 0640 file") << 0640 << 022 << 0640 << false;
    // Under this umask a newly created file would end at 0644, so 0666 can only come from carrying
    // over the old file's bits.
    QTest::newRow("replaced 0666 file, wider than the umask") << 0666 << 022 << 0666 << false;
    QTest::newRow("replaced 0600 file, named temporary") << 0600 << 022 << 0600 << true;
}

void TestFileSaver::permissionBits()
{
    QFETCH(int, oldMode);
    QFETCH(int, mask);
    QFETCH(int, expected);
    QFETCH(bool, namedTemporary);
    QTemporaryDir dir;
    const QString target = dir.filePath("map.txt");
    if (oldMode >= 0) {
        WriteBytes(target, kOldBytes);
        QCOMPARE(chmod(Native(target).c_str(), static_cast<mode_t>(oldMode)), 0);
    }
    ForceNamedTemporaryForTesting(namedTemporary);
    const mode_t previousMask = umask(static_cast<mode_t>(mask));
    const bool saved = SaveWholeFile(Native(target), "new bytes");
    // The umask belongs to the whole process. It is put back before the result is checked, because
    // a failing QVERIFY returns at once and would leave the row's mask in force for later tests.
    umask(previousMask);
    QVERIFY(saved);
    QCOMPARE(ModeOf(target), expected);
}

void TestFileSaver::descriptorNamesAreWrittenInPlace_data()
{
    QTest::addColumn<QString>("name");  // %FD% stands for the descriptor
    QTest::addColumn<QString>("kind");  // "append", "pipe", "read-only", "closed"
    QTest::addColumn<int>("error");
    // "link" stands for a symbolic link to /dev/fd/N, which the test makes once it knows the
    // number.
    for (const char* name : {"/dev/fd/%FD%", "/proc/self/fd/%FD%", "link"}) {
        QTest::addRow("%s, a file opened to append", name) << name << "append" << 0;
        QTest::addRow("%s, a pipe", name) << name << "pipe" << 0;
    }
    // EBADF is what write() gives for a descriptor open for reading only as well as for a number
    // that is not open.
    QTest::newRow("a descriptor open for reading") << "/dev/fd/%FD%" << "read-only" << int(EBADF);
    QTest::newRow("a closed descriptor") << "/dev/fd/%FD%" << "closed" << int(EBADF);
}

// A descriptor's name is written through the descriptor: a file opened to
// append grows, never replaced; a pipe gets the bytes.
void TestFileSaver::descriptorNamesAreWrittenInPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    WriteBytes(log, kOldBytes);
    struct stat before;
    // The inode is kept for the last check: a save that renamed a new file over the log would
    // change it, while writing through the descriptor does not.
    QCOMPARE(stat(Native(log).c_str(), &before), 0);
    int ends[2] = {-1, -1};
    int fd = -1;
    if (kind == "pipe") {
        QCOMPARE(pipe(ends), 0);
        fd = ends[1];
    } else if (kind == "closed") {
        fd = open("/dev/null", O_RDONLY);
        // Leaves a number that was valid a moment ago and names no open descriptor when the save
        // is called.
        close(fd);
    } else {
        fd = open(Native(log).c_str(), kind == "append" ? O_WRONLY | O_APPEND : O_RDONLY);
    }
    name.replace("%FD%", QString::number(fd));
    if (name == "link") {
        QVERIFY(QFile::link(QStringLiteral("/dev/fd/%1").arg(fd), dir.filePath("link")));
        name = dir.filePath("link");
    }

    int reported = 0;
    QCOMPARE(SaveWholeFile(Native(name), "new bytes", &reported), error == 0);
    QCOMPARE(reported, error);
    if (kind == "pipe") {
        // With the writing end closed, read() on an empty pipe returns 0 instead of waiting, so
        // missing bytes fail the comparison rather than hang the test.
        close(ends[1]);
        char received[64];
        const ssize_t n = read(ends[0], received, sizeof received);
        close(ends[0]);
        QCOMPARE(QByteArray(received, n > 0 ? int(n) : 0), QByteArray("new bytes"));
    } else if (kind != "closed") {
        // The "closed" row has released its number already; closing it again could hit a
        // descriptor that has since been given the same number.
        close(fd);
    }
    // Only the append row may change the log. In the pipe row it is a bystander, and in the two
    // EBADF rows nothing may reach it.
    QCOMPARE(ReadBytes(log), kind == "append" ? kOldBytes + "new bytes" : kOldBytes);
    struct stat after;
    QCOMPARE(stat(Native(log).c_str(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

void TestFileSaver::targetIdentity_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");  // the file whose identity the save has; empty: none
    QTest::newRow("an existing file") << "map.txt" << "map.txt";
    QTest::newRow("through a link") << "link.txt" << "map.txt";
    QTest::newRow("a hard link") << "hard.txt" << "map.txt";
    QTest::newRow("a new file") << "new.txt" << "";
    QTest::newRow("a FIFO") << "fifo" << "";
}

// What the save writes to, by device and inode, whatever the name: the
// programs refuse a map file over a survey by it.
void TestFileSaver::targetIdentity()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QTemporaryDir dir;
    WriteBytes(dir.filePath("map.txt"), kOldBytes);
    QVERIFY(QFile::link("map.txt", dir.filePath("link.txt")));
    // A hard link is a second name for the same inode, so the save through hard.txt must report
    // the identity of map.txt.
    QCOMPARE(link(Native(dir.filePath("map.txt")).c_str(), Native(dir.filePath("hard.txt")).c_str()), 0);
    QCOMPARE(mkfifo(Native(dir.filePath("fifo")).c_str(), 0600), 0);
    // Opened in each row, though just the FIFO row needs it: with a reader present, opening the
    // FIFO for writing does not wait.
    const int reader = open(Native(dir.filePath("fifo")).c_str(), O_RDONLY | O_NONBLOCK);

    FileSaver saver;
    // Open alone must settle the identity, before a byte is put, so a caller can still refuse the
    // target.
    QVERIFY(saver.Open(Native(dir.filePath(name))));
    const FileIdentity expected = file.isEmpty() ? FileIdentity() : IdentityOfFile(Native(dir.filePath(file)));
    // A new file and a FIFO have no identity to report, so Known must be false, and the comparison
    // below is passed over for them.
    QCOMPARE(saver.TargetIdentity().Known, !file.isEmpty());
    QVERIFY(file.isEmpty() || SameFile(saver.TargetIdentity(), expected));
    // Nothing was committed, so map.txt must still hold its old bytes, also when it was opened
    // through one of its other names.
    saver.Cancel();
    close(reader);
    QCOMPARE(ReadBytes(dir.filePath("map.txt")), kOldBytes);
}

QTEST_GUILESS_MAIN(TestFileSaver)
#include "tst_file_saver.moc"
