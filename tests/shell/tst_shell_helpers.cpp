// The window's pure helpers, without a window: text decoding, dialog
// filters, fitting a stored placement onto the screens, the status texts,
// the suggested save name and the map's places of a survey.

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstring>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "dialog_service.h"
#include "excluded_area.h"
#include "map_export.h"
#include "map_survey.h"
#include "open_survey.h"
#include "point_selection.h"
#include "read_whole_file.h"
#include "settings_store.h"
#include "status_texts.h"
#include "survey_text.h"
#include "text_encoding.h"

using namespace brisolde;

namespace {

// The view borrows the array's bytes, so the array must outlive it. The length travels with it, so
// a NUL inside the bytes would not cut the text short.
std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Smallest window size the placement rows allow. It wins even over a screen that is smaller, as
// the 400 by 300 rows below show.
const QSize kMinimum(500, 500);
// The work area is 1040 high, so a window 600 high that must lie wholly on it can start no lower
// than y = 440.
const QRect kPrimary(0, 0, 1920, 1040);      // a task bar below
const QRect kSecondary(1920, 0, 1280, 984);  // to the right
// Together the two areas span x from 0 up to 3200 (1920 + 1280), with different heights, so a
// fitted size tells which screen was chosen.
const QList<QRect> kTwoScreens{kPrimary, kSecondary};

}  // namespace

// Each slot with a twin ending in _data runs once for each row that twin adds, fetching the
// columns by name. Column names and types must therefore agree between the two. The slots share no
// state, so a row can be added or run alone.
class TestShellHelpers : public QObject {
    Q_OBJECT

private slots:
    void utf8Check_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");

