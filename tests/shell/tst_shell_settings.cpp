// The settings store: what a first start looks like, what a restart brings
// back, how odd stored values are taken, a store that cannot be written and
// one that is not a file.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <atomic>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base_map_dialog.h"
#include "export_options.h"
#include "map_view.h"
#include "excluded_areas_dialog.h"
#include "sdi_main.h"
#include "shell_test_support.h"

using namespace brisolde;
using shelltest::Child;
using shelltest::MapOf;
using shelltest::SelectorItemsOf;
using shelltest::ChooseOutputFormat;
using shelltest::FakeDialogs;
using shelltest::TemporarySettings;

namespace {

// The value names a first start must leave in the store after closing. firstStart adds the size
// entries of the three stored lists, sorts both sides and compares them whole, so the order here
// is free, but a setting added to or dropped from the program must be changed here too or that
// test fails.
const QStringList kValueNames{"Left",        "Top",           "Height",      "Width",          "Maximized",  "Directory",
                              "SaveToDirectory", "DefaultSize", "DefaultColor", "Points",       "OutputFormat",
                              "IncludeChannel", "IncludeSSID",  "IncludeMAC",  "ColorCode",      "SizeCode",
                              "WepCode", "EstimateConfidence", "KeepNoFix", "KeepNoMap", "IncludeBluetooth", "ShowMap", "MapSplitter",
                              "MapTileUrl", "MapTileAttribution"};

// The first start's size, as far as the screen has room.
QSize FirstStartSize()
{
    // The size depends on the primary screen, so expectations use this function instead of a fixed
    // 1000 x 660. On an 800 x 600 area it gives 800 x 600. The lower bound is applied last, so it
    // wins over a very small screen.
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    return QSize(1000, 660).boundedTo(available).expandedTo(QSize(500, 480));
}

// Plays the part of an earlier run or of a hand edit: it puts values in the store before Start
// reads them. Nothing is cleared first, so names not given keep what they had.
// exclusionListsAreKept relies on that to add a fourth area behind three that the window wrote
// itself.
void Store(const QVariantMap& values)
{
    const std::unique_ptr<QSettings> opened = brisolde::OpenSettingsStore();
    QSettings& store = *opened;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store.setValue(it.key(), it.value());
    // Written out here, so that the window started next finds the values through the store it
    // opens for itself.
    store.sync();
}

// Reads the whole store through a newly opened QSettings. Tests call it after close(), which is
// when the window writes its settings. Entries of lists come back under keys such as
// ExcludedAreas/1/Area, with the count under ExcludedAreas/size.
QVariantMap Stored()
{
    const std::unique_ptr<QSettings> opened = brisolde::OpenSettingsStore();
    QSettings& store = *opened;
    QVariantMap values;
    for (const QString& key : store.allKeys())
        values.insert(key, store.value(key));
    return values;
}

#ifdef Q_OS_UNIX
// Sends standard error to a file until Stop, which gives what was written.
class StandardErrorCapture {
public:
    // Works on file descriptor 2 and not on the stderr stream, so text written by any route in the
    // process lands in the file. What stderr still buffers is flushed first, since it belongs to
    // the old target. The old descriptor is kept in saved_ for Stop.
    explicit StandardErrorCapture(const QString& path) : path_(path)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptor 2 now refers to the file by itself, so the extra descriptor can be closed
        // straight away.
        dup2(file, 2);
        ::close(file);
    }
    // Puts standard error back when a test leaves before its own call of Stop, as a failed QVERIFY
    // does by returning from the function.
    ~StandardErrorCapture() { Stop(); }

    // May be called more than once: the first call restores the descriptor and sets saved_ to -1,
    // later calls just read the file again. The flush has to come before dup2, otherwise buffered
    // text would go to the real standard error and be lacking in the result.
    QByteArray Stop()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        return shelltest::ReadBytes(path_);
    }

private:
    QString path_;
    // The duplicate of the original descriptor 2 while capturing, -1 once it has been given back.
    int saved_ = -1;
};
#endif

// Gives the index of the checked colour button, 0 to 4, or -1 when none is checked. The -1 is a
// real result: a stored DefaultColor of 9 leaves all five buttons unchecked.
int CheckedColorButton(const TSDIAppForm& form)
{
    for (int i = 0; i < 5; ++i) {
        if (form.ColorButton(i)->isChecked())
            return i;
    }
    return -1;
}

}  // namespace

// Each private slot is a test, and most follow one pattern: fill the store with Store or by
// working a window, build a window with Start, compare what it shows, close it and compare what
// Stored gives. Slots ending in _data are no tests but fill the rows for the test of the same
// name. The store is emptied before each test and each row, so without a Store call a window sees
// a first start.
class TestSettings : public QObject {
    Q_OBJECT

private:
    // Made once for the whole run. Tests that point the store elsewhere with UsePath go back to
    // the Path() of this object before they check anything.
    TemporarySettings* settings_ = nullptr;
    // Shared by all the windows and tests of the class, and not reset in init. A handler left in
    // OnModal or messages left in Messages are therefore seen by later tests, which is why tests
    // set OnModal back to nullptr and clear Messages before counting them.
    FakeDialogs dialogs_;

    // Stands for one start of the program. The constructor already reads the store, so Store must
    // be called before this. Destroying the returned window ends that run, and the tests use inner
    // scopes to have the first window gone before the second is built.
    std::unique_ptr<TSDIAppForm> Start() { return std::make_unique<TSDIAppForm>(dialogs_); }

private slots:
    void initTestCase() { settings_ = new TemporarySettings; }
    void cleanupTestCase() { delete settings_; }
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees values another row stored.
    void init() { TemporarySettings::Clear(); }

