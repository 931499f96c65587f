// The window and the converter meet the same failures with the same words:
// each case runs brisolde-convert and the window on the same files.

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#include "sanitizer_build.h"
#include "full_file_system.h"
#include "sdi_main.h"
#include "shell_test_support.h"

using namespace brisolde;
using namespace shelltest;

namespace {

// Memory for the reading of /dev/zero runs out under this limit, and Qt
// starts under it.
constexpr rlim_t kAddressSpace = rlim_t(1) << 30;

// Set in the environment of the test run again as a window alone: the
// surveys to open, separated by newlines.
constexpr char kChildSurveys[] = "BRISOLDE_SAME_OUTCOME_SURVEYS";

enum class Where { Folder, ReadOnlyMount, FullMount };

void LimitAddressSpace()
{
    const rlimit limit{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &limit);
}

// What the converter prints on standard error, without its last line end.
QString ConverterText(const QStringList& surveys, const QString& output, bool limited)
{
    QProcess process;
    if (limited)
        process.setChildProcessModifier(LimitAddressSpace);
    process.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"), QStringList(surveys) << output);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 1)
        return QStringLiteral("exit %1").arg(process.exitCode());
    QString text = QString::fromLocal8Bit(process.readAllStandardError());
    text.chop(1);
    return text;
}

// What the window shows last: opens `surveys`, then saves to `output` when
// it is given.
QString WindowText(const QStringList& surveys, const QString& output)
{
    FakeDialogs dialogs;
    TSDIAppForm form(dialogs);
    form.OpenSurveyFiles(surveys);
    if (!output.isEmpty())
        form.WriteMapFile(output);
    return dialogs.Messages.isEmpty() ? QString() : dialogs.Messages.constLast().Text;
}

// The window in a process of its own, under the address-space limit.
QString LimitedWindowText(const QStringList& surveys)
{
    QProcess process;
    process.setChildProcessModifier(LimitAddressSpace);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildSurveys), surveys.join(QLatin1Char('\n')));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class TestSameOutcomes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        settings_ = std::make_unique<TemporarySettings>();
    }

    void sameText_data()
    {
        QTest::addColumn<QStringList>("surveys");  // "@" stands for the test's folder
        QTest::addColumn<QString>("output");       // empty: the open fails
        QTest::addColumn<int>("where");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("expected");     // the text's first line, "@" the folder

        const QString good = TestSurvey(QStringLiteral("plain.txt"));
        QTest::newRow("a file that cannot be opened")
            << QStringList{good, QStringLiteral("@/missing.txt")} << QString() << int(Where::Folder) << false
            << QStringLiteral("Cannot open file @/missing.txt");
        QTest::newRow("a format error in the second of two files")
            << QStringList{good, TestSurvey(QStringLiteral("bad-line-4.txt"))} << QString() << int(Where::Folder)
            << false
            << QStringLiteral("Format error in input file %1 at line 4.")
                   .arg(TestSurvey(QStringLiteral("bad-line-4.txt")));
        QTest::newRow("out of memory under an address-space limit")
            << QStringList{good, QStringLiteral("/dev/zero")} << QString() << int(Where::Folder) << true
            << QStringLiteral("Cannot open file /dev/zero: out of memory");
        QTest::newRow("a save into a folder on a read-only mount")
            << QStringList{good} << QStringLiteral("map.txt") << int(Where::ReadOnlyMount) << false
            << QStringLiteral("Cannot create file @/map.txt");
        QTest::newRow("a save onto a full file system")
            << QStringList{good} << QStringLiteral("map.txt") << int(Where::FullMount) << false
            << QStringLiteral("Cannot create file @/map.txt");
    }

    void sameText()
    {
        QFETCH(QStringList, surveys);
        QFETCH(QString, output);
        QFETCH(int, where);
        QFETCH(bool, limited);
        QFETCH(QString, expected);
#ifdef BRISOLDE_ASAN
        if (limited)
            QSKIP("the address sanitizer needs more address space than the limit leaves");
#endif
        QTemporaryDir dir;
        QString folder = dir.path();
        FullFileSystem fs;
        if (static_cast<Where>(where) != Where::Folder) {
            if (!fs.Mount())
                QSKIP("needs root to mount a file system");
            folder = fs.Path();
            if (static_cast<Where>(where) == Where::ReadOnlyMount)
                QVERIFY(fs.MakeReadOnly());
            else
                QVERIFY(fs.Fill());
        }
        for (QString& survey : surveys)
            survey.replace(QLatin1Char('@'), folder);
        expected.replace(QLatin1Char('@'), folder);
        const QString outputPath = output.isEmpty() ? QString() : folder + QLatin1Char('/') + output;

        const QString converter = ConverterText(surveys, outputPath.isEmpty() ? dir.filePath("map.txt") : outputPath,
                                                limited);
        const QString window = limited ? LimitedWindowText(surveys) : WindowText(surveys, outputPath);
        QCOMPARE(converter.section(QLatin1Char('\n'), 0, 0), expected);
        QCOMPARE(window, converter);
        // Neither left a file behind.
        if (!outputPath.isEmpty())
            QVERIFY(!QFileInfo::exists(outputPath));
    }

private:
    std::unique_ptr<TemporarySettings> settings_;
};

int main(int argc, char* argv[])
{
    // Run again as the window alone: print what it shows after the open.
    if (const char* surveys = std::getenv(kChildSurveys)) {
        QApplication app(argc, argv);
        TemporarySettings settings;
        const QString text = WindowText(QString::fromLocal8Bit(surveys).split(QLatin1Char('\n')), QString());
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    TestSameOutcomes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_same_outcomes.moc"