        // Forty plain bytes push the faults of two later rows to offset 43 and offset 40, so a
        // check that looked only at the start of the text would pass them wrongly.
        const QByteArray ascii(40, 'a');
        QTest::newRow("ASCII") << ascii << true;
        QTest::newRow("two, three and four bytes") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa1") << true;
        QTest::newRow("Latin-1 e acute after ASCII") << ascii + "caf\xe9" << false;
        // The payload bits of C0 AF give 0x2F, a slash that fits in one byte. UTF-8 allows only
        // the shortest form, so this longer one must be refused.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        // ED A0 80 decodes to U+D800, the first surrogate, which is not a character by itself and
        // has no valid UTF-8 form.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        // F4 90 80 80 decodes to 0x110000, exactly one past the last code point, so this row pins
        // the upper limit.
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        // E2 announces three bytes and only two are there. The check has to notice the end of the
        // text rather than read on.
        QTest::newRow("cut at the end") << ascii + "\xe2\x82" << false;
        QTest::newRow("lone continuation byte") << QByteArray("ab\x80") << false;
    }

    void utf8Check()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(IsValidUtf8(View(bytes)), valid);
    }

    void surveyTextDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");

        QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9") << QStringLiteral("Caf\u00e9");
        // E9 would open a three-byte UTF-8 sequence, but the text ends there. The bytes are thus
        // not UTF-8 and are read as Windows-1252, where E9 is the same e acute as in the row
        // above.
        QTest::newRow("Windows-1252") << QByteArray("Caf\xe9") << QStringLiteral("Caf\u00e9");
        // Bytes 80 to 9F are where Windows-1252 differs from Latin-1: 93 and 94 are curly quotes,
        // 85 the ellipsis and 80 the euro sign. A Latin-1 reading would give control characters
        // instead.
        QTest::newRow("Windows-1252 quotes, ellipsis, euro")
            << QByteArray("Caf\xe9 \x93Gast\x94\x85 \x80") << QStringLiteral("Caf\u00e9 \u201cGast\u201d\u2026 \u20ac");
        // Windows-1252 assigns no character to 81, so the replacement character stands in and the
        // text keeps its length.
        QTest::newRow("undefined in Windows-1252") << QByteArray("a\x81") << QStringLiteral("a\ufffd");
        // Valid UTF-8 wins, even where Windows-1252 would read too.
        QTest::newRow("UTF-8 that is also Windows-1252") << QByteArray("\xc3\xa9t\xc3\xa9") << QStringLiteral("\u00e9t\u00e9");
        QTest::newRow("ASCII") << QByteArray("linksys") << QStringLiteral("linksys");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void surveyTextDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(DecodeSurveyText(View(bytes)), shown);
    }

    // Every byte from 0x80 up in a name that is not UTF-8: the list shows
    // what the map files write, and never a C1 control.
    void everyHighByteShownAsTheFilesWriteIt()
    {
        // The counter is wider than a byte so that the loop can end: an eight-bit one would wrap
        // from FF to 0 and stay within the bound.
        for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
            // One high byte after an ASCII letter is not valid UTF-8 for any value: 80 to BF
            // continue nothing, and C0 to FF have nothing after them. So each pass takes the
            // Windows-1252 path. The array has no terminator, hence the explicit length 2 below.
            const char bytes[] = {'x', static_cast<char>(byte)};
            const QString shown = DecodeSurveyText(std::string_view(bytes, 2));
            QString written;
            ForEachCharacter(std::string_view(bytes, 2),
                             [&written](char32_t c) { written.append(QChar(static_cast<char16_t>(c))); });
            QCOMPARE(shown, written);
            // One character for each byte, also for the bytes Windows-1252 leaves undefined. It
            // also makes the access to index 1 below valid.
            QCOMPARE(shown.size(), 2);
            // The C1 controls are U+0080 to U+009F, so anything from A0 up is clear of them. On
            // failure the message names the byte in hexadecimal.
            QVERIFY2(shown.at(1).unicode() >= 0xA0, qPrintable(QString::number(byte, 16)));
        }
    }

    void qtFileFilter_data()
    {
        QTest::addColumn<QString>("pipeFilter");
        QTest::addColumn<QString>("qtFilter");
        QTest::addColumn<QString>("extension");

        // The pipe form alternates descriptions and patterns. A description that already holds its
        // pattern is taken over unchanged, so "(*.txt)" does not appear twice, and ";;" separates
        // the entries for Qt.
        QTest::newRow("text files") << "Text Files (*.txt)|*.txt|All Files (*.*)|*.*"
                                    << "Text Files (*.txt);;All Files (*.*)" << "txt";
        QTest::newRow("PCX5 files") << "PCX5 Files (*.wpt)|*.wpt|All Files (*.*)|*.*"
                                    << "PCX5 Files (*.wpt);;All Files (*.*)" << "wpt";
        // The pattern "*" has no dot and so yields no extension to add to a file name.
        QTest::newRow("every file first") << "All Files (*)|*" << "All Files (*)" << "";
        // Here the descriptions lack their patterns, so these are appended in brackets, with Qt's
        // spaces in place of semicolons. The extension comes from the first entry, "txt", although
        // a later entry starts with "wpt".
        QTest::newRow("patterns not in the description") << "Text|*.txt|Maps|*.wpt;*.txt"
                                                         << "Text (*.txt);;Maps (*.wpt *.txt)" << "txt";
        // Within one entry the first pattern gives the extension: "*.wpt;*.txt" yields "wpt".
        QTest::newRow("several patterns") << "Maps|*.wpt;*.txt" << "Maps (*.wpt *.txt)" << "wpt";
        QTest::newRow("none") << "" << "" << "";
    }

    void qtFileFilter()
    {
        QFETCH(QString, pipeFilter);
        QFETCH(QString, qtFilter);
        QFETCH(QString, extension);
        QCOMPARE(QtFileFilter(pipeFilter), qtFilter);
        QCOMPARE(FilterExtension(pipeFilter), extension);
    }

    void windowPlacement_data()
    {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("fittedPosition");  // when hasPosition
        QTest::addColumn<QSize>("fittedSize");

        // Fills the position columns where a row has no position to give or to expect.
        // windowPlacement() does not compare it in those rows.
        const QPoint none;
        QTest::newRow("stays where it was") << kTwoScreens << true << QPoint(100, 80) << QSize(800, 600)
                                            << QPoint(100, 80) << QSize(800, 600);
        QTest::newRow("on the second screen") << kTwoScreens << true << QPoint(2000, 50) << QSize(900, 700)
                                              << QPoint(2000, 50) << QSize(900, 700);
        // The window covers x from 1800 to 2400 and so crosses the border at 1920. It keeps its
        // place: spanning two screens is no reason to move it.
        QTest::newRow("across both screens") << kTwoScreens << true << QPoint(1800, 50) << QSize(600, 500)
                                             << QPoint(1800, 50) << QSize(600, 500);
        // Without a position the size is limited by the first screen, here 1920 by 1040.
        QTest::newRow("no position, huge size") << kTwoScreens << false << none << QSize(INT_MAX, INT_MAX) << none
                                                << kPrimary.size();
        QTest::newRow("no position, below the minimum") << kTwoScreens << false << none << QSize(-5, INT_MIN)
                                                        << none << kMinimum;
        // The position lies on the second screen, so that screen limits the size: 3000 by 3000
        // becomes 1280 by 984, not the primary's 1920 by 1040.
        QTest::newRow("larger than the screen it is on") << kTwoScreens << true << QPoint(2000, 0)
                                                         << QSize(3000, 3000) << QPoint(2000, 0) << kSecondary.size();
        // The right edge of the second screen is at 3200, so the window ends up at x = 2400, flush
        // with it. The height of 300 was fine and stays.
        QTest::newRow("far off to the right") << kTwoScreens << true << QPoint(100000, 300) << QSize(800, 600)
                                              << QPoint(3200 - 800, 300) << QSize(800, 600);
        QTest::newRow("far off above and left") << kTwoScreens << true << QPoint(-5000, -5000) << QSize(800, 600)
                                                << QPoint(0, 0) << QSize(800, 600);
        // Ten pixels above the top edge are enough for a move, since the title bar is what the
        // user drags the window by.
        QTest::newRow("title bar above the screen") << kTwoScreens << true << QPoint(300, -10) << QSize(800, 600)
                                                    << QPoint(300, 0) << QSize(800, 600);
        // At y = 1030 only 10 of the 1040 rows are left for the title bar, so the window moves up
        // until its lower edge meets the screen's, at y = 440.
        QTest::newRow("title bar hidden below") << kTwoScreens << true << QPoint(300, 1030) << QSize(800, 600)
                                                << QPoint(300, 1040 - 600) << QSize(800, 600);
        // From x = -770 a window 800 wide shows 30 pixels of its title bar, too few to take hold
        // of. The next row shows 100 and is left alone, so the limit lies somewhere between the
        // two.
        QTest::newRow("too little of the title bar on the left")
            << kTwoScreens << true << QPoint(-770, 100) << QSize(800, 600) << QPoint(0, 100) << QSize(800, 600);
        QTest::newRow("enough of the title bar on the left")
            << kTwoScreens << true << QPoint(-700, 100) << QSize(800, 600) << QPoint(-700, 100) << QSize(800, 600);
        // Adding position and size as int would overflow here, so this row guards the arithmetic
        // as well as the result: the second screen's corner and its full size.
        QTest::newRow("every extreme") << kTwoScreens << true << QPoint(INT_MAX, INT_MIN) << QSize(INT_MAX, INT_MAX)
                                       << QPoint(1920, 0) << kSecondary.size();
        // The minimum beats the screen: the size stays at 500 by 500 though the screen is 400 by
        // 300. The position is on the screen, so it is kept even though the window sticks out.
        QTest::newRow("screen smaller than the minimum")
            << QList<QRect>{QRect(0, 0, 400, 300)} << true << QPoint(50, 50) << QSize(800, 600) << QPoint(50, 50)
            << kMinimum;
        // A window larger than the screen cannot be made to fit, so it goes to the top left
        // corner, where its title bar can be reached. This changes y from 50 to 0 too.
        QTest::newRow("screen smaller than the minimum, far off")
            << QList<QRect>{QRect(0, 0, 400, 300)} << true << QPoint(5000, 50) << QSize(800, 600) << QPoint(0, 0)
            << kMinimum;
        // With no area to fit into, the stored position is dropped and the size falls back to the
        // minimum, although 800 by 600 was above it.
        QTest::newRow("no screen") << QList<QRect>{} << true << QPoint(50, 50) << QSize(800, 600) << none
                                   << kMinimum;
    }

    void windowPlacement()
    {
        QFETCH(QList<QRect>, areas);
        QFETCH(bool, hasPosition);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        QFETCH(QPoint, fittedPosition);
        QFETCH(QSize, fittedSize);

        WindowPlacement stored;
        // Left unset otherwise, which is how a stored placement says that it has no position.
        if (hasPosition)
            stored.Position = position;
        stored.Size = size;
        const WindowPlacement fitted = FitWindowPlacement(stored, kMinimum, areas);
        QCOMPARE(fitted.Size, fittedSize);
        const bool expectPosition = hasPosition && !areas.isEmpty();
        // Checked before the position is read below, as an empty optional must not be
        // dereferenced.
        QCOMPARE(fitted.Position.has_value(), expectPosition);
        if (expectPosition)
            QCOMPARE(*fitted.Position, fittedPosition);
    }

    // The helpers run here, while the rows are built, and statusTexts() only compares the finished
    // strings. A breakpoint meant for a helper is therefore hit before the first row runs.
    void statusTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // The caption shows the path with the platform's separators.