    void firstStart()
    {
        auto form = Start();
        // The first dialogs start in the home folder, not the program's.
        const QString homeFolder = QDir::homePath() + QLatin1Char('/');

        // Every column of the list and the map beside it, within a 1024x768
        // screen.
        QVERIFY(form->WidthForEveryColumn() <= 1000);
        // Read before show(), so this is the size the constructor set, not one a window manager
        // gave.
        QCOMPARE(form->size(), FirstStartSize());
        QVERIFY(Child<QAction>(*form, "ViewMap1")->isChecked());
        QVERIFY(!Child<QWidget>(*form, "MapPane")->isHidden());
        QVERIFY(MapOf(*form)->BaseMapUrl().isEmpty());
        QCOMPARE(form->OpenFolder(), homeFolder);
        QCOMPARE(form->SaveFolder(), homeFolder);
        // The dialog settings are compared apart from the folder itself, since they are what the
        // file dialogs are opened with.
        QCOMPARE(form->OpenDialogSettings().InitialDir, homeFolder);
        QCOMPARE(form->SaveDialogSettings().InitialDir, homeFolder);
        QCOMPARE(form->RecentSurveyList(), QList<QStringList>());
        QVERIFY(!Child<QMenu>(*form, "RecentMenu")->isEnabled());
        QCOMPARE(Child<QComboBox>(*form, "SizeBox")->currentIndex(), 0);
        QCOMPARE(CheckedColorButton(*form), 1);  // red, not the layout's blue
        QCOMPARE(form->PointSelectionIndex(), 0);
        QVERIFY(Child<QRadioButton>(*form, "PointSelAll")->isChecked());
        QCOMPARE(form->OutputFormatIndex(), 0);
        QCOMPARE(Child<QComboBox>(*form, "OutputTypeBox")->currentIndex(), 0);
        QVERIFY(Child<QCheckBox>(*form, "SSIDCheckBox")->isChecked());
        QVERIFY(Child<QCheckBox>(*form, "ColorCheckBox")->isChecked());
        QVERIFY(Child<QCheckBox>(*form, "SizeCheckBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(*form, "ChannelCheckBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(*form, "IncludeMACBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(*form, "WEPCheckBox")->isChecked());
        QVERIFY(!Child<QAction>(*form, "FileKeepNoFix1")->isChecked());
        QVERIFY(!Child<QAction>(*form, "FileKeepNoMap1")->isChecked());
        QVERIFY(!Child<QAction>(*form, "FileIncludeBluetooth1")->isChecked());
        // The size box is for a fixed size and is off while SizeCheckBox is checked. With SizeCode
        // stored as 0 the box is enabled, as a row of oddStoredValues_data shows.
        QVERIFY(!Child<QComboBox>(*form, "SizeBox")->isEnabled());
        QVERIFY(!Child<QLabel>(*form, "SizeLabel")->isEnabled());
        QCOMPARE(form->SaveDialogSettings().Filter, QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*"));

        // Closing writes the settings, so the store must not be read before this line.
        form->close();
        const QVariantMap stored = Stored();
        QStringList names = stored.keys();
        names.sort();
        QStringList expectedNames = kValueNames;
        // A stored list keeps its count even when it is empty, so the three size entries exist
        // while no numbered entries do.
        expectedNames << "RecentSurveys/size" << "ExcludedAreas/size" << "ExcludedSsids/size";
        expectedNames.sort();
        QCOMPARE(names, expectedNames);
        // Left, Top and MapSplitter are not in this table. The position is checked by name alone
        // above, and the widths are checked by their form below, as both depend on the screen and
        // the layout.
        const QVariantMap expected{{"Height", FirstStartSize().height()}, {"Width", FirstStartSize().width()},
                                   {"Maximized", 0},
                                   {"Directory", homeFolder},
                                   {"SaveToDirectory", homeFolder},            {"DefaultSize", 0},
                                   {"DefaultColor", 1},    {"Points", 0},         {"OutputFormat", 0},
                                   {"IncludeChannel", 0},  {"IncludeSSID", 1},    {"IncludeMAC", 0},
                                   {"ColorCode", 1},       {"SizeCode", 1},       {"WepCode", 0},
                                   {"EstimateConfidence", 68},
                                   {"KeepNoFix", 0},       {"KeepNoMap", 0},      {"IncludeBluetooth", 0}, {"ShowMap", 1},        {"MapTileUrl", ""},
                                   {"MapTileAttribution", ""}};
        // Compared as text, because a settings file may give back the string 0 where the number 0
        // was stored, and the two variants would differ by type.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(stored.value(it.key()).toString(), it.value().toString());
        // The widths of the list and the map.
        QVERIFY(QRegularExpression(QStringLiteral("^[1-9][0-9]*,[1-9][0-9]*$"))
                    .match(stored.value("MapSplitter").toString())
                    .hasMatch());
    }

    void mapSettingsAreKept()
    {
        const QString url = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        QList<int> widths;
        {
            auto form = Start();
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->resize(900, 600);
            // The two widths are a request. The splitter shares out the room it really has, so the
            // widths are read back once the left one has settled at 300, and those are what the
            // store is checked against.
            Child<QSplitter>(*form, "MapSplitter")->setSizes({300, 440});
            QTRY_COMPARE(Child<QSplitter>(*form, "MapSplitter")->sizes().value(0), 300);
            widths = Child<QSplitter>(*form, "MapSplitter")->sizes();
            // Hidden first, so that no tile is asked for.
            Child<QAction>(*form, "ViewMap1")->trigger();
            // The handler runs while the base map dialog is open, in place of a user. It fills
            // both texts before accept(), as the dialog's answer is taken from them.
            dialogs_.OnModal = [&](QDialog& dialog) {
                auto& baseMap = static_cast<TBaseMapDialog&>(dialog);
                baseMap.ui.TileUrlBox->setText(url);
                baseMap.ui.AttributionBox->setText(QStringLiteral("\u00a9 Local tiles"));
                baseMap.accept();
            };
            Child<QAction>(*form, "ViewBaseMap1")->trigger();
            // The handler holds references to local variables, while dialogs_ lives on after this
            // function. It is taken away before those variables end.
            dialogs_.OnModal = nullptr;
            form->close();
        }
        const QVariantMap stored = Stored();
        QCOMPARE(stored.value("ShowMap").toInt(), 0);
        // Both widths are stored as they were before the map was hidden, although the window was
        // closed with the map hidden. For widths of 300 and 440 the text is 300,440.
        QCOMPARE(stored.value("MapSplitter").toString(), QStringLiteral("%1,%2").arg(widths.at(0)).arg(widths.at(1)));
        QCOMPARE(stored.value("MapTileUrl").toString(), url);
        QCOMPARE(stored.value("MapTileAttribution").toString(), QStringLiteral("\u00a9 Local tiles"));

        auto form = Start();
        QVERIFY(!Child<QAction>(*form, "ViewMap1")->isChecked());
        QVERIFY(Child<QWidget>(*form, "MapPane")->isHidden());
        QCOMPARE(MapOf(*form)->BaseMapUrl(), url);
        QCOMPARE(MapOf(*form)->BaseMapAttribution(), QStringLiteral("\u00a9 Local tiles"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The widths can only come back the same in a window as wide as the first one, so it gets
        // the same 900 x 600 before the map is shown again.
        form->resize(900, 600);
        Child<QAction>(*form, "ViewMap1")->trigger();
        QTRY_COMPARE(Child<QSplitter>(*form, "MapSplitter")->sizes(), widths);
    }

    // Dragging the map shut hides it as View > Map does: the menu item is
    // unticked, the closed map is stored as hidden, and ticking the item
    // brings the map back at the width it had before the drag.
    void mapDraggedShutIsHidden()
    {
        QList<int> widths;
        {
            auto form = Start();
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->resize(900, 600);
            auto* splitter = Child<QSplitter>(*form, "MapSplitter");
            splitter->setSizes({300, 440});
            QTRY_COMPARE(splitter->sizes().value(0), 300);
            widths = splitter->sizes();

            // Handle 1 is the bar between the list and the map. QSplitter also has a handle 0,
            // before the first widget, which is hidden.
            QSplitterHandle* handle = splitter->handle(1);
            // Sends one mouse event to the handle, with the position given in the splitter's
            // coordinates. The handle moves while it is dragged, so its local position is worked
            // out anew for every event. A position computed once at the press would be wrong after
            // the first move.
            auto drag = [&](QEvent::Type type, QPoint to, Qt::MouseButtons buttons) {
                const QPoint global = splitter->mapToGlobal(to);
                QMouseEvent event(type, handle->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton,
                                  buttons, Qt::NoModifier);
                QApplication::sendEvent(handle, &event);
            };
            // The geometry is that of the handle within the splitter, so its centre is in the
            // coordinates the drag function expects.
            const QPoint start = handle->geometry().center();
            drag(QEvent::MouseButtonPress, start, Qt::LeftButton);
            // The pointer goes 50 pixels past the right edge, which takes the map below its
            // smallest width and makes the splitter collapse it to 0. Stopping inside the splitter
            // might leave the map at its minimum width.
            drag(QEvent::MouseMove, QPoint(splitter->width() + 50, start.y()), Qt::LeftButton);
            drag(QEvent::MouseButtonRelease, QPoint(splitter->width() + 50, start.y()), Qt::NoButton);
            // sendEvent returns after the event has been handled, so these results are checked at
            // once, without waiting.
            QCOMPARE(splitter->sizes().value(1), 0);
            QVERIFY(!Child<QAction>(*form, "ViewMap1")->isChecked());
            QVERIFY(Child<QWidget>(*form, "MapPane")->isHidden());
            form->close();
        }
        QCOMPARE(Stored().value("ShowMap").toInt(), 0);

        auto form = Start();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->resize(900, 600);
        Child<QAction>(*form, "ViewMap1")->trigger();
        // The widths are those from before the drag. Had the collapsed state been stored as the
        // widths, the map would come back 0 wide here.
        QTRY_COMPARE(Child<QSplitter>(*form, "MapSplitter")->sizes(), widths);
    }

    void oddMapValues_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("url");
        // Checked name by name, so values not listed are left open. An empty map means that the
        // row has no more to say than the checks on the window and on the count of widths.
        QTest::addColumn<QVariantMap>("storedBack");

        QTest::newRow("ShowMap 0 hides the map") << QVariantMap{{"ShowMap", 0}} << false << ""
                                                 << QVariantMap{{"ShowMap", 0}};
        // The word no is not read as a false value. It is no number, so the default of 1 is taken
        // and written back.
        QTest::newRow("ShowMap as a word shows it") << QVariantMap{{"ShowMap", "no"}} << true << ""
                                                    << QVariantMap{{"ShowMap", 1}};
        // The map stays hidden in this row and the next, so no tile can be asked for, whatever
        // becomes of the stored URL. The refused URL is written back as an empty text.
        QTest::newRow("a local file is no base map")
            << QVariantMap{{"MapTileUrl", "file:///etc/{z}/{x}/{y}"}, {"ShowMap", 0}} << false << ""
            << QVariantMap{{"MapTileUrl", ""}};
        QTest::newRow("a URL without {y} is no base map")
            << QVariantMap{{"MapTileUrl", "https://tile.openstreetmap.org/{z}/{x}.png"}, {"ShowMap", 0}} << false
            << "" << QVariantMap{{"MapTileUrl", ""}};
        QTest::newRow("three widths take the first start's")
            << QVariantMap{{"MapSplitter", "100,200,300"}} << true << "" << QVariantMap{};
        QTest::newRow("a negative width takes the first start's")
            << QVariantMap{{"MapSplitter", "-5,200"}} << true << "" << QVariantMap{};
    }

    // The menu item and the map pane are compared apart, as they are two states that must agree
    // after each odd value.
    void oddMapValues()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, shown);
        QFETCH(QString, url);
        QFETCH(QVariantMap, storedBack);
        Store(stored);
        auto form = Start();
        QCOMPARE(!Child<QWidget>(*form, "MapPane")->isHidden(), shown);
        QCOMPARE(Child<QAction>(*form, "ViewMap1")->isChecked(), shown);
        QCOMPARE(MapOf(*form)->BaseMapUrl(), url);
        form->close();
        const QVariantMap after = Stored();
        for (auto it = storedBack.cbegin(); it != storedBack.cend(); ++it)
            QCOMPARE(after.value(it.key()).toString(), it.value().toString());
        // The widths stored back are two.
        QCOMPARE(after.value("MapSplitter").toString().split(QLatin1Char(',')).size(), 2);
    }

    void restartRestoresEverySetting()
    {
        QTemporaryDir work;
        // The survey must have the extended fields. With plain.txt the channel and WEP boxes would
        // be switched off on opening, as surveyWithoutExtendedFieldsStoresBoxesOff shows, and the
        // checks after the restart would fail.
        const QString survey = shelltest::TestSurvey("extended.txt");
        {
            auto form = Start();
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->move(123, 77);
            form->resize(640, 530);

            // Each click turns a box to the opposite of its first start state, so a setting that
            // was not stored would show its default after the restart and be noticed. SSID, colour
            // and size start on and go off, the other three start off and go on.
            Child<QCheckBox>(*form, "SSIDCheckBox")->click();
            Child<QCheckBox>(*form, "IncludeMACBox")->click();
            Child<QCheckBox>(*form, "ChannelCheckBox")->click();
            Child<QCheckBox>(*form, "WEPCheckBox")->click();
            Child<QCheckBox>(*form, "ColorCheckBox")->click();
            Child<QCheckBox>(*form, "SizeCheckBox")->click();
            Child<QComboBox>(*form, "SizeBox")->setCurrentIndex(4);
            Child<QRadioButton>(*form, "RadioButton4")->click();
            Child<QRadioButton>(*form, "PointSelFirst")->click();
            // Chosen after the boxes have been clicked. Format 2 disables ColorCheckBox, and
            // click() does nothing on a disabled button, so the other order would leave the colour
            // box checked.
            ChooseOutputFormat(*form, 2);
            Child<QAction>(*form, "FileKeepNoFix1")->trigger();

            // The answers are queued before the menu items are triggered, because the fake dialogs
            // have to answer while trigger() is still running. Opening and saving also set the two
            // folders that are checked after the restart.
            dialogs_.OpenAnswers.push_back({survey});
            Child<QAction>(*form, "FileOpen1")->trigger();
            dialogs_.SaveAnswers.push_back(work.filePath("map.wpt"));
            Child<QAction>(*form, "FileSave1")->trigger();
            QVERIFY(dialogs_.Messages.isEmpty());

            // Leaves by the menu instead of close(), so this way out has to store the settings
            // too.
            Child<QAction>(*form, "FileExit1")->trigger();
            QVERIFY(!form->isVisible());
        }

        auto form = Start();
        QCOMPARE(form->pos(), QPoint(123, 77));
        QCOMPARE(form->size(), QSize(640, 530));
        // Folders are kept with a slash at the end, so one is added to what QFileInfo gives.
        const QString surveyFolder = QFileInfo(survey).absolutePath() + QLatin1Char('/');
        QCOMPARE(form->OpenFolder(), surveyFolder);
        QCOMPARE(form->OpenDialogSettings().InitialDir, surveyFolder);
        QCOMPARE(form->SaveFolder(), work.path() + QLatin1Char('/'));
        QCOMPARE(form->SaveDialogSettings().InitialDir, work.path() + QLatin1Char('/'));
        QVERIFY(!Child<QCheckBox>(*form, "SSIDCheckBox")->isChecked());
        QVERIFY(Child<QCheckBox>(*form, "IncludeMACBox")->isChecked());
        QVERIFY(Child<QCheckBox>(*form, "ChannelCheckBox")->isChecked());
        QVERIFY(Child<QCheckBox>(*form, "WEPCheckBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(*form, "ColorCheckBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(*form, "SizeCheckBox")->isChecked());
        QCOMPARE(Child<QComboBox>(*form, "SizeBox")->currentIndex(), 4);
        QVERIFY(Child<QComboBox>(*form, "SizeBox")->isEnabled());
        // RadioButton4 is the colour with index 3: the index counts from 0.
        QCOMPARE(form->GetDefaultColor(), 3);
        QCOMPARE(form->PointSelectionIndex(), 1);
        QVERIFY(Child<QRadioButton>(*form, "PointSelFirst")->isChecked());
        QCOMPARE(form->OutputFormatIndex(), 2);
        QCOMPARE(Child<QComboBox>(*form, "OutputTypeBox")->currentIndex(), 2);
        QVERIFY(Child<QAction>(*form, "FileKeepNoFix1")->isChecked());
        // The panel follows the restored choices.
        QVERIFY(Child<QGroupBox>(*form, "ColorGroup")->isHidden());
        QVERIFY(!Child<QCheckBox>(*form, "ColorCheckBox")->isEnabled());
        // The restored format also decides the filter of the save dialog. Format 2 offers *.wpt,
        // where the first start's format 0 offers *.txt.
        QCOMPARE(form->SaveDialogSettings().Filter, QStringLiteral("PCX5 Files (*.wpt)|*.wpt|All Files (*.*)|*.*"));
    }

    // The areas and patterns of File > Excluded areas... and the _nomap
    // check come back after a restart as they were given, odd texts and all;
    // a stored area that does not read as one is dropped.
    void exclusionListsAreKept()
    {
        // Picked to strain the stored text: a name with a comma, an empty name, a name beyond
        // ASCII, a number with thirteen decimals that a short number format would change, and a
        // longitude of exactly -180.
        const std::vector<ExcludedArea> areas{{"Home, back door", 47.5, -91, 100},
                                              {"", -0.1234567890123, 179.99999999, 1},
                                              {"Caf\xC3\xA9", 89.9, -180, 100000}};
        const std::vector<std::string> patterns{"*_guest", "Caf\xC3\xA9*", "a?b"};
        {
            auto form = Start();
            // The cast is to a reference, so a dialog of another type throws std::bad_cast here
            // instead of being used as the wrong class.
            dialogs_.OnModal = [&](QDialog& shown) {
                auto& dialog = dynamic_cast<TExcludedAreasDialog&>(shown);
                dialog.SetExclusions(areas, patterns);
                dialog.accept();
            };
            Child<QAction>(*form, "FileExcludedAreas1")->trigger();
            dialogs_.OnModal = nullptr;
            Child<QAction>(*form, "FileKeepNoMap1")->trigger();
            Child<QAction>(*form, "FileIncludeBluetooth1")->trigger();
            form->close();
        }
        QCOMPARE(Stored().value("IncludeBluetooth").toInt(), 1);
        // The name stands last in the entry, after the three numbers, so a comma inside it does no
        // harm: the first three commas end the numbers and the rest is the name, here "Home, back
        // door". Entries count from 1.
        QCOMPARE(Stored().value("ExcludedAreas/1/Area").toString(), QStringLiteral("47.5,-91,100,Home, back door"));
        // Adds a fourth entry behind the three written by the window and raises the count to
        // match, without which it would not be looked at. It has two numbers where an area has
        // three, so the list shown below must still be the original three.
        Store({{"ExcludedAreas/size", 4}, {"ExcludedAreas/4/Area", "47.5,-91"}});

        auto form = Start();
        QVERIFY(Child<QAction>(*form, "FileKeepNoMap1")->isChecked());
        QVERIFY(Child<QAction>(*form, "FileIncludeBluetooth1")->isChecked());
        std::vector<ExcludedArea> shownAreas;
        std::vector<std::string> shownPatterns;
        // This time the dialog is only read. The lists are copied out while it exists, and
        // reject() leaves the settings as they were.
        dialogs_.OnModal = [&](QDialog& shown) {
            auto& dialog = dynamic_cast<TExcludedAreasDialog&>(shown);
            shownAreas = dialog.Areas();
            shownPatterns = dialog.SsidPatterns();
            dialog.reject();
        };
        Child<QAction>(*form, "FileExcludedAreas1")->trigger();
        dialogs_.OnModal = nullptr;
        QVERIFY(shownAreas == areas);
        QVERIFY(shownPatterns == patterns);
    }

    void handWrittenExclusionLists_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("areas");              // read and used
        QTest::addColumn<QStringList>("ignored");    // said once, and kept as they were

        // One area is present under a count of 2147483647. The start must not walk or reserve that
        // many entries, and the count written back is that of the areas found, 1.
        QTest::newRow("sizes far beyond what is kept")
            << QVariantMap{{"ExcludedAreas/size", 2147483647}, {"ExcludedAreas/1/Area", "47.5,-91,100"},
                           {"ExcludedSsids/size", 2147483647}, {"RecentSurveys/size", 2147483647}}
            << 1 << QStringList();
        // The first number is the latitude, and 95 is beyond 90. The entry in the middle is passed
        // over while the one after it is still read, so two areas are used.
        QTest::newRow("an area out of range among valid ones")
            << QVariantMap{{"ExcludedAreas/size", 3}, {"ExcludedAreas/1/Area", "47.5,-91,100"},
                           {"ExcludedAreas/2/Area", "95,10,100,North of the pole"},
                           {"ExcludedAreas/3/Area", "47.6,-91,150"}}
            << 2 << QStringList{"95,10,100,North of the pole"};
        // Written by hand in the file without quotes, a text with commas
        // reads as a list of texts.
        QTest::newRow("an area written without quotes")
            << QVariantMap{{"ExcludedAreas/size", 1},
                           {"ExcludedAreas/1/Area", QStringList{"47.5", "-91", "100", "Home"}}}
            << 1 << QStringList();
    }

    void handWrittenExclusionLists()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, areas);
        QFETCH(QStringList, ignored);

        Store(stored);
        // Needed because dialogs_ outlives the row: the message of the row with an ignored area
        // would otherwise be counted in the row after it, which expects none.
        dialogs_.Messages.clear();
        std::vector<ExcludedArea> shown;
        {
            auto form = Start();
            dialogs_.OnModal = [&](QDialog& dialog) {
                shown = dynamic_cast<TExcludedAreasDialog&>(dialog).Areas();
                dialog.reject();
            };
            // Opening the dialog is how the test sees the areas in use. It also shows that doing
            // so adds no second message about an ignored one.
            Child<QAction>(*form, "FileExcludedAreas1")->trigger();
            dialogs_.OnModal = nullptr;
            form->close();
        }
        QCOMPARE(int(shown.size()), areas);
        if (ignored.isEmpty()) {
            QCOMPARE(dialogs_.Messages.size(), 0);
        } else {
            // One message covers all ignored entries, whose texts stand at its end, joined by a
            // semicolon and a space.
            QCOMPARE(dialogs_.Messages.size(), 1);
            QVERIFY2(dialogs_.Messages.front().Text.endsWith(ignored.join(QStringLiteral("; "))),
                     qPrintable(dialogs_.Messages.front().Text));
        }
        // The next start finds them again: what was not used was not lost.
        QStringList kept;
        const QVariantMap after = Stored();
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (it.key().startsWith(QStringLiteral("ExcludedAreas/")) && !it.key().endsWith(QStringLiteral("size"))
                && ignored.contains(it.value().toString()))
                kept << it.value().toString();
        QCOMPARE(kept, ignored);
        // Used and ignored areas are both counted. For the row with the latitude of 95 that is 2 +
        // 1 = 3, for the row with the huge count 1 + 0 = 1.
        QCOMPARE(after.value(QStringLiteral("ExcludedAreas/size")).toInt(), areas + int(ignored.size()));
    }

    // Opening a survey without the extended fields switches off the channel and WEP boxes the user
    // had checked, and that state is what close() stores. After the restart no survey is open, so
    // the channel box is off but can be checked again.
    void surveyWithoutExtendedFieldsStoresBoxesOff()
    {
        {
            auto form = Start();
            Child<QCheckBox>(*form, "ChannelCheckBox")->click();
            Child<QCheckBox>(*form, "WEPCheckBox")->click();
            dialogs_.OpenAnswers.push_back({shelltest::TestSurvey("plain.txt")});
            Child<QAction>(*form, "FileOpen1")->trigger();
            form->close();
        }
        QCOMPARE(Stored().value("IncludeChannel").toInt(), 0);
        QCOMPARE(Stored().value("WepCode").toInt(), 0);
        auto form = Start();
        QVERIFY(!Child<QCheckBox>(*form, "ChannelCheckBox")->isChecked());
        QVERIFY(Child<QCheckBox>(*form, "ChannelCheckBox")->isEnabled());
    }

    void oddStoredValues_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("colorButton");  // -1: none checked
        QTest::addColumn<int>("size");
        // Whether the colour and size boxes can be used. In the rows below they can with formats 0
        // and 3 as long as Points is 0, and cannot with formats 1, 2 and 4 or with Points 3 and 4.
        QTest::addColumn<bool>("codesEnabled");
        QTest::addColumn<bool>("sizeBoxEnabled");
        QTest::addColumn<QVariantMap>("storedBack");

        // The number is cut to 8 bits before its range is checked: 258 is 256 + 2 and gives format
        // 2, though 258 itself is out of range. 513 is 2 * 256 + 1 and gives 1 in the next row.
        QTest::newRow("OutputFormat 258 keeps its low 8 bits")
            << QVariantMap{{"OutputFormat", 258}} << 2 << 0 << 1 << 0 << false << false
            << QVariantMap{{"OutputFormat", 2}};
        QTest::newRow("OutputFormat 513 keeps its low 8 bits")
            << QVariantMap{{"OutputFormat", 513}} << 1 << 0 << 1 << 0 << false << false
            << QVariantMap{{"OutputFormat", 1}};
        QTest::newRow("OutputFormat 3 is KML")
            << QVariantMap{{"OutputFormat", 3}} << 3 << 0 << 1 << 0 << true << false
            << QVariantMap{{"OutputFormat", 3}};
        QTest::newRow("OutputFormat 260 keeps its low 8 bits, GPX")
            << QVariantMap{{"OutputFormat", 260}} << 4 << 0 << 1 << 0 << false << false
            << QVariantMap{{"OutputFormat", 4}};
        // Already fits in 8 bits, so the cut changes nothing, and 8 is no known format. The
        // default 0 is used and written back.
        QTest::newRow("OutputFormat 8 takes the default")
            << QVariantMap{{"OutputFormat", 8}} << 0 << 0 << 1 << 0 << true << false
            << QVariantMap{{"OutputFormat", 0}};
        QTest::newRow("OutputFormat 255 takes the default")
            << QVariantMap{{"OutputFormat", 255}} << 0 << 0 << 1 << 0 << true << false
            << QVariantMap{{"OutputFormat", 0}};
        QTest::newRow("OutputFormat -1 takes the default")
            << QVariantMap{{"OutputFormat", -1}} << 0 << 0 << 1 << 0 << true << false
            << QVariantMap{{"OutputFormat", 0}};
        QTest::newRow("Points 3 with format 0") << QVariantMap{{"Points", 3}, {"OutputFormat", 0}} << 0 << 3 << 1
                                                << 0 << false << false << QVariantMap{{"Points", 3}};
        QTest::newRow("Points 4 shows Estimated") << QVariantMap{{"Points", 4}} << 0 << 4 << 1 << 0 << false << false
                                                  << QVariantMap{{"Points", 4}};
        QTest::newRow("Points 5 takes the default") << QVariantMap{{"Points", 5}} << 0 << 0 << 1 << 0 << true
                                                    << false << QVariantMap{{"Points", 0}};
        QTest::newRow("Points 7 takes the default") << QVariantMap{{"Points", 7}} << 0 << 0 << 1 << 0 << true
                                                    << false << QVariantMap{{"Points", 0}};
        QTest::newRow("Points -2 takes the default") << QVariantMap{{"Points", -2}} << 0 << 0 << 1 << 0 << true
                                                     << false << QVariantMap{{"Points", 0}};
        // A number out of range is not treated like a missing value: no button is checked, and 0
        // is stored back. A text in the same place gives the default 1, red, as the last row
        // shows.
        QTest::newRow("DefaultColor 9 checks no button") << QVariantMap{{"DefaultColor", 9}} << 0 << 0 << -1 << 0
                                                         << true << false << QVariantMap{{"DefaultColor", 0}};
        QTest::newRow("DefaultColor 4 is yellow") << QVariantMap{{"DefaultColor", 4}} << 0 << 0 << 4 << 0 << true
                                                  << false << QVariantMap{{"DefaultColor", 4}};
        // An unknown size becomes -1, no selection, and is stored back as -1. The next row starts
        // from that -1 and gets it again, so the state is stable over restarts.
        QTest::newRow("DefaultSize 9 selects no size") << QVariantMap{{"DefaultSize", 9}} << 0 << 0 << 1 << -1
                                                       << true << false << QVariantMap{{"DefaultSize", -1}};
        QTest::newRow("DefaultSize -1 selects no size") << QVariantMap{{"DefaultSize", -1}} << 0 << 0 << 1 << -1
                                                        << true << false << QVariantMap{{"DefaultSize", -1}};
        // Any number but 0 switches a flag on, negative ones included, and it is written back as
        // 1: 7 and -2 both become 1.
        QTest::newRow("SizeCode 0 enables the size box; flags other than 0 are on")
            << QVariantMap{{"SizeCode", 0}, {"DefaultSize", 5}, {"IncludeSSID", 0}, {"WepCode", 7}, {"KeepNoFix", 7},
                           {"IncludeBluetooth", -2}}
            << 0 << 0 << 1 << 5 << true << true
            << QVariantMap{{"SizeCode", 0}, {"DefaultSize", 5}, {"IncludeSSID", 0}, {"WepCode", 1}, {"KeepNoFix", 1},
                           {"IncludeBluetooth", 1}};
        // The whole text has to be a number, so 2x gives the default size 0 and not 2. The words
        // are not read as flags either: SizeCode no stays at its default 1, and KeepNoFix yes at
        // its default 0.
        QTest::newRow("texts where numbers belong take the defaults")
            << QVariantMap{{"Points", "many"}, {"DefaultColor", "blue"}, {"OutputFormat", "pcx5"},
                           {"SizeCode", "no"}, {"DefaultSize", "2x"}, {"KeepNoFix", "yes"}, {"IncludeBluetooth", "on"}}
            << 0 << 0 << 1 << 0 << true << false
            << QVariantMap{{"Points", 0}, {"DefaultColor", 1}, {"OutputFormat", 0}, {"SizeCode", 1}, {"DefaultSize", 0},
                           {"KeepNoFix", 0}, {"IncludeBluetooth", 0}};
    }