#ifdef Q_OS_WIN
        const QString first = QStringLiteral("\\data\\a.txt");
#else
        const QString first = QStringLiteral("/data/a.txt");
#endif
        QTest::newRow("caption, one survey") << SurveyCaption("Brisolde", {"/data/a.txt"}) << "Brisolde - " + first;
        // Only the first survey is named. The number counts the others, so three surveys give
        // "(+2)".
        QTest::newRow("caption, three surveys") << SurveyCaption("Brisolde", {"/data/a.txt", "/data/b.csv", "/c.gz"})
                                                << "Brisolde - " + first + " (+2)";
        QTest::newRow("caption, none") << SurveyCaption("Brisolde", {}) << "Brisolde";
        QTest::newRow("summary field") << SummaryFieldText("12 observations, 3 access points", 2, 3)
                                       << "12 observations, 3 access points; 2 of 3 ticked";
        // With no items there is nothing to tick, so the "0 of 0 ticked" part is left out.
        QTest::newRow("summary field, no items") << SummaryFieldText("0 observations, 0 access points", 0, 0)
                                                 << "0 observations, 0 access points";
        // No survey means an empty summary, and then the whole field stays empty.
        QTest::newRow("summary field, no survey") << SummaryFieldText(QString(), 0, 0) << "";
        // The fourth argument is the number of rows the filters let through. When it is not given,
        // as above, the text says nothing about rows shown.
        QTest::newRow("summary field, filters narrow the list")
            << SummaryFieldText("12 observations, 3 access points", 2, 3, 1)
            << "12 observations, 3 access points; 2 of 3 ticked, 1 shown";
        // A count of 0 shown is a real value and must be told apart from no count given: the text
        // still ends in "0 shown".
        QTest::newRow("summary field, filters show nothing")
            << SummaryFieldText("12 observations, 3 access points", 0, 3, 0)
            << "12 observations, 3 access points; 0 of 3 ticked, 0 shown";
        QTest::newRow("saved") << SavedText(40, "/data/maps/x.wpt") << "Saved 40 access points to x.wpt";
        QTest::newRow("saved one") << SavedText(1, "/data/maps/one.txt") << "Saved 1 access point to one.txt";
        // The error number's own text goes on a second line. The expected value is built from
        // strerror at run time because its wording differs between systems and locales.
        QTest::newRow("cannot create, with the reason")
            << CannotCreateText("/gone/x.txt", ENOENT)
            << QStringLiteral("Cannot create file /gone/x.txt\n") + QString::fromLocal8Bit(std::strerror(ENOENT));
        // Error number 0 stands for no known reason, so there is neither a second line nor a
        // trailing line end.
        QTest::newRow("cannot create, reason unknown") << CannotCreateText("/x.txt", 0) << "Cannot create file /x.txt";
    }

    void statusTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void suggestedSaveName_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("suggested");

        QTest::newRow("text survey, PCX5") << "/data/in/drive.txt" << "wpt" << "/maps/drive.wpt";
        QTest::newRow("text survey, Street Atlas") << "/data/in/drive.txt" << "txt" << "/maps/drive.txt";
        // Only the last extension goes: the dots of "drive.2024.05.01" belong to the name and
        // stay.
        QTest::newRow("dots in the name") << "/data/in/drive.2024.05.01.csv" << "txt" << "/maps/drive.2024.05.01.txt";
        // For a packed survey two endings go, ".gz" and the ".csv" before it. Removing one would
        // suggest "drive.csv.wpt".
        QTest::newRow("packed") << "/data/in/drive.csv.gz" << "wpt" << "/maps/drive.wpt";
        QTest::newRow("no extension") << "/data/in/drive" << "wpt" << "/maps/drive.wpt";
        // A leading dot starts the name and not an extension. Taking it for one would leave an
        // empty name before ".txt".
        QTest::newRow("hidden file") << "/data/in/.drive" << "txt" << "/maps/.drive.txt";
        QTest::newRow("no survey") << "" << "txt" << "";
    }

    void suggestedSaveName()
    {
        QFETCH(QString, survey);
        QFETCH(QString, extension);
        QFETCH(QString, suggested);
        // These rows expect the plain name, so they rely on /maps/ holding none of these files: a
        // name already taken gets a suffix, as the next test shows.
        QCOMPARE(SuggestedSaveName(QStringLiteral("/maps/"), {survey}, extension), suggested);
    }

    // Street Atlas files end in ".txt" like the scanner's exports: the name
    // suggested is never an open survey's, nor a file that is there.
    void suggestedSaveNameAvoidsTakenNames_data()
    {
        // A name that starts with "@" becomes a symbolic link to nowhere instead of a file.
        QTest::addColumn<QStringList>("present");  // files in the folder
        QTest::addColumn<QStringList>("surveys");  // the open surveys, by name in the folder ("/" for elsewhere)
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("suggested");

        QTest::newRow("free name") << QStringList{"trip.txt"} << QStringList{"trip.txt"} << "kml" << "trip.kml";
        QTest::newRow("the survey itself, Street Atlas")
            << QStringList{"trip.txt"} << QStringList{"trip.txt"} << "txt" << "trip map.txt";
        QTest::newRow("the survey itself, WiGLE CSV named for the format")
            << QStringList{"trip.csv"} << QStringList{"trip.csv"} << "csv" << "trip map.csv";
        // The folder is empty, so looking at the disk alone would call "trip.txt" free. The names
        // of the open surveys have to be compared as well.
        QTest::newRow("a survey gone from the folder is still not suggested")
            << QStringList{} << QStringList{"trip.txt"} << "txt" << "trip map.txt";
        QTest::newRow("an existing map") << QStringList{"trip.txt", "trip.wpt"} << QStringList{"trip.txt"} << "wpt"
                                         << "trip map.wpt";
        // The suffixes are tried in turn: "trip.txt", "trip map.txt" and "trip map 2.txt" are
        // taken, so the first free name has the 3.
        QTest::newRow("then map 2, map 3")
            << QStringList{"trip.txt", "trip map.txt", "trip map 2.txt"} << QStringList{"trip.txt"} << "txt"
            << "trip map 3.txt";
        // The suggestion is built from the first survey, "trip.gz", yet it would collide with the
        // second, so each open survey counts as taken.
        QTest::newRow("the second survey's name") << QStringList{"trip.gz", "trip.txt"}
                                                  << QStringList{"trip.gz", "trip.txt"} << "txt" << "trip map.txt";
        // Surveys are compared by full path. One with the same file name in another folder is in
        // no danger, and the plain name remains free.
        QTest::newRow("a survey elsewhere with the same name does not count")
            << QStringList{} << QStringList{"/trip.txt"} << "txt" << "trip.txt";
        // An existence check that follows links reports a dangling link as absent, while saving to
        // that name would write through the link. The link itself has to count.
        QTest::newRow("a dangling link is taken") << QStringList{"@trip.kml"} << QStringList{"/trip.txt"} << "kml"
                                                  << "trip map.kml";
    }

    void suggestedSaveNameAvoidsTakenNames()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, surveys);
        QFETCH(QString, extension);
        QFETCH(QString, suggested);
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        for (const QString& name : present) {
            if (name.startsWith('@')) {
                // Nothing creates "missing", so the link stays dangling. The "@" is cut off before
                // the name is used.
                QVERIFY(QFile::link(folder.filePath("missing"), folder.filePath(name.mid(1))));
                continue;
            }
            // Opening for writing creates an empty file, which is enough, since only its presence
            // matters. It is closed at the end of each pass.
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // A name with a leading slash is placed in the other temporary folder and the rest in the
        // save folder, which gives the full paths SuggestedSaveName() compares.
        for (QString& survey : surveys)
            survey = survey.startsWith('/') ? elsewhere.path() + survey : folder.filePath(survey);
        QCOMPARE(SuggestedSaveName(folder.path() + '/', surveys, extension), folder.filePath(suggested));
    }

    // The map draws a ticked access point where a map file of the point
    // selection puts it: the places are checked against a GPX file's
    // waypoints, with the table ordered for another selection.
    void mapPlacesAreWhatTheFileWrites_data()
    {
        QTest::addColumn<QStringList>("surveys");
        QTest::addColumn<bool>("keepNoFix");
        QTest::addColumn<int>("index");  // in the table of point selections

        const QString shell = QStringLiteral(BRISOLDE_TEST_DATA "/shell/");
        const QStringList extended{shell + "extended.txt"};
        const QStringList mixed{shell + "screenshot-survey.txt", shell + "screenshot-survey.csv"};
        const QStringList sample{QStringLiteral(BRISOLDE_SHARED_FIXTURES "/survey-sample.txt")};
        const auto selections = PointSelections();
        // The rows carry an index rather than the selection itself, so that the test can also pick
        // a second, different entry from the same table.
        for (std::size_t i = 0; i < selections.size(); ++i) {
            const std::string name(selections[i].Caption);
            const int index = static_cast<int>(i);
            QTest::addRow("extended.txt, %s", name.c_str()) << extended << false << index;
            QTest::addRow("scanner and WiGLE, %s", name.c_str()) << mixed << false << index;
            QTest::addRow("no-fix rows kept, %s", name.c_str()) << mixed << true << index;
            QTest::addRow("shared sample, %s", name.c_str()) << sample << false << index;
        }
    }

    void mapPlacesAreWhatTheFileWrites()
    {
        QFETCH(QStringList, surveys);
        QFETCH(bool, keepNoFix);
        QFETCH(int, index);
        const auto selections = PointSelections();
        const PointSelection selection = selections[static_cast<std::size_t>(index)].Selection;
        // Ordered for another selection than the one drawn.
        const PointSelection orderedFor = selections[static_cast<std::size_t>(index + 2) % selections.size()].Selection;

        std::vector<SurveyInput> inputs;
        for (const QString& path : surveys) {
            // The shared sample lies outside the test data and may be absent, in which case its
            // rows are skipped rather than failed.
            if (!QFileInfo::exists(path))
                QSKIP("the shared fixtures are not there");
            ReadResult read = ReadWholeFile(path.toStdString());
            QCOMPARE(read.Status, ReadStatus::Ok);
            inputs.push_back({path.toStdString(), std::move(read.Bytes)});
        }
        SurveyData survey;
        SelectorList list;
        LoadOptions options;
        options.KeepNoFix = keepNoFix;
        QCOMPARE(OpenSurveys(survey, list, std::move(inputs), orderedFor, options).Status, OpenStatus::Opened);
        // Unticks items 0, 3, 6 and so on, so that a file or a map that ignored the ticks would
        // show up as a difference in number or place.
        for (std::size_t i = 0; i < list.size(); i += 3)
            list[i].Checked = false;
        const SelectorRows rows = DescribeSelectorItems(survey, list);

        const MapAccessPoints points = ItemPlaces(survey, list, rows, selection);
        QCOMPARE(points.Labels.size(), list.size());
        std::vector<std::pair<double, double>> drawn;
        for (const MapPlace& place : points.Places) {
            // A place's Id is an index into the list and into Ticked. The range is checked before
            // it is used as one, and the sign first, because the cast would turn -1 into a huge
            // number.
            QVERIFY(place.Id >= 0 && static_cast<std::size_t>(place.Id) < list.size());
            if (points.Ticked[static_cast<std::size_t>(place.Id)])
                drawn.emplace_back(place.Position.Latitude, place.Position.Longitude);
        }

        ExportOptions gpx;
        gpx.OutputFormat = OutputFormat::Gpx;
        // The same selection as for the places above, and not the one the table was ordered for:
        // neither result may depend on the order.
        gpx.PointSelection = selection;
        const QString file = QString::fromStdString(BuildMapFile(survey, list, gpx));
        std::vector<std::pair<double, double>> written;
        static const QRegularExpression waypoint(QStringLiteral("<wpt lat=\"([^\"]+)\" lon=\"([^\"]+)\""));
        for (auto it = waypoint.globalMatch(file); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            written.emplace_back(match.captured(1).toDouble(), match.captured(2).toDouble());
        }
        // Without this, a map and a file that were both empty would agree and the test would prove
        // nothing.
        QVERIFY(!written.empty());
        // The two lists may come in different orders, so both are sorted by latitude, then
        // longitude, and compared pair by pair. The sizes are compared first to keep the index
        // valid for both.
        std::sort(drawn.begin(), drawn.end());
        std::sort(written.begin(), written.end());
        QCOMPARE(drawn.size(), written.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            // A billionth of a degree of latitude is about a tenth of a millimetre: room for the
            // trip through text, but not for a different observation.
            QVERIFY(std::abs(drawn[i].first - written[i].first) < 1e-9);
            // GPX writes 180 as -180, the same meridian.
            QVERIFY(std::abs(drawn[i].second - written[i].second) < 1e-9 ||
                    std::abs(std::abs(drawn[i].second) - 180) < 1e-9);
        }
    }

    // The map's circles and ellipses are the file's, at the level chosen.
    void mapRegionsAreWhatTheFileWrites_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("68 %") << static_cast<int>(EstimateConfidence::Percent68);
        QTest::newRow("95 %") << static_cast<int>(EstimateConfidence::Percent95);
    }

    void mapRegionsAreWhatTheFileWrites()
    {
        QFETCH(int, level);
        const auto confidence = static_cast<EstimateConfidence>(level);
        const QString path = QStringLiteral(BRISOLDE_TEST_DATA "/export/survey-estimated.txt");
        ReadResult read = ReadWholeFile(path.toStdString());
        QCOMPARE(read.Status, ReadStatus::Ok);
        std::vector<SurveyInput> inputs;
        inputs.push_back({path.toStdString(), std::move(read.Bytes)});
        SurveyData survey;
        SelectorList list;
        QCOMPARE(OpenSurveys(survey, list, std::move(inputs), PointSelection::All, LoadOptions()).Status,
                 OpenStatus::Opened);
        const SelectorRows rows = DescribeSelectorItems(survey, list);
        // The level goes to the map here and to the file through the options below. Both must get
        // the same one, or the sizes would differ for that reason alone.
        const MapAccessPoints points = ItemPlaces(survey, list, rows, PointSelection::Estimated, confidence);

        ExportOptions geoJson;
        geoJson.OutputFormat = OutputFormat::GeoJson;
        geoJson.PointSelection = PointSelection::Estimated;
        geoJson.EstimateConfidence = confidence;
        const QString file = QString::fromStdString(BuildMapFile(survey, list, geoJson));
        // Each feature's position and its figures, by the position's text.
        static const QRegularExpression feature(
            QStringLiteral("\\\"coordinates\\\":\\[([^,\\]]+),([^\\]]+)\\]\\},\\\"properties\\\":\\{([^\\n]*)\\}\\}"));
        // The file gives sizes in whole metres, which is why the comparisons below allow half a
        // metre.
        static const QRegularExpression radius(QStringLiteral("\\\"radius_m\\\":(\\d+)"));
        static const QRegularExpression axes(
            QStringLiteral("\\\"semi_major_m\\\":(\\d+),\\\"semi_minor_m\\\":(\\d+)"));
        int radii = 0;
        for (auto it = feature.globalMatch(file); it.hasNext();) {
            // GeoJSON puts longitude before latitude, so the first capture is the longitude.
            const QRegularExpressionMatch line = it.next();
            const double longitude = line.captured(1).toDouble();
            const double latitude = line.captured(2).toDouble();
            const QString properties = line.captured(3);
            const QRegularExpressionMatch radiusMatch = radius.match(properties);
            const QRegularExpressionMatch axesMatch = axes.match(properties);
            const MapPlace* place = nullptr;
            // The file's features carry no item index here, so the position alone links a feature
            // to its place.
            for (const MapPlace& drawn : points.Places) {
                if (std::abs(drawn.Position.Latitude - latitude) < 1e-9 &&
                    std::abs(drawn.Position.Longitude - longitude) < 1e-9)
                    place = &drawn;
            }
            // Stops on a feature that the map does not draw, which also keeps the null pointer
            // from being used below.
            QVERIFY2(place, qPrintable(line.captured(0)));
            // A feature without a radius has no region in the file, and the map must then draw a
            // bare point, with radius 0.
            if (!radiusMatch.hasMatch()) {
                QCOMPARE(place->RadiusMetres, 0.0f);
                continue;
            }
            ++radii;
            // A radius without axes means a circle: RadiusMetres is its radius, and a
            // SemiMinorMetres of 0 marks that there is no ellipse.
            if (!axesMatch.hasMatch()) {
                QVERIFY(std::abs(place->RadiusMetres - radiusMatch.captured(1).toDouble()) <= 0.5);
                QCOMPARE(place->SemiMinorMetres, 0.0f);
                continue;
            }
            // For an ellipse RadiusMetres holds the semi-major axis, so it is compared with that
            // and not with the file's radius_m.
            QVERIFY(std::abs(place->RadiusMetres - axesMatch.captured(1).toDouble()) <= 0.5);
            QVERIFY(std::abs(place->SemiMinorMetres - axesMatch.captured(2).toDouble()) <= 0.5);
        }
        // Makes sure the survey gave at least one region. Otherwise the loop could pass without
        // comparing a single size.
        QVERIFY(radii > 0);
    }

    // An access point whose estimate lies in an excluded area, or whose 95 %
    // region reaches into one, is no item: nothing of it is drawn, under any
    // selection, and no place drawn lies in an area.
    void mapDrawsNothingPlacedInAreas_data()
    {
        QTest::addColumn<int>("index");  // in the table of point selections
        const auto selections = PointSelections();
        for (std::size_t i = 0; i < selections.size(); ++i)
            QTest::newRow(std::string(selections[i].Caption).c_str()) << static_cast<int>(i);
    }

    void mapDrawsNothingPlacedInAreas()
    {
        QFETCH(int, index);
        const PointSelection selection = PointSelections()[static_cast<std::size_t>(index)].Selection;
        ReadResult read = ReadWholeFile(BRISOLDE_TEST_DATA "/survey/placed-in-areas.csv");
        QCOMPARE(read.Status, ReadStatus::Ok);
        std::vector<SurveyInput> inputs;
        inputs.push_back({"placed-in-areas.csv", std::move(read.Bytes)});
        // Around "inside" and 1 m from the centre of "reach"; "clear" is 290 m from its area.
        const std::vector<ExcludedArea> areas{{"", 47.5, -91, 30}, {"", 47.5100914, -90.999944, 10},
                                              {"", 47.522698, -91, 10}};
        // The areas enter at the opening of the survey alone. Neither DescribeSelectorItems() nor
        // ItemPlaces() is given them, so what they leave out must already be gone from the list
        // and the survey.
        LoadOptions options;
        options.Exclusions.Areas = areas;
        SurveyData survey;
        SelectorList list;
        QCOMPARE(OpenSurveys(survey, list, std::move(inputs), selection, options).Status, OpenStatus::Opened);
        const SelectorRows rows = DescribeSelectorItems(survey, list);
        const MapAccessPoints points = ItemPlaces(survey, list, rows, selection);
        QCOMPARE(points.Labels, std::vector<QString>{QStringLiteral("clear 00:00:00:00:00:03")});
        // All draws each of the 16 observations of the one item left. The other selections draw
        // one place for it.
        QCOMPARE(points.Places.size(), std::size_t(selection == PointSelection::All ? 16 : 1));
        // Looks at the survey itself and not at the list: 16 positions are just those of the item
        // left, so the dropped access points have no observations left either.
        const std::vector<GeoPoint> observations = ValidPositions(RecordPositions(survey));
        QCOMPARE(observations.size(), std::size_t(16));
        for (const MapPlace& place : points.Places) {
            QCOMPARE(place.Id, 0);
            // The distance must exceed the area's radius plus the place's own, so that the drawn
            // circle stays outside too and not just its centre. An area of 10 m and a place of
            // radius 25 m need more than 35 m.
            for (const ExcludedArea& area : areas)
                QVERIFY(SphereDistance(area.Latitude, area.Longitude, place.Position.Latitude, place.Position.Longitude)
                        > area.Radius + place.RadiusMetres);
        }
    }

    // The map shows a signal only where the observation drawn has a reading:
    // a WiGLE file's RSSI 0 and a positive RSSI are none, and no selection
    // draws them over the access point's one reading.
    void mapSignalsOnlyWhereRead_data()
    {
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("places");  // latitude:dBm by latitude, "-" for no signal

        // All draws the three observations as they are: RSSI 0 at 51.5 and RSSI 20 at 52 show no
        // signal, and -120 at 51.501 is the one reading.
        QTest::newRow("All") << int(PointSelection::All) << QStringLiteral("51.5:- 51.501:-120 52:-");
        // The earliest observation of "one" is the row with RSSI 0. It is still drawn in its
        // place, and does not borrow the -120 of the later row.
        QTest::newRow("First") << int(PointSelection::First) << QStringLiteral("51.5:- 52:-");
        // Compared as plain numbers, 0 would beat -120 and the place would be 51.5. Since 0 is no
        // reading, 51.501 wins. "two" has no reading at all and is still drawn, without a signal.
        QTest::newRow("Strongest") << int(PointSelection::Strongest) << QStringLiteral("51.501:-120 52:-");
        QTest::newRow("Best SNR") << int(PointSelection::BestSnr) << QStringLiteral("51.501:-120 52:-");
        QTest::newRow("Estimated, no reading that counts") << int(PointSelection::Estimated)
                                                           << QStringLiteral("51.501:-120 52:-");
    }

    void mapSignalsOnlyWhereRead()
    {
        QFETCH(int, selection);
        QFETCH(QString, places);

        // RSSI is the sixth column: 0 and -120 for the first access point, 20 for the second. The
        // three latitudes differ, so the expected text can name each observation by its latitude.
        const QByteArray csv = "WigleWifi-1.4,appRelease=2.80\n"
                               "MAC,SSID,AuthMode,FirstSeen,Channel,RSSI,CurrentLatitude,CurrentLongitude,"
                               "AltitudeMeters,AccuracyMeters,Type\n"
                               "aa:00:00:00:00:01,one,[ESS],2024-05-01 09:15:00,6,0,51.5,-0.12,0,0,WIFI\n"
                               "aa:00:00:00:00:01,one,[ESS],2024-05-01 09:15:10,6,-120,51.501,-0.121,0,0,WIFI\n"
                               "aa:00:00:00:00:02,two,[ESS],2024-05-01 09:15:20,6,20,52,-0.12,0,0,WIFI\n";
        std::vector<SurveyInput> inputs;
        inputs.push_back({"wigle.csv", ByteBuffer(std::string_view(csv.constData(), static_cast<std::size_t>(csv.size())))});
        SurveyData survey;
        SelectorList list;
        QCOMPARE(OpenSurveys(survey, list, std::move(inputs), PointSelection::All, LoadOptions()).Status,
                 OpenStatus::Opened);
        const MapAccessPoints points =
            ItemPlaces(survey, list, DescribeSelectorItems(survey, list), static_cast<PointSelection>(selection));
        // The latitude is kept as a number for sorting. Sorted as text, "51.501:" would come
        // before "51.5:", because the digit 0 sorts ahead of the colon.
        std::vector<std::pair<double, QString>> drawn;
        for (const MapPlace& place : points.Places)
            drawn.emplace_back(place.Position.Latitude,
                               QString::number(place.Position.Latitude) + ':'
                                   + (place.SignalDbm ? QString::number(*place.SignalDbm) : QStringLiteral("-")));
        std::sort(drawn.begin(), drawn.end());
        QStringList texts;
        for (const auto& [latitude, text] : drawn)
            texts << text;
        QCOMPARE(texts.join(' '), places);
    }
};

// Runs the tests without creating an application object, so helpers tested here must not need one.
// The screens are passed in as plain rectangles for the same reason.
QTEST_APPLESS_MAIN(TestShellHelpers)
#include "tst_shell_helpers.moc"