    void oddStoredValues()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, format);
        QFETCH(int, points);
        QFETCH(int, colorButton);
        QFETCH(int, size);
        QFETCH(bool, codesEnabled);
        QFETCH(bool, sizeBoxEnabled);
        QFETCH(QVariantMap, storedBack);

        Store(stored);
        auto form = Start();
        QCOMPARE(form->OutputFormatIndex(), format);
        QCOMPARE(Child<QComboBox>(*form, "OutputTypeBox")->currentIndex(), format);
        QCOMPARE(form->PointSelectionIndex(), points);
        // The button group's ids are the selection's indexes, so the checked button can be
        // compared with the same number as the setting.
        QCOMPARE(Child<QButtonGroup>(*form, "PointSelButtons")->checkedId(), points);
        QCOMPARE(CheckedColorButton(*form), colorButton);
        QCOMPARE(Child<QComboBox>(*form, "SizeBox")->currentIndex(), size);
        QCOMPARE(Child<QCheckBox>(*form, "ColorCheckBox")->isEnabled(), codesEnabled);
        QCOMPARE(Child<QCheckBox>(*form, "SizeCheckBox")->isEnabled(), codesEnabled);
        QCOMPARE(Child<QComboBox>(*form, "SizeBox")->isEnabled(), sizeBoxEnabled);
        QCOMPARE(Child<QLabel>(*form, "SizeLabel")->isEnabled(), sizeBoxEnabled);
        // The export gets the size as it is shown, -1 for no selection included.
        QCOMPARE(form->CurrentExportOptions().DefaultSize, size);

        form->close();
        const QVariantMap after = Stored();
        for (auto it = storedBack.cbegin(); it != storedBack.cend(); ++it)
            QCOMPARE(after.value(it.key()).toString(), it.value().toString());
    }

    // The level of the estimated areas: stored as its percentage, anything
    // else read as 68; the choice is enabled with Estimated alone.
    void confidenceSetting_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("shownIndex");  // of the window's choice: 0 is 68 %, 1 is 95 %
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("choose");      // the index the user then chooses, -1: none
        QTest::addColumn<int>("storedBack");

        QTest::newRow("none stored is 68") << QVariantMap{} << 0 << false << -1 << 68;
        QTest::newRow("68 with Estimated") << QVariantMap{{"EstimateConfidence", 68}, {"Points", 4}} << 0 << true
                                           << -1 << 68;
        QTest::newRow("95 with Estimated") << QVariantMap{{"EstimateConfidence", 95}, {"Points", 4}} << 1 << true
                                           << -1 << 95;
        QTest::newRow("95 with All, disabled") << QVariantMap{{"EstimateConfidence", 95}} << 1 << false << -1 << 95;
        QTest::newRow("90 is 68") << QVariantMap{{"EstimateConfidence", 90}, {"Points", 4}} << 0 << true << -1 << 68;
        // The store holds the percentage and not the index of the choice. A stored 1 is therefore
        // an unknown percentage and gives 68, although index 1 is 95 %.
        QTest::newRow("1 (an index) is 68") << QVariantMap{{"EstimateConfidence", 1}} << 0 << false << -1 << 68;
        QTest::newRow("-95 is 68") << QVariantMap{{"EstimateConfidence", -95}} << 0 << false << -1 << 68;
        // The stored value has to be the bare number: the text shown in the box, with its percent
        // sign, is not accepted.
        QTest::newRow("a text is 68") << QVariantMap{{"EstimateConfidence", "95 %"}} << 0 << false << -1 << 68;
        QTest::newRow("chosen 95 is stored") << QVariantMap{{"Points", 4}} << 0 << true << 1 << 95;
        QTest::newRow("chosen 68 is stored") << QVariantMap{{"EstimateConfidence", 95}, {"Points", 4}} << 1 << true
                                             << 0 << 68;
    }

    void confidenceSetting()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, shownIndex);
        QFETCH(bool, enabled);
        QFETCH(int, choose);
        QFETCH(int, storedBack);

        Store(stored);
        auto form = Start();
        auto* const box = Child<QComboBox>(*form, "ConfidenceBox");
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("68 %"));
        QCOMPARE(box->itemText(1), QStringLiteral("95 %"));
        QCOMPARE(box->currentIndex(), shownIndex);
        QCOMPARE(box->isEnabled(), enabled);
        QCOMPARE(Child<QLabel>(*form, "ConfidenceLabel")->isEnabled(), enabled);
        QVERIFY(!box->statusTip().isEmpty());
        if (choose >= 0) {
            box->setCurrentIndex(choose);
            // QComboBox sends activated when a user picks an entry, not when setCurrentIndex is
            // called. It is sent by hand, so that the window reacts as it would to a real choice.
            emit box->activated(choose);
        }
        // The index in force at the end: the one just chosen, or the one restored when the row
        // chooses none. In the row that restores 95 and then chooses index 0 the export must use
        // 68 %.
        const int level = choose >= 0 ? choose : shownIndex;
        QCOMPARE(form->CurrentExportOptions().EstimateConfidence,
                 level == 1 ? EstimateConfidence::Percent95 : EstimateConfidence::Percent68);

        form->close();
        QCOMPARE(Stored().value("EstimateConfidence").toInt(), storedBack);
    }

    void foldersAndSize_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("openFolder");  // empty: the home folder
        QTest::addColumn<QString>("saveFolder");
        QTest::addColumn<QSize>("size");

        QTest::newRow("open folder only") << QVariantMap{{"Directory", "/data/surveys/"}} << "/data/surveys/"
                                          << "/data/surveys/" << FirstStartSize();
        QTest::newRow("both folders") << QVariantMap{{"Directory", "/data/in/"}, {"SaveToDirectory", "/data/out/"}}
                                      << "/data/in/" << "/data/out/" << FirstStartSize();
        // The fallback goes one way. A missing save folder follows the open folder, but a missing
        // open folder takes the home folder even when a save folder is stored.
        QTest::newRow("save folder only") << QVariantMap{{"SaveToDirectory", "/data/out/"}} << "" << "/data/out/"
                                          << FirstStartSize();
        // A folder with an unquoted comma in a settings file reads as a list. It is not put
        // together again, as is done for an excluded area, but replaced by the default.
        QTest::newRow("folder as a list takes the default")
            << QVariantMap{{"Directory", QStringList{"/a/", "/b/"}}} << "" << "" << FirstStartSize();
        QTest::newRow("size below the minimum") << QVariantMap{{"Width", 300}, {"Height", 200}} << "" << ""
                                                << QSize(500, 500);
        QTest::newRow("larger size") << QVariantMap{{"Width", 720}, {"Height", 560}} << "" << "" << QSize(720, 560);
        // Width and height are taken one by one, so the missing height is the first start's while
        // the stored width of 610 is used.
        QTest::newRow("width only") << QVariantMap{{"Width", 610}} << "" << "" << QSize(610, FirstStartSize().height());
    }

    void foldersAndSize()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, openFolder);
        QFETCH(QString, saveFolder);
        QFETCH(QSize, size);
        const QString homeFolder = QDir::homePath() + QLatin1Char('/');
        // The open folder is settled first, because an empty save folder takes its value from it.
        // With both empty, both end as the home folder.
        if (openFolder.isEmpty())
            openFolder = homeFolder;
        if (saveFolder.isEmpty())
            saveFolder = openFolder;

        Store(stored);
        auto form = Start();
        QCOMPARE(form->OpenFolder(), openFolder);
        QCOMPARE(form->OpenDialogSettings().InitialDir, openFolder);
        QCOMPARE(form->SaveFolder(), saveFolder);
        QCOMPARE(form->SaveDialogSettings().InitialDir, saveFolder);
        // Never below what the layout needs at this font, nor below 500 x 500.
        const QSize minimum = QSize(500, 500).expandedTo(form->minimumSizeHint());
        QCOMPARE(form->minimumSize(), minimum);
        // The expected size is raised to the minimum as well, since a large font can make the
        // layout need more than the row's numbers.
        QCOMPARE(form->size(), size.expandedTo(minimum));
    }

    void geometryFitsTheScreen_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("kept");  // the stored geometry is used as it is

        QTest::newRow("on the screen") << QVariantMap{{"Left", 30}, {"Top", 40}, {"Width", 600}, {"Height", 500}}
                                       << true;
        // The window may stick out as long as enough of its title bar can be reached. With Left at
        // 700, 64 pixels of it are visible once the screen is at least 764 wide.
        QTest::newRow("partly off to the right")
            << QVariantMap{{"Left", 700}, {"Top", 40}, {"Width", 520}, {"Height", 500}} << true;
        QTest::newRow("huge size") << QVariantMap{{"Width", 2147483647}, {"Height", 2147483647}} << false;
        // The smallest int is written as a subtraction because 2147483648 does not fit an int: the
        // plain literal would have a wider type, and so would the stored variant.
        QTest::newRow("negative size") << QVariantMap{{"Width", -2147483647 - 1}, {"Height", -5}} << false;
        QTest::newRow("far off") << QVariantMap{{"Left", 100000}, {"Top", 100000}, {"Width", 640}, {"Height", 500}}
                                 << false;
        QTest::newRow("far off, negative")
            << QVariantMap{{"Left", -3000}, {"Top", -3000}, {"Width", 640}, {"Height", 500}} << false;
        QTest::newRow("title bar above the screen")
            << QVariantMap{{"Left", 50}, {"Top", -10}, {"Width", 640}, {"Height", 500}} << false;
        QTest::newRow("every extreme") << QVariantMap{{"Left", 2147483647}, {"Top", -2147483647 - 1},
                                                      {"Width", 2147483647}, {"Height", 2147483647}}
                                       << false;
    }

    void geometryFitsTheScreen()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, kept);
        Store(stored);
        auto form = Start();
        form->show();
        // The geometry is read after the window is exposed, when its frame and the final position
        // are known.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect area = form->screen()->availableGeometry();

        const QRect frame = form->frameGeometry();
        QVERIFY2(form->width() >= 500 && form->height() >= 500, qPrintable(QStringLiteral("%1x%2").arg(form->width()).arg(form->height())));
        // The minimum of 500 goes before the screen: on an area less than 500 wide the window may
        // be wider than the screen, but by no more than the minimum asks for.
        QVERIFY(form->width() <= std::max(area.width(), 500) && form->height() <= std::max(area.height(), 500));
        // A part of the title bar the pointer can take lies on the screen.
        const QRect titleBar = QRect(frame.topLeft(), QSize(frame.width(), 24)).intersected(area);
        // The whole height of the 24 pixel strip must be on the screen, so a window that is 10
        // pixels too high fails, but 64 pixels of its width are enough.
        QVERIFY(titleBar.height() == 24 && titleBar.width() >= 64);
        if (kept) {
            // Both pos() and Left and Top mean the corner of the frame, while size() is the area
            // inside it, so the two are compared apart and not as one rectangle.
            QCOMPARE(form->pos(), QPoint(stored.value("Left").toInt(), stored.value("Top").toInt()));
            QCOMPARE(form->size(), QSize(stored.value("Width").toInt(), stored.value("Height").toInt())
                                       .expandedTo(form->minimumSize()));
        }
#ifdef Q_OS_UNIX
        // Nothing near the 16 GB a window of the stored size would take.
        rusage usage{};
        // Linux gives ru_maxrss in kilobytes, so the limit of 1024 * 1024 is 1 GB. The value is
        // the peak of the whole process up to now, so a window that was huge for just a moment is
        // noticed as well.
        getrusage(RUSAGE_SELF, &usage);
        QVERIFY2(usage.ru_maxrss < 1024 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
#endif

        // What is stored back is what the window got.
        const QRect fitted(form->pos(), form->size());
        form->close();
        const QVariantMap after = Stored();
        QCOMPARE(QRect(after.value("Left").toInt(), after.value("Top").toInt(), after.value("Width").toInt(),
                       after.value("Height").toInt()),
                 fitted);
    }

    // Three starts in a row: the first is closed maximised, the second must come up maximised and
    // return to the normal geometry, and the third must not be maximised, as the second was closed
    // in its normal state.
    void maximisedStateComesBack()
    {
        const QRect normal(70, 40, 620, 510);
        {
            auto form = Start();
            form->move(normal.topLeft());
            form->resize(normal.size());
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->showMaximized();
            QTRY_VERIFY(form->isMaximized());
            // The state and the new size can arrive apart. Waiting for both makes sure that the
            // window really had the larger size when it was closed, and so that the normal one was
            // remembered.
            QTRY_VERIFY(form->size() != normal.size());
            form->close();
        }
        // The normal geometry is kept for when the window is restored.
        QVariantMap stored = Stored();
        QCOMPARE(stored.value("Maximized").toInt(), 1);
        QCOMPARE(QRect(stored.value("Left").toInt(), stored.value("Top").toInt(), stored.value("Width").toInt(),
                       stored.value("Height").toInt()),
                 normal);

        {
            auto form = Start();
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            QTRY_VERIFY(form->isMaximized());
            form->showNormal();
            QTRY_VERIFY(!form->isMaximized());
            QTRY_COMPARE(form->size(), normal.size());
            QCOMPARE(form->pos(), normal.topLeft());
            form->close();
        }
        stored = Stored();
        QCOMPARE(stored.value("Maximized").toInt(), 0);
        QCOMPARE(stored.value("Width").toInt(), normal.width());

        auto form = Start();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!form->isMaximized());
    }

    // A window manager may resize the window to the whole screen before it
    // tells that the window is maximised: the size before is still the one
    // stored and returned to.
    void maximisingResizeBeforeTheStateKeepsTheNormalSize()
    {
        const QRect normal(70, 40, 620, 510);
        {
            auto form = Start();
            form->move(normal.topLeft());
            form->resize(normal.size());
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            // Gives the normal geometry time to count as settled. The window tells a chosen size
            // from a passing one by how long it was kept, so without this wait 620 x 510 might not
            // be taken as the one to return to.
            QTest::qWait(600);
            const QRect screen = form->screen()->availableGeometry();
            // Plays the window manager's early resize: nearly the whole screen, 30 pixels lower at
            // the top, while the window is not yet marked as maximised. showMaximized follows soon
            // after, so this size must not be stored as the normal one.
            form->setGeometry(screen.adjusted(0, 30, 0, 0));
            QTRY_VERIFY(form->size() != normal.size());
            form->showMaximized();
            QTRY_VERIFY(form->isMaximized());
            form->close();
        }
        QVariantMap stored = Stored();
        QCOMPARE(stored.value("Maximized").toInt(), 1);
        QCOMPARE(QRect(stored.value("Left").toInt(), stored.value("Top").toInt(), stored.value("Width").toInt(),
                       stored.value("Height").toInt()),
                 normal);
        auto form = Start();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->isMaximized());
        form->showNormal();
        QTRY_VERIFY(!form->isMaximized());
        QTRY_COMPARE(form->size(), normal.size());

        // A size the user chose and kept a while is the normal one.
        QTest::qWait(600);
        const QRect chosen(90, 60, 700, 520);
        form->setGeometry(chosen);
        // The same kind of change as before, a new geometry and then maximising, but now the new
        // one is kept for 600 ms. That wait makes 700 x 520 the size expected in the store.
        QTest::qWait(600);
        form->showMaximized();
        QTRY_VERIFY(form->isMaximized());
        form->close();
        stored = Stored();
        QCOMPARE(stored.value("Width").toInt(), chosen.width());
        QCOMPARE(stored.value("Height").toInt(), chosen.height());
    }

    void unwritableStoreWarnsAndCloses()
    {
#ifndef Q_OS_UNIX
        QSKIP("standard error is captured with POSIX calls");
#else
        QTemporaryDir work;
        // A plain file where the store's folder should be.
        const QString blocker = work.filePath("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        auto form = Start();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Switched after the window has started, so the start reads a good store and just the
        // writing at close() fails. A folder cannot be made beneath a plain file whatever rights
        // the user has, so the test also holds when run as root, where a read-only folder would
        // not stop the writing.
        TemporarySettings::UsePath(blocker);

        StandardErrorCapture capture(work.filePath("stderr.txt"));
        // The failure must not keep the window open: the return value tells whether the close was
        // accepted.
        const bool closed = form->close();
        const QByteArray warning = capture.Stop();
        // Put back before the first check, since a failed check returns at once and would leave
        // the following tests with the blocked path.
        TemporarySettings::UsePath(settings_->Path());

        QVERIFY(closed);
        QVERIFY(!form->isVisible());
        QVERIFY2(warning.contains("settings could not be written"), warning.constData());
#endif
    }

    // A FIFO as the store once held the start for ever (and the close would
    // have replaced it with a file).
    void storeThatIsNotAFileIsLeftAlone()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs a named pipe");
#else
        QTemporaryDir work;
        // The store is looked for in a folder and file beneath this path, so the folder is made
        // first and the FIFO then takes the place of the file.
        TemporarySettings::UsePath(work.path());
        QVERIFY(QDir(work.path()).mkdir("Quilda"));
        const QString store = work.filePath("Quilda/Orvane.conf");
        QVERIFY(mkfifo(QFile::encodeName(store).constData(), 0600) == 0);
        // Should the start read the FIFO after all, a writer comes after a
        // while and lets it go, so that the test fails instead of hanging.
        std::atomic<bool> started{false};
        // Waits up to 200 * 50 ms, about 10 seconds, and ends sooner once the start is over. The
        // path is copied into the thread.
        std::thread rescue([&started, path = QFile::encodeName(store)] {
            for (int wait = 0; wait < 200 && !started; ++wait)
                QThread::msleep(50);
            // Opening for writing and closing again gives a blocked reader its end of file. With
            // O_NONBLOCK the open fails at once when nobody is reading, so this thread cannot hang
            // on the FIFO itself.
            const int fd = started ? -1 : ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });

        // Begins before the start, as that is when the warning is printed, and goes on until after
        // the close, so the exact comparison below also shows that closing adds nothing.
        StandardErrorCapture capture(work.filePath("stderr.txt"));
        QElapsedTimer clock;
        clock.start();
        auto form = Start();
        const qint64 startTime = clock.elapsed();
        started = true;
        // Joined before any check: a failed check returns from the function, and destroying a
        // std::thread that was not joined ends the whole program.
        rescue.join();
        form->show();
        const bool closed = form->close();
        const QByteArray warning = capture.Stop();
        TemporarySettings::UsePath(settings_->Path());

        // The limit lies well below the 10 seconds after which the other thread helps, so a start
        // that had to be rescued is told apart from one that did not read the FIFO.
        QVERIFY2(startTime < 5000, qPrintable(QString::number(startTime)));
        QVERIFY(closed);
        QCOMPARE(warning,
                 "Settings file " + QFile::encodeName(store) + " is not a regular file; the defaults are used.\n");
        // The defaults: a first start's.
        QCOMPARE(form->PointSelectionIndex(), 0);
        QCOMPARE(form->OutputFormatIndex(), std::int8_t(0));
        struct stat info;
        QCOMPARE(lstat(QFile::encodeName(store).constData(), &info), 0);
        // Shows that the FIFO is still there after close(). Writing the settings would have put a
        // regular file under that name.
        QVERIFY(S_ISFIFO(info.st_mode));
#endif
    }
};

// Makes the application object, which the windows need, and runs the private slots in the order of
// their declaration. As the class with Q_OBJECT stands in a .cpp file, the moc output has to be
// included after it.
QTEST_MAIN(TestSettings)
#include "tst_shell_settings.moc"
