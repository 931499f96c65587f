// The main window driven as a user drives it: open, the access-point list,
// the map, the option panel, save, the error boxes, the shortcuts and the
// about box.

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSet>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <memory>
#include <numeric>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "about.h"
#include "base_map_dialog.h"
#include "elided_label.h"
#include "excluded_areas_dialog.h"
#include "local_times_dialog.h"
#include "command_line.h"
#include "export_options.h"
#include "file_io.h"
#include "map_export.h"
#include "map_view.h"
#include "open_survey.h"
#include "sdi_main.h"
#include "shell_test_support.h"
#include "sqlite_fixtures.h"
#include "web_mercator.h"

using namespace brisolde;
using shelltest::Child;
using shelltest::MapOf;
using shelltest::SelectorItemsOf;
using shelltest::ChooseOutputFormat;
using shelltest::FakeDialogs;
using shelltest::ReadBytes;
using shelltest::TestSurvey;

namespace {

// A filter string is a chain of label and pattern pairs divided by bars, and patterns within one
// pair are divided by semicolons. The tests compare it whole with what the window hands to its
// dialogs, so a change of a label alone fails them as surely as a change of a pattern.
const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
// Every survey format first; the last entry matches files without an
// extension too.
const QString kSurveyFilter = QStringLiteral(
    "Survey files (*.txt *.csv *.gz *.kismet *.sqlite *.log.csv)|*.txt;*.csv;*.gz;*.kismet;*.sqlite;*.log.csv|");
#ifdef Q_OS_WIN
// kSurveyFilter ends with a bar, so appending kTextFilter simply adds its two pairs and gives
// three entries. Both strings must stay defined above this line, since constants at namespace
// scope in one source file are initialised in the order they are written.
const QString kOpenFilter = kSurveyFilter + kTextFilter;
#else
// Differs from the Windows string in the last pair alone: its pattern is a bare star instead of
// star, dot, star. Where patterns are matched as globs, the form with the dot would pass over a
// file called survey, which has no dot in its name.
const QString kOpenFilter = kSurveyFilter + QStringLiteral("Text Files (*.txt)|*.txt|All Files (*)|*");
#endif
// Expected both as the save dialog's filter for format 2 and, through kSaveFilters, in the
// comparison with the converter. Its label and extension must agree with the wpt entry of
// kFormatExtensions, from which the suggested file name is checked.
const QString kPcx5Filter = QStringLiteral("PCX5 Files (*.wpt)|*.wpt|All Files (*.*)|*.*");
// The three hints that follow are the status tip of the same box, WEPCheckBox, which the window
// rewrites when the format changes. This is the text at start too, so componentTexts expects the
// same sentence and has to be changed along with it.
const QString kDiamondHint = QStringLiteral("Plotted symbol will be a diamond if WEP is enabled, otherwise a circle.");
const QString kRedXHint = QStringLiteral("Plotted symbol will be a Red X if WEP is enabled, otherwise a Push Pin.");
const QString kPcx5Hint =
    QStringLiteral("Plotted symbol will be a red diamond if WEP is enabled, otherwise a green diamond.");
const QString kKmlFilter = QStringLiteral("KML files (*.kml)|*.kml");
const QString kGpxFilter = QStringLiteral("GPX files (*.gpx)|*.gpx");
const QString kGeoJsonFilter = QStringLiteral("GeoJSON files (*.geojson)|*.geojson");
const QString kKmzFilter = QStringLiteral("KMZ files (*.kmz)|*.kmz");
// Shared by two formats: the option panel test expects it for KML, index 3, and for KMZ, index 7,
// while their save filters differ.
const QString kKmlHint = QStringLiteral("Give encrypted access points their own icon");
const QString kGpxHint = QStringLiteral("Give encrypted access points the red navaid symbol");
const QString kGeoJsonHint = QStringLiteral("GeoJSON gives each point's security as a property");
const QString kWigleFilter = QStringLiteral("WiGLE CSV files (*.csv)|*.csv|All Files (*.*)|*.*");
// The WEP box stays enabled under this format although the hint says that it is not used;
// optionPanelFollowsFormatAndPoints checks both, so the hint is what tells the user that the tick
// has no effect.
const QString kWigleHint = QStringLiteral("Not used: WiGLE CSV names each network's security");

// What the core makes of a survey file on its own.
struct CoreResult {
    // Filled together with List by one call of the core. Tests hand the two on as a pair to
    // BuildMapFile, so a list must be kept with the survey it was made from.
    SurveyData Survey;
    SelectorList List;
    std::int32_t ErrorLine = -1;
};

// Gives the tests a second reading of the file that does not go through the window, so that the
// window's list can be compared with the core's. The selection number is cast to PointSelection
// and counts as kPointNames does, with 0 for all points.
std::unique_ptr<CoreResult> OpenWithCore(const QString& path, std::int32_t pointSelection = 0)
{
    auto result = std::make_unique<CoreResult>();
    const QByteArray bytes = ReadBytes(path);
    // The view refers to the bytes array without owning it, so the array has to live until the
    // call returns. The length is passed along because a survey may hold zero bytes, at which a
    // plain C string would end.
    result->ErrorLine = OpenSurvey(result->Survey, result->List,
                                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                   PointSelection(pointSelection));
    return result;
}

// What the core makes of several survey files opened as one, named as the
// window names them.
std::unique_ptr<CoreResult> OpenAllWithCore(const QStringList& paths, bool keepNoFix = false,
                                            std::int32_t pointSelection = 0)
{
    // One input is made for each path, in the order given, and the whole vector is moved into the
    // core. The order matters to the result: the first record of an access point decides how its
    // MAC is spelled in the list, and the window must be given the same order for the two lists to
    // match.
    auto result = std::make_unique<CoreResult>();
    std::vector<SurveyInput> inputs;
    for (const QString& path : paths) {
        const QByteArray bytes = ReadBytes(path);
        // The name goes in as the file system's bytes, not as UTF-16 text. A KML file quotes the
        // survey a point came from, and saveAfterSeveralFiles looks for exactly these encoded
        // bytes in the saved file.
        inputs.push_back({QFile::encodeName(path).toStdString(),
                          ByteBuffer(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))});
    }
    // Options other than KeepNoFix stay at their defaults here. A test that needs another one,
    // such as includeBluetoothRereadsKeepingTicks, has to build its own LoadOptions and call
    // OpenSurveys itself.
    LoadOptions options;
    options.KeepNoFix = keepNoFix;
    const SurveyOpenResult opened =
        OpenSurveys(result->Survey, result->List, std::move(inputs), PointSelection(pointSelection), options);
    // Any status but a format error is reduced to -1, so -1 does not by itself prove that the
    // files were read. Callers therefore compare the list too, or the error line they expect, as
    // formatErrorInTheSecondFile does with 3.
    result->ErrorLine = opened.Status == OpenStatus::FormatError ? opened.LineIndex : -1;
    return result;
}

// Compares bytes, not decoded text. The same visible name can be stored as one byte, E9, or as
// two, C3 A9, and a comparison of decoded strings would let the window change the encoding
// unnoticed.
QList<QByteArray> Texts(const SelectorList& list)
{
    QList<QByteArray> texts;
    for (const SelectorItem& item : list)
        texts.append(QByteArray::fromStdString(item.Text));
    return texts;
}

// Counts over the whole list, including items that a filter hides from the view, because the ticks
// belong to the model. After NONE under a filter the count is therefore the number of hidden items
// and not zero.
int CheckedCount(const SelectorList& list)
{
    int count = 0;
    for (const SelectorItem& item : list)
        count += item.Checked ? 1 : 0;
    return count;
}

// The comparison respects letter case and stops at the first match. An access point whose record
// was written as 00:0A is not found as 00:0a, which keepNoFixRereadsKeepingTicks uses to see which
// spelling the list has taken. The row is the model's, so map it through the proxy before using it
// in the view.
int RowOfMac(const SelectorModel& model, const QString& mac)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.Rows()[static_cast<std::size_t>(row)].Mac == mac)
            return row;
    }
    return -1;
}

// Clicks a check box when its state is not the wanted one; a disabled box
// does not change.
void SetTicked(QCheckBox* box, bool ticked)
{
    // A click is used, not setChecked, so that handlers of the clicked signal run as they do for a
    // user. Since a click on a disabled box is ignored, a caller that relies on the state has to
    // check it afterwards, as saveWritesWhatTheConverterWrites does.
    if (box->isChecked() != ticked)
        box->click();
}

// The texts a column of the view shows, top to bottom.
QStringList ShownColumn(const QTreeView* view, SelectorColumn column)
{
    // Reads through the view's own model, the proxy, so rows that a filter hides are absent and
    // the current sort order is the order of the result. An index into this list is a view row and
    // not a model row.
    QStringList texts;
    const QAbstractItemModel* shown = view->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        texts << shown->index(row, int(column)).data().toString();
    return texts;
}

// The model rows the view shows, top to bottom.
QList<int> ShownRows(const QTreeView* view)
{
    // Each proxy row is mapped back to its source row, which gives indexes that fit
    // SelectorModel's Rows and Items. The cast yields null when the view has some other model;
    // openListsAccessPoints is the test that checks the view really stands on a proxy over the
    // selector model.
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(view->model());
    QList<int> rows;
    for (int row = 0; row < proxy->rowCount(); ++row)
        rows << proxy->mapToSource(proxy->index(row, 0)).row();
    return rows;
}

// The list's default order: the model's named networks, then its hidden
// ones, each in the model's order.
QList<int> NamedFirst(const SelectorModel& model)
{
    // A stable split: with empty, zulu, empty, alpha, mike, empty, empty in model rows 0 to 6 the
    // result is 1, 3, 4 followed by 0, 2, 5, 6. The order within each half matters as much as the
    // split, since the tests compare the whole sequence with ShownRows.
    QList<int> named;
    QList<int> hidden;
    for (int row = 0; row < model.rowCount(); ++row)
        (model.Rows()[static_cast<std::size_t>(row)].Ssid.isEmpty() ? hidden : named) << row;
    return named + hidden;
}

// Sorting is started by a real click because the window's three-step cycle, two directions and
// then the default order, hangs on header clicks. The section has to lie within the visible
// header, so tests that click far columns widen the window first.
void ClickHeader(QTreeView* view, SelectorColumn column)
{
    QHeaderView* header = view->header();
    const int section = int(column);
    // The viewport position takes horizontal scrolling into account, which the section's logical
    // position would not. The middle of the section is hit: a section that starts at 40 and is 100
    // wide is clicked at x 90, well clear of the edges, where a press could begin a column resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                             header->height() / 2));
}

// The survey of the filters: filters.csv and filters.txt read as one, seven
// access points (see the converter's test of the same files).
const QStringList kFilterSurveys{QStringLiteral(BRISOLDE_TEST_DATA "/convert/filters.csv"),
                                 QStringLiteral(BRISOLDE_TEST_DATA "/convert/filters.txt")};

// Chooses each of `names` in a filter button's menu, as a click does.
void Choose(QToolButton* button, const QStringList& names)
{
    // Triggering toggles a checkable entry, so a name listed twice ends up unchosen; the case with
    // WEP, Encrypted, WEP relies on that. The search compares the entry's full text, so names must
    // be spelled as the menu shows them.
    for (const QString& name : names) {
        bool found = false;
        for (QAction* action : button->menu()->actions()) {
            if (action->text() == name) {
                action->trigger();
                found = true;
            }
        }
        // A failed check leaves this helper only and not the test that called it. The failure is
        // recorded, but the caller goes on with an incomplete choice, so later failures of the
        // same test may merely follow from this one.
        QVERIFY2(found, qPrintable(name));
    }
}

// The SSIDs of the rows shown, sorted.
QStringList ShownSsids(const QTreeView* view)
{
    // Sorting makes the result independent of the view's order, so filter tests need not care how
    // the list is sorted. The default sort goes by character code, which puts capitals before
    // small letters; expected lists have to be written in that order.
    QStringList ssids = ShownColumn(view, SelectorColumn::Ssid);
    ssids.sort();
    return ssids;
}

// Walks the model and not the view, so items hidden by a filter are reported too. The result is in
// model order and can be given to the converter as its exclusions, which is how
// savedBytesIgnoreTheView repeats the window's ticks.
QStringList UntickedMacs(const SelectorModel& model)
{
    QStringList macs;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!model.Items()[static_cast<std::size_t>(row)].Checked)
            macs << model.Rows()[static_cast<std::size_t>(row)].Mac;
    }
    return macs;
}

// How much longer timed waits may take under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the address sanitizer with a macro, Clang through __has_feature. The feature test
// sits in an #if of its own because a compiler without __has_feature could not parse the call,
// even behind a defined() check in the same condition.
constexpr int kSlowdown = 5;
#else
// The plain factor leaves limits as they are written: the FIFO test allows 2000 times 1, so 2000
// ms, against 10000 ms under the sanitizer.
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif

// These fixtures may be absent from a checkout, so a test that uses the path first asks whether
// the file exists and skips if it does not. Add the same check to any new test that opens it.
const QString kScannerSample = QStringLiteral(BRISOLDE_SHARED_FIXTURES "/survey-sample.txt");

// By the format box's item index, which is the format's value.
const char* const kFormatNames[] = {"old", "new", "pcx5", "kml", "gpx", "geojson", "wigle", "kmz"};
// Runs parallel to kFormatNames, with the same index in both. WiGLE is 6 and KMZ is 7, so KMZ does
// not stand beside KML at 3; inserting a format in the middle would shift the numbers used in the
// data rows all through the tests.
const char* const kFormatExtensions[] = {"txt", "txt", "wpt", "kml", "gpx", "geojson", "csv", "kmz"};
// A third table under the same format index, as is kSaveTitles below it. Formats 0 and 1 share
// both the filter and the title, so only the written bytes can tell a save in one from a save in
// the other.
const QString kSaveFilters[] = {kTextFilter, kTextFilter,    kPcx5Filter,  kKmlFilter,
                                kGpxFilter,  kGeoJsonFilter, kWigleFilter, kKmzFilter};
// The save dialog's title follows the format.
const QString kSaveTitles[] = {"Save Delorme LatLon File",   "Save Delorme LatLon File", "Save MapSource PCX5 File",
                               "Save Google Earth KML File", "Save GPX File",            "Save GeoJSON File",
                               "Save WiGLE CSV File",        "Save Google Earth KMZ File"};
// The index is the button's id in PointSelButtons, the number form_->PointSelectionIndex() returns
// and the value that the core helpers cast. Index 4, estimated, is also the one selection for
// which the confidence box is enabled.
const char* const kPointNames[] = {"all", "first", "strongest", "best-snr", "estimated"};
// Indexed by the number that ColorButton and GetDefaultColor use. This is not the order on the
// panel, where blue stands above red and yellow above green.
const char* const kColorNames[] = {"black", "red", "blue", "green", "yellow"};

// Every observation of extended.txt.
const std::pair<double, double> kExtendedPlaces[] = {
    {47.7111183, -91.0121750}, {47.7108850, -91.0120617}, {47.7096033, -91.0143300}, {47.7088850, -91.0146683},
    {47.7077150, -91.0151333}, {47.7072867, -91.0152633}, {47.7069517, -91.0153133}, {47.7066100, -91.0153683},
    {47.7066783, -91.0157867}, {47.7066550, -91.0136367}, {47.7067600, -91.0133900}};

}  // namespace

// Runs the real window with fake dialogs: answers are queued in dialogs_ before a command is
// triggered, and what the window asked or said is read from it afterwards. Each test starts from
// cleared settings, a new form and an empty temporary folder, so tests do not lean on one another.
// A slot whose name ends in _data feeds rows to the slot of the same name. Expected results come
// from literals, from the core through OpenWithCore and OpenAllWithCore, or from the
// brisolde-convert program, whose files must match byte for byte.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run, from initTestCase to cleanupTestCase, while the settings inside it
    // are cleared before each test. It must exist before a form does, or the form would read and
    // write the user's own settings.
    shelltest::TemporarySettings* settings_ = nullptr;
    // The form is given this object by reference and goes back to it for each dialog, so it has to
    // outlive the form. Answers are consumed from queues; one left over from a refused save would
    // be given to the next dialog of its kind.
    std::unique_ptr<FakeDialogs> dialogs_;
    // Declared after dialogs_, so that the form is destroyed first even if cleanup did not run,
    // since members are destroyed in the reverse order of their declaration.
    std::unique_ptr<TSDIAppForm> form_;
    // The test's own files go here, so that fixtures are copied before they are changed and the
    // folder's listing shows whatever a save leaves behind. The folder is removed with the object.
    std::unique_ptr<QTemporaryDir> work_;

    // Waits for the map as well, since it goes through OpenAll. A test that has to look at the
    // time between list and map queues its answer and triggers the action itself.
    void Open(const QString& path) { OpenAll({path}); }

    // Several files chosen together in the dialog.
    void OpenAll(const QStringList& paths)
    {
        // The answer has to be queued first, because the command asks for the files while trigger
        // is still running. Trigger comes back when the open has ended and the list is filled, but
        // the map's places may still be in the making, which is why the wait below follows.
        dialogs_->OpenAnswers.push_back(paths);
        Child<QAction>(*form_, "FileOpen1")->trigger();
        // The map's data follows the list.
        QTRY_VERIFY(!form_->MapPending());
    }

    // Returns the whole text, not the part that fits. What the field draws in a narrow window has
    // to be read with shownText.
    QString SummaryText() const { return form_->SummaryField().text(); }

    // Drags URLs onto the window and drops them; whether the window took them.
    bool Drop(const QList<QUrl>& urls)
    {
        // The data can live on the stack because sendEvent delivers the event and returns after it
        // was handled, so both events are done with it before this function ends.
        QMimeData data;
        data.setUrls(urls);
        const QTreeView* list = Child<QTreeView>(*form_, "SelectorBox");
        // The events are sent straight to the form, so the point is turned from the list's
        // coordinates into the form's. It lies in the middle of the list, where a user would
        // naturally let go.
        const QPoint at = list->mapTo(form_.get(), list->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &enter);
        // A window system sends no drop to a window that refused the enter event, so the helper
        // stops here. Acceptance of the enter and of the drop are both needed for a result of
        // true.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &drop);
        return drop.isAccepted();
    }

    // Saves under the queued name and returns what is then on the disk, so the result is empty
    // when nothing was written. Refusals have to be looked up in Messages or Questions. If the
    // window asks a question first and gets No, the name stays queued; see the clear in
    // formatErrorShowsRecordsBeforeTheBadLine.
    QByteArray Save(const QString& path)
    {
        dialogs_->SaveAnswers.push_back(path);
        Child<QAction>(*form_, "FileSave1")->trigger();
        return ReadBytes(path);
    }

private slots:
    // Qt Test calls this once before the first test and its counterpart once after the last,
    // unlike init and cleanup, which surround each test and each data row.
    void initTestCase() { settings_ = new shelltest::TemporarySettings; }
    void cleanupTestCase() { delete settings_; }

    // The order counts. The settings are cleared before the form is built, since it takes its
    // recent surveys and switches from them, and the dialogs exist before the form that is given
    // them.
    void init()
    {
        shelltest::TemporarySettings::Clear();
        work_ = std::make_unique<QTemporaryDir>();
        dialogs_ = std::make_unique<FakeDialogs>();
        form_ = std::make_unique<TSDIAppForm>(*dialogs_);
        // The about box is a child of the form and is therefore deleted with it, so nothing else
        // here has to free it.
        form_->SetAboutBox(new TAboutBox(form_.get()));
        form_->show();
        // Visibility, geometry and mouse tests need a window that is laid out and on the screen.
        // Without the wait the first of them would measure sizes from before the layout had run.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    // The form goes first, as it still refers to the dialogs and may hold files in the work
    // folder. The folder goes last and deletes itself with its contents.
    void cleanup()
    {
        form_.reset();
        dialogs_.reset();
        work_.reset();
    }

    void componentTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("toolTip");

        // The object name serves twice: as the row's name in the report and as the key by which
        // the widget is found. The tip is empty unless a row gives one, and it compares equal to a
        // widget's unset tip because Qt treats a null and an empty string as equal.
        auto row = [](const char* name, const char* caption, const char* hint, const char* tip = "") {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption)
                                << QString::fromLatin1(hint) << QString::fromLatin1(tip);
        };
        row("SelAllButton", "All", "Select ALL APs");
        row("SelNoneButton", "NONE", "Select NO APs");
        row("PointSelGroup", "Points", "Select which points to export");
        row("ChannelCheckBox", "Include &Channel", "Channel number will be included in object label");
        row("SSIDCheckBox", "Include SS&ID", "SSID will be included in object label");
        row("IncludeMACBox", "Include &MAC", "AP MAC address will be included in object label");
        row("ColorCheckBox", "Colo&r Code", "Plotted color will vary with signal strength");
        row("SizeCheckBox", "Si&ze Code", "Plotted symbol size will vary with signal strength");
        row("WEPCheckBox", "&WEP Code", "Plotted symbol will be a diamond if WEP is enabled, otherwise a circle.");
        row("SizeBox", "", "If Size Code is not enabled, use this size");
        row("SizeLabel", "Default Size", "If Size Code is not enabled, use this size");
        row("ColorGroup", "Default Color", "If Color Code is not enabled, use this color");
        row("OutputTypeBox", "", "Select the type of output file you need", "Select the type of output file you need");
        // The filter buttons carry their state in the caption, so these rows also state that
        // nothing is chosen at a first start. The tip repeats the caption and must follow it;
        // choiceButtonsSayWhich covers the other states.
        row("SecurityFilterButton", "Security: any", "Show only the APs of these security classes", "Security: any");
        row("BandFilterButton", "Band: any", "Show only the APs heard on these bands", "Band: any");
        row("SignalFilterLabel", "Stro&nger than", "");
        row("SignalFilterBox", "", "Show only the APs whose strongest signal is stronger than this");
    }

    // The widget's kind decides where its caption is looked for. A combo box or a spin box matches
    // none of the casts and leaves the text empty, which is why their rows give an empty caption.
    void componentTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, toolTip);
        const QWidget* widget = form_->findChild<QWidget*>(name);
        // The name is given as the failure text, and the check has to come before the widget is
        // used: a renamed control then fails its own row and does not crash the whole run.
        QVERIFY2(widget, qPrintable(name));
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            text = group->title();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        QCOMPARE(text, caption);
        QCOMPARE(widget->statusTip(), hint);
        QCOMPARE(widget->toolTip(), toolTip);
    }

    // The captions include the ampersand, so these rows fix the access keys as well as the words.
    // An empty key sequence means that the action is expected to have no shortcut, and not that
    // the shortcut goes unchecked.
    void commands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QKeySequence>("shortcut");

        QTest::newRow("Open") << "FileOpen1" << "&Open" << "Open" << "Open a file" << QKeySequence("Ctrl+O");
        QTest::newRow("Save") << "FileSave1" << "&Save" << "Save" << "Save current file" << QKeySequence("Ctrl+S");
        QTest::newRow("Save As") << "FileSaveAs1" << "Save &As..." << "Save As"
                                 << "Save current file with different name" << QKeySequence("Ctrl+Shift+S");
        QTest::newRow("Exit") << "FileExit1" << "E&xit" << "Exit" << "Exit application" << QKeySequence();
        QTest::newRow("About") << "HelpAbout1" << "&About..." << "About"
                               << "Displays program information, version number, and copyright" << QKeySequence();
    }

    void commands()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, toolTip);
        QFETCH(QString, hint);
        QFETCH(QKeySequence, shortcut);
        const QAction* action = form_->findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->toolTip(), toolTip);
        QCOMPARE(action->statusTip(), hint);
        QCOMPARE(action->shortcut(), shortcut);
    }

    // Every menu entry has an access key, unique in its menu; so have the
    // option boxes and the filter's label, unique beside the menu bar's.
    void accessKeysAreThereAndUnique()
    {
        // Qt turns the letter after the ampersand into a key sequence, so &Open gives Alt+O, and a
        // text without one gives an empty sequence. The lambda returns an empty string in that
        // case, which the checks below treat as a missing key.
        const auto key = [](const QString& text) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(text);
            return mnemonic.isEmpty() ? QString() : mnemonic.toString();
        };
        for (const char* name : {"FileMenu", "RecentMenu", "ViewMenu", "HelpMenu"}) {
            // A new set for each menu: while a menu is open its own letters count alone, so the
            // same letter may serve in two menus but not twice in one. Separators have no text and
            // are passed over before the check.
            QSet<QString> seen;
            for (const QAction* action : Child<QMenu>(*form_, name)->actions()) {
                if (action->isSeparator())
                    continue;
                const QString k = key(action->text());
                QVERIFY2(!k.isEmpty(), qPrintable(action->text()));
                QVERIFY2(!seen.contains(k), qPrintable(action->text()));
                seen.insert(k);
            }
        }
        // This set is shared by the menu bar and the panel, as their keys work in the same window.
        // &File, &View and &Help give three different entries, hence the expected size; the boxes
        // and the filter label then add C, I, M, R, Z, W and N, none of which may meet F, V or H.
        QSet<QString> window;
        for (const QAction* menu : Child<QMenuBar>(*form_, "MainMenu1")->actions())
            window.insert(key(menu->text()));
        QCOMPARE(window.size(), 3);
        QStringList texts;
        for (const char* name : {"ChannelCheckBox", "SSIDCheckBox", "IncludeMACBox", "ColorCheckBox", "SizeCheckBox",
                                 "WEPCheckBox"})
            texts << Child<QAbstractButton>(*form_, name)->text();
        texts << Child<QLabel>(*form_, "SignalFilterLabel")->text();
        for (const QString& text : texts) {
            const QString k = key(text);
            QVERIFY2(!k.isEmpty(), qPrintable(text));
            QVERIFY2(!window.contains(k), qPrintable(text));
            window.insert(k);
        }
        // The label's key goes to its box.
        QCOMPARE(Child<QLabel>(*form_, "SignalFilterLabel")->buddy(), Child<QWidget>(*form_, "SignalFilterBox"));

        // The areas dialog's buttons.
        QStringList buttons;
        // The hook is called with the dialog while the command is running. Buttons without a
        // caption are passed over, because a table view has a corner button of its own that no
        // user reads and that needs no access key.
        dialogs_->OnModal = [&](QDialog& dialog) {
            for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
                if (!button->text().isEmpty())
                    buttons << button->text();
            }
        };
        Child<QAction>(*form_, "FileExcludedAreas1")->trigger();
        // These two checks show that the hook ran and found the dialog's buttons. Without them an
        // empty list would let the loop below pass with nothing tested.
        QVERIFY(buttons.contains(QStringLiteral("&OK")));
        QVERIFY(buttons.contains(QStringLiteral("&Cancel")));
        for (const QString& text : buttons)
            QVERIFY2(!key(text).isEmpty(), qPrintable(text));
    }

    void menusAndToolBar()
    {
        // The test works on a copy of the action list. Counted positions are compared, so an entry
        // added to the File menu shifts the indexes that follow it and changes the size checked
        // next.
        QList<QAction*> file = Child<QMenu>(*form_, "FileMenu")->actions();
        QCOMPARE(file.size(), 12);
        QCOMPARE(file.at(0), Child<QAction>(*form_, "FileOpen1"));
        QCOMPARE(file.at(1), Child<QMenu>(*form_, "RecentMenu")->menuAction());
        QCOMPARE(Child<QMenu>(*form_, "RecentMenu")->title(), QStringLiteral("&Recent surveys"));
        // Removes the recent surveys entry from the copy alone; the menu keeps it. From here on
        // the indexes are one lower than in the menu: Save, third in the menu, is at 1, and the
        // last of the 12 entries, Exit, is at 10.
        file.removeAt(1);
        QCOMPARE(file.at(1), Child<QAction>(*form_, "FileSave1"));
        QCOMPARE(file.at(2), Child<QAction>(*form_, "FileSaveAs1"));
        QVERIFY(file.at(3)->isSeparator());
        // This switch and the two after it are checkable and start unticked, which depends on init
        // having cleared the settings; the window stores KeepNoFix when it closes.
        const QAction* keep = file.at(4);
        QCOMPARE(keep->objectName(), QStringLiteral("FileKeepNoFix1"));
        QCOMPARE(keep->text(), QStringLiteral("Keep points without GPS &fix"));
        QCOMPARE(keep->statusTip(), QStringLiteral("Write observations that have no GPS fix as they were recorded"));
        QVERIFY(keep->isCheckable());
        QVERIFY(!keep->isChecked());
        const QAction* keepNoMap = file.at(5);
        QCOMPARE(keepNoMap->objectName(), QStringLiteral("FileKeepNoMap1"));
        QCOMPARE(keepNoMap->text(), QStringLiteral("Keep networks marked _&nomap"));
        QVERIFY(keepNoMap->isCheckable());
        QVERIFY(!keepNoMap->isChecked());
        const QAction* bluetooth = file.at(6);
        QCOMPARE(bluetooth->objectName(), QStringLiteral("FileIncludeBluetooth1"));
        QCOMPARE(bluetooth->text(), QStringLiteral("Include &Bluetooth devices"));
        QVERIFY(bluetooth->isCheckable());
        QVERIFY(!bluetooth->isChecked());
        QCOMPARE(file.at(7), Child<QAction>(*form_, "FileExcludedAreas1"));
        QCOMPARE(file.at(7)->text(), QStringLiteral("&Excluded areas..."));
        QCOMPARE(file.at(8), Child<QAction>(*form_, "FileLocalTimes1"));
        QCOMPARE(file.at(8)->text(), QStringLiteral("&Local time offsets..."));
        QVERIFY(file.at(9)->isSeparator());
        QCOMPARE(file.at(10), Child<QAction>(*form_, "FileExit1"));
        QCOMPARE(Child<QMenu>(*form_, "HelpMenu")->actions(), QList<QAction*>{Child<QAction>(*form_, "HelpAbout1")});
        QCOMPARE(Child<QMenu>(*form_, "FileMenu")->title(), QStringLiteral("&File"));
        QCOMPARE(Child<QMenu>(*form_, "HelpMenu")->title(), QStringLiteral("&Help"));
        QCOMPARE(Child<QMenu>(*form_, "FileMenu")->statusTip(), QStringLiteral("File related commands"));
        QCOMPARE(Child<QMenu>(*form_, "HelpMenu")->statusTip(), QStringLiteral("Help topics"));
        QCOMPARE(Child<QMenuBar>(*form_, "MainMenu1")->actions(),
                 (QList<QAction*>{Child<QMenu>(*form_, "FileMenu")->menuAction(),
                                  Child<QMenu>(*form_, "ViewMenu")->menuAction(),
                                  Child<QMenu>(*form_, "HelpMenu")->menuAction()}));
        QCOMPARE(Child<QMenu>(*form_, "ViewMenu")->title(), QStringLiteral("&View"));
        QCOMPARE(Child<QMenu>(*form_, "ViewMenu")->actions(),
                 (QList<QAction*>{Child<QAction>(*form_, "ViewMap1"), Child<QAction>(*form_, "ViewBaseMap1")}));
        QCOMPARE(Child<QAction>(*form_, "ViewMap1")->text(), QStringLiteral("&Map"));
        QVERIFY(Child<QAction>(*form_, "ViewMap1")->isCheckable());
        QVERIFY(Child<QAction>(*form_, "ViewMap1")->isChecked());
        QCOMPARE(Child<QAction>(*form_, "ViewBaseMap1")->text(), QStringLiteral("&Base map..."));

        // Two of the six entries are plain commands. The other four are actions that stand for
        // embedded widgets, so they are compared through widgetForAction, where comparing the
        // actions themselves would tell nothing.
        const QList<QAction*> tools = Child<QToolBar>(*form_, "ToolBar1")->actions();
        QCOMPARE(tools.size(), 6);
        QCOMPARE(tools.at(0), Child<QAction>(*form_, "FileOpen1"));
        QCOMPARE(tools.at(1), Child<QAction>(*form_, "FileSave1"));
        const QToolBar* toolBar = Child<QToolBar>(*form_, "ToolBar1");
        QCOMPARE(toolBar->widgetForAction(tools.at(2)), Child<QFrame>(*form_, "ToolButton3"));
        QCOMPARE(toolBar->widgetForAction(tools.at(3)), Child<QComboBox>(*form_, "OutputTypeBox"));
        // The level of the estimated areas, reached by its label's access key.
        QCOMPARE(toolBar->widgetForAction(tools.at(4)), Child<QLabel>(*form_, "ConfidenceLabel"));
        QCOMPARE(toolBar->widgetForAction(tools.at(5)), Child<QComboBox>(*form_, "ConfidenceBox"));
        QCOMPARE(Child<QLabel>(*form_, "ConfidenceLabel")->text(), QStringLiteral("Estimated &areas:"));
        // The buddy is what makes the label's access key useful: Alt+A moves the focus to the box.
        // confidenceAccessKey presses the key; here just the link is checked.
        QCOMPARE(Child<QLabel>(*form_, "ConfidenceLabel")->buddy(), Child<QComboBox>(*form_, "ConfidenceBox"));
        QVERIFY(!Child<QAction>(*form_, "FileOpen1")->icon().isNull());
        QVERIFY(!Child<QAction>(*form_, "FileSave1")->icon().isNull());
        QCOMPARE(Child<QComboBox>(*form_, "OutputTypeBox")->width(), 176);
        QCOMPARE(Child<QFrame>(*form_, "ToolButton3")->width(), 38);

        // The order of these items defines the format numbers of the whole test class.
        // ChooseOutputFormat, kFormatNames, kSaveFilters and the data rows all use the item's
        // index, so a reordering shows up here first.
        QStringList formats;
        for (int i = 0; i < Child<QComboBox>(*form_, "OutputTypeBox")->count(); ++i)
            formats << Child<QComboBox>(*form_, "OutputTypeBox")->itemText(i);
        QCOMPARE(formats, (QStringList{"\"Old\" Street Atlas", "\"New\" Street Atlas", "Garmin MapSource PCX5",
                                       "Google Earth KML", "GPX waypoints", "GeoJSON", "WiGLE CSV for upload",
                                       "Google Earth KMZ"}));
        QStringList sizes;
        for (int i = 0; i < Child<QComboBox>(*form_, "SizeBox")->count(); ++i)
            sizes << Child<QComboBox>(*form_, "SizeBox")->itemText(i);
        QCOMPARE(sizes, (QStringList{"0", "1", "2", "3", "4", "5"}));
        QVERIFY(!Child<QComboBox>(*form_, "SizeBox")->isEditable());
        QVERIFY(!Child<QComboBox>(*form_, "OutputTypeBox")->isEditable());
    }

    // Goes through the sizes in steps, and each step measures before it resizes. The first half
    // runs with the map hidden and the second with it shown, because the extra space goes to a
    // different widget in each.
    void listStretchesWithTheWindow()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde"));
        // The design size, or what the layout needs at this font if more.
        const QSize minimum = QSize(500, 500).expandedTo(form_->minimumSizeHint());
        QCOMPARE(form_->minimumSize(), minimum);
        QVERIFY(Child<QTreeView>(*form_, "SelectorBox")->x() > Child<QFrame>(*form_, "Panel1")->x());
        QVERIFY(MapOf(*form_)->mapTo(form_.get(), QPoint()).x()
                > Child<QTreeView>(*form_, "SelectorBox")->mapTo(form_.get(), QPoint()).x());
        Open(TestSurvey("extended.txt"));

        // With the map hidden the list takes every pixel the window gains;
        // the panel keeps its size.
        Child<QAction>(*form_, "ViewMap1")->trigger();
        QVERIFY(Child<QWidget>(*form_, "MapPane")->isHidden());
        // Starting from the minimum gives a known size to grow from. The wait is needed because
        // the window system may grant a resize later than it is asked for.
        form_->resize(minimum);
        QTRY_COMPARE(form_->size(), minimum);
        const QSize list = Child<QTreeView>(*form_, "SelectorBox")->size();
        const int panelWidth = Child<QFrame>(*form_, "Panel1")->width();
        const int startWidth = form_->width();
        form_->resize(900, 700);
        // The list has to gain exactly what the window gains. With a minimum of 500 by 500 and a
        // start width of 500 that is 400 in width and 200 in height; the start width is measured
        // and not assumed, since a larger font can raise the minimum.
        QTRY_COMPARE(Child<QTreeView>(*form_, "SelectorBox")->size(), list + QSize(900 - startWidth, 700 - minimum.height()));
        QCOMPARE(Child<QFrame>(*form_, "Panel1")->width(), panelWidth);
        // The columns fill the list; the SSID column takes what the window gains.
        const QHeaderView* header = Child<QTreeView>(*form_, "SelectorBox")->header();
        QTRY_COMPARE(header->length(), Child<QTreeView>(*form_, "SelectorBox")->viewport()->width());
        const int ssidWidth = header->sectionSize(int(SelectorColumn::Ssid));
        form_->resize(1100, 700);
        // From 900 to 1100 the window gains 200 pixels, and the SSID column alone has to gain all
        // of them. That the total length still equals the viewport's width shows that no other
        // column moved and no gap was left.
        QTRY_COMPARE(header->sectionSize(int(SelectorColumn::Ssid)), ssidWidth + 200);
        QCOMPARE(header->length(), Child<QTreeView>(*form_, "SelectorBox")->viewport()->width());

        // With the map shown the map takes it, and the list keeps its width.
        Child<QAction>(*form_, "ViewMap1")->trigger();
        QVERIFY(MapOf(*form_)->isVisible());
        QTRY_VERIFY(MapOf(*form_)->width() > 100);
        const int listWidth = Child<QTreeView>(*form_, "SelectorBox")->width();
        // Taken at 1100 by 700, so the step to 1300 by 760 has to show up in the map as 200 by 60,
        // with the list's width unchanged.
        const QSize map = MapOf(*form_)->size();
        form_->resize(1300, 760);
        QTRY_COMPARE(MapOf(*form_)->size(), map + QSize(200, 60));
        QCOMPARE(Child<QTreeView>(*form_, "SelectorBox")->width(), listWidth);

        form_->resize(300, 200);
        // A request below the minimum is raised to the minimum, in both directions at once.
        QCOMPARE(form_->size(), minimum);

        // Black, blue, red, yellow, green from the top; the tag less 100 is
        // the colour index.
        QList<QRadioButton*> byTop;
        // ColorButton counts by colour and not by place, so the buttons are sorted by their y
        // position to get the order that the user sees. The positions are valid because the window
        // is shown and laid out by now.
        for (int i = 0; i < 5; ++i)
            byTop << form_->ColorButton(i);
        std::sort(byTop.begin(), byTop.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        QList<int> tags;
        for (QRadioButton* button : byTop) {
            tags << button->property("tag").toInt();
            QVERIFY(button->text().isEmpty());
        }
        QCOMPARE(tags, (QList<int>{100, 102, 101, 104, 103}));
        // Indexed by the tag less 100: tag 103 leads to index 3, the dark green with 128 in its
        // middle channel. Qt::green would be the full 255 and would fail the comparison.
        const QColor painted[] = {Qt::black, Qt::red, Qt::blue, QColor(0, 128, 0), Qt::yellow};
        for (int i = 0; i < 5; ++i) {
            const QRadioButton* button = form_->ColorButton(i);
            // The palette's window colour is painted behind the button only when it fills its own
            // background. Without this check the colour below could be right in the palette and
            // still not be seen.
            QVERIFY(button->autoFillBackground());
            QCOMPARE(button->palette().color(QPalette::Window), painted[button->property("tag").toInt() - 100]);
        }
    }

    // Beside the map, the list takes of what the window gains as much as its
    // widest SSID needs to show whole, and gives it back as the window shrinks.
    void ssidColumnStretchesBesideTheMap()
    {
        // The survey is made here, because the test needs one name that is much longer than the
        // rest. Three records are written, and the one with i equal to 1 gets the 32-character
        // name, the longest that an SSID can have.
        const QString path = work_->filePath("long-names.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString longName = QStringLiteral("The Longest Network Name Of All!");
        QCOMPARE(longName.size(), 32);
        QByteArray text = "# $Creator: Network Stumbler Version 0.4.0\r\n";
        for (int i = 0; i < 3; ++i) {
            // Each numbered marker is filled in at all its places, so i equal to 1 gives N 47.712,
            // W 91.012, a MAC beginning 00:02 and ending in 02, and the time 01:22:09. Different
            // MACs keep the three records from being merged into one item.
            text += QStringLiteral("N 47.71%1\tW 91.01%1\t( %2 )\tBSS\t( 00:0%1:00:00:00:0%1 )\t01:2%1:09 (GMT)\t"
                                   "[ 30 15 49 ]\t# (  )\t0011\t00000040\t100\t110\t6\r\n")
                        .arg(i + 1)
                        .arg(i == 1 ? longName : QStringLiteral("net%1").arg(i))
                        .toLatin1();
        }
        QCOMPARE(file.write(text), text.size());
        file.close();
        form_->resize(900, 600);
        QTRY_COMPARE(form_->size(), QSize(900, 600));
        Open(path);
        QTreeView* view = Child<QTreeView>(*form_, "SelectorBox");
        const QHeaderView* header = view->header();
        // Measured in the view's own font, so the test holds whichever font is installed. The
        // column must start narrower than this, as checked below, or there would be nothing to
        // stretch.
        const int needed = view->fontMetrics().horizontalAdvance(longName);
        const auto ssidWidth = [&] { return header->sectionSize(int(SelectorColumn::Ssid)); };
        QVERIFY(ssidWidth() < needed);  // cut at this width
        const int listWidth = view->width();
        const int mapWidth = MapOf(*form_)->width();

        form_->resize(1700, 900);
        QTRY_VERIFY(ssidWidth() >= needed);
        QVERIFY(view->width() > listWidth);
        // The list may grow by what the long name needs but not by the full 800 pixels. Together
        // with the sum two lines on, where both gains must make exactly 1700 less 900, this shows
        // that the map got the remainder and that no pixel was lost between them.
        QVERIFY(view->width() < listWidth + 800);
        QVERIFY(MapOf(*form_)->width() > mapWidth);  // the map has the rest
        QCOMPARE(view->width() - listWidth + MapOf(*form_)->width() - mapWidth, 800);

        form_->resize(900, 600);
        // Back at the starting width, both parts must have the widths they began with. A stretch
        // that was kept would leave the map narrower after each enlargement of the window.
        QTRY_COMPARE(view->width(), listWidth);
        QCOMPARE(MapOf(*form_)->width(), mapWidth);
    }

    // Six families at two sizes give twelve rows, named after family and size, as in Liberation
    // Sans 9. A row whose font is missing is skipped by the test, so a run on a bare machine
    // checks fewer rows without failing.
    void panelControlsDoNotOverlap_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        // The fonts the setup installs, at the window's 9 points and larger.
        for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans",
                                   "DejaVu Serif", "DejaVu Sans Mono"}) {
            for (int points : {9, 12})
                QTest::addRow("%s %d", family, points) << QString::fromLatin1(family) << points;
        }
    }

    void panelControlsDoNotOverlap()
    {
        QFETCH(QString, family);
        QFETCH(int, points);
        if (!QFontDatabase::families().contains(family))
            QSKIP("font not installed");
        QFont font(family);
        font.setPointSize(points);
        // The font set on the form is inherited by its child widgets, so one call changes the
        // whole panel. The layout takes it in over the next turns of the event loop, hence the
        // processing below.
        form_->setFont(font);
        QApplication::processEvents();
        // The window goes down to its minimum once the layout has taken the
        // new font in.
        auto atMinimum = [&] {
            // Run again and again by the wait that follows. The minimum itself grows while the
            // layouts settle, so a single resize could leave the window at a minimum that is
            // already out of date.
            form_->resize(form_->minimumSize());
            return form_->size() == form_->minimumSize();
        };
        QTRY_VERIFY(atMinimum());

        // The first fault found, or nothing; the layouts settle over a few turns.
        const QWidget* panel = Child<QFrame>(*form_, "Panel1");
        // Returns a sentence that names the offending widget, so that a failed comparison with the
        // empty string prints the reason. It is evaluated afresh at each try until it comes back
        // empty or the time is up.
        auto firstFault = [&]() -> QString {
            const QRect inside = panel->contentsRect();
            QList<const QWidget*> controls;
            for (const QWidget* widget : panel->findChildren<QWidget*>()) {
                // The parent is tested too, so that the children of a hidden group are left out
                // along with the group. Hidden controls keep an old geometry that says nothing
                // about the layout.
                if (widget->isVisibleTo(form_.get()) && widget->parentWidget()->isVisibleTo(form_.get()))
                    controls << widget;
            }
            // Guards the test against itself: if the panel's controls were not found, the loops
            // below would have nothing to object to and the test would pass without having looked
            // at anything.
            if (controls.size() < 20)
                return QStringLiteral("only %1 controls").arg(controls.size());
            for (const QWidget* a : controls) {
                // Positions are mapped to the panel because nested controls report theirs relative
                // to their own parent. The comparison is with the contents rectangle, so a control
                // that covers the panel's frame counts as leaving it.
                const QRect box(a->mapTo(panel, QPoint(0, 0)), a->size());
                if (!inside.contains(box))
                    return a->objectName() + " leaves the panel";
                // A caption is not cut.
                const bool captioned = qobject_cast<const QAbstractButton*>(a) || qobject_cast<const QLabel*>(a);
                // The width must reach the full size hint, as text that is too narrow is cut,
                // while the height is held to the smaller minimum hint. Other kinds of widget are
                // not tested here, since a combo box or a list may well be smaller than it would
                // like.
                if (captioned && (a->width() < a->sizeHint().width() || a->height() < a->minimumSizeHint().height()))
                    return a->objectName() + " is cut";
                for (const QWidget* b : controls) {
                    // Only siblings are compared. A check box always lies over the group that
                    // contains it, which is no overlap, and two geometries can be compared
                    // directly only when they refer to the same parent.
                    if (a != b && a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry()))
                        return a->objectName() + " overlaps " + b->objectName();
                }
            }
            return {};
        };
        QTRY_COMPARE(firstFault(), QString());
    }

    // The map beside the list --------------------------------------------

    // The pixel of the map where a place is drawn.
    QPoint MapPixel(double latitude, double longitude) const
    {
        // The pixel holds for the view of this moment. After a fit, a zoom or a resize it has to
        // be computed again, so keep it in a variable only while the viewport stays the same.
        // Standing among the slots does not make this a test: Qt Test runs only slots that take no
        // arguments and return nothing.
        return MapOf(*form_)->Viewport().PixelOf(ToWorld({latitude, longitude}));
    }

    // The model row of the item with this MAC; -1 when there is none.
    int ItemRow(const QString& mac) const
    {
        // Does what RowOfMac does, for the list of the current form. The result is a model row,
        // which is also how the map numbers its current access point, so the two can be compared
        // without mapping through the proxy.
        const SelectorRows& rows = SelectorItemsOf(*form_)->Rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Mac == mac)
                return static_cast<int>(i);
        }
        return -1;
    }

    void firstStartFitsA1024By768Screen()
    {
        // The size the window is designed with; the offscreen screen is smaller.
        QMainWindow designed;
        ::Ui::TSDIAppForm ui;
        ui.setupUi(&designed);
        // With the frame and bars named below, the design may be at most 1016 wide and 768 - 40 -
        // 38 = 690 high. The lower bound of 900 that follows keeps the width from being reduced
        // until list and map no longer fit side by side.
        const QSize size = designed.size();
        // With a frame of 8 and a title bar of 30 pixels, above a task bar of 40.
        QVERIFY2(size.width() + 8 <= 1024 && size.height() + 8 + 30 <= 768 - 40,
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        QVERIFY(size.width() >= 900);
        QVERIFY(MapOf(*form_)->isVisible());
    }

    void mapShowsTheOpenSurvey()
    {
        Open(TestSurvey("extended.txt"));
        // The reference stays good while the test runs, as the form keeps one map widget. The
        // expected levels agree with the list's column: alpha's strongest, -64 dBm, is the 85 -
        // 149 that columnsDescribeEachAccessPoint gives for the same MAC.
        MapView& map = *MapOf(*form_);
        // Fitted: every observation shows.
        const QRect inside = map.rect().adjusted(8, 8, -8, -8);
        for (const auto& [latitude, longitude] : kExtendedPlaces)
            QVERIFY(inside.contains(MapPixel(latitude, longitude)));
        // All: every observation of alpha, labelled with its SSID and MAC.
        QCOMPARE(map.ToolTipAt(MapPixel(47.7111183, -91.0121750)),
                 QStringLiteral("alpha 00:0a:00:00:00:01\nEncrypted, -134 dBm"));
        QCOMPARE(map.ToolTipAt(MapPixel(47.7096033, -91.0143300)),
                 QStringLiteral("alpha 00:0a:00:00:00:01\nEncrypted, -64 dBm"));
        // An access point without SSID is named by its MAC.
        QCOMPARE(map.ToolTipAt(MapPixel(47.7072867, -91.0152633)), QStringLiteral("00:0d:00:00:00:04\nOpen, -127 dBm"));

        // Strongest: alpha at its strongest observation only.
        Child<QRadioButton>(*form_, "PointSelStrongest")->click();
        // An empty tip means that no place is drawn under the pixel. The pixel is computed anew,
        // so the result also holds if the choice of points had moved the view.
        QCOMPARE(map.ToolTipAt(MapPixel(47.7111183, -91.0121750)), QString());
        QCOMPARE(map.ToolTipAt(MapPixel(47.7096033, -91.0143300)),
                 QStringLiteral("alpha 00:0a:00:00:00:01\nEncrypted, -64 dBm"));
        // First: at its first.
        Child<QRadioButton>(*form_, "PointSelFirst")->click();
        QCOMPARE(map.ToolTipAt(MapPixel(47.7111183, -91.0121750)),
                 QStringLiteral("alpha 00:0a:00:00:00:01\nEncrypted, -134 dBm"));
        QCOMPARE(map.ToolTipAt(MapPixel(47.7096033, -91.0143300)), QString());
    }

    // Each change is followed by two looks at the map, one at the access point that was changed
    // and one at another that must be unaffected. Without the second, a map that had lost all its
    // places would pass.
    void mapFollowsTicksAndFilter()
    {
        Open(TestSurvey("extended.txt"));
        MapView& map = *MapOf(*form_);
        const QPoint alpha = MapPixel(47.7111183, -91.0121750);
        const QPoint bravo = MapPixel(47.7108850, -91.0120617);
        QVERIFY(!map.ToolTipAt(alpha).isEmpty());
        const int alphaRow = ItemRow(QStringLiteral("00:0a:00:00:00:01"));
        brisolde::SelectorModel* items = SelectorItemsOf(*form_);
        // The tick is set through the model, with the row looked up by MAC, so the test does not
        // depend on the view's order. The map has to react to the model's change signal, as no
        // button was pressed.
        items->setData(items->index(alphaRow, 0), Qt::Unchecked, Qt::CheckStateRole);
        QCOMPARE(map.ToolTipAt(alpha), QString());
        QVERIFY(!map.ToolTipAt(bravo).isEmpty());
        Child<QToolButton>(*form_, "SelAllButton")->click();
        QVERIFY(!map.ToolTipAt(alpha).isEmpty());

        // What the filter hides, the map hides.
        Child<QLineEdit>(*form_, "FilterBox")->setText(QStringLiteral("bravo"));
        QCOMPARE(map.ToolTipAt(alpha), QString());
        QVERIFY(map.ToolTipAt(bravo).startsWith(QStringLiteral("bravo ")));
        Child<QLineEdit>(*form_, "FilterBox")->clear();
        QVERIFY(!map.ToolTipAt(alpha).isEmpty());
    }

    // The map's data of a survey is made after its list is shown. Until it
    // arrives the map has no places: the old survey's would name items of
    // the old list, and a click there would pick a wrong row.
    void mapHoldsNoOldPlacesWhileTheNewOnesAreMade()
    {
        // The same survey is opened twice on purpose: its places fall on the same pixels, so if
        // the old ones were still there, the tip at alpha would show at once.
        Open(TestSurvey("extended.txt"));
        MapView& map = *MapOf(*form_);
        const QPoint alpha = MapPixel(47.7111183, -91.0121750);
        QVERIFY(!map.ToolTipAt(alpha).isEmpty());
        // Clears the current row, so that a wrong pick by the click below is visible as a change.
        // With alpha already current, the click could select it again unnoticed.
        Child<QTreeView>(*form_, "SelectorBox")->setCurrentIndex(QModelIndex());

        dialogs_->OpenAnswers.push_back({TestSurvey("extended.txt")});
        // Open is not used, since it waits for the map to be ready, and the state before that is
        // the subject. At this point the list has its rows while MapPending still holds, which the
        // next two checks confirm before the map is looked at.
        Child<QAction>(*form_, "FileOpen1")->trigger();
        QVERIFY(form_->MapPending());
        QVERIFY(SelectorItemsOf(*form_)->rowCount() > 0);
        QCOMPARE(map.ToolTipAt(alpha), QString());
        const QModelIndex before = Child<QTreeView>(*form_, "SelectorBox")->currentIndex();
        QTest::mouseClick(&map, Qt::LeftButton, {}, alpha);
        QCOMPARE(Child<QTreeView>(*form_, "SelectorBox")->currentIndex(), before);

        QTRY_VERIFY(!form_->MapPending());
        QCOMPARE(map.ToolTipAt(MapPixel(47.7111183, -91.0121750)),
                 QStringLiteral("alpha 00:0a:00:00:00:01\nEncrypted, -134 dBm"));
    }

    void mapAndListShareTheCurrentAccessPoint()
    {
        // Tests the link in both directions: first a click on the map that has to move the list's
        // current row, then a change of the list's row that has to reach the map. Both are checked
        // by MAC or model row and never by position in the view.
        Open(TestSurvey("extended.txt"));
        MapView& map = *MapOf(*form_);
        QTest::mouseClick(&map, Qt::LeftButton, {}, MapPixel(47.7069517, -91.0153133));
        const QModelIndex current = Child<QTreeView>(*form_, "SelectorBox")->currentIndex();
        QVERIFY(current.isValid());
        const int bravoRow = ItemRow(QStringLiteral("00:0b:00:00:00:02"));
        // The current index may be in any column, so its sibling in the MAC column is read to
        // identify the row.
        QCOMPARE(current.siblingAtColumn(int(SelectorColumn::Mac)).data().toString(),
                 QStringLiteral("00:0b:00:00:00:02"));
        QCOMPARE(map.CurrentAccessPoint(), bravoRow);

        // The list's current row is the map's current access point, also in
        // a sorted view.
        Child<QTreeView>(*form_, "SelectorBox")->sortByColumn(int(SelectorColumn::Ssid), Qt::DescendingOrder);
        const int echoRow = ItemRow(QStringLiteral("00:0f:00:00:00:06"));
        // The row has to be searched in the view's model, because sorting has separated view rows
        // from model rows. Passing the model row straight to setCurrentIndex would select some
        // other access point.
        for (int row = 0; row < Child<QTreeView>(*form_, "SelectorBox")->model()->rowCount(); ++row) {
            const QModelIndex index =
                Child<QTreeView>(*form_, "SelectorBox")->model()->index(row, int(SelectorColumn::Mac));
            if (index.data().toString() == QStringLiteral("00:0f:00:00:00:06"))
                Child<QTreeView>(*form_, "SelectorBox")->setCurrentIndex(index);
        }
        QCOMPARE(map.CurrentAccessPoint(), echoRow);
    }

    void viewMapHidesThePane()
    {
        // isHidden reports that a widget itself was hidden, while isVisible also depends on its
        // parents and the window. Hence the first is used for the pane that is switched and the
        // second to show that the map is really back.
        QVERIFY(!Child<QWidget>(*form_, "MapPane")->isHidden());
        Child<QAction>(*form_, "ViewMap1")->trigger();
        QVERIFY(Child<QWidget>(*form_, "MapPane")->isHidden());
        QVERIFY(!Child<QAction>(*form_, "ViewMap1")->isChecked());
        Child<QAction>(*form_, "ViewMap1")->trigger();
        QVERIFY(MapOf(*form_)->isVisible());
    }

    void baseMapDialogChangesTheTiles()
    {
        // A server nobody answers on: the status bar says so once.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(probe.serverPort());
        probe.close();
        Open(TestSurvey("extended.txt"));

        dialogs_->OnModal = [&](QDialog& dialog) {
            auto& baseMap = static_cast<TBaseMapDialog&>(dialog);
            // An empty box means that no tile server is set at a first start, and OK is enabled
            // then, so an empty address counts as valid. The ftp address after it shows that other
            // schemes are refused while typing and not after OK.
            QCOMPARE(baseMap.ui.TileUrlBox->text(), QString());
            QCOMPARE(baseMap.windowTitle(), QStringLiteral("Base map"));
            QVERIFY(baseMap.ui.ButtonBox->button(QDialogButtonBox::Ok)->isEnabled());
            baseMap.ui.TileUrlBox->setText(QStringLiteral("ftp://example.org/{z}/{x}/{y}.png"));
            QVERIFY(!baseMap.ui.ButtonBox->button(QDialogButtonBox::Ok)->isEnabled());
            baseMap.ui.TileUrlBox->setText(url);
            baseMap.ui.AttributionBox->setText(QStringLiteral("Local tiles"));
            QVERIFY(baseMap.ui.ButtonBox->button(QDialogButtonBox::Ok)->isEnabled());
            baseMap.ui.ButtonBox->button(QDialogButtonBox::Ok)->click();
        };
        Child<QAction>(*form_, "ViewBaseMap1")->trigger();
        QCOMPARE(MapOf(*form_)->BaseMapUrl(), url);
        QCOMPARE(MapOf(*form_)->ShownAttribution(), QStringLiteral("Local tiles"));
        // The tiles are fetched after the dialog has closed, so the message has to be waited for.
        // It names the host alone, without port or path.
        QTRY_COMPARE(Child<QStatusBar>(*form_, "StatusBar")->currentMessage(),
                     QStringLiteral("Map tiles could not be loaded from 127.0.0.1"));

        // Cancel changes nothing; an empty URL turns the tiles off.
        dialogs_->OnModal = [](QDialog& dialog) {
            static_cast<TBaseMapDialog&>(dialog).ui.TileUrlBox->clear();
            dialog.reject();
        };
        Child<QAction>(*form_, "ViewBaseMap1")->trigger();
        QCOMPARE(MapOf(*form_)->BaseMapUrl(), url);
        dialogs_->OnModal = [](QDialog& dialog) {
            auto& baseMap = static_cast<TBaseMapDialog&>(dialog);
            // This third opening checks what the second one left behind: the box was cleared there
            // and then cancelled, so the old address and attribution must still be offered.
            QVERIFY(baseMap.ui.TileUrlBox->text().startsWith(QStringLiteral("http://127.0.0.1:")));
            QCOMPARE(baseMap.ui.AttributionBox->text(), QStringLiteral("Local tiles"));
            baseMap.ui.TileUrlBox->clear();
            baseMap.accept();
        };
        Child<QAction>(*form_, "ViewBaseMap1")->trigger();
        QCOMPARE(MapOf(*form_)->BaseMapUrl(), QString());
        // The attribution belongs to the tiles, so turning them off has to take it from the map
        // too, although its own box was not cleared here.
        QCOMPARE(MapOf(*form_)->ShownAttribution(), QString());
    }

    void statusLineShowsHints()
    {
        // Moving the pointer onto a control makes Qt send its status tip to the window, the way a
        // user gets to see it. The wait is needed because the event arrives with the event loop.
        QTest::mouseMove(Child<QCheckBox>(*form_, "SizeCheckBox"));
        QTRY_COMPARE(Child<QStatusBar>(*form_, "StatusBar")->currentMessage(),
                     Child<QCheckBox>(*form_, "SizeCheckBox")->statusTip());
        // Format 2 changes the tip of WEPCheckBox. The pointer goes to another box first, so that
        // it enters the WEP box after the change and the new text is sent.
        ChooseOutputFormat(*form_, 2);
        QTest::mouseMove(Child<QCheckBox>(*form_, "SSIDCheckBox"));
        QTest::mouseMove(Child<QCheckBox>(*form_, "WEPCheckBox"));
        QTRY_COMPARE(Child<QStatusBar>(*form_, "StatusBar")->currentMessage(), kPcx5Hint);
    }

    void openListsAccessPoints_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("extended");

        // The middle row has a survey without flags and channels, for which the boxes that depend
        // on them must be disabled. The last row reads a longer file from the shared fixtures and
        // is skipped without it.
        QTest::newRow("with flags and channels") << TestSurvey("extended.txt") << 6 << true;
        QTest::newRow("without flags and channels") << TestSurvey("plain.txt") << 4 << false;
        QTest::newRow("the scanner's sample export") << kScannerSample << 37 << true;
    }

    void openListsAccessPoints()
    {
        QFETCH(QString, survey);
        QFETCH(int, items);
        QFETCH(bool, extended);
        if (!QFile::exists(survey))
            QSKIP("the shared fixtures are not there");

        // Read before the open, since the open moves the folder to the survey's own. The dialog
        // must have been started in the old one.
        const QString startFolder = form_->OpenFolder();
        Open(survey);

        QCOMPARE(dialogs_->OpenCalls.size(), 1);
        // The recorded call shows that one dialog was asked, with the platform's own filter
        // string. Checks of this kind are possible because the fake keeps the settings of each
        // call.
        QCOMPARE(dialogs_->OpenCalls.at(0).Filter, kOpenFilter);
        QCOMPARE(dialogs_->OpenCalls.at(0).InitialDir, startFolder);
        QVERIFY(dialogs_->Messages.isEmpty());

        // The count is a literal and the texts come from the core. The literal catches a mistake
        // shared by window and core, the comparison catches a window that changes or reorders what
        // the core delivers.
        const auto core = OpenWithCore(survey);
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), items);
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), Texts(core->List));
        QCOMPARE(CheckedCount(SelectorItemsOf(*form_)->Items()), items);
        QCOMPARE(SelectorItemsOf(*form_)->data(SelectorItemsOf(*form_)->index(0, 0), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        // Sorting and filtering live in the proxy, so that the model can keep the order the export
        // walks. This check makes sure that the view stands on the proxy and the proxy on the
        // selector model; ShownRows depends on both.
        const auto* view = qobject_cast<const QSortFilterProxyModel*>(Child<QTreeView>(*form_, "SelectorBox")->model());
        QVERIFY(view);
        QCOMPARE(view->sourceModel(), SelectorItemsOf(*form_));
        QCOMPARE(form_->LoadedSurvey().HasExtendedFields, extended);
        QCOMPARE(Child<QCheckBox>(*form_, "ChannelCheckBox")->isEnabled(), extended);
        QCOMPARE(Child<QCheckBox>(*form_, "WEPCheckBox")->isEnabled(), extended);

        // The caption uses the platform's separators, so the path is converted before comparison.
        // The folder below keeps forward slashes, as the path was handed in.
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(survey));
        // The chosen path up to its last separator, as it was given.
        QCOMPARE(form_->OpenFolder(), survey.left(survey.lastIndexOf(QLatin1Char('/')) + 1));
    }

    void listDecodesEachName_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("shown");
        // The bytes expected in the stored item, given next to the decoded name. In the Latin-1
        // rows the letter is the one byte E9, in the UTF-8 rows it is C3 A9, while the shown text
        // is the same letter.
        QTest::addColumn<QByteArray>("stored");

        QTest::newRow("Latin-1 file") << TestSurvey("latin1.txt") << "00:0a:00:00:00:01" << "caf\u00e9"
                                      << QByteArray("caf\xe9");
        QTest::newRow("UTF-8 file") << TestSurvey("utf8.txt") << "00:0a:00:00:00:01" << "caf\u00e9"
                                    << QByteArray("caf\xc3\xa9");
        // One file, both encodings: each name is judged by its own bytes.
        QTest::newRow("Latin-1 name beside UTF-8") << TestSurvey("mixed-text.txt") << "00:0a:00:00:00:01"
                                                   << "caf\u00e9" << QByteArray("caf\xe9");
        QTest::newRow("UTF-8 name beside Latin-1") << TestSurvey("mixed-text.txt") << "00:0c:00:00:00:03"
                                                   << "Caf\u00e9" << QByteArray("Caf\xc3\xa9");
        // The last literal is written in two pieces because a hexadecimal escape takes in as many
        // hex digits as follow it: without the break, the e would become part of the escape.
        QTest::newRow("Latin-1 sharp s") << TestSurvey("mixed-text.txt") << "00:0d:00:00:00:04" << "stra\u00dfe"
                                         << QByteArray("stra\xdf" "e");
    }

    void listDecodesEachName()
    {
        QFETCH(QString, survey);
        QFETCH(QString, mac);
        QFETCH(QString, shown);
        QFETCH(QByteArray, stored);
        Open(survey);
        // Rows are found by MAC, as the name is what is being tested. The lookup is exact, so the
        // data rows give the MAC in the letter case of the file.
        const int row = RowOfMac(*SelectorItemsOf(*form_), mac);
        QVERIFY(row >= 0);
        const QModelIndex ssid = SelectorItemsOf(*form_)->index(row, int(SelectorColumn::Ssid));
        QCOMPARE(ssid.data().toString(), shown);
        // The item keeps the file's bytes; only the display is decoded.
        QVERIFY(QByteArray::fromStdString(SelectorItemsOf(*form_)->Items()[static_cast<std::size_t>(row)].Text)
                    .endsWith(" " + stored));
    }

    void tickingItems()
    {
        // On an empty list the buttons have nothing to do.
        Child<QToolButton>(*form_, "SelNoneButton")->click();
        Child<QToolButton>(*form_, "SelAllButton")->click();
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), 0);

        Open(TestSurvey("extended.txt"));
        const int rows = SelectorItemsOf(*form_)->rowCount();
        QTreeView* view = Child<QTreeView>(*form_, "SelectorBox");
        view->setFocus();
        // Space ticks the row, whichever of its cells is current.
        view->setCurrentIndex(view->model()->index(1, int(SelectorColumn::Ssid)));
        // The second row of the view is translated into its model row before the key is pressed.
        // Named networks are shown first, so the two numbers can differ, and the ticks are kept by
        // model row.
        const auto item = static_cast<std::size_t>(ShownRows(view).at(1));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(SelectorItemsOf(*form_)->Items()[item].Checked, false);
        // The count shows that exactly one item changed, which the check of the single item could
        // not tell.
        QCOMPARE(CheckedCount(SelectorItemsOf(*form_)->Items()), rows - 1);
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(SelectorItemsOf(*form_)->Items()[item].Checked, true);

        Child<QToolButton>(*form_, "SelNoneButton")->click();
        QCOMPARE(CheckedCount(SelectorItemsOf(*form_)->Items()), 0);
        Child<QToolButton>(*form_, "SelAllButton")->click();
        QCOMPARE(CheckedCount(SelectorItemsOf(*form_)->Items()), rows);

        // A tick set by hand outlives a change of point selection and a save.
        const QList<QByteArray> texts = Texts(SelectorItemsOf(*form_)->Items());
        view->setCurrentIndex(view->model()->index(2, 0));
        // Remembered as a model row, so it still refers to the same access point after the change
        // of selection and the save.
        const auto third = static_cast<std::size_t>(ShownRows(view).at(2));
        QTest::keyClick(view, Qt::Key_Space);
        Child<QRadioButton>(*form_, "PointSelStrongest")->click();
        Save(work_->filePath("out.txt"));
        // The texts are compared as well as the tick: had the list been made anew in another
        // order, the third item would be another access point and its tick alone would prove
        // little.
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), texts);
        QCOMPARE(SelectorItemsOf(*form_)->Items()[third].Checked, false);
        QCOMPARE(CheckedCount(SelectorItemsOf(*form_)->Items()), rows - 1);
    }

    void optionPanelFollowsFormatAndPoints_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("codesEnabled");
        QTest::addColumn<QString>("wepHint");
        QTest::addColumn<QString>("saveFilter");

        // For Street Atlas in the old format the two code boxes are enabled only with all points,
        // for KML and KMZ in each row given here, and for the other formats in none. The default
        // size and colour are shown for 0, 3 and 7, whether or not the code boxes are enabled.
        QTest::newRow("Old, All") << 0 << 0 << true << true << kDiamondHint << kTextFilter;
        QTest::newRow("Old, First") << 0 << 1 << true << false << kDiamondHint << kTextFilter;
        QTest::newRow("Old, Strongest") << 0 << 2 << true << false << kDiamondHint << kTextFilter;
        QTest::newRow("Old, Best SNR") << 0 << 3 << true << false << kDiamondHint << kTextFilter;
        QTest::newRow("New, All") << 1 << 0 << false << false << kRedXHint << kTextFilter;
        QTest::newRow("New, Best SNR") << 1 << 3 << false << false << kRedXHint << kTextFilter;
        QTest::newRow("PCX5, All") << 2 << 0 << false << false << kPcx5Hint << kPcx5Filter;
        QTest::newRow("PCX5, First") << 2 << 1 << false << false << kPcx5Hint << kPcx5Filter;
        QTest::newRow("KML, All") << 3 << 0 << true << true << kKmlHint << kKmlFilter;
        QTest::newRow("KML, Strongest: codes under every selection") << 3 << 2 << true << true << kKmlHint
                                                                     << kKmlFilter;
        QTest::newRow("GPX, All") << 4 << 0 << false << false << kGpxHint << kGpxFilter;
        QTest::newRow("GPX, Best SNR") << 4 << 3 << false << false << kGpxHint << kGpxFilter;
        QTest::newRow("GeoJSON, All") << 5 << 0 << false << false << kGeoJsonHint << kGeoJsonFilter;
        QTest::newRow("KMZ, First: codes as KML's") << 7 << 1 << true << true << kKmlHint << kKmzFilter;
        QTest::newRow("WiGLE CSV, All") << 6 << 0 << false << false << kWigleHint << kWigleFilter;
    }

    void optionPanelFollowsFormatAndPoints()
    {
        QFETCH(int, format);
        QFETCH(int, points);
        QFETCH(bool, shown);
        QFETCH(bool, codesEnabled);
        QFETCH(QString, wepHint);
        QFETCH(QString, saveFilter);
        // A survey with flags and channels is needed, as without one the channel and WEP boxes
        // would be disabled and saving would not be possible.
        Open(TestSurvey("extended.txt"));

        // Both orders of choosing must end in the same state.
        for (bool formatFirst : {true, false}) {
            if (formatFirst)
                ChooseOutputFormat(*form_, format);
            // The button's id is the number of the point selection. Clicking goes through the same
            // path as a user's choice, where setting the state directly would not send the clicked
            // signal.
            Child<QButtonGroup>(*form_, "PointSelButtons")->button(points)->click();
            if (!formatFirst)
                ChooseOutputFormat(*form_, format);
            // The form keeps the format's value, the item's data.
            QCOMPARE(Child<QComboBox>(*form_, "OutputTypeBox")->currentIndex(), format);
            // Index and value are the same number at present. The test reads the value from the
            // item's data all the same, because that is what the form stores.
            QCOMPARE(form_->OutputFormatIndex(), Child<QComboBox>(*form_, "OutputTypeBox")->itemData(format).toInt());
            QCOMPARE(form_->PointSelectionIndex(), points);

            QCOMPARE(Child<QGroupBox>(*form_, "ColorGroup")->isVisible(), shown);
            QCOMPARE(Child<QComboBox>(*form_, "SizeBox")->isVisible(), shown);
            QCOMPARE(Child<QLabel>(*form_, "SizeLabel")->isVisible(), shown);
            QCOMPARE(Child<QCheckBox>(*form_, "ColorCheckBox")->isEnabled(), codesEnabled);
            QCOMPARE(Child<QCheckBox>(*form_, "SizeCheckBox")->isEnabled(), codesEnabled);
            QCOMPARE(Child<QCheckBox>(*form_, "WEPCheckBox")->statusTip(), wepHint);
            // The two code boxes keep their ticks while they are disabled.
            QVERIFY(Child<QCheckBox>(*form_, "ColorCheckBox")->isChecked());
            QVERIFY(Child<QCheckBox>(*form_, "SizeCheckBox")->isChecked());
            // The size box is disabled by the ticked size code and not by the format, so this
            // holds in formats where the box is hidden as well.
            QVERIFY(!Child<QComboBox>(*form_, "SizeBox")->isEnabled());
            // The label boxes are the Open command's business, not the panel's.
            QVERIFY(Child<QCheckBox>(*form_, "SSIDCheckBox")->isEnabled());
            QVERIFY(Child<QCheckBox>(*form_, "IncludeMACBox")->isEnabled());
            QVERIFY(Child<QCheckBox>(*form_, "ChannelCheckBox")->isEnabled());
            QVERIFY(Child<QCheckBox>(*form_, "WEPCheckBox")->isEnabled());

            // An empty answer stands for Cancel. The window has asked by then, so the settings of
            // the call are recorded and can be checked without a file being written.
            dialogs_->SaveAnswers.push_back(std::nullopt);
            Child<QAction>(*form_, "FileSave1")->trigger();
            QCOMPARE(dialogs_->SaveCalls.constLast().Filter, saveFilter);
            // The default extension stays txt whatever the format; the right ending comes with the
            // suggested name, which for PCX5 is extended.wpt.
            QCOMPARE(dialogs_->SaveCalls.constLast().DefaultExt, QStringLiteral("txt"));
            // The suggested name is the survey's, with the format's extension.
            QCOMPARE(dialogs_->SaveCalls.constLast().FileName,
                     form_->SaveFolder() + "extended." + kFormatExtensions[format]);

            // And back to "Old" Street Atlas with all points.
            ChooseOutputFormat(*form_, 0);
            // The panel is put back before the second round, so that the other order of choosing
            // starts from the same state. The checks after it show that a detour through a format
            // leaves nothing hidden or disabled.
            Child<QRadioButton>(*form_, "PointSelAll")->click();
            QVERIFY(Child<QGroupBox>(*form_, "ColorGroup")->isVisible());
            QVERIFY(Child<QComboBox>(*form_, "SizeBox")->isVisible());
            QVERIFY(Child<QCheckBox>(*form_, "ColorCheckBox")->isEnabled());
            QVERIFY(Child<QCheckBox>(*form_, "SizeCheckBox")->isEnabled());
            QCOMPARE(Child<QCheckBox>(*form_, "WEPCheckBox")->statusTip(), kDiamondHint);
        }
    }

    void sizeCodeEnablesSizeBox()
    {
        // The size code is ticked at first start, and the size that it replaces is therefore
        // disabled. These checks fix the starting point that the two clicks below depend on.
        QVERIFY(Child<QCheckBox>(*form_, "SizeCheckBox")->isChecked());
        QVERIFY(!Child<QComboBox>(*form_, "SizeBox")->isEnabled());
        QVERIFY(!Child<QLabel>(*form_, "SizeLabel")->isEnabled());

        Child<QCheckBox>(*form_, "SizeCheckBox")->click();
        QVERIFY(Child<QComboBox>(*form_, "SizeBox")->isEnabled());
        QVERIFY(Child<QLabel>(*form_, "SizeLabel")->isEnabled());

        // Hidden in the other formats, the size box keeps its enabled state.
        ChooseOutputFormat(*form_, 1);
        // Hidden and enabled are separate states. Switching the format must change the first and
        // leave the second alone, or the box would come back disabled although the size code is
        // off.
        QVERIFY(Child<QComboBox>(*form_, "SizeBox")->isHidden());
        QVERIFY(Child<QComboBox>(*form_, "SizeBox")->isEnabled());
        ChooseOutputFormat(*form_, 0);
        QVERIFY(Child<QComboBox>(*form_, "SizeBox")->isVisible());
        QVERIFY(Child<QComboBox>(*form_, "SizeBox")->isEnabled());

        Child<QCheckBox>(*form_, "SizeCheckBox")->click();
        QVERIFY(!Child<QComboBox>(*form_, "SizeBox")->isEnabled());
        QVERIFY(!Child<QLabel>(*form_, "SizeLabel")->isEnabled());
        // The default-colour buttons are never disabled.
        QVERIFY(Child<QGroupBox>(*form_, "ColorGroup")->isEnabled());
    }

    void defaultColor_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<QString>("checkedButton");
        QTest::addColumn<int>("readBack");

        QTest::newRow("black") << 0 << "RadioButton1" << 0;
        QTest::newRow("red") << 1 << "RadioButton2" << 1;
        QTest::newRow("blue") << 2 << "RadioButton3" << 2;
        QTest::newRow("green") << 3 << "RadioButton4" << 3;
        QTest::newRow("yellow") << 4 << "RadioButton5" << 4;
        // Numbers outside 0 to 4 leave all five buttons unchecked. Reading the colour back then
        // gives 0, black, so an export still has a valid colour although the panel shows no
        // choice.
        QTest::newRow("7: none") << 7 << "" << 0;
        QTest::newRow("-1: none") << -1 << "" << 0;
    }

    void defaultColor()
    {
        QFETCH(int, color);
        QFETCH(QString, checkedButton);
        QFETCH(int, readBack);

        // Setting and reading are tested apart: the list of checked buttons shows that no second
        // button stays checked, and GetDefaultColor shows what the panel reports for it.
        form_->SetDefaultColor(color);
        QStringList checked;
        for (int i = 0; i < 5; ++i) {
            if (form_->ColorButton(i)->isChecked())
                checked << form_->ColorButton(i)->objectName();
        }
        QCOMPARE(checked, checkedButton.isEmpty() ? QStringList() : QStringList{checkedButton});
        QCOMPARE(form_->GetDefaultColor(), readBack);

        // What the user clicks is what the export gets.
        for (int i = 0; i < 5; ++i) {
            // The click has to work even when no button was checked before, as after the rows 7
            // and -1. The value must also arrive in CurrentExportOptions, from which a map file is
            // built.
            form_->ColorButton(i)->click();
            QCOMPARE(form_->GetDefaultColor(), i);
            QCOMPARE(form_->CurrentExportOptions().DefaultColor, i);
        }
    }

    void saveWritesWhatTheConverterWrites_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("points");
        // The six entries follow the order of the boxes array in the test. Rows for plain.txt
        // leave channel and WEP at 0, since their boxes are disabled with that survey and could
        // not be ticked.
        QTest::addColumn<QList<bool>>("ticks");  // channel, SSID, MAC, WEP, colour code, size code
        // A size other than the one shown can be chosen only while the size code is off, so the
        // rows with 2, 3 or 5 have 0 as their sixth tick. A row that breaks this stops at the
        // check that the box is enabled.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("color");
        QTest::addColumn<QString>("untick");  // MAC of an access point to leave out
        QTest::addColumn<int>("confidence");  // the level of the estimated areas

        // The rows vary several options at once instead of covering all combinations. A new option
        // or format needs rows here, as this is the broadest comparison of the window with the
        // converter.
        const QString ext = TestSurvey("extended.txt");
        const QString plain = TestSurvey("plain.txt");
        using T = QList<bool>;
        QTest::newRow("Old, All, first-start options") << ext << 0 << 0 << T{0, 1, 0, 0, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("Old, All, fixed size and colour, one left out")
            << ext << 0 << 0 << T{1, 1, 1, 1, 0, 0} << 3 << 3 << "00:0b:00:00:00:02" << 68;
        QTest::newRow("Old, All, colour code only") << ext << 0 << 0 << T{0, 0, 0, 1, 1, 0} << 5 << 0 << "" << 68;
        QTest::newRow("Old, First") << ext << 0 << 1 << T{1, 1, 0, 1, 1, 1} << 0 << 4 << "" << 68;
        QTest::newRow("Old, Best SNR, size 2") << ext << 0 << 3 << T{0, 1, 1, 0, 1, 0} << 2 << 2 << "" << 68;
        QTest::newRow("New, All, no label") << ext << 1 << 0 << T{0, 0, 0, 0, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("New, Strongest, every label part and WEP")
            << ext << 1 << 2 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "00:0a:00:00:00:01" << 68;
        QTest::newRow("PCX5, All, one left out") << ext << 2 << 0 << T{0, 1, 1, 1, 1, 1} << 0 << 1
                                                 << "00:0d:00:00:00:04" << 68;
        QTest::newRow("PCX5, Best SNR, channel without SSID") << ext << 2 << 3 << T{1, 0, 1, 1, 1, 1} << 0 << 1
                                                              << "" << 68;
        QTest::newRow("Old, no flags and channels") << plain << 0 << 0 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("PCX5, no flags and channels") << plain << 2 << 1 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("Old, Latin-1 name") << TestSurvey("latin1.txt") << 0 << 0 << T{1, 1, 0, 1, 0, 1} << 0 << 2
                                           << "" << 68;
        QTest::newRow("New, UTF-8 name") << TestSurvey("utf8.txt") << 1 << 1 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("KML, All, every option, one left out")
            << ext << 3 << 0 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "00:0d:00:00:00:04" << 68;
        QTest::newRow("KML, Strongest, colour code only, Latin-1 name")
            << TestSurvey("latin1.txt") << 3 << 2 << T{0, 1, 0, 1, 1, 0} << 5 << 3 << "" << 68;
        QTest::newRow("GPX, First, UTF-8 name") << TestSurvey("utf8.txt") << 4 << 1 << T{1, 1, 1, 1, 1, 1} << 0
                                                << 1 << "" << 68;
        QTest::newRow("GPX, All, no flags and channels") << plain << 4 << 0 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("Old, the scanner's sample") << kScannerSample << 0 << 0 << T{1, 1, 0, 1, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("PCX5, the scanner's sample") << kScannerSample << 2 << 2 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "" << 68;
        // Drives past access points: estimates with and without a radius, and
        // one written as Strongest writes it.
        const QString drives = QStringLiteral(BRISOLDE_TEST_DATA "/export/survey-estimated.txt");
        QTest::newRow("Old, Estimated") << drives << 0 << 4 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("New, Estimated, one left out") << drives << 1 << 4 << T{0, 1, 0, 1, 1, 1} << 0 << 1
                                                      << "00:0d:00:00:00:02" << 68;
        QTest::newRow("PCX5, Estimated") << drives << 2 << 4 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("KML, Estimated, every option") << drives << 3 << 4 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("GPX, Estimated") << drives << 4 << 4 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("GeoJSON, All, one left out, Latin-1 name")
            << TestSurvey("latin1.txt") << 5 << 0 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "00:0b:00:00:00:02" << 68;
        QTest::newRow("GeoJSON, Estimated") << drives << 5 << 4 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("KMZ, Strongest, every option") << ext << 7 << 2 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "" << 68;
        QTest::newRow("WiGLE CSV, All, one left out") << ext << 6 << 0 << T{1, 1, 1, 1, 1, 1} << 0 << 1
                                                      << "00:0d:00:00:00:04" << 68;
        QTest::newRow("WiGLE CSV, First, UTF-8 name") << TestSurvey("utf8.txt") << 6 << 1 << T{0, 1, 0, 0, 1, 1} << 0
                                                      << 1 << "" << 68;
        QTest::newRow("WiGLE CSV, Estimated") << drives << 6 << 4 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "" << 68;
        // The 95 % rows cover the formats that describe an estimate's radius. The last row is the
        // opposite case: the old Street Atlas format is given the same level in window and
        // converter, and the bytes must still agree.
        QTest::newRow("KML, Estimated, 95 %") << drives << 3 << 4 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "" << 95;
        QTest::newRow("GPX, Estimated, 95 %") << drives << 4 << 4 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "" << 95;
        QTest::newRow("GeoJSON, Estimated, 95 %") << drives << 5 << 4 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "" << 95;
        QTest::newRow("KMZ, Estimated, 95 %") << drives << 7 << 4 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "" << 95;
        QTest::newRow("Old, Estimated, 95 % changes nothing") << drives << 0 << 4 << T{1, 1, 1, 1, 1, 1} << 0 << 1
                                                              << "" << 95;
    }

    void saveWritesWhatTheConverterWrites()
    {
        QFETCH(QString, survey);
        QFETCH(int, format);
        QFETCH(int, points);
        QFETCH(QList<bool>, ticks);
        QFETCH(int, size);
        QFETCH(int, color);
        QFETCH(QString, untick);
        QFETCH(int, confidence);
        if (!QFile::exists(survey))
            QSKIP("the shared fixtures are not there");

        // The survey is opened before the options are set because an open can untick and disable
        // the channel and WEP boxes. Ticks made earlier could be lost.
        Open(survey);
        // Options are set while the panel is at "Old" Street Atlas with all
        // points, where every control can be reached.
        QCheckBox* const boxes[] = {
            Child<QCheckBox>(*form_, "ChannelCheckBox"), Child<QCheckBox>(*form_, "SSIDCheckBox"),
            Child<QCheckBox>(*form_, "IncludeMACBox"),   Child<QCheckBox>(*form_, "WEPCheckBox"),
            Child<QCheckBox>(*form_, "ColorCheckBox"),   Child<QCheckBox>(*form_, "SizeCheckBox")};
        for (int i = 0; i < 6; ++i) {
            // SetTicked does nothing to a disabled box, so the check after it catches a row that
            // asks for an option the survey does not offer.
            SetTicked(boxes[i], ticks.at(i));
            QCOMPARE(boxes[i]->isChecked(), ticks.at(i));
        }
        if (size != Child<QComboBox>(*form_, "SizeBox")->currentIndex()) {
            QVERIFY(Child<QComboBox>(*form_, "SizeBox")->isEnabled());
            Child<QComboBox>(*form_, "SizeBox")->setCurrentIndex(size);
        }
        form_->ColorButton(color)->click();
        ChooseOutputFormat(*form_, format);
        Child<QButtonGroup>(*form_, "PointSelButtons")->button(points)->click();
        auto* const levelBox = Child<QComboBox>(*form_, "ConfidenceBox");
        // The level means something for estimated points alone, so the box must follow the
        // selection just made. Its enabled state is checked in all rows, including those that keep
        // the level at 68.
        QCOMPARE(levelBox->isEnabled(), points == 4);
        const int levelIndex = levelBox->findText(QStringLiteral("%1 %").arg(confidence));
        QVERIFY(levelIndex >= 0);
        // Setting the index from code does not send activated, the signal that Qt keeps for a
        // user's choice. It is therefore sent by hand, and only when the level changes, as a
        // user's choice would.
        if (levelIndex != levelBox->currentIndex()) {
            levelBox->setCurrentIndex(levelIndex);
            emit levelBox->activated(levelIndex);
        }
        if (!untick.isEmpty()) {
            // Unticking goes through the model by MAC, and the same MAC goes to the converter as
            // an exclusion below. Window and converter then leave out the same access point
            // whatever the order of the list.
            const int row = RowOfMac(*SelectorItemsOf(*form_), untick);
            QVERIFY(row >= 0);
            QVERIFY(SelectorItemsOf(*form_)->setData(SelectorItemsOf(*form_)->index(row, 0), Qt::Unchecked,
                                                  Qt::CheckStateRole));
        }

        const QString out = work_->filePath(QStringLiteral("map.") + kFormatExtensions[format]);
        const QByteArray saved = Save(out);
        QVERIFY(dialogs_->Messages.isEmpty());
        QVERIFY(!saved.isEmpty());
        // The first four bytes of a zip archive are recognised because its end is not a line
        // break. The check shows that the save was not cut short before the longer comparison
        // begins.
        QVERIFY(saved.endsWith('\n') || saved.startsWith("PK\x03\x04"));  // text, or a KMZ archive

        const brisolde::FileDialogSettings& asked = dialogs_->SaveCalls.constLast();
        // Title and filter depend on the format, the default extension does not. The prompt before
        // overwriting has to be on, as the window leaves that question to the dialog.
        QCOMPARE(asked.Title, kSaveTitles[format]);
        QCOMPARE(asked.DefaultExt, QStringLiteral("txt"));
        QVERIFY(asked.OverwritePrompt);
        QCOMPARE(asked.Filter, kSaveFilters[format]);
        QCOMPARE(form_->SaveFolder(), work_->path() + QLatin1Char('/'));

        // Size, colour and confidence are passed in each row, even where the format ignores them.
        // Passing them shows that the converter ignores them in the same cases as the window.
        QStringList args{"--format", kFormatNames[format], "--points", kPointNames[points], "--size",
                         QString::number(size), "--color", kColorNames[color], "--confidence",
                         QString::number(confidence)};
        // The switches are added where a tick differs from the converter's default: channel, MAC
        // and WEP are off there and need a switch to turn on, while SSID, colour code and size
        // code are on and need one to turn off.
        if (ticks.at(0))
            args << "--channel";
        if (!ticks.at(1))
            args << "--no-ssid";
        if (ticks.at(2))
            args << "--mac";
        if (ticks.at(3))
            args << "--wep";
        if (!ticks.at(4))
            args << "--no-color-code";
        if (!ticks.at(5))
            args << "--no-size-code";
        if (!untick.isEmpty())
            args << "--exclude" << untick;
        const QString expectedPath = work_->filePath("converter.out");
        args << survey << expectedPath;

        QProcess converter;
        // A separate program does the same job from the same survey file, so a mistake in how the
        // window gathers its options shows up as a difference in bytes. The wait has no limit of
        // its own, as a slow machine is no failure.
        converter.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"), args);
        QVERIFY2(converter.waitForFinished(-1), "brisolde-convert did not run");
        QVERIFY2(converter.exitCode() == 0, converter.readAllStandardError().constData());
        // Saving again to the same name replaces the file.
        QCOMPARE(Save(out), saved);

        QCOMPARE(saved, ReadBytes(expectedPath));
        // The descriptions of KML and GPX name the level chosen.
        if (points == 4 && (format == 3 || format == 4))
            QVERIFY(saved.contains(QStringLiteral(" m (%1 %)").arg(confidence).toUtf8()));
    }

    // KML and GPX leave out observations whose coordinates are not numbers
    // within range, and the status bar says how many.
    void xmlSaveReportsPointsLeftOut()
    {
        // Three records: one good, one whose latitude has two points and is no number, and one at
        // 95 degrees, beyond the 90 that a latitude can reach. The last is well formed, so it
        // shows that the range is checked as well as the syntax.
        const QString survey = work_->filePath("positions.txt");
        QFile file(survey);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("N 47.7111183\tW 91.0121750\t( good )\tBSS\t( 00:0a:00:00:00:01 )\t01:22:09 (GMT)\t[ 30 15 49 ]\r\n"
                   "N 1.2.3\tW 91.0121750\t( dotted )\tBSS\t( 00:0a:00:00:00:02 )\t01:22:10 (GMT)\t[ 30 15 49 ]\r\n"
                   "N 95.0000000\tW 91.0121750\t( far )\tBSS\t( 00:0a:00:00:00:03 )\t01:22:11 (GMT)\t[ 30 15 49 ]\r\n");
        file.close();
        // Without a fix the reader would leave the two rows out.
        Child<QAction>(*form_, "FileKeepNoFix1")->trigger();
        Open(survey);
        // All three are in the list although two have no usable position. They are dropped by the
        // save and not by the reader, and that is the stage under test.
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), 3);

        ChooseOutputFormat(*form_, 4);
        const QByteArray saved = Save(work_->filePath("map.gpx"));
        QCOMPARE(saved.count("<wpt "), 1);
        // Three records less two gives the one waypoint counted above. The message counts access
        // points that were written and observations that were left out, two different units.
        QCOMPARE(form_->SavedMessage(),
                 QStringLiteral("Saved 1 access point to map.gpx; 2 observations without a valid position left out"));
    }

    // Several files open as one survey, in the order chosen: the core's list
    // of the same files, one item for an access point seen in several.
    void openSeveralFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("alphaObservations");  // the access point in the scanner file and the WiGLE file
        QTest::addColumn<bool>("extended");

        const QString scanner = TestSurvey("extended.txt");
        const QString wigle = TestSurvey("wigle-extra.csv");
        // The scanner file has three observations of alpha and the WiGLE file one, which gives 4
        // in either order. With plain.txt in front its three are added, 3 + 1 + 3 = 7, and that
        // file's lack of flags makes the whole survey count as one without them.
        QTest::newRow("scanner export, then WiGLE") << QStringList{scanner, wigle} << 7 << 4 << true;
        QTest::newRow("WiGLE, then scanner export") << QStringList{wigle, scanner} << 7 << 4 << true;
        QTest::newRow("a scanner file without flags among three")
            << QStringList{TestSurvey("plain.txt"), wigle, scanner} << 7 << 7 << false;
        QTest::newRow("WiGLE alone") << QStringList{wigle} << 2 << 1 << true;
    }

    void openSeveralFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(int, items);
        QFETCH(int, alphaObservations);
        QFETCH(bool, extended);
        // Two other surveys are opened first, so that the result shows that an open replaces what
        // was there. Items left over from them would spoil both the count and the comparison with
        // the core.
        Open(TestSurvey("latin1.txt"));
        Open(TestSurvey("extended.txt"));
        const QString before = form_->windowTitle();

        OpenAll(files);
        QVERIFY(dialogs_->Messages.isEmpty());
        const auto core = OpenAllWithCore(files);
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), items);
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), Texts(core->List));
        QCOMPARE(CheckedCount(SelectorItemsOf(*form_)->Items()), items);
        QCOMPARE(form_->LoadedSurvey().HasExtendedFields, extended);
        QCOMPARE(Child<QCheckBox>(*form_, "ChannelCheckBox")->isEnabled(), extended);

        int alphaRows = 0;
        for (const SelectorRow& row : SelectorItemsOf(*form_)->Rows()) {
            // Letter case is ignored, because the files spell this MAC differently and the item
            // takes its spelling from one of them. The count of rows must be one: two would mean
            // that spellings are treated as two access points.
            if (row.Mac.compare(QLatin1String("00:0a:00:00:00:01"), Qt::CaseInsensitive) == 0) {
                ++alphaRows;
                QCOMPARE(row.Observations, alphaObservations);
            }
        }
        QCOMPARE(alphaRows, 1);

        // The caption names the first file and counts the others, so three files give the first
        // path followed by (+2), and a single file gets no bracket.
        QString caption = QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(files.first());
        if (files.size() > 1)
            caption += QStringLiteral(" (+%1)").arg(files.size() - 1);
        QCOMPARE(form_->windowTitle(), caption);
        QVERIFY(form_->windowTitle() != before);
        // The next open starts in the folder of the first file chosen, whatever folders the others
        // come from.
        QCOMPARE(form_->OpenFolder(), FolderPart(files.first()));

        // Save suggests the first survey's name.
        dialogs_->SaveAnswers.push_back(std::nullopt);
        Child<QAction>(*form_, "FileSave1")->trigger();
        QCOMPARE(dialogs_->SaveCalls.constLast().FileName,
                 form_->SaveFolder() + QFileInfo(files.first()).completeBaseName() + QStringLiteral(".txt"));
    }

    // A bad line in the second file: the message names that file, and the
    // records read before the bad line stay listed, the first file's whole.
    void formatErrorInTheSecondFile()
    {
        const QString first = TestSurvey("wigle-extra.csv");
        const QString bad = TestSurvey("bad-line-4.txt");
        OpenAll({first, bad});

        QCOMPARE(dialogs_->Messages.size(), 1);
        // With several files the message includes the path, since a line number alone would not
        // say where to look. formatErrorShowsRecordsBeforeTheBadLine has the shorter message for a
        // single file.
        QCOMPARE(dialogs_->Messages.at(0).Text, QStringLiteral("Format error in input file %1 at line 4.").arg(bad));
        QCOMPARE(dialogs_->Messages.at(0).Caption, QStringLiteral("Problem!"));
        QVERIFY(!dialogs_->Messages.at(0).IsError);
        QCOMPARE(form_->windowTitle(),
                 QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(first) + " (+1) (read in part)");

        const auto core = OpenAllWithCore({first, bad});
        QCOMPARE(core->ErrorLine, 3);
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), Texts(core->List));
        const SelectorModel& model = *SelectorItemsOf(*form_);
        QVERIFY(RowOfMac(model, "00:21:00:00:00:07") >= 0);  // golf, the first file's
        QVERIFY(RowOfMac(model, "00:0b:00:00:00:02") >= 0);  // bravo, before the bad line
        QCOMPARE(RowOfMac(model, "00:0c:00:00:00:03"), -1);  // charlie, on it
        // The numbers follow from the two files: 3 observations from the first and 2 read before
        // the bad line make 5, and one access point that both have seen leaves 2 + 2 - 1 = 3.
        QVERIFY(SummaryText().startsWith(
            QStringLiteral("read up to line 4 of %1: format error; 5 observations, 3 access points; ").arg(bad)));
        QVERIFY(Child<QAction>(*form_, "FileSave1")->isEnabled());
    }

    void droppedFilesOpenAsOne()
    {
        const QStringList files{TestSurvey("wigle-extra.csv"), TestSurvey("extended.txt")};
        // Nothing but a web address: the window does not take it.
        QVERIFY(!Drop({QUrl("https://example.org/survey.txt")}));

        // Local files and a web address come in one drop. The window has to take the drop, keep
        // the two files in their order and pass over the address, which the caption's (+1)
        // confirms.
        QVERIFY(Drop({QUrl::fromLocalFile(files.at(0)), QUrl("https://example.org/survey.txt"),
                      QUrl::fromLocalFile(files.at(1))}));
        const auto core = OpenAllWithCore(files);
        // The open starts after the drop was accepted, so the rows are waited for. Drop cannot
        // wait itself, as it also serves the case where nothing is opened.
        QTRY_COMPARE(SelectorItemsOf(*form_)->rowCount(), int(core->List.size()));
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), Texts(core->List));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(files.at(0)) + " (+1)");
        QCOMPARE(form_->OpenFolder(), FolderPart(files.at(0)));
        QVERIFY(dialogs_->OpenCalls.isEmpty());
        QVERIFY(dialogs_->Messages.isEmpty());
    }

    void summaryField_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("keepNoFix");
        QTest::addColumn<QString>("summary");  // %1: the WiGLE file's path

        const QString scanner = TestSurvey("extended.txt");
        const QString wigle = TestSurvey("wigle-extra.csv");
        // Where several files are open the sums are not simple additions: 11 and 3 observations
        // make 14, but 6 and 2 access points make 7, since alpha is in both. With points without
        // fix kept, the WiGLE file rises from 3 observations to 4 and from 2 access points to 3.
        QTest::newRow("scanner export") << QStringList{scanner} << false
                                        << "11 observations, 6 access points; 6 of 6 ticked";
        QTest::newRow("WiGLE: rows left out and skipped")
            << QStringList{wigle} << false
            << "3 observations, 2 access points; 1 observation without a GPS fix left out; "
               "1 Bluetooth and cell row skipped; 1 unreadable row skipped (first at line 7); 2 of 2 ticked";
        QTest::newRow("WiGLE, points without fix kept")
            << QStringList{wigle} << true
            << "4 observations, 3 access points; 1 Bluetooth and cell row skipped; "
               "1 unreadable row skipped (first at line 7); 3 of 3 ticked";
        QTest::newRow("several files name the file")
            << QStringList{scanner, wigle} << false
            << "14 observations, 7 access points; 1 observation without a GPS fix left out; "
               "1 Bluetooth and cell row skipped; 1 unreadable row skipped (first in %1 at line 7); 7 of 7 ticked";
    }

    void summaryField()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, keepNoFix);
        QFETCH(QString, summary);
        // Switched while nothing is open, so just the setting changes and the open that follows
        // reads with it. The reread of an open survey is tested elsewhere.
        if (keepNoFix)
            Child<QAction>(*form_, "FileKeepNoFix1")->trigger();
        OpenAll(files);
        // The path is filled in at run time because it depends on where the test data lies. Texts
        // without the marker are left alone, as Qt warns when there is no place for an argument.
        const QString expected = summary.contains(QLatin1String("%1")) ? summary.arg(TestSurvey("wigle-extra.csv"))
                                                                       : summary;
        QCOMPARE(SummaryText(), expected);
        // It follows the ticks.
        Child<QToolButton>(*form_, "SelNoneButton")->click();
        // The end of the summary is rewritten when a tick changes, while the counts before it
        // stay; hence just the end is compared.
        QVERIFY(SummaryText().endsWith(QStringLiteral("; 0 of %1 ticked").arg(SelectorItemsOf(*form_)->rowCount())));
    }

    // The switch reads the open surveys again from their files, keeping the
    // ticks by MAC whatever the letter case of the record that names the item.
    void keepNoFixRereadsKeepingTicks()
    {
        // A copy is opened because the test adds lines to the file between two readings. The
        // fixture itself must stay as it is for the other tests.
        const QString survey = work_->filePath("drive.csv");
        QVERIFY(QFile::copy(TestSurvey("wigle-extra.csv"), survey));
        QAction* keep = Child<QAction>(*form_, "FileKeepNoFix1");
        // Switched on and off again with nothing open, to show that it works without files to read
        // and raises no message. The survey is then opened with the switch off.
        keep->trigger();  // nothing open: only the setting changes
        QVERIFY(keep->isChecked());
        QVERIFY(dialogs_->Messages.isEmpty());
        keep->trigger();

        Open(survey);
        // The same model object is used through both rereads, so the form has to refill it and
        // must not replace it. The row numbers do not survive a refill and are looked up again by
        // MAC each time.
        SelectorModel& model = *SelectorItemsOf(*form_);
        QCOMPARE(model.rowCount(), 2);
        const int alpha = RowOfMac(model, "00:0A:00:00:00:01");
        QVERIFY(alpha >= 0);
        QVERIFY(model.setData(model.index(alpha, 0), Qt::Unchecked, Qt::CheckStateRole));

        // Meanwhile the file gains an earlier observation of alpha, its MAC
        // in small letters, and a new access point.
        QFile file(survey);
        QVERIFY(file.open(QIODevice::Append));
        // The new line for alpha is timed 01:00:00 and has its MAC in small letters. The item then
        // takes this spelling, as the text check below shows, so a comparison of ticks that
        // respects letter case would lose alpha's.
        file.write("00:0a:00:00:00:01,alpha,[WPA2-PSK-CCMP][ESS],2004-06-05 01:00:00,6,2437,-70,47.70,-91.00,0,4,,,WIFI\n"
                   "00:24:00:00:00:10,kilo,[ESS],2004-06-05 01:50:00,11,2462,-66,47.71,-91.01,0,4,,,WIFI\n");
        file.close();

        keep->trigger();
        QVERIFY(keep->isChecked());
        auto core = OpenAllWithCore({survey}, true);
        QCOMPARE(Texts(model.Items()), Texts(core->List));
        // From 2 rows to 4: one access point whose only record has no fix, and one that was
        // appended. The second shows that the file is read again and not taken from memory.
        QCOMPARE(model.rowCount(), 4);  // hotel, without a fix, and kilo join
        QVERIFY(model.Items()[static_cast<std::size_t>(RowOfMac(model, "00:0a:00:00:00:01"))].Text.starts_with(
            "00:0a:00:00:00:01 "));
        // One MAC in the list proves two things: alpha is still unticked under its new spelling,
        // and the access points that came in are ticked.
        QCOMPARE(UntickedMacs(model), QStringList{"00:0a:00:00:00:01"});
        QVERIFY(!SummaryText().contains(QLatin1String("GPS fix")));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(survey));

        // And off again: hotel goes, the ticks stay.
        keep->trigger();
        core = OpenAllWithCore({survey}, false);
        QCOMPARE(Texts(model.Items()), Texts(core->List));
        // Switching off takes away the one without a fix but keeps the appended one, so the count
        // is 3 and not the 2 of the start.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(UntickedMacs(model), QStringList{"00:0a:00:00:00:01"});
        QVERIFY(SummaryText().contains(QLatin1String("1 observation without a GPS fix left out")));
        QVERIFY(dialogs_->Messages.isEmpty());
    }

    // File > Include Bluetooth devices reads the open survey again as Keep
    // points without GPS fix does, keeping the ticks; the devices come in
    // as the core reads them, and the security filter tells them apart.
    void includeBluetoothRereadsKeepingTicks()
    {
        const QString survey = work_->filePath("drive.csv");
        // The survey is copied to the work folder like in the test above, so the path that is read
        // again belongs to this test.
        QVERIFY(QFile::copy(TestSurvey("wigle-bluetooth.csv"), survey));
        QAction* bluetooth = Child<QAction>(*form_, "FileIncludeBluetooth1");
        QVERIFY(!bluetooth->isChecked());
        Open(survey);
        SelectorModel& model = *SelectorItemsOf(*form_);
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(SummaryText().contains(QLatin1String("4 Bluetooth and cell rows skipped")));
        QVERIFY(model.setData(model.index(RowOfMac(model, "00:0A:1B:2C:3D:4E"), 0), Qt::Unchecked, Qt::CheckStateRole));

        bluetooth->trigger();
        QVERIFY(bluetooth->isChecked());
        // The core is called directly here, because OpenAllWithCore has no parameter for
        // Bluetooth. The input has to be built in the same way, with the encoded path as its name.
        SurveyData coreSurvey;
        SelectorList coreList;
        const QByteArray bytes = ReadBytes(survey);
        std::vector<SurveyInput> inputs;
        inputs.push_back({QFile::encodeName(survey).toStdString(),
                          ByteBuffer(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))});
        LoadOptions options;
        options.IncludeBluetooth = true;
        OpenSurveys(coreSurvey, coreList, std::move(inputs), PointSelection::All, options);
        QCOMPARE(Texts(model.Items()), Texts(coreList));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(UntickedMacs(model), QStringList{"00:0A:1B:2C:3D:4E"});
        // Of the four rows skipped before, one still is; the note also changes its wording,
        // because Bluetooth is no longer among what is skipped.
        QVERIFY(SummaryText().contains(QLatin1String("1 cell and other radio row skipped")));

        QTreeView* view = Child<QTreeView>(*form_, "SelectorBox");
        QToolButton* security = Child<QToolButton>(*form_, "SecurityFilterButton");
        Choose(security, {QStringLiteral("BLE")});
        QCOMPARE(ShownSsids(view), QStringList{"Watch"});
        // Adds to the choice and does not replace it, so the BLE device stays in the list beside
        // the other. The entry any clears the whole choice before the switch is turned off.
        Choose(security, {QStringLiteral("Bluetooth")});
        QCOMPARE(ShownSsids(view), (QStringList{"Jo's Headphones", "Watch"}));
        Choose(security, {QStringLiteral("any")});

        bluetooth->trigger();
        QCOMPARE(model.rowCount(), 1);
        // The access point was unticked before the devices came in and after they have gone again,
        // so its tick lived through two rereads.
        QCOMPARE(UntickedMacs(model), QStringList{"00:0A:1B:2C:3D:4E"});
        QVERIFY(dialogs_->Messages.isEmpty());
    }

    // File > Local time offsets...: a WiGLE app CSV before release 2.78 is
    // read in local time until its offset is given; OK waits for a valid
    // one and reads the survey again in UTC, and a GPX save then has the
    // time the converter writes with the same offset.
    void localTimeOffsetsReadAgain()
    {
        // The command is disabled until a survey is open that has times without a known offset, so
        // the two checks around the open state when it becomes usable.
        QVERIFY(!Child<QAction>(*form_, "FileLocalTimes1")->isEnabled());
        const QString survey = TestSurvey("wigle-app-2.26.csv");
        Open(survey);
        QVERIFY(Child<QAction>(*form_, "FileLocalTimes1")->isEnabled());
        QVERIFY(HasLocalTime(form_->LoadedSurvey().PointTable[0]));

        // Cancelled, or OK with the field empty: nothing changes.
        dialogs_->OnModal = [](QDialog& shown) { shown.reject(); };
        Child<QAction>(*form_, "FileLocalTimes1")->trigger();
        dialogs_->OnModal = [](QDialog& shown) { shown.accept(); };
        Child<QAction>(*form_, "FileLocalTimes1")->trigger();
        QVERIFY(HasLocalTime(form_->LoadedSurvey().PointTable[0]));

        dialogs_->OnModal = [](QDialog& shown) {
            // A cast to a reference throws if the dialog is of another type, so a command that
            // opened the wrong one could not pass unnoticed.
            auto& dialog = dynamic_cast<TLocalTimesDialog&>(shown);
            QCOMPARE(dialog.Fields.size(), 1);
            const QPushButton* ok = dialog.Buttons->button(QDialogButtonBox::Ok);
            // Each text is tried with the OK button read after it. The hour alone is not enough
            // and 15 hours is too much, while +07:00 has sign, two digits and minutes and is
            // accepted.
            dialog.Fields[0]->setText("+7");
            QVERIFY(!ok->isEnabled());
            dialog.Fields[0]->setText("+15:00");
            QVERIFY(!ok->isEnabled());
            dialog.Fields[0]->setText("+07:00");
            QVERIFY(ok->isEnabled());
            dialog.accept();
        };
        Child<QAction>(*form_, "FileLocalTimes1")->trigger();
        // The reference is taken after the reread, as the point table was filled anew. One taken
        // before the dialog could refer to memory that is no longer in use.
        const TSurveyPoint& utc = form_->LoadedSurvey().PointTable[0];
        QVERIFY(!HasLocalTime(utc));
        // The date has to move together with the time: 22:44:38 UTC on 15 March is 05:44:38 on 16
        // March at an offset of +07:00. Subtracting the hours without carrying the day would give
        // the wrong date.
        QCOMPARE(utc.Date, 20190315u);
        QCOMPARE(QByteArray(utc.Time), QByteArray("22:44:38"));

        // The dialog shows the offset given, and the save writes UTC.
        dialogs_->OnModal = [](QDialog& shown) {
            QCOMPARE(dynamic_cast<TLocalTimesDialog&>(shown).Fields[0]->text(), QStringLiteral("+07:00"));
            shown.reject();
        };
        Child<QAction>(*form_, "FileLocalTimes1")->trigger();
        // The hook captures nothing here, yet it is cleared so that a dialog opened by the steps
        // below would not be answered by it.
        dialogs_->OnModal = nullptr;
        ChooseOutputFormat(*form_, 4);  // GPX
        const QByteArray saved = Save(work_->filePath("drive.gpx"));
        QVERIFY(saved.contains("<time>2019-03-15T22:44:38Z</time>"));
        QVERIFY(dialogs_->Messages.isEmpty());
    }

    // File > Excluded areas...: the numbers are checked as typed, OK reads
    // the open survey again keeping the ticks, and the converter given the
    // same areas, patterns and ticks writes the same bytes. Keep networks
    // marked _nomap reads it again too.
    void excludedAreasRereadKeepingTicks()
    {
        // Home is 100 m around 47.5 N 91 W: "near" is seen there and away,
        // "home" only there; Cabin_NoMap asks not to be mapped.
        const QString survey = TestSurvey("privacy.csv");
        Open(survey);
        SelectorModel& model = *SelectorItemsOf(*form_);
        // Five access points are in the file, of which the one marked _nomap is left out from the
        // start. The others are near, far, home and one whose name fits the guest pattern used
        // below.
        QCOMPARE(model.rowCount(), 4);  // Cabin_NoMap asks not to be mapped
        QVERIFY(model.setData(model.index(RowOfMac(model, "00:00:00:00:00:05"), 0), Qt::Unchecked,
                              Qt::CheckStateRole));

        dialogs_->OnModal = [](QDialog& shown) {
            auto& dialog = dynamic_cast<TExcludedAreasDialog&>(shown);
            const QPushButton* ok = dialog.ui.ButtonBox->button(QDialogButtonBox::Ok);
            QTableWidget& table = *dialog.ui.AreaTable;
            dialog.ui.AddAreaButton->click();
            // OK has to wait for a complete row, so an area cannot be lost or half entered by
            // confirming too early. The rest of the hook fills the cells in the order of the
            // columns: name, latitude, longitude and radius.
            QVERIFY(!ok->isEnabled());  // an empty row is no area yet
            table.item(0, 0)->setText("Home");
            table.item(0, 1)->setText("91");
            table.item(0, 2)->setText("-91");
            table.item(0, 3)->setText("100");
            // The latitude 91 is the one wrong value, so its cell is marked and the radius is not.
            // Once it is replaced by 47.5 the mark has to go and OK has to come back, both without
            // leaving the dialog.
            QVERIFY(!ok->isEnabled());
            QVERIFY(table.item(0, 1)->data(Qt::BackgroundRole).isValid());
            QVERIFY(!table.item(0, 3)->data(Qt::BackgroundRole).isValid());
            table.item(0, 1)->setText("47.5");
            QVERIFY(ok->isEnabled());
            QVERIFY(!table.item(0, 1)->data(Qt::BackgroundRole).isValid());
            dialog.ui.AddPatternButton->click();
            // The question mark stands for one character, and the letter case in the pattern
            // differs from what a user might read in the list. One access point must be left out
            // by it, as the summary says.
            dialog.ui.PatternList->item(0)->setText("guest-?G");
            dialog.accept();
        };
        Child<QAction>(*form_, "FileExcludedAreas1")->trigger();
        dialogs_->OnModal = nullptr;
        // Two of the four remain: near keeps its observations outside the area, and home is gone
        // because it was seen nowhere else. The one unticked before is still unticked, so the
        // count ends in 1 of 2.
        QCOMPARE(Texts(model.Items()), (QList<QByteArray>{"00:00:00:00:00:05  6 far", "00:00:00:00:00:01  6 near"}));
        QCOMPARE(UntickedMacs(model), QStringList{"00:00:00:00:00:05"});
        QCOMPARE(SummaryText(), QStringLiteral("2 observations, 2 access points; 2 observations in excluded areas left "
                                               "out; 1 access point that asks not to be mapped left out; 1 access "
                                               "point excluded by name left out; 1 of 2 ticked"));
        QVERIFY(dialogs_->Messages.isEmpty());

        ChooseOutputFormat(*form_, 3);
        const QByteArray saved = Save(work_->filePath("map.kml"));
        QVERIFY(saved.contains("near"));
        const QString expectedPath = work_->filePath("converter.kml");
        QProcess converter;
        // The area is given as latitude, longitude, radius and name in one argument, a different
        // order from the dialog's columns, where the name comes first.
        converter.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"),
                        {"--format", kFormatNames[3], "--exclude-area", "47.5,-91,100,Home", "--exclude-ssid",
                         "guest-?G", "--exclude", "00:00:00:00:00:05", survey, expectedPath});
        QVERIFY(converter.waitForFinished(-1));
        QCOMPARE(converter.exitCode(), 0);
        QCOMPARE(saved, ReadBytes(expectedPath));

        Child<QAction>(*form_, "FileKeepNoMap1")->trigger();
        QVERIFY(Child<QAction>(*form_, "FileKeepNoMap1")->isChecked());
        // The network marked _nomap joins, which makes 3. The area and the pattern still apply, so
        // the other two stay out.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(UntickedMacs(model), QStringList{"00:00:00:00:00:05"});
    }

    // The map hatches the excluded areas as the dialog leaves them, with or
    // without a survey open.
    void excludedAreasAreHatchedOnTheMap()
    {
        // Sets the view before each picture, so the centre of the image is the same place each
        // time. It then counts the pixels in a square of 40 by 40 whose red exceeds green by more
        // than 60, a rough test that does not depend on the pattern's exact shape.
        const auto reddishNearTheCentre = [this] {
            MapView* map = MapOf(*form_);
            map->SetView(12, {47.5, -91});
            const QImage image = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int reddish = 0;
            for (int y = image.height() / 2 - 20; y < image.height() / 2 + 20; ++y)
                for (int x = image.width() / 2 - 20; x < image.width() / 2 + 20; ++x)
                    reddish += qRed(image.pixel(x, y)) > qGreen(image.pixel(x, y)) + 60 ? 1 : 0;
            return reddish;
        };
        QCOMPARE(reddishNearTheCentre(), 0);
        std::vector<ExcludedArea> areas{{"Home", 47.5, -91, 1000}};
        dialogs_->OnModal = [&areas](QDialog& shown) {
            auto& dialog = dynamic_cast<TExcludedAreasDialog&>(shown);
            // The hook holds the vector by reference, so clearing the vector later makes the
            // second opening of the dialog remove the areas. The vector must stay alive for as
            // long as the hook is set.
            dialog.SetExclusions(areas, {});
            dialog.accept();
        };
        Child<QAction>(*form_, "FileExcludedAreas1")->trigger();
        QVERIFY(reddishNearTheCentre() > 0);
        areas.clear();
        Child<QAction>(*form_, "FileExcludedAreas1")->trigger();
        dialogs_->OnModal = nullptr;
        QCOMPARE(reddishNearTheCentre(), 0);
    }

    // An access point that its estimate places in an area is left out and
    // counted in the summary; a save placed at the estimate tells what it
    // wrote as Strongest writes it.
    void placedInAreasToldInTheSummary()
    {
        // Circles without a name are allowed, as the empty first field shows. The radii are small,
        // 30 and 10 metres, because it is the estimated position that should fall inside and not a
        // whole stretch of the drive.
        std::vector<ExcludedArea> areas{{"", 47.5, -91, 30}, {"", 47.5100914, -90.999944, 10}, {"", 47.522698, -91, 10}};
        dialogs_->OnModal = [&areas](QDialog& shown) {
            auto& dialog = dynamic_cast<TExcludedAreasDialog&>(shown);
            dialog.SetExclusions(areas, {});
            dialog.accept();
        };
        Child<QAction>(*form_, "FileExcludedAreas1")->trigger();
        OpenAll({QStringLiteral(BRISOLDE_TEST_DATA "/survey/placed-in-areas.csv")});
        // The access points that are left out take their observations with them: the 16 that are
        // counted belong to the one that remains.
        QCOMPARE(SummaryText(), QStringLiteral("16 observations, 1 access point; 2 access points placed in excluded "
                                               "areas left out; 1 of 1 ticked"));
        Child<QButtonGroup>(*form_, "PointSelButtons")->button(4)->click();
        ChooseOutputFormat(*form_, 5);
        // The GeoJSON file is searched for the MAC of the one that remains. The saved message next
        // to it has no remark about Strongest, as that one does have an estimate.
        QVERIFY(Save(work_->filePath("placed.geojson")).contains("00:00:00:00:00:03"));
        QCOMPARE(form_->SavedMessage(), QStringLiteral("Saved 1 access point to placed.geojson"));

        // "none" has no signal reading (WiGLE's RSSI 0).
        const QString notes = work_->filePath("notes.csv");
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written in WiGLE's own layout, with its two header lines. The first record has an RSSI
        // of 0 and the second one of -60, so they differ in just the thing that matters here.
        file.write("WigleWifi-1.6,appRelease=2.80,model=x,release=14,device=x,display=x,board=x,brand=x,star=Sol,"
                   "body=3,subBody=0\n"
                   "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
                   "AccuracyMeters,RCOIs,MfgrId,Type\n"
                   "00:00:00:00:00:01,none,[ESS],2024-05-01 10:00:01,6,2437,0,47.5,-91,0,5,,,WIFI\n"
                   "00:00:00:00:00:02,some,[ESS],2024-05-01 10:00:02,6,2437,-60,47.501,-91,0,5,,,WIFI\n");
        file.close();
        areas.clear();
        // Opens the dialog again with an empty vector, which removes the three areas before the
        // next survey is read. Otherwise the record at 47.5 and -91 would lie within the first of
        // them.
        Child<QAction>(*form_, "FileExcludedAreas1")->trigger();
        dialogs_->OnModal = nullptr;
        OpenAll({notes});
        QCOMPARE(SummaryText(), QStringLiteral("2 observations, 2 access points; 2 of 2 ticked"));
        Save(work_->filePath("notes.geojson"));
        QCOMPARE(form_->SavedMessage(), QStringLiteral("Saved 2 access points to notes.geojson; 1 access point "
                                                       "without an estimate is written as Strongest writes it"));
    }

    // After a multi-file open the saved bytes are the core's for the same
    // files and ticks, and the converter's given the same surveys.
    void saveAfterSeveralFiles_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("keepNoFix");

        QTest::newRow("Old, All") << 0 << 0 << false;
        QTest::newRow("PCX5, Strongest") << 2 << 2 << false;
        // The KML row also checks that a point names the file it came from, which is of use only
        // when several files are open together.
        QTest::newRow("KML, All: each point names its file") << 3 << 0 << false;
        QTest::newRow("GPX, First, points without fix kept") << 4 << 1 << true;
    }

    void saveAfterSeveralFiles()
    {
        QFETCH(int, format);
        QFETCH(int, points);
        QFETCH(bool, keepNoFix);
        const QStringList files{TestSurvey("extended.txt"), TestSurvey("wigle-extra.csv")};
        if (keepNoFix)
            Child<QAction>(*form_, "FileKeepNoFix1")->trigger();
        OpenAll(files);
        ChooseOutputFormat(*form_, format);
        Child<QButtonGroup>(*form_, "PointSelButtons")->button(points)->click();
        // This is golf, an access point of the WiGLE file alone, so leaving it out shows that
        // ticks also work on what came from the second file.
        const QString untick = QStringLiteral("00:21:00:00:00:07");
        const int row = RowOfMac(*SelectorItemsOf(*form_), untick);
        QVERIFY(row >= 0);
        brisolde::SelectorModel* items = SelectorItemsOf(*form_);
        QVERIFY(items->setData(items->index(row, 0), Qt::Unchecked, Qt::CheckStateRole));

        const QByteArray saved = Save(work_->filePath(QStringLiteral("map.") + kFormatExtensions[format]));
        QVERIFY(!saved.isEmpty());
        if (format == 3)
            QVERIFY(saved.contains(QFile::encodeName(files.at(1))));

        auto core = OpenAllWithCore(files, keepNoFix, points);
        // The core's list is ticked by its texts, as they begin with the MAC. Comparing against
        // the core first and the converter second tells whether a difference arises in the window
        // or in the way the converter reads its arguments.
        for (SelectorItem& item : core->List)
            item.Checked = !QByteArray::fromStdString(item.Text).startsWith(untick.toLatin1());
        QCOMPARE(saved, QByteArray::fromStdString(
                            brisolde::BuildMapFile(core->Survey, core->List, form_->CurrentExportOptions())));

        // No option switches are passed, so this also shows that the window's options at first
        // start are the converter's defaults.
        QStringList args{"--format", kFormatNames[format], "--points", kPointNames[points], "--exclude", untick};
        if (keepNoFix)
            args << "--keep-no-fix";
        const QString expectedPath = work_->filePath("converter.out");
        args << files << expectedPath;
        QProcess converter;
        converter.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"), args);
        QVERIFY(converter.waitForFinished(-1));
        QVERIFY2(converter.exitCode() == 0, converter.readAllStandardError().constData());
        QCOMPARE(saved, ReadBytes(expectedPath));
    }

    void formatErrorShowsRecordsBeforeTheBadLine()
    {
        // A good survey is opened first, so that its six items would be seen if a partly read file
        // failed to replace them.
        Open(TestSurvey("extended.txt"));
        const QString bad = TestSurvey("bad-line-4.txt");
        Open(bad);

        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text, QStringLiteral("Format error in input file at line 4."));
        QCOMPARE(dialogs_->Messages.at(0).Caption, QStringLiteral("Problem!"));
        QVERIFY(!dialogs_->Messages.at(0).IsError);
        // Once the box is closed the caption and the summary still say so.
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(bad) + " (read in part)");
        const QString note = QStringLiteral("read up to line 4 of %1: format error").arg(bad);
        // The note comes first and the counts after it, joined by a semicolon. The same note is
        // quoted in the question below, and a difference in wording between the two would fail
        // here.
        QCOMPARE(SummaryText(), note + QStringLiteral("; 2 observations, 2 access points; 2 of 2 ticked"));

        // The two records before the bad line are listed, ticked, and saved
        // when the user says so; No, the default, saves nothing.
        const auto core = OpenWithCore(bad);
        QCOMPARE(core->ErrorLine, 3);
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), 2);
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), Texts(core->List));
        QCOMPARE(CheckedCount(SelectorItemsOf(*form_)->Items()), 2);

        const QString question = QStringLiteral("The survey was %1. Save a map file of the records read before that?").arg(note);
        // No answer was queued for the question, so it gets the default, No. The window then does
        // not reach the save dialog, and the file name that Save had queued is left over.
        QVERIFY(Save(work_->filePath("partial.txt")).isNull());
        QVERIFY(!QFile::exists(work_->filePath("partial.txt")));
        QCOMPARE(dialogs_->Questions.size(), 1);
        QCOMPARE(dialogs_->Questions.at(0).Text, question);
        QVERIFY(dialogs_->SaveCalls.isEmpty());
        // Removes that left-over name. Otherwise the next save would take it from the queue and
        // the name queued after it would wait for a later dialog.
        dialogs_->SaveAnswers.clear();

        dialogs_->YesNoAnswers = {true};
        const QByteArray saved = Save(work_->filePath("partial.txt"));
        QCOMPARE(dialogs_->Questions.size(), 2);
        // One line ending for each record that was read, so two, and none for the bad line or
        // anything after it.
        QCOMPARE(saved.count("\r\n"), 2);
        // Default options on the core's side are enough, because this test changed nothing on the
        // panel.
        QCOMPARE(saved, QByteArray::fromStdString(brisolde::BuildMapFile(core->Survey, core->List, ExportOptions{})));

        // A survey read whole clears the marks and the question.
        Open(TestSurvey("extended.txt"));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(TestSurvey("extended.txt")));
        QVERIFY(!SummaryText().contains(QStringLiteral("read up to")));
        QVERIFY(!Save(work_->filePath("whole.txt")).isEmpty());
        // Still two questions after a third save, so a survey that was read whole is saved without
        // being asked about.
        QCOMPARE(dialogs_->Questions.size(), 2);
    }

    void unreadableFileChangesOnlyTheFolder_data()
    {
        QTest::addColumn<QStringList>("chosen");  // "gone/" names are under the work folder
        QTest::addColumn<QString>("folder");      // likewise

        // The folder follows the first file chosen, readable or not: in the second row it becomes
        // readable/ although the other file is the one that fails.
        QTest::newRow("alone") << QStringList{"gone/survey.txt"} << "gone/";
        QTest::newRow("second of two") << QStringList{"readable/survey.txt", "gone/survey.txt"} << "readable/";
        QTest::newRow("first of two") << QStringList{"gone/survey.txt", "readable/survey.txt"} << "gone/";
    }

    void unreadableFileChangesOnlyTheFolder()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QString, folder);
        // The readable folder is made and the gone one is not, so a path below it fails with the
        // system's message for a missing file.
        QVERIFY(QDir(work_->path()).mkdir("readable"));
        QVERIFY(QFile::copy(TestSurvey("plain.txt"), work_->filePath("readable/survey.txt")));
        Open(TestSurvey("extended.txt"));
        const QList<QByteArray> texts = Texts(SelectorItemsOf(*form_)->Items());
        const QString caption = form_->windowTitle();
        const QString summary = SummaryText();

        QStringList paths;
        for (const QString& name : chosen)
            paths << work_->filePath(name);
        OpenAll(paths);
        // Nothing is opened: the readable file is not read alone.
        QCOMPARE(dialogs_->Messages.size(), 1);
        // The reason is built with the same system call the program's text must come from, so the
        // comparison holds in any language. strerror gives text in the local encoding, hence the
        // conversion.
        QCOMPARE(dialogs_->Messages.at(0).Text, QStringLiteral("Cannot open file ") + work_->filePath("gone/survey.txt")
                                                    + QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(ENOENT)));
        QVERIFY(dialogs_->Messages.at(0).IsError);
        // List, caption and summary are compared with copies taken before. Together with
        // HasExtendedFields they show that the old survey is still there in full and not just on
        // the screen.
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), texts);
        QCOMPARE(form_->windowTitle(), caption);
        QCOMPARE(SummaryText(), summary);
        QVERIFY(form_->LoadedSurvey().HasExtendedFields);
        QCOMPARE(form_->OpenFolder(), work_->filePath(folder));
    }

    // A Kismet log opens like any survey; an SQLite file that cannot be read
    // as one is refused before anything changes, also beside a good one.
    void sqliteSurveysOpenOrChangeNothing()
    {
        const std::string log = QFile::encodeName(work_->filePath("a.kismet")).toStdString();
        const std::string ap = "AA:BB:CC:00:00:01";
        // Two packets share one second and one place, so they fold into a single observation and
        // the summary mentions one packet folded. The packets differ in signal alone.
        QVERIFY(fixtures::MakeKismetLog(
            log, 10,
            {{ap, fixtures::DeviceJson("Wi-Fi AP", "36", "\"dot11.advertisedssid.ssid\": \"HomeNet\"")}},
            {{ap, 1700000000, 1.5, 2.5, -60}, {ap, 1700000000, 1.5, 2.5, -50}}));
        Open(work_->filePath("a.kismet"));
        QCOMPARE(dialogs_->Messages.size(), 0);
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), QList<QByteArray>{"AA:BB:CC:00:00:01 36 HomeNet"});
        QVERIFY(SummaryText().startsWith(
            QStringLiteral("1 observation, 1 access point; 1 packet folded into one observation per second")));
        const QString caption = form_->windowTitle();
        const QString summary = SummaryText();

        // The log is known as the file read, not only by its name: no map
        // file is written over it, also after it was moved.
        const QByteArray logBytes = ReadBytes(work_->filePath("a.kismet"));
        // Moving the file within its folder changes its name but not its identity. The name chosen
        // for the save is thus one that was never opened, and a comparison of paths would let it
        // through.
        QVERIFY(QFile::rename(work_->filePath("a.kismet"), work_->filePath("moved.kismet")));
        Save(work_->filePath("moved.kismet"));
        QCOMPARE(dialogs_->Messages.size(), 1);
        // The message names the path that was opened, which no longer exists, because that is the
        // survey the user knows.
        QCOMPARE(dialogs_->Messages.at(0).Text,
                 QStringLiteral("Cannot write the map file over the survey ") + work_->filePath("a.kismet"));
        QCOMPARE(ReadBytes(work_->filePath("moved.kismet")), logBytes);
        dialogs_->Messages.clear();

        {
            // The block closes the database before the window opens it, so that the table is
            // written and the file is not in use. The result is a sound SQLite file without the
            // tables of a survey.
            fixtures::Db notes(QFile::encodeName(work_->filePath("notes.sqlite")).toStdString());
            QVERIFY(notes.Exec("CREATE TABLE notes (text TEXT)"));
        }
        OpenAll({TestSurvey("extended.txt"), work_->filePath("notes.sqlite")});
        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text,
                 work_->filePath("notes.sqlite") + " is an SQLite file but not a Kismet log or a WiGLE database");
        QVERIFY(dialogs_->Messages.at(0).IsError);
        // The survey from the log is still shown, not the text survey that came first in the list:
        // when one of the files is refused, none is opened.
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), QList<QByteArray>{"AA:BB:CC:00:00:01 36 HomeNet"});
        QCOMPARE(form_->windowTitle(), caption);
        QCOMPARE(SummaryText(), summary);
    }

    void surveyTooLargeEmptiesTheList()
    {
        // This failure is unlike the others: the list ends up empty. The reader had already given
        // up the old survey when the new one did not fit, so the caption stays while the rows go.
        Open(TestSurvey("extended.txt"));
        QVERIFY(SelectorItemsOf(*form_)->rowCount() > 0);
        const QString caption = form_->windowTitle();

        // Under a read limit of 16 bytes the same survey is too large to hold.
        const QString survey = TestSurvey("extended.txt");
        brisolde::SetReadLimitForTesting(16);
        Open(survey);
        // Set back right after the open and before the checks, since a failed check would leave
        // the test at once and the low limit would then stay for the tests that follow.
        brisolde::SetReadLimitForTesting(0);
        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text, QStringLiteral("Cannot open file %1: out of memory").arg(survey));
        QVERIFY(dialogs_->Messages.at(0).IsError);
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), 0);
        QCOMPARE(form_->windowTitle(), caption);
    }

    void failedSaveGivesTheReason_data()
    {
        QTest::addColumn<QString>("name");  // under the work folder
        QTest::addColumn<int>("reason");

        // The two rows give different reasons from the system, which shows that its error is
        // passed on and not replaced by a general text.
        QTest::newRow("folder does not exist") << "no-such-folder/map.txt" << ENOENT;
#ifdef Q_OS_WIN
        // Windows tells a path through a file as a path not found.
        QTest::newRow("folder is a file") << "plain-file/map.txt" << ENOENT;
#else
        QTest::newRow("folder is a file") << "plain-file/map.txt" << ENOTDIR;
#endif
    }

    void failedSaveGivesTheReason()
    {
        QFETCH(QString, name);
        QFETCH(int, reason);
        Open(TestSurvey("extended.txt"));
        // An ordinary, empty file is made under the name that one of the rows uses as a folder.
        // The other row does not need it.
        QFile plainFile(work_->filePath("plain-file"));
        QVERIFY(plainFile.open(QIODevice::WriteOnly));
        plainFile.close();

        const QString out = work_->filePath(name);
        dialogs_->SaveAnswers.push_back(out);
        Child<QAction>(*form_, "FileSave1")->trigger();
        QCOMPARE(dialogs_->Messages.size(), 1);
        // The first line stays the program's message; the system's reason follows.
        QCOMPARE(dialogs_->Messages.at(0).Text, QStringLiteral("Cannot create file ") + out + QLatin1Char('\n')
                                                    + QString::fromLocal8Bit(std::strerror(reason)));
        QVERIFY(dialogs_->Messages.at(0).IsError);
        QVERIFY(!QFile::exists(out));
        // The save folder moves to the one chosen even though the save failed, so the next dialog
        // starts where the user was trying to write. No saved message may remain, as nothing was
        // saved.
        QCOMPARE(form_->SaveFolder(), FolderPart(out));
        QVERIFY(form_->SavedMessage().isEmpty());

        // The window still works.
        QVERIFY(!Save(work_->filePath("map.txt")).isEmpty());
    }

    void saveNeverWritesOverASurvey_data()
    {
        // In the work folder: trip.txt and day2.csv are open; link.txt leads
        // to trip.txt, hard.txt is another name of it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("survey");  // the one the message names
        QTest::newRow("the survey's own name") << "trip.txt" << "trip.txt";
        QTest::newRow("the second survey") << "day2.csv" << "day2.csv";
        // A link has another name than the survey, so comparing paths would not recognise it. The
        // message still names the survey as it was opened, which is why the second column differs
        // from the first.
        QTest::newRow("a symbolic link to the survey") << "link.txt" << "trip.txt";
        QTest::newRow("a hard link of the survey") << "hard.txt" << "trip.txt";
    }

    // Both Street Atlas formats end in ".txt", like the scanner's exports:
    // Yes on "already exists" once replaced the survey with its map.
    void saveNeverWritesOverASurvey()
    {
        QFETCH(QString, name);
        QFETCH(QString, survey);
#ifdef Q_OS_WIN
        if (name == QLatin1String("link.txt"))
            QSKIP("QFile::link makes a shortcut on Windows, which the system's calls do not follow");
#endif
        const QString trip = work_->filePath("trip.txt");
        const QString day2 = work_->filePath("day2.csv");
        // Copies are used because a failure of this test would destroy the survey it writes over.
        QVERIFY(QFile::copy(TestSurvey("extended.txt"), trip));
        QVERIFY(QFile::copy(TestSurvey("wigle-extra.csv"), day2));
        // The target is given without a folder, so it is looked up from where the link stands, in
        // the work folder.
        QVERIFY(QFile::link("trip.txt", work_->filePath("link.txt")));
#ifdef Q_OS_WIN
        QVERIFY(CreateHardLinkW(reinterpret_cast<const wchar_t*>(work_->filePath("hard.txt").utf16()),
                                reinterpret_cast<const wchar_t*>(trip.utf16()), nullptr));
#else
        const QByteArray hard = QFile::encodeName(work_->filePath("hard.txt"));
        // A hard link is a second name with equal rights: there is no target to follow, so the two
        // names can be recognised as one file only by asking the file system.
        QCOMPARE(::link(QFile::encodeName(trip).constData(), hard.constData()), 0);
#endif
        OpenAll({trip, day2});
        // Hidden and system entries are listed too, so a temporary file that an abandoned save
        // left behind would show in the second listing.
        const QStringList names = QDir(work_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

        Save(work_->filePath(name));
        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text,
                 QStringLiteral("Cannot write the map file over the survey ") + work_->filePath(survey));
        QVERIFY(dialogs_->Messages.at(0).IsError);
        // Both surveys are compared byte for byte, including the one that was not the target, and
        // the status bar must not claim that something was saved.
        QCOMPARE(ReadBytes(trip), ReadBytes(TestSurvey("extended.txt")));
        QCOMPARE(ReadBytes(day2), ReadBytes(TestSurvey("wigle-extra.csv")));
        QCOMPARE(QDir(work_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), names);
        QVERIFY(!Child<QStatusBar>(*form_, "StatusBar")->currentMessage().startsWith(QStringLiteral("Saved")));
    }

    // After one save into the survey's folder, Save once suggested the
    // survey's own name.
    void saveSuggestsAFreeName()
    {
        const QString trip = work_->filePath("trip.txt");
        QVERIFY(QFile::copy(TestSurvey("extended.txt"), trip));
        Open(trip);
        // The save folder is set to the survey's own folder, which makes the plain name trip.txt a
        // name that is already taken by the survey.
        form_->SetSaveFolder(FolderPart(trip));
        // Cancels the dialog and returns the name it was offered, so asking for a suggestion
        // leaves no file behind that would influence the next one.
        const auto suggested = [&] {
            dialogs_->SaveAnswers.push_back(std::nullopt);
            Child<QAction>(*form_, "FileSave1")->trigger();
            return dialogs_->SaveCalls.constLast().FileName;
        };

        // Suggestions go by what exists: trip.txt is the survey, so trip map.txt is offered; once
        // that is written, trip map 2.txt follows. With KML the ending changes and trip.kml is
        // free, so no addition is needed.
        QCOMPARE(suggested(), work_->filePath("trip map.txt"));
        QVERIFY(!Save(work_->filePath("trip map.txt")).isEmpty());
        QCOMPARE(suggested(), work_->filePath("trip map 2.txt"));
        ChooseOutputFormat(*form_, 3);
        QCOMPARE(suggested(), work_->filePath("trip.kml"));
        QCOMPARE(ReadBytes(trip), ReadBytes(TestSurvey("extended.txt")));
    }

    // A survey that is a FIFO nobody writes once held the program at exit
    // for ever.
    void closingEndsAnOpenWaitingOnAFifo()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs a named pipe");
#else
        // A survey is opened first, so that there is a list whose rows must still be there after
        // the interrupted open.
        Open(TestSurvey("plain.txt"));
        const int rows = SelectorItemsOf(*form_)->rowCount();
        const QString fifo = work_->filePath("nobody-writes.txt");
        // Opening a named pipe for reading waits until somebody opens it for writing. Nobody does
        // in this test, so the read can end only because the close stops it.
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QElapsedTimer sinceClose;
        // The timer fires while Open below is still running, as the window keeps its event loop
        // going during a read. The clock starts at the moment of the close and not at the start of
        // the open.
        QTimer::singleShot(300, form_.get(), [&] {
            sinceClose.start();
            form_->close();
        });
        // Returns when the open has been given up. If the close failed to stop it, the test would
        // hang here and be ended by the time limit of Qt Test.
        Open(fifo);
        QVERIFY(sinceClose.isValid());
        // A second is the aim; sanitizers and a busy machine get more.
        QVERIFY2(sinceClose.elapsed() < 2000 * kSlowdown, qPrintable(QString::number(sinceClose.elapsed())));
        // The close waited for the open to end and goes ahead from the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), 1000);
        QVERIFY(dialogs_->Messages.isEmpty());
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), rows);
        // The busy pointer has to be taken back on this path as well, since an override cursor
        // belongs to the whole application and would stay for the next window.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
#endif
    }

    void cancelledDialogsChangeNothing()
    {
        Open(TestSurvey("extended.txt"));
        const QString caption = form_->windowTitle();
        const QString openFolder = form_->OpenFolder();
        const QString saveFolder = form_->SaveFolder();
        const int rows = SelectorItemsOf(*form_)->rowCount();

        // An empty list of files is how the open dialog reports Cancel, and the save dialog does
        // so with an empty optional.
        dialogs_->OpenAnswers.push_back({});
        Child<QAction>(*form_, "FileOpen1")->trigger();
        dialogs_->SaveAnswers.push_back(std::nullopt);
        Child<QAction>(*form_, "FileSave1")->trigger();

        // Two open calls, because the survey at the start of the test came through the dialog too.
        // The numbers show that both dialogs were really asked and cancelled.
        QCOMPARE(dialogs_->OpenCalls.size(), 2);
        QCOMPARE(dialogs_->SaveCalls.size(), 1);
        QCOMPARE(form_->windowTitle(), caption);
        QCOMPARE(form_->OpenFolder(), openFolder);
        QCOMPARE(form_->SaveFolder(), saveFolder);
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), rows);
        QVERIFY(dialogs_->Messages.isEmpty());
    }

    void extendedFieldsFollowTheSurvey()
    {
        // The boxes can be ticked before a survey is open. The ticks are what the next open has to
        // take away, since a disabled box that stays ticked would still reach the export.
        Child<QCheckBox>(*form_, "ChannelCheckBox")->click();
        Child<QCheckBox>(*form_, "WEPCheckBox")->click();
        QVERIFY(Child<QCheckBox>(*form_, "ChannelCheckBox")->isChecked());
        QVERIFY(Child<QCheckBox>(*form_, "WEPCheckBox")->isChecked());

        Open(TestSurvey("plain.txt"));
        QVERIFY(!Child<QCheckBox>(*form_, "ChannelCheckBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(*form_, "ChannelCheckBox")->isEnabled());
        QVERIFY(!Child<QCheckBox>(*form_, "WEPCheckBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(*form_, "WEPCheckBox")->isEnabled());

        // Usable again, but not ticked again.
        Open(TestSurvey("extended.txt"));
        QVERIFY(Child<QCheckBox>(*form_, "ChannelCheckBox")->isEnabled());
        QVERIFY(Child<QCheckBox>(*form_, "WEPCheckBox")->isEnabled());
        QVERIFY(!Child<QCheckBox>(*form_, "ChannelCheckBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(*form_, "WEPCheckBox")->isChecked());

        // A file without records keeps them usable and still names itself.
        Open(TestSurvey("plain.txt"));
        // An empty file is a valid survey with no records. It follows a survey without flags, so
        // the boxes have to be enabled again and not just left as they were.
        const QString empty = work_->filePath("empty.txt");
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Open(empty);
        QVERIFY(Child<QCheckBox>(*form_, "ChannelCheckBox")->isEnabled());
        QVERIFY(Child<QCheckBox>(*form_, "WEPCheckBox")->isEnabled());
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), 0);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(empty));
        QVERIFY(dialogs_->Messages.isEmpty());
    }

    void shortcutsWorkAnywhere_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("in the list") << "SelectorBox";
        QTest::newRow("on a check box") << "SSIDCheckBox";
        QTest::newRow("on the output type box") << "OutputTypeBox";
    }

    // Alt+A reaches the level of the estimated areas, once it is enabled.
    void confidenceAccessKey()
    {
        // A key press with Alt goes to the active window, so the window is activated and waited
        // for before the focus is moved.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QWidget* const list = Child<QWidget>(*form_, "SelectorBox");
        auto* const box = Child<QComboBox>(*form_, "ConfidenceBox");
        // Button 4 selects the estimated points and enables the box. A label's access key does not
        // move the focus to a disabled widget, so the selection has to come first.
        Child<QButtonGroup>(*form_, "PointSelButtons")->button(4)->click();
        QVERIFY(box->isEnabled());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), box);
        Child<QButtonGroup>(*form_, "PointSelButtons")->button(0)->click();
        QVERIFY(!box->isEnabled());
    }

    void shortcutsWorkAnywhere()
    {
        QFETCH(QString, focus);
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QWidget* target = form_->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();

        // The shortcut replaces the menu's trigger, so the answer is queued by hand. The checks
        // need only the list and therefore do not wait for the map.
        dialogs_->OpenAnswers.push_back({TestSurvey("extended.txt")});
        QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs_->OpenCalls.size(), 1);
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), 6);

        const QString out = work_->filePath("shortcut.txt");
        dialogs_->SaveAnswers.push_back(out);
        // The key is sent to the widget that had the focus at the start. This is where a control
        // that takes letters for itself, such as the format box, could swallow the shortcut.
        QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs_->SaveCalls.size(), 1);
        QVERIFY(QFile::exists(out));

        // Save As, Ctrl+Shift+S, asks the same way.
        QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // No name is queued for this second dialog, and what matters is that it was asked with the
        // same title although a file was already saved under a name.
        QCOMPARE(dialogs_->SaveCalls.size(), 2);
        QCOMPARE(dialogs_->SaveCalls.at(1).Title, dialogs_->SaveCalls.at(0).Title);
    }

    void captionNamesTheLastFile()
    {
        // The caption without a survey is kept apart from the one shown, so a second open can
        // start from the bare name and does not append its path to the first.
        QCOMPARE(form_->StartCaption(), QStringLiteral("Brisolde"));
        const QString first = TestSurvey("extended.txt");
        const QString second = TestSurvey("plain.txt");
        Open(first);
        Open(second);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(second));
        QVERIFY(!form_->windowTitle().contains(QFileInfo(first).fileName()));
    }

    void aboutBoxShowsTwice()
    {
        QList<QSize> sizes;
        QList<int> results;
        // The hook runs once for each opening and collects size and result, so the two openings
        // can be compared afterwards. Checks inside it leave the hook only, which is why the
        // counts are tested again below.
        dialogs_->OnModal = [&](QDialog& dialog) {
            auto& box = static_cast<TAboutBox&>(dialog);
            // The test shows the box itself, since its position, focus and key handling can be
            // measured only on a window that is on the screen.
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QCOMPARE(box.windowTitle(), QStringLiteral("About"));
            QCOMPARE(box.ui.ProductName->text(), QStringLiteral("Orvane Brisolde"));
            QCOMPARE(box.ui.Version->text(), QStringLiteral("Version 0.8.1   Nov 2004"));
            QCOMPARE(box.ui.Comments->text(),
                     QStringLiteral("This application operates on text files exported by NetStumbler to produce "
                                    "Delorme \"Latlon\"  or \"Draw Object\" text files suitable for plotting "
                                    "identified networks on Delorme's Street Atlas USA system."));
            QVERIFY(box.ui.Label1->text().startsWith(QStringLiteral("This edition of the application")));
            QVERIFY(box.ui.Label1->text().contains(QStringLiteral("restored.  It also")));
            QCOMPARE(box.ui.Label2->text(), QStringLiteral("Further deponent sayeth not."));
            QVERIFY(!box.ui.ProgramIcon->pixmap().isNull());
            // Every text fits its label, and the labels neither overlap nor leave the panel.
            const QLabel* texts[] = {box.ui.Copyright, box.ui.Comments, box.ui.Label1, box.ui.Label2};
            for (qsizetype i = 0; i < 4; ++i) {
                const QLabel* label = texts[i];
                // A wrapped text needs the height that belongs to its present width, while an
                // unwrapped one needs its natural height and, as the next check says, its natural
                // width.
                const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                QVERIFY2(label->height() >= needed, qPrintable(label->objectName()));
                QVERIFY(label->wordWrap() || label->width() >= label->sizeHint().width());
                QVERIFY(box.ui.Panel1->contentsRect().contains(label->geometry()));
                if (i > 0)
                    QVERIFY2(!label->geometry().intersects(texts[i - 1]->geometry()), qPrintable(label->objectName()));
            }
            QVERIFY(box.ui.OKButton->y() > box.ui.Panel1->geometry().bottom());
            QVERIFY(box.ui.OKButton->isDefault());
            QCOMPARE(box.focusWidget(), box.ui.OKButton);
            const QPoint centre = box.screen()->availableGeometry().center();
            // Compared by centre with a tolerance of 2 pixels, since halving odd sizes and the
            // frame's own measures can each shift the centre a little.
            const QPoint offset = box.frameGeometry().center() - centre;
            QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
                     qPrintable(QStringLiteral("box centre %1,%2, screen centre %3,%4")
                                    .arg(box.frameGeometry().center().x())
                                    .arg(box.frameGeometry().center().y())
                                    .arg(centre.x())
                                    .arg(centre.y())));
            sizes << box.size();
            // Return on the default button closes the box as a user would, and the result must
            // then be Accepted. The window behind it must stay open, as checked at the end.
            QTest::keyClick(box.ui.OKButton, Qt::Key_Return);
            QVERIFY(!box.isVisible());
            results << box.result();
        };
        Child<QAction>(*form_, "HelpAbout1")->trigger();
        Child<QAction>(*form_, "HelpAbout1")->trigger();

        QCOMPARE(dialogs_->ModalDialogs.size(), 2);
        // Both times it is the same object that was given to the form in init, so the box is
        // reused. It has to come up in the same size at the second opening.
        QCOMPARE(dialogs_->ModalDialogs.at(0), form_->AboutBoxShown());
        QCOMPARE(dialogs_->ModalDialogs.at(1), form_->AboutBoxShown());
        // The design size, grown only by what the installed font needs.
        QCOMPARE(sizes.size(), 2);
        QCOMPARE(sizes.at(0), sizes.at(1));
        // The width is fixed at 355. The height may lie between 314 and 373, which leaves room for
        // a font whose lines are taller without letting the box grow at will.
        QVERIFY(sizes.at(0).width() == 355 && sizes.at(0).height() >= 314 && sizes.at(0).height() < 314 + 60);
        QCOMPARE(results, (QList<int>{QDialog::Accepted, QDialog::Accepted}));
        QVERIFY(form_->isVisible());
    }

    void columnsDescribeEachAccessPoint_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<int>("observations");
        QTest::addColumn<int>("bestDbm");

        // Levels are written as the recorded signal less 149, so 85 gives -64 dBm and 79 gives -70
        // dBm. The last row has no channel, for which the list shows an empty cell and not a zero.
        QTest::newRow("three observations") << "00:0a:00:00:00:01" << "6" << "alpha" << 3 << 85 - 149;
        QTest::newRow("strongest is the later one") << "00:0b:00:00:00:02" << "11" << "bravo" << 2 << 79 - 149;
        QTest::newRow("channel 14") << "00:0f:00:00:00:06" << "14" << "echo" << 2 << 99 - 149;
        QTest::newRow("no channel bits") << "00:0e:00:00:00:05" << "" << "delta" << 1 << 120 - 149;
    }

    void columnsDescribeEachAccessPoint()
    {
        QFETCH(QString, mac);
        QFETCH(QString, channel);
        QFETCH(QString, ssid);
        QFETCH(int, observations);
        QFETCH(int, bestDbm);
        Open(TestSurvey("extended.txt"));

        // The headings are compared in the order of SelectorColumn, whose values are used as
        // column numbers all through the tests. The tick column has an empty heading.
        const QAbstractItemModel* shown = Child<QTreeView>(*form_, "SelectorBox")->model();
        QStringList headers;
        for (int column = 0; column < shown->columnCount(); ++column)
            headers << shown->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"", "MAC", "Ch", "SSID", "Security", "Obs.", "Best dBm"}));

        // The row is looked up in the MAC column of the view, so the cells are read through the
        // proxy like a user sees them, independent of the sort order.
        const int row = ShownColumn(Child<QTreeView>(*form_, "SelectorBox"), SelectorColumn::Mac).indexOf(mac);
        QVERIFY(row >= 0);
        auto cell = [&](SelectorColumn column) { return shown->index(row, int(column)); };
        QCOMPARE(cell(SelectorColumn::Tick).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(cell(SelectorColumn::Channel).data().toString(), channel);
        QCOMPARE(cell(SelectorColumn::Ssid).data().toString(), ssid);
        // Just the spelling is checked here, that the cell holds one of the known class names.
        // Which class belongs to which record is left to other tests.
        QVERIFY(QStringList({"Open", "WEP", "WPA", "WPA2", "WPA3", "Encrypted", "Unknown"})
                    .contains(cell(SelectorColumn::Security).data().toString()));
        QCOMPARE(cell(SelectorColumn::Observations).data().toInt(), observations);
        QCOMPARE(cell(SelectorColumn::BestDbm).data().toInt(), bestDbm);
        // Only the tick column is checkable.
        QVERIFY(!cell(SelectorColumn::Ssid).data(Qt::CheckStateRole).isValid());
    }

    // Best dBm stays empty where no observation of the access point has a
    // signal (the scanner's 0, a one-number bracket); the others show the
    // strongest they have.
    void bestDbmOnlyWhereMeasured()
    {
        const QString path = work_->filePath("readings.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three access points: the first has zeros only, the second has a bracket with one number,
        // and the third has zeros and then a reading of 70. That gives two empty cells and 70 -
        // 149 = -79 for the third.
        const char* rows[] = {"00:0a:00:00:00:01 )\t01:00:00 (GMT)\t[ 0 0 0 ]",
                              "00:0a:00:00:00:02 )\t01:00:00 (GMT)\t[ 76 ]",
                              "00:0a:00:00:00:03 )\t01:00:00 (GMT)\t[ 0 0 0 ]",
                              "00:0a:00:00:00:03 )\t01:00:01 (GMT)\t[ 21 70 49 ]"};
        for (const char* row : rows)
            file.write(QByteArray("N 47.7111183\tW 91.0121750\t( net )\tBSS\t( ") + row
                       + "\t# (  )\t0011\t00000040\r\n");
        file.close();
        Open(path);
        const QAbstractItemModel* shown = Child<QTreeView>(*form_, "SelectorBox")->model();
        QStringList best;
        for (int row = 0; row < shown->rowCount(); ++row)
            best << shown->index(row, int(SelectorColumn::BestDbm)).data().toString();
        // The order of the rows is the order of the file here: the three share one SSID, so the
        // default order has no hidden networks to move back.
        QCOMPARE(best, (QStringList{"", "", "-79"}));
    }

    void headerClickSortsTheViewOnly_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("descending");

        // The number of clicks decides the direction, and the first click does not mean the same
        // everywhere: text, channel and tick begin with ascending, counts and levels with
        // descending.
        QTest::newRow("MAC") << kScannerSample << int(SelectorColumn::Mac) << 1 << false;
        QTest::newRow("SSID, descending") << kScannerSample << int(SelectorColumn::Ssid) << 2 << true;
        QTest::newRow("Ch") << kScannerSample << int(SelectorColumn::Channel) << 1 << false;
        // Counts and signals: the largest first, then the smallest.
        QTest::newRow("Obs., largest first") << TestSurvey("extended.txt") << int(SelectorColumn::Observations) << 1
                                             << true;
        QTest::newRow("Obs., then smallest first") << TestSurvey("extended.txt") << int(SelectorColumn::Observations)
                                                   << 2 << false;
        QTest::newRow("Best dBm, largest first") << kScannerSample << int(SelectorColumn::BestDbm) << 1 << true;
        QTest::newRow("Best dBm, then smallest first") << kScannerSample << int(SelectorColumn::BestDbm) << 2 << false;
        QTest::newRow("tick") << kScannerSample << int(SelectorColumn::Tick) << 1 << false;
    }

    void headerClickSortsTheViewOnly()
    {
        QFETCH(QString, survey);
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(bool, descending);
        if (!QFile::exists(survey))
            QSKIP("the shared fixtures are not there");
        // Widened so that the headers of the right-hand columns are in sight, as a click on one
        // that is scrolled out would hit nothing.
        form_->resize(1000, 600);
        Open(survey);
        const auto core = OpenWithCore(survey);
        QTreeView* view = Child<QTreeView>(*form_, "SelectorBox");
        // Some items are unticked beforehand, because sorting by the tick column would otherwise
        // meet equal values only. Sorting by other columns is not affected.
        for (int row : {1, 3, 5})
            SelectorItemsOf(*form_)->setData(SelectorItemsOf(*form_)->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);

        const auto key = static_cast<SelectorColumn>(column);
        for (int i = 0; i < clicks; ++i)
            ClickHeader(view, key);
        QCOMPARE(view->header()->sortIndicatorSection(), column);
        QCOMPARE(view->header()->sortIndicatorOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);

        // Each row against the next: in order, and ties in the list's order.
        const SelectorModel& model = *SelectorItemsOf(*form_);
        // Works out the order from the model's data, apart from the proxy's own comparison. The
        // result is negative, zero or positive; text is compared without regard to letter case, as
        // the view must do.
        auto compare = [&](int a, int b) {
            const SelectorRow& x = model.Rows()[static_cast<std::size_t>(a)];
            const SelectorRow& y = model.Rows()[static_cast<std::size_t>(b)];
            switch (key) {
            case SelectorColumn::Tick:
                return int(model.Items()[static_cast<std::size_t>(a)].Checked)
                       - int(model.Items()[static_cast<std::size_t>(b)].Checked);
            case SelectorColumn::Mac:
                return x.Mac.compare(y.Mac, Qt::CaseInsensitive);
            case SelectorColumn::Channel:
                return x.Channel - y.Channel;
            case SelectorColumn::Ssid:
                return x.Ssid.compare(y.Ssid, Qt::CaseInsensitive);
            case SelectorColumn::Security:
                return int(x.Traits.Security) - int(y.Traits.Security);
            case SelectorColumn::Observations:
                return x.Observations - y.Observations;
            case SelectorColumn::BestDbm:
                // Written as two comparisons and not as a difference, since an access point
                // without a reading has no number that could be subtracted.
                return x.Traits.StrongestDbm < y.Traits.StrongestDbm ? -1 : y.Traits.StrongestDbm < x.Traits.StrongestDbm ? 1 : 0;
            }
            return 0;
        };
        const QList<int> rows = ShownRows(view);
        QCOMPARE(rows.size(), model.rowCount());
        bool anyDifferent = false;
        for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
            // Turning the sign lets one rule serve both directions. Ties are not turned: in a
            // descending sort as well, equal rows must stand in the model's order, which the
            // second half of the check below demands.
            const int order = compare(rows.at(i), rows.at(i + 1)) * (descending ? -1 : 1);
            QVERIFY2(order < 0 || (order == 0 && rows.at(i) < rows.at(i + 1)),
                     qPrintable(QStringLiteral("rows %1 and %2").arg(rows.at(i)).arg(rows.at(i + 1))));
            anyDifferent = anyDifferent || order != 0;
        }
        // A column with equal values throughout would satisfy the loop without any sorting. This
        // makes sure that the data really put the sort to the test.
        QVERIFY(anyDifferent);

        // The model keeps the table's order, which the export walks.
        QCOMPARE(Texts(model.Items()), Texts(core->List));
        // One more click on the header than ascending and descending brings
        // the default order back: named networks first, each part in the
        // table's order.
        for (int i = clicks; i < 3; ++i)
            ClickHeader(view, key);
        // The loop above completes three clicks in all, so a row that has made one click makes two
        // more. A section of -1 means that no header shows an arrow.
        QCOMPARE(view->header()->sortIndicatorSection(), -1);
        QCOMPARE(ShownRows(view), NamedFirst(model));
    }

    // Hidden networks no longer fill the first screen: the list shows the
    // named ones first, the model and the saved file keep the table's order.
    void defaultOrderPutsNamedNetworksFirst()
    {
        const QString path = work_->filePath("hidden.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Hidden and named networks alternate, and the first is hidden. The table therefore cannot
        // already be in the default order, which is checked below before the comparison is
        // trusted.
        const char* const ssids[] = {"", "zulu", "", "alpha", "mike", "", ""};
        QByteArray text = "# $Creator: Network Stumbler Version 0.4.0\r\n"
                          "# $Format: wi-scan summary with extensions\r\n";
        for (int i = 0; i < 7; ++i) {
            // For i equal to 1 the record is at N 47.711 and W 91.011, named zulu, with the MAC
            // 00:02:00:00:00:02 and the time 01:22:09. The MACs differ, so each record becomes an
            // access point of its own.
            text += QStringLiteral("N 47.71%1\tW 91.01%1\t( %2 )\tBSS\t( 00:0%3:00:00:00:0%3 )\t01:2%3:09 (GMT)\t"
                                   "[ 30 15 49 ]\t# (  )\t0011\t00000040\t100\t110\t6\r\n")
                        .arg(i)
                        .arg(QString::fromLatin1(ssids[i]))
                        .arg(i + 1)
                        .toLatin1();
        }
        QCOMPARE(file.write(text), text.size());
        file.close();
        Open(path);
        const SelectorModel& model = *SelectorItemsOf(*form_);
        QCOMPARE(model.rowCount(), 7);
        QTreeView* view = Child<QTreeView>(*form_, "SelectorBox");
        const QList<int> expected = NamedFirst(model);
        // Filled with 0, 1, 2 and so on, the order of the rows if nothing were moved, to compare
        // with what NamedFirst expects.
        QList<int> tableOrder(model.rowCount());
        std::iota(tableOrder.begin(), tableOrder.end(), 0);
        QVERIFY(expected != tableOrder);  // the table has a hidden network before a named one
        QCOMPARE(ShownRows(view), expected);
        QCOMPARE(view->header()->sortIndicatorSection(), -1);
        QVERIFY(!model.Rows()[static_cast<std::size_t>(ShownRows(view).constFirst())].Ssid.isEmpty());
        QCOMPARE(Texts(model.Items()), Texts(OpenWithCore(path)->List));

        // Ticks and filters do not move the rows.
        view->model()->setData(view->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        QCOMPARE(ShownRows(view), expected);
        QTest::keyClicks(Child<QLineEdit>(*form_, "FilterBox"), "00:0");
        Child<QLineEdit>(*form_, "FilterBox")->clear();
        QCOMPARE(ShownRows(view), expected);

        // Sorted by a column and back by its header's third click.
        for (int i = 0; i < 3; ++i) {
            // After the first and the second click the order must differ from the default one, or
            // coming back to it with the third would show nothing.
            ClickHeader(view, SelectorColumn::Mac);
            if (i < 2)
                QVERIFY(ShownRows(view) != expected);
        }
        QCOMPARE(ShownRows(view), expected);
    }

    void filterNarrowsAllNoneInvert_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shown");

        // The counts belong to the shared sample of 37 access points. Between them the rows cover
        // name and MAC, beginning and middle, and a text that is found nowhere, where the commands
        // have no row to act on.
        QTest::newRow("SSID, other letter case") << "LINKSYS" << 6;
        QTest::newRow("part of SSIDs") << "pur" << 2;
        QTest::newRow("MAC prefix") << "0f:0C:41" << 8;
        QTest::newRow("middle of a MAC") << "a:95" << 1;
        QTest::newRow("nothing matches") << "zzz" << 0;
    }

    void filterNarrowsAllNoneInvert()
    {
        QFETCH(QString, typed);
        QFETCH(int, shown);
        if (!QFile::exists(kScannerSample))
            QSKIP("the shared fixtures are not there");
        Open(kScannerSample);
        const SelectorModel& model = *SelectorItemsOf(*form_);
        const int total = model.rowCount();
        QLineEdit* filter = form_->findChild<QLineEdit*>("FilterBox");
        QToolButton* invert = form_->findChild<QToolButton*>("SelInvertButton");
        QVERIFY(filter && invert);
        QCOMPARE(invert->text(), QStringLiteral("Invert"));

        // Typed key by key, so the list is narrowed anew after each letter as it is for a user,
        // and just the final state is looked at.
        QTest::keyClicks(filter, typed);
        // The rows are remembered as model rows while the filter is set. The lambda below counts
        // their ticks by these numbers and so does not depend on what the view shows later.
        const QList<int> rows = ShownRows(Child<QTreeView>(*form_, "SelectorBox"));
        QCOMPARE(rows.size(), shown);
        for (const int row : rows) {
            const SelectorRow& item = model.Rows()[static_cast<std::size_t>(row)];
            QVERIFY(item.Ssid.contains(typed, Qt::CaseInsensitive) || item.Mac.contains(typed, Qt::CaseInsensitive));
        }
        auto tickedShown = [&] {
            int n = 0;
            for (const int row : rows)
                n += model.Items()[static_cast<std::size_t>(row)].Checked ? 1 : 0;
            return n;
        };

        // Each command acts on the rows shown and leaves the others ticked.
        Child<QToolButton>(*form_, "SelNoneButton")->click();
        QCOMPARE(tickedShown(), 0);
        // With the 6 rows of the first case and 37 in all, NONE leaves 31 ticked. Invert under the
        // same filter then brings the number back to 37.
        QCOMPARE(int(model.CheckedCount()), total - shown);
        invert->click();
        QCOMPARE(tickedShown(), shown);
        QCOMPARE(int(model.CheckedCount()), total);
        if (shown > 0) {
            Child<QTreeView>(*form_, "SelectorBox")->setFocus();
            QTreeView* list = Child<QTreeView>(*form_, "SelectorBox");
            list->setCurrentIndex(list->model()->index(0, 0));
            // Space unticks the first shown row, and Invert turns that into one ticked row among
            // unticked ones. In the first case the total is then 37 - 6 + 1 = 32.
            QTest::keyClick(Child<QTreeView>(*form_, "SelectorBox"), Qt::Key_Space);
            invert->click();
            QCOMPARE(tickedShown(), 1);
            QVERIFY(model.Items()[static_cast<std::size_t>(rows.first())].Checked);
            QCOMPARE(int(model.CheckedCount()), total - shown + 1);
        }
        Child<QToolButton>(*form_, "SelAllButton")->click();
        QCOMPARE(int(model.CheckedCount()), total);

        // Emptying the filter shows every row again, in the table's order.
        filter->clear();
        QCOMPARE(ShownRows(Child<QTreeView>(*form_, "SelectorBox")).size(), total);
        Child<QToolButton>(*form_, "SelNoneButton")->click();
        // With the filter emptied NONE reaches all rows, so the count has to be zero; a filter
        // that was still applied behind an empty box would leave some ticked.
        QCOMPARE(int(model.CheckedCount()), 0);
    }

    void listFiltersNarrowAndTick_data()
    {
        QTest::addColumn<QStringList>("securities");  // chosen in the menu
        QTest::addColumn<QStringList>("bands");
        // The spin box has -101 as its lowest value and shows it as any. It means no limit at all,
        // where -100 does exclude access points without a signal.
        QTest::addColumn<int>("stronger");  // -101: any
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");

        // Sorted by name, as ShownSsids returns them. The names tell what each access point is
        // meant for, so the expected lists can be read without looking at the files.
        const QStringList all{"nochannel", "open24", "quiet", "wepweak", "wpa", "wpa2on5", "wpa3dual"};
        QTest::newRow("nothing set") << QStringList{} << QStringList{} << -101 << "" << all;
        QTest::newRow("Open") << QStringList{"Open"} << QStringList{} << -101 << "" << QStringList{"nochannel", "open24"};
        QTest::newRow("WPA2 and WPA3") << QStringList{"WPA2", "WPA3"} << QStringList{} << -101 << ""
                                       << QStringList{"wpa2on5", "wpa3dual"};
        // Each pick toggles, so WEP is chosen, then Encrypted, then WEP is taken away again. What
        // remains is Encrypted alone, which shows the one network of that class.
        QTest::newRow("a class chosen twice is no longer chosen")
            << QStringList{"WEP", "Encrypted", "WEP"} << QStringList{} << -101 << "" << QStringList{"quiet"};
        QTest::newRow("2.4 GHz") << QStringList{} << QStringList{"2.4 GHz"} << -101 << ""
                                 << QStringList{"open24", "quiet", "wepweak", "wpa3dual"};
        QTest::newRow("5 and 6 GHz") << QStringList{} << QStringList{"5 GHz", "6 GHz"} << -101 << ""
                                     << QStringList{"wpa", "wpa2on5", "wpa3dual"};
        QTest::newRow("stronger than -71 dBm") << QStringList{} << QStringList{} << -71 << ""
                                               << QStringList{"nochannel", "open24", "wpa3dual"};
        // The limit is exclusive: wpa3dual passes at -71 and no longer at -70, so its strongest
        // signal is exactly -70 dBm.
        QTest::newRow("stronger than -70 dBm: not -70") << QStringList{} << QStringList{} << -70 << ""
                                                        << QStringList{"nochannel", "open24"};
        QTest::newRow("stronger than -100: not without a signal")
            << QStringList{} << QStringList{} << -100 << ""
            << QStringList{"nochannel", "open24", "wepweak", "wpa", "wpa2on5", "wpa3dual"};
        // Different filters must all be passed, while choices within one filter are alternatives.
        // The text here is in capitals and the names are not, so letter case has to be ignored.
        QTest::newRow("with the text filter") << QStringList{} << QStringList{"5 GHz"} << -76 << "WPA"
                                              << QStringList{"wpa", "wpa2on5", "wpa3dual"};
        QTest::newRow("all four") << QStringList{"WPA", "WPA3"} << QStringList{"5 GHz"} << -71 << "wpa"
                                  << QStringList{"wpa3dual"};
        QTest::newRow("nothing passes") << QStringList{"Open"} << QStringList{"5 GHz"} << -101 << ""
                                        << QStringList{};
    }

    // The security, band and signal filters narrow the rows with the text
    // filter; All, NONE and Invert act on what is shown, and the summary
    // counts it while any filter narrows the list.
    void listFiltersNarrowAndTick()
    {
        QFETCH(QStringList, securities);
        QFETCH(QStringList, bands);
        QFETCH(int, stronger);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);

        OpenAll(kFilterSurveys);
        const SelectorModel& model = *SelectorItemsOf(*form_);
        QCOMPARE(model.rowCount(), 7);
        QTreeView* view = Child<QTreeView>(*form_, "SelectorBox");
        QToolButton* security = Child<QToolButton>(*form_, "SecurityFilterButton");
        QToolButton* band = Child<QToolButton>(*form_, "BandFilterButton");
        QSpinBox* signal = Child<QSpinBox>(*form_, "SignalFilterBox");
        QCOMPARE(security->text(), QStringLiteral("Security: any"));
        QCOMPARE(band->text(), QStringLiteral("Band: any"));
        QCOMPARE(signal->text(), QStringLiteral("any"));
        QCOMPARE(Child<QLabel>(*form_, "SignalFilterLabel")->text(), QStringLiteral("Stro&nger than"));

        // The filters are set after the survey was opened, in the order of the panel. The result
        // may not depend on that order, as each filter looks at the item alone.
        Choose(security, securities);
        Choose(band, bands);
        signal->setValue(stronger);
        Child<QLineEdit>(*form_, "FilterBox")->setText(text);
        QCOMPARE(ShownSsids(view), shown);
        // The summary names the number shown only when some filter is set, even if it lets all
        // seven through. The test therefore asks whether a filter is set and not whether rows are
        // missing.
        const bool narrowed = !securities.isEmpty() || !bands.isEmpty() || stronger > -101 || !text.isEmpty();
        const QString counts = narrowed ? QStringLiteral("; %1 of 7 ticked, %2 shown") : QStringLiteral("; %1 of 7 ticked");
        QVERIFY2(SummaryText().endsWith(counts.arg(7).arg(shown.size())), qPrintable(SummaryText()));
        if (stronger > -101)
            QCOMPARE(signal->text(), QStringLiteral("%1 dBm").arg(stronger));
        // Compared for two choices only, where the order of the picks in the data rows is also the
        // order of the menu. choiceButtonsSayWhich covers picks made in another order.
        if (securities.size() == 2)
            QCOMPARE(security->toolTip(), QStringLiteral("Security: ") + securities.join(QStringLiteral(", ")));

        Child<QToolButton>(*form_, "SelNoneButton")->click();
        // What is hidden keeps its tick, so of 7 items as many stay ticked as are not shown. With
        // two shown, NONE leaves 5, and Invert then brings those two back to make 7.
        QCOMPARE(int(model.CheckedCount()), 7 - int(shown.size()));
        for (const int row : ShownRows(view))
            QVERIFY(!model.Items()[static_cast<std::size_t>(row)].Checked);
        QVERIFY2(SummaryText().endsWith(counts.arg(7 - shown.size()).arg(shown.size())), qPrintable(SummaryText()));
        Child<QToolButton>(*form_, "SelInvertButton")->click();
        QCOMPARE(int(model.CheckedCount()), 7);

        // "any" everywhere shows every row again and drops the count shown.
        Choose(security, {"any"});
        Choose(band, {"any"});
        // The minimum is the value any, so the filter is switched off by going to the lower end of
        // the range.
        signal->setValue(signal->minimum());
        Child<QLineEdit>(*form_, "FilterBox")->clear();
        QCOMPARE(ShownSsids(view).size(), 7);
        QVERIFY2(SummaryText().endsWith(QStringLiteral("; 7 of 7 ticked")), qPrintable(SummaryText()));
        QCOMPARE(security->text(), QStringLiteral("Security: any"));
        QCOMPARE(band->text(), QStringLiteral("Band: any"));
    }

    // The filter buttons name what is chosen, at a width that never moves
    // the row; their tips name it whole.
    void choiceButtonsSayWhich_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("picks");  // "*": every choice
        QTest::addColumn<QString>("names");      // shown after the title where it fits, else alone
        QTest::addColumn<bool>("cut");           // the names are cut short with an ellipsis
        QTest::addColumn<QString>("toolTip");

        QTest::newRow("none") << "SecurityFilterButton" << QStringList{} << "any" << false << "Security: any";
        QTest::newRow("one") << "SecurityFilterButton" << QStringList{"WPA3"} << "WPA3" << false << "Security: WPA3";
        // Picked as WPA3 and then WPA2 but expected the other way round: the button lists its
        // choices in the order of the menu and not in the order they were picked.
        QTest::newRow("two") << "SecurityFilterButton" << QStringList{"WPA3", "WPA2"} << "WPA2, WPA3" << false
                             << "Security: WPA2, WPA3";
        QTest::newRow("many: cut short") << "SecurityFilterButton"
                                         << QStringList{"Open", "WEP", "WPA", "Encrypted", "Unknown"}
                                         << "Open, WEP" << true << "Security: Open, WEP, WPA, Encrypted, Unknown";
        QTest::newRow("every one") << "SecurityFilterButton" << QStringList{"*"} << "all" << false << "Security: all";
        QTest::newRow("a band") << "BandFilterButton" << QStringList{"5 GHz"} << "5 GHz" << false << "Band: 5 GHz";
        QTest::newRow("every band") << "BandFilterButton" << QStringList{"*"} << "all" << false << "Band: all";
    }

    void choiceButtonsSayWhich()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, picks);
        QFETCH(QString, names);
        QFETCH(bool, cut);
        QFETCH(QString, toolTip);
        QToolButton* choices = form_->findChild<QToolButton*>(button);
        QVERIFY(choices);
        // Measured before anything is chosen. The button has to keep this width whatever it shows
        // later, or the controls beside it would move with each pick.
        const int width = choices->width();
        if (picks == QStringList{"*"}) {
            for (QAction* action : choices->menu()->actions()) {
                // Entries with a negative number as their data are passed over, so that just the
                // real choices are triggered and the sum of them becomes all.
                if (action->data().toInt() >= 0)
                    action->trigger();
            }
        } else {
            Choose(choices, picks);
        }
        QCoreApplication::processEvents();
        const QString text = choices->text();
        const QString titled = choices->menu()->title() + QStringLiteral(": ") + names;
        // 2026 is the code of the ellipsis as one character. For names that fit, two forms are
        // accepted, with the title or without it, since the font decides whether the title still
        // has room.
        if (cut)
            QVERIFY2(text.startsWith(names) && text.endsWith(QChar(0x2026)), qPrintable(text));
        else
            QVERIFY2(text == titled || text == names, qPrintable(text));
        // "any" and "all" always come with the title: alone they would not say which filter.
        if (names == QLatin1String("any") || names == QLatin1String("all"))
            QCOMPARE(text, titled);
        QCOMPARE(choices->toolTip(), toolTip);
        QCOMPARE(choices->width(), width);
        // The caption must be narrower than the button as a whole. This catches a text that was
        // shortened by too little and would be clipped when drawn.
        QVERIFY(choices->fontMetrics().horizontalAdvance(text) < width);
    }

    // The current row stays in sight when a filter that showed it is cleared.
    void clearedFilterKeepsTheCurrentRowInSight()
    {
        QByteArray bytes;
        // Builds 300 networks, more than a window of this height can show. The last two bytes of
        // the MAC count up, so 250 ends in 00:fa and 299 in 01:2b, and the name has three digits,
        // as in net007.
        for (int i = 0; i < 300; ++i)
            bytes += QStringLiteral("N 47.%1\tW 91.0121750\t( net%2 )\tBSS\t( 00:0a:00:00:%3:%4 )\t01:22:09 (GMT)\t"
                                    "[ 30 79 49 ]\t# (  )\t0011\t00000040\r\n")
                         .arg(1000000 + i)
                         .arg(i, 3, 10, QLatin1Char('0'))
                         .arg(i / 256, 2, 16, QLatin1Char('0'))
                         .arg(i % 256, 2, 16, QLatin1Char('0'))
                         .toLatin1();
        const QString path = work_->filePath("long.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        form_->resize(900, 500);
        Open(path);
        QTreeView* view = Child<QTreeView>(*form_, "SelectorBox");
        QLineEdit* filter = Child<QLineEdit>(*form_, "FilterBox");
        // The current index is asked for its rectangle in the viewport; one that is scrolled away
        // has none that meets it. Both are looked up at each call, as the filter changes them.
        const auto inSight = [view] {
            return view->viewport()->rect().intersects(view->visualRect(view->currentIndex()));
        };
        // The three texts leave 1, 100 and 16 rows: one name, the names from net100 to net199, and
        // the MACs from 01:00 to 01:0f. The current row is set to the last of them, which is far
        // down once all 300 are back.
        for (const char* typed : {"net250", "NET1", "0a:00:00:01:0"}) {
            QTest::keyClicks(filter, QString::fromLatin1(typed));
            QVERIFY(view->model()->rowCount() > 0);
            view->setCurrentIndex(view->model()->index(view->model()->rowCount() - 1, 1));
            const QString current = view->currentIndex().data().toString();
            filter->clear();
            QCoreApplication::processEvents();
            QCOMPARE(view->model()->rowCount(), 300);
            // The row is recognised by its MAC, the text of column 1, because its number in the
            // view changes when the filter goes.
            QCOMPARE(view->currentIndex().data().toString(), current);
            QVERIFY2(inSight(), typed);
        }
    }

    // "Stronger than" goes back to "any" when its text is cleared or "any"
    // is typed, on Return or when the focus leaves it.
    void strongerThanBackToAny_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("tabOut");  // else Return
        QTest::addColumn<int>("value");    // -101: any

        QTest::newRow("cleared, Return") << "" << false << -101;
        QTest::newRow("cleared, Tab") << "" << true << -101;
        QTest::newRow("any") << "any" << false << -101;
        QTest::newRow("ANY, Tab") << "ANY" << true << -101;
        QTest::newRow("spaces") << "  " << false << -101;
        // The last two rows show that the field still reads numbers, with or without the unit, so
        // going back to any is not simply what happens to each text.
        QTest::newRow("a number still") << "-70" << false << -70;
        QTest::newRow("a number with its unit") << "-75 dBm" << true << -75;
    }

    void strongerThanBackToAny()
    {
        QFETCH(QString, typed);
        QFETCH(bool, tabOut);
        QFETCH(int, value);
        OpenAll(kFilterSurveys);
        QSpinBox* signal = Child<QSpinBox>(*form_, "SignalFilterBox");
        // A limit is set first and must really narrow the list, so that coming back to any can be
        // seen in the number of rows.
        signal->setValue(-60);
        QVERIFY(ShownSsids(Child<QTreeView>(*form_, "SelectorBox")).size() < 7);
        signal->setFocus();
        signal->selectAll();
        // The selected text is deleted first and the new text typed after it, as a user does. In
        // the row for a cleared field nothing is typed, and the empty field alone has to be
        // understood.
        QTest::keyClick(signal, Qt::Key_Backspace);
        QTest::keyClicks(signal, typed);
        // Return and Tab are the two ways in which typing ends. Until one of them is pressed the
        // text is unfinished, and an empty field is not yet taken as any.
        QTest::keyClick(signal, tabOut ? Qt::Key_Tab : Qt::Key_Return);
        QCOMPARE(signal->value(), value);
        if (value == signal->minimum()) {
            QCOMPARE(signal->text(), QStringLiteral("any"));
            QCOMPARE(ShownSsids(Child<QTreeView>(*form_, "SelectorBox")).size(), 7);
            QVERIFY(!SummaryText().contains(QStringLiteral("shown")));
        } else {
            QCOMPARE(signal->text(), QStringLiteral("%1 dBm").arg(value));
        }
    }

    // A pick in a filter's menu, by the pointer or the keys, leaves the menu
    // open for the next.
    void choiceMenusStayOpen()
    {
        OpenAll(kFilterSurveys);
        QToolButton* security = Child<QToolButton>(*form_, "SecurityFilterButton");
        QMenu* menu = security->menu();
        // popup returns at once and leaves the menu open, where exec would wait for it to close
        // and the clicks below would never be sent.
        menu->popup(security->mapToGlobal(QPoint(0, security->height())));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction* wpa2 = nullptr;
        QAction* wpa3 = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QLatin1String("WPA2"))
                wpa2 = action;
            if (action->text() == QLatin1String("WPA3"))
                wpa3 = action;
        }
        QVERIFY(wpa2 && wpa3);
        // The click is sent to the middle of the entry's own rectangle within the menu. After it
        // the list must already be narrowed, so a pick takes effect while the menu is still open.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(wpa2).center());
        QVERIFY(menu->isVisible());
        QVERIFY(wpa2->isChecked());
        QCOMPARE(ShownSsids(Child<QTreeView>(*form_, "SelectorBox")), QStringList{"wpa2on5"});
        // Makes the entry the active one, as the arrow keys would, so that Return has something to
        // act on. The menu has to stay open after this as well, and both choices must now hold.
        menu->setActiveAction(wpa3);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(menu->isVisible());
        QVERIFY(wpa3->isChecked());
        QCOMPARE(ShownSsids(Child<QTreeView>(*form_, "SelectorBox")), (QStringList{"wpa2on5", "wpa3dual"}));
        // Escape has to close the menu still, since picking an entry no longer does.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
    }

    // Filters are a way to tick: NONE, the filters, All tick what the
    // converter's filters leave ticked, and Save writes the ticked access
    // points, shown or not, byte for byte as the converter does.
    void listFiltersTickAsTheConverterUnticks()
    {
        OpenAll(kFilterSurveys);
        Child<QButtonGroup>(*form_, "PointSelButtons")->button(2)->click();  // Strongest
        // The order of the steps is the idea: all ticks go first, then the filters are set, and
        // All ticks just what they let through. With All before the filters each access point
        // would be written.
        Child<QToolButton>(*form_, "SelNoneButton")->click();
        Choose(Child<QToolButton>(*form_, "SecurityFilterButton"), {"WPA2", "WPA3"});
        Choose(Child<QToolButton>(*form_, "BandFilterButton"), {"5 GHz"});
        // The window's limit is exclusive and the converter's --min-dbm is inclusive, so stronger
        // than -76 corresponds to -75 in the arguments below. The two numbers have to be kept one
        // apart.
        Child<QSpinBox>(*form_, "SignalFilterBox")->setValue(-76);
        Child<QToolButton>(*form_, "SelAllButton")->click();
        // A text that fits no name empties the view just before the save. The two ticked access
        // points must be written all the same, since a save goes by ticks and not by what is in
        // sight.
        Child<QLineEdit>(*form_, "FilterBox")->setText(QStringLiteral("no such access point"));
        QCOMPARE(ShownSsids(Child<QTreeView>(*form_, "SelectorBox")), QStringList{});
        QCOMPARE(int(SelectorItemsOf(*form_)->CheckedCount()), 2);

        const QByteArray saved = Save(work_->filePath("window.txt"));
        QVERIFY(saved.contains(" wpa2on5,") && saved.contains(" wpa3dual,"));
        const QString expectedPath = work_->filePath("converter.txt");
        QProcess converter;
        converter.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"),
                        QStringList{"--points", "strongest", "--security", "wpa2,wpa3", "--band", "5", "--min-dbm",
                                    "-75"}
                            << kFilterSurveys << expectedPath);
        QVERIFY2(converter.waitForFinished(-1), "brisolde-convert did not run");
        QVERIFY2(converter.exitCode() == 0, converter.readAllStandardError().constData());
        QCOMPARE(saved, ReadBytes(expectedPath));
    }

    void statusTexts()
    {
        // The address is kept, as the form has one summary field for its whole life. It is empty
        // before a survey is open and is not filled with zeros.
        const ElidedLabel* summary = &form_->SummaryField();
        QVERIFY(summary->text().isEmpty());

        Open(TestSurvey("extended.txt"));
        QCOMPARE(summary->text(), QStringLiteral("11 observations, 6 access points; 6 of 6 ticked"));
        QTreeView* view = Child<QTreeView>(*form_, "SelectorBox");
        view->setFocus();
        view->setCurrentIndex(view->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(summary->text(), QStringLiteral("11 observations, 6 access points; 5 of 6 ticked"));

        // Save tells what it wrote until the ticks, the surveys or the file
        // change; hints pass over it and wipe neither it nor the summary.
        Save(work_->filePath("status.txt"));
        QCOMPARE(form_->SavedMessage(), QStringLiteral("Saved 5 access points to status.txt"));
        QTest::mouseMove(Child<QCheckBox>(*form_, "SizeCheckBox"));
        QTRY_COMPARE(Child<QStatusBar>(*form_, "StatusBar")->currentMessage(),
                     Child<QCheckBox>(*form_, "SizeCheckBox")->statusTip());
        Child<QStatusBar>(*form_, "StatusBar")->clearMessage();
        QCOMPARE(form_->SavedMessage(), QStringLiteral("Saved 5 access points to status.txt"));
        QVERIFY(form_->findChild<ElidedLabel*>("SavedField")->isVisible());
        // Half a tenth of a second with the event loop running gives anything that wipes the
        // message with a delay the time to do so.
        QTest::qWait(50);
        QCOMPARE(form_->SavedMessage(), QStringLiteral("Saved 5 access points to status.txt"));
        QCOMPARE(summary->text(), QStringLiteral("11 observations, 6 access points; 5 of 6 ticked"));
        // Space puts the tick back, so the list is again as it was before. The saved message has
        // to go nevertheless, as the file on the disk no longer matches the ticks.
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(form_->SavedMessage().isEmpty());
        Save(work_->filePath("status.txt"));
        QVERIFY(!form_->SavedMessage().isEmpty());

        // A file without records.
        const QString empty = work_->filePath("empty.txt");
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Open(empty);
        QCOMPARE(summary->text(), QStringLiteral("0 observations, 0 access points"));
    }

    // A hint or a message shows whole beside the summary, which stays whole
    // too; the saved line comes back after it.
    void messagesShowBesideTheSummary_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("an option's hint") << "hint";
        QTest::newRow("the map's message") << "map";
        QTest::newRow("a menu's hint") << "menu";
    }

    void messagesShowBesideTheSummary()
    {
        QFETCH(QString, source);
        // Wide enough for the message and the summary side by side, so that neither has to be
        // shortened and shownText can be compared with the whole text.
        form_->resize(1200, 700);
        Open(TestSurvey("extended.txt"));
        Save(work_->filePath("beside.txt"));
        const QString saved = QStringLiteral("Saved 6 access points to beside.txt");
        QCOMPARE(form_->SavedMessage(), saved);
        const QString summary = QStringLiteral("11 observations, 6 access points; 6 of 6 ticked");
        QCOMPARE(form_->SummaryField().text(), summary);

        QString message;
        // The three sources reach the status bar by different ways: an event from a control, a
        // signal of the map, and the pointer moving over the menu bar. The checks after them are
        // the same for all.
        if (source == QLatin1String("hint")) {
            QCheckBox* box = Child<QCheckBox>(*form_, "ChannelCheckBox");
            message = box->statusTip();
            QStatusTipEvent tip(message);
            QApplication::sendEvent(box, &tip);
        } else if (source == QLatin1String("map")) {
            message = QStringLiteral("Map tiles could not be loaded from tile.example");
            // The signal is sent from the test, so no server and no failed download is needed to
            // see how the message is shown.
            emit MapOf(*form_)->StatusMessage(message);
        } else {
            QMenuBar* bar = Child<QMenuBar>(*form_, "MainMenu1");
            const QPoint at = bar->actionGeometry(Child<QMenu>(*form_, "FileMenu")->menuAction()).center();
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            message = QStringLiteral("File related commands");
        }
        QTRY_COMPARE(Child<QStatusBar>(*form_, "StatusBar")->currentMessage(), message);
        QCoreApplication::processEvents();
        const ElidedLabel* shown = Child<ElidedLabel>(*form_, "MessageField");
        // Visible alone is not enough: the text must be the whole message, and the rectangles of
        // message and summary must not meet, or one could be drawn over the other.
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->shownText(), message);
        QVERIFY(form_->SummaryField().isVisible());
        QCOMPARE(form_->SummaryField().shownText(), summary);
        QVERIFY(!shown->geometry().intersects(form_->SummaryField().geometry()));

        Child<QStatusBar>(*form_, "StatusBar")->clearMessage();
        QCoreApplication::processEvents();
        // Once the message is cleared its field has to hide, which makes room for the saved line.
        // That line kept its text while it was covered.
        QVERIFY(!shown->isVisible());
        QVERIFY(Child<ElidedLabel>(*form_, "SavedField")->isVisible());
        QCOMPARE(Child<ElidedLabel>(*form_, "SavedField")->shownText(), saved);
        QCOMPARE(form_->SummaryField().shownText(), summary);
    }

    void saveNeedsAnOpenSurvey()
    {
        QVERIFY(!Child<QAction>(*form_, "FileSave1")->isEnabled());
        QVERIFY(!Child<QAction>(*form_, "FileSaveAs1")->isEnabled());
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // A shortcut does nothing while its action is disabled, and neither does trigger. Both are
        // tried, since a user can press the key and code can call the action.
        QTest::keyClick(Child<QTreeView>(*form_, "SelectorBox"), Qt::Key_S, Qt::ControlModifier);
        Child<QAction>(*form_, "FileSaveAs1")->trigger();
        QVERIFY(dialogs_->SaveCalls.isEmpty());

        // A file that cannot be read opens nothing.
        Open(work_->filePath("gone.txt"));
        QVERIFY(!Child<QAction>(*form_, "FileSave1")->isEnabled());

        Open(TestSurvey("plain.txt"));
        QVERIFY(Child<QAction>(*form_, "FileSave1")->isEnabled());
        QVERIFY(Child<QAction>(*form_, "FileSaveAs1")->isEnabled());
    }

    void notASurveyKeepsTheOpenSurvey_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length is given because the text has zero bytes in it, at which it would otherwise
        // end. The 16 bytes are the 8 of a PNG signature, 4 for a length and the 4 letters that
        // follow.
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("random bytes") << QByteArray::fromHex("c1d2e3f40516a7b8c9dae0f1a2b3c4d5");
        QTest::newRow("a text file") << QByteArray("Dear diary,\nno Wi-Fi today.\n");
    }

    // The window names the file and what it reads; the survey that was open
    // stays, and so does Save.
    void notASurveyKeepsTheOpenSurvey()
    {
        QFETCH(QByteArray, bytes);
        Open(TestSurvey("extended.txt"));
        // Copies of what the window shows are taken before, and the same values are compared after
        // the refused file. An open that emptied the list first and looked at the file afterwards
        // would be found here.
        const QList<QByteArray> texts = Texts(SelectorItemsOf(*form_)->Items());
        const QString caption = form_->windowTitle();
        const QString summary = SummaryText();
        const QString path = work_->filePath("picture.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        Open(path);
        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text,
                 path + " is not a survey file. Brisolde reads the NetStumbler text export, WiGLE CSV, airodump-ng "
                        "logs, Kismet logs and WiGLE app databases, also gzip-packed.");
        QCOMPARE(dialogs_->Messages.at(0).Caption, QStringLiteral("Problem!"));
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), texts);
        QCOMPARE(form_->windowTitle(), caption);
        QCOMPARE(SummaryText(), summary);
        QVERIFY(Child<QAction>(*form_, "FileSave1")->isEnabled());
        // The old survey is not just displayed but can still be written, so its data is intact
        // too. The refused file is not entered among the recent surveys.
        QVERIFY(Save(work_->filePath("map.txt")).contains("\r\n"));
        QCOMPARE(form_->RecentSurveyList(), QList<QStringList>{{TestSurvey("extended.txt")}});
    }

    // When the surveys cannot be read again, the switch shows what they were
    // read with, and that is what is stored.
    void keepSwitchRollsBackWhenTheRereadFails()
    {
        const QString path = work_->filePath("survey.txt");
        QVERIFY(QFile::copy(TestSurvey("extended.txt"), path));
        Open(path);
        const QList<QByteArray> texts = Texts(SelectorItemsOf(*form_)->Items());
        // The file goes after it was opened, so the list is in memory while a reread is bound to
        // fail. This is what happens when a survey was on a drive that has been taken out.
        QVERIFY(QFile::remove(path));
        QAction* keep = Child<QAction>(*form_, "FileKeepNoFix1");
        QVERIFY(!keep->isChecked());
        keep->trigger();
        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text,
                 "Cannot open file " + path + "\n" + QString::fromLocal8Bit(std::strerror(ENOENT)));
        // The trigger has ticked the switch already when the reread fails, so the window has to
        // take the tick back. Otherwise it would claim a setting that the shown list was not read
        // with.
        QVERIFY(!keep->isChecked());
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), texts);
        form_->close();
        // The settings are opened by themselves after the form was closed, because closing is when
        // they are written. The stored value must be the one the switch went back to.
        const std::unique_ptr<QSettings> opened = brisolde::OpenSettingsStore();
        QSettings& store = *opened;
        QCOMPARE(store.value("KeepNoFix").toInt(), 0);
    }

    void emptySaveAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No, the default") << false;
        QTest::newRow("Yes") << true;
    }

    void emptySaveAsks()
    {
        QFETCH(bool, yes);
        Open(TestSurvey("extended.txt"));
        Child<QToolButton>(*form_, "SelNoneButton")->click();
        // Without a queued answer the fake gives No. Saving nothing is thus what happens when the
        // question is closed without thought.
        if (yes)
            dialogs_->YesNoAnswers.push_back(true);
        const QString out = work_->filePath("empty.txt");
        Save(out);
        QCOMPARE(dialogs_->Questions.size(), 1);
        QCOMPARE(dialogs_->Questions.at(0).Text, QStringLiteral("No access point is ticked. Save an empty map file?"));
        // The question comes before the save dialog, so after No there is no call of that dialog
        // at all. After Yes the file exists and has no access point in it, which the message says
        // openly.
        QCOMPARE(dialogs_->SaveCalls.size(), yes ? 1 : 0);
        QCOMPARE(QFile::exists(out), yes);
        QCOMPARE(form_->SavedMessage(), yes ? QStringLiteral("Saved 0 access points to empty.txt") : QString());
        // With a tick there is nothing to ask.
        Child<QToolButton>(*form_, "SelAllButton")->click();
        Save(out);
        QCOMPARE(dialogs_->Questions.size(), 1);
    }

    // A long path is cut in the middle where the window is narrower, never
    // widening it; the whole text is the tool tip. Also run at a scale
    // factor of 2.
    void summaryFieldNeverWidensTheWindow()
    {
        QString folder = work_->path();
        // Deep enough to leave the name at least ten characters, whatever
        // length the temporary folder's own path has.
        while (folder.size() + 27 <= 235)
            folder += QStringLiteral("/a-rather-long-folder-name");
        // The loop stops at no more than 234 characters, which leaves at least 250 - 234 - 5 = 11
        // letters for the name; the 5 are the slash and the ending. With a folder of 230
        // characters the name is 15 letters long and the path again has exactly 250.
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/" + QString(250 - folder.size() - 5, QLatin1Char('s')) + ".txt";
        QCOMPARE(path.size(), 250);
        QVERIFY(QFile::copy(TestSurvey("extended.txt"), path));
        const int width = form_->width();
        const int minimumWidth = form_->minimumWidth();
        const ElidedLabel& field = form_->SummaryField();
        // Opened twice, since the second open replaces a text that is already long. A field that
        // grew by its content would widen the window at one of the two.
        for (int i = 0; i < 2; ++i) {
            Open(path);
            QAbstractItemModel* shown = Child<QTreeView>(*form_, "SelectorBox")->model();
            shown->setData(shown->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
            QCoreApplication::processEvents();
            QCOMPARE(form_->width(), width);
            QCOMPARE(form_->minimumWidth(), minimumWidth);
        }
        // The same file three times is a valid choice and adds further text to the summary, so the
        // field has more to shorten than with one.
        OpenAll({path, path, path});
        QCoreApplication::processEvents();
        const QString whole = field.text();
        QVERIFY(whole.endsWith(QStringLiteral("ticked")));
        QCOMPARE(field.toolTip(), whole);
        QCOMPARE(form_->width(), width);
        QVERIFY(field.geometry().right() <= Child<QStatusBar>(*form_, "StatusBar")->width());
        // Whether the text is too long depends on the font and the size of the window, so the
        // checks for the shortened form apply only when it is. The end must stay readable, as the
        // number of ticked items stands there.
        if (field.fontMetrics().horizontalAdvance(whole) > field.contentsRect().width()) {
            QVERIFY(field.shownText().contains(QChar(0x2026)));
            QVERIFY(field.fontMetrics().horizontalAdvance(field.shownText()) <= field.contentsRect().width());
            QVERIFY(field.shownText().endsWith(QStringLiteral("ticked")));
        }
        // Given room, it shows the whole text.
        form_->resize(field.sizeHint().width() + 600, form_->height());
        QTRY_COMPARE(field.shownText(), whole);
    }

    void keysUsersMissed()
    {
        Open(TestSurvey("extended.txt"));
        // After an open the list has the focus.
        QTRY_VERIFY(Child<QTreeView>(*form_, "SelectorBox")->hasFocus());
        // Sent to the form and not to the list, to show that the shortcut belongs to the window
        // and works wherever the focus is.
        QTest::keyClick(form_.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(Child<QLineEdit>(*form_, "FilterBox")->hasFocus());
        // The keys for quitting are the platform's own and some platforms have none, so the list
        // can be empty. The key press is tried just when there is one.
        QCOMPARE(Child<QAction>(*form_, "FileExit1")->shortcuts(), QKeySequence::keyBindings(QKeySequence::Quit));
        if (!Child<QAction>(*form_, "FileExit1")->shortcuts().isEmpty()) {
            QTest::keySequence(form_.get(), Child<QAction>(*form_, "FileExit1")->shortcuts().constFirst());
            QTRY_VERIFY(!form_->isVisible());
        }
    }

    void filterIgnoresAccents_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shown");
        // The survey holds the name with its accent, so this row finds it from plain letters, and
        // the next shows that typing the accent still works. The last one makes sure that ignoring
        // accents does not mean ignoring letters.
        QTest::newRow("without the accent") << "cafe" << 1;
        QTest::newRow("with it") << "caf\u00e9" << 1;
        QTest::newRow("capitals") << "CAFE" << 1;
        QTest::newRow("no match") << "cafes" << 0;
    }

    void filterIgnoresAccents()
    {
        QFETCH(QString, typed);
        QFETCH(int, shown);
        Open(TestSurvey("latin1.txt"));
        Child<QLineEdit>(*form_, "FilterBox")->setText(typed);
        QCOMPARE(ShownRows(Child<QTreeView>(*form_, "SelectorBox")).size(), shown);
    }

    // The window's summary groups digits as the locale does; the converter's
    // counts stay plain.
    void summaryGroupsDigits()
    {
        QByteArray bytes;
        // With 1234 records the counts pass a thousand, where grouping begins to show. The MAC's
        // last two bytes hold the number: 1233 is 4 times 256 plus 209 and ends in 04:d1, so no
        // two records are merged.
        for (int i = 0; i < 1234; ++i)
            bytes += QStringLiteral("N 47.%1\tW 91.0121750\t( net%2 )\tBSS\t( 00:0a:00:00:%3:%4 )\t01:22:09 (GMT)\t"
                                    "[ 30 79 49 ]\t# (  )\t0011\t00000040\r\n")
                         .arg(1000000 + i)
                         .arg(i)
                         .arg(i / 256, 2, 16, QLatin1Char('0'))
                         .arg(i % 256, 2, 16, QLatin1Char('0'))
                         .toLatin1();
        const QString path = work_->filePath("many.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Made without arguments, a locale is a copy of the present default, so this keeps the old
        // one to be restored.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Open(path);
        Save(work_->filePath("grouped.txt"));
        // Put back before the comparisons, since a failed one leaves the test at once and the
        // German default would stay for all tests after it.
        QLocale::setDefault(before);
        QCOMPARE(SummaryText(), QStringLiteral("1.234 observations, 1.234 access points; 1.234 of 1.234 ticked"));
        QCOMPARE(form_->SavedMessage(), QStringLiteral("Saved 1.234 access points to grouped.txt"));
    }

    // File > Recent surveys: the sets opened last, the latest first, each
    // opening again as it was opened.
    void recentSurveys()
    {
        const QString a = TestSurvey("extended.txt");
        const QString b = TestSurvey("plain.txt");
        QVERIFY(!Child<QMenu>(*form_, "RecentMenu")->isEnabled());
        Open(a);
        OpenAll({b, a});
        // A set of files opened together is one entry and keeps its order. The same file alone is
        // a different entry, so a is listed twice in different company.
        QCOMPARE(form_->RecentSurveyList(), (QList<QStringList>{{b, a}, {a}}));
        const QList<QAction*> entries = Child<QMenu>(*form_, "RecentMenu")->actions();
        QCOMPARE(entries.size(), 2);
        // The number with the ampersand in front gives each entry a digit as its access key,
        // counted from 1 for the latest.
        QCOMPARE(entries.at(0)->text(), "&1 " + QDir::toNativeSeparators(b) + " (+1)");
        QCOMPARE(entries.at(1)->text(), "&2 " + QDir::toNativeSeparators(a));
        entries.at(1)->trigger();
        QCOMPARE(form_->windowTitle(), "Brisolde - " + QDir::toNativeSeparators(a));
        // Opening an entry again moves it to the front and adds no second copy, so the list still
        // has two sets.
        QCOMPARE(form_->RecentSurveyList(), (QList<QStringList>{{a}, {b, a}}));
        // Nine more surveys are opened after the two sets, eleven in all, and the list keeps the
        // eight latest. The first of them is the last one copied, s8.txt.
        for (int i = 0; i < 9; ++i) {
            const QString copy = work_->filePath(QStringLiteral("s%1.txt").arg(i));
            QVERIFY(QFile::copy(b, copy));
            Open(copy);
        }
        QCOMPARE(form_->RecentSurveyList().size(), 8);
        QCOMPARE(form_->RecentSurveyList().constFirst(), QStringList{work_->filePath("s8.txt")});
        form_->close();
        // A second form is built from the stored settings while the first is closed but still
        // exists. Its menu has to be filled at the start, without anything having been opened in
        // it.
        TSDIAppForm again(*dialogs_);
        QCOMPARE(again.RecentSurveyList().size(), 8);
        QCOMPARE(Child<QMenu>(again, "RecentMenu")->actions().size(), 8);
    }

#ifdef Q_OS_UNIX
    // The save runs away from the window: it keeps painting, with the busy
    // pointer and what the open disables disabled. A close meanwhile waits
    // for the save; the file is whole and nothing else is left.
    void saveRunsAwayFromTheWindow()
    {
        Open(TestSurvey("extended.txt"));
        const QString pipe = work_->filePath("map.txt");
        // Writing to a named pipe cannot go on until somebody reads, so the save is held back for
        // as long as the test wants. The pipe has the name of the map file, and the save must
        // write to it and not replace it.
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        int turns = 0;
        QTimer ticker;
        // Counts how often the event loop comes round. A save that ran in the window's own thread
        // would hold it up, and the count would stay near zero.
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start(10);
        struct Seen {
            bool Busy = false, Enabled = true, StillOpen = false;
            int Turns = 0;
        } seen;
        const QAction* fileOpen = Child<QAction>(*form_, "FileOpen1");
        const QAction* fileSave = Child<QAction>(*form_, "FileSave1");
        const QAction* keepNoFix = Child<QAction>(*form_, "FileKeepNoFix1");
        const QWidget* list = Child<QTreeView>(*form_, "SelectorBox");
        const QWidget* panel = Child<QFrame>(*form_, "Panel1");
        const QWidget* formatBox = Child<QComboBox>(*form_, "OutputTypeBox");
        QByteArray read;
        // Fires in the middle of the save, which still waits for a reader. What it sees is stored
        // in the struct and checked later, when trigger has come back.
        QTimer::singleShot(200, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            seen.Busy = cursor && cursor->shape() == Qt::BusyCursor;
            seen.Enabled = fileOpen->isEnabled() || fileSave->isEnabled() || keepNoFix->isEnabled() || list->isEnabled()
                           || panel->isEnabled() || formatBox->isEnabled();
            seen.Turns = turns;
            // The close must be put off while the save is running, so the window is still visible
            // directly after. It closes by itself later, which the wait near the end confirms.
            form_->close();
            seen.StillOpen = form_->isVisible();
            // Reading the pipe is what lets the save go on. It returns at the end of the data,
            // when the writer has closed, so the content is complete.
            read = ReadBytes(pipe);
        });
        dialogs_->SaveAnswers.push_back(pipe);
        Child<QAction>(*form_, "FileSave1")->trigger();
        QVERIFY(seen.Busy);
        QVERIFY(!seen.Enabled);
        // At one tick per 10 ms about 20 fit into the 200 ms; 5 are enough, so that a busy machine
        // does not fail the test.
        QVERIFY(seen.Turns >= 5);
        QVERIFY(seen.StillOpen);
        QVERIFY(read.endsWith("\r\n"));
        // One line for each of the survey's 11 observations, so the file was written to its end
        // although a close was asked for in between.
        QCOMPARE(read.count("\r\n"), 11);
        QTRY_VERIFY(!form_->isVisible());
        QCOMPARE(QDir(work_->path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
                 QStringList{"map.txt"});
    }
#endif

    void openReadsAwayFromTheWindow()
    {
#ifndef Q_OS_UNIX
        QSKIP("a named pipe holds the read back");
#else
        // The read waits on a named pipe until the test writes the survey.
        const QString pipe = work_->filePath("slow.txt");
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // A survey is opened before, because the save commands would otherwise be disabled from
        // the start and their state during the read would tell nothing.
        Open(TestSurvey("plain.txt"));

        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start(10);
        // The starting values are the opposite of what is expected, so a timer that did not fire
        // would fail the checks and not pass them.
        struct Seen {
            bool Busy = false, Commands = true, List = true, ProgressEarly = true, ProgressLate = false;
            int Turns = 0;
        } seen;
        const QProgressBar* progress = form_->findChild<QProgressBar*>("OpenProgress");
        QVERIFY(progress);
        const QAction* fileOpen = Child<QAction>(*form_, "FileOpen1");
        const QAction* fileSave = Child<QAction>(*form_, "FileSave1");
        const QAction* fileSaveAs = Child<QAction>(*form_, "FileSaveAs1");
        const QWidget* list = Child<QTreeView>(*form_, "SelectorBox");
        const QWidget* selAll = Child<QToolButton>(*form_, "SelAllButton");
        QTimer::singleShot(100, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            seen.Busy = cursor && cursor->shape() == Qt::BusyCursor;
            seen.Commands = fileOpen->isEnabled() || fileSave->isEnabled() || fileSaveAs->isEnabled();
            seen.List = list->isEnabled() || selAll->isEnabled();
            seen.ProgressEarly = progress->isVisible();
            // Runs the event loop for another 600 ms within the timer. The progress bar is absent
            // at 100 ms and present at about 700 ms, so a quick open does not make it flash.
            QTest::qWait(600);
            seen.ProgressLate = progress->isVisible();
            seen.Turns = turns;
            // Opening the pipe for writing releases the reader that is waiting for it. Closing it
            // afterwards gives the reader its end of file, so both are needed for the open to
            // finish.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
            const QByteArray bytes = ReadBytes(TestSurvey("extended.txt"));
            const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            if (fd >= 0)
                ::close(fd);
            // Checked only after the pipe was closed. A failed check leaves the function, and
            // leaving it with the pipe open would keep the reader waiting.
            QVERIFY(written);
        });
        Open(pipe);

        QVERIFY(seen.Busy);
        QVERIFY(!seen.Commands);
        QVERIFY(!seen.List);
        QVERIFY(!seen.ProgressEarly);
        QVERIFY(seen.ProgressLate);
        // The window kept turning its event loop (and painting) all along.
        QVERIFY2(seen.Turns >= 30, qPrintable(QString::number(seen.Turns)));

        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), 6);
        // After the open all that was changed for its time must be undone: the pointer, the
        // progress bar, the commands and the list.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(!progress->isVisible());
        QVERIFY(Child<QAction>(*form_, "FileOpen1")->isEnabled());
        QVERIFY(Child<QAction>(*form_, "FileSave1")->isEnabled());
        QVERIFY(Child<QTreeView>(*form_, "SelectorBox")->isEnabled());
#endif
    }

    // What is typed in the filter box while a survey is read stays there,
    // with the focus, and narrows the list that arrives.
    void filterTypedDuringALoadIsKept()
    {
#ifndef Q_OS_UNIX
        QSKIP("a named pipe holds the read back");
#else
        const QString pipe = work_->filePath("slow.txt");
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // Unlike the list and the buttons beside it, the filter box stays enabled during a read,
        // which the timer records before it types.
        QLineEdit* filter = Child<QLineEdit>(*form_, "FilterBox");
        bool enabled = false;
        QTimer::singleShot(100, [&] {
            enabled = filter->isEnabled();
            filter->setFocus();
            QTest::keyClicks(filter, QStringLiteral("alp"));
            // Three letters are typed before the pipe is fed, so they are in the box when the new
            // list arrives. The list must come up already narrowed to the one name that contains
            // them.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
            const QByteArray bytes = ReadBytes(TestSurvey("extended.txt"));
            const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            if (fd >= 0)
                ::close(fd);
            QVERIFY(written);
        });
        Open(pipe);
        QVERIFY(enabled);
        QCOMPARE(filter->text(), QStringLiteral("alp"));
        QCOMPARE(QApplication::focusWidget(), filter);
        QCOMPARE(ShownSsids(Child<QTreeView>(*form_, "SelectorBox")), QStringList{"alpha"});
        // One more letter goes to whatever has the focus. It must be added to the text, so neither
        // the focus nor the cursor's place was lost when the list was filled.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QCOMPARE(filter->text(), QStringLiteral("alpx"));
#endif
    }

    void menuHintsShowInTheStatusLine_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("hint");
        QTest::newRow("File") << "FileMenu" << "File related commands";
        // Hints of the menu titles themselves, not of the commands within. They are status tips of
        // the menus, shown when the pointer is on the bar and no menu is open.
        QTest::newRow("View") << "ViewMenu" << "Show or hide the map, choose its base map";
        QTest::newRow("Help") << "HelpMenu" << "Help topics";
    }

    void menuHintsShowInTheStatusLine()
    {
        QFETCH(QString, menu);
        QFETCH(QString, hint);
        const QMenu* item = form_->findChild<QMenu*>(menu);
        QVERIFY(item);
        QMenuBar* bar = Child<QMenuBar>(*form_, "MainMenu1");
        // The pointer comes to rest on the menu's title (sent to the bar
        // itself: the offscreen platform's pointer moves do not reach it).
        const QPoint at = bar->actionGeometry(item->menuAction()).center();
        // Both the local and the global position are given, since the menu bar finds the title
        // under the pointer from the event and not from the real pointer.
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QTRY_COMPARE(Child<QStatusBar>(*form_, "StatusBar")->currentMessage(), hint);
    }

    void colorGroupTakesFocusOnItsChoice_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<int>("colorBelow");  // the Down arrow's choice
        // The arrow follows the order on the panel, which is black, blue, red, yellow, green.
        // Below red, number 1, is yellow, number 4; below yellow is green, number 3; and from
        // black one comes to blue, number 2.
        QTest::newRow("red") << 1 << "RadioButton2" << 4;
        QTest::newRow("yellow") << 4 << "RadioButton5" << 3;
        QTest::newRow("none: the first") << 7 << "RadioButton1" << 2;
    }

    void colorGroupTakesFocusOnItsChoice()
    {
        QFETCH(int, color);
        QFETCH(QString, entered);
        QFETCH(int, colorBelow);
        form_->SetDefaultColor(color);
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        Child<QCheckBox>(*form_, "WEPCheckBox")->setFocus();
        // A disabled widget is passed over by Tab. If the size box were enabled it would be the
        // next stop, and the test would look at the wrong widget.
        QVERIFY(!Child<QComboBox>(*form_, "SizeBox")->isEnabled());  // so the colour group is next

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Tab enters the group at the checked button, or at the first one when none is checked.
        QCOMPARE(QApplication::focusWidget()->objectName(), entered);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Space chooses the button that has the focus. For the colours given this changes nothing,
        // while for 7, where none was checked, the first becomes the choice and gives 0.
        QCOMPARE(form_->GetDefaultColor(), color <= 4 ? color : 0);
        // Tab leaves the group at once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!qobject_cast<QRadioButton*>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // Going back enters the group at the same button as before, so the five buttons count as
        // one stop in both directions.
        QCOMPARE(QApplication::focusWidget()->objectName(), entered);

        // The arrow keys still choose the next colour; Tab then comes back to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(form_->GetDefaultColor(), colorBelow);
        // The widget is remembered after the arrow key, so leaving and coming back is tested
        // against the new choice and not against the one at the start.
        QWidget* chosen = QApplication::focusWidget();
        QTest::keyClick(chosen, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), chosen);
    }

    void toolBarStays()
    {
        const QToolBar* bar = Child<QToolBar>(*form_, "ToolBar1");
        QVERIFY(!bar->windowTitle().isEmpty());
        QVERIFY(bar->windowTitle() != QStringLiteral("ToolBar1"));
        // The action that would hide the tool bar is disabled and the window offers no menu of its
        // own for it. A user therefore cannot lose the bar, for which the View menu has no entry.
        QVERIFY(!bar->toggleViewAction()->isEnabled());
        QCOMPARE(form_->createPopupMenu(), nullptr);
    }

    void commandLineFilesOpenAtStart()
    {
        // A relative name, as a shell passes it.
        const QString survey = TestSurvey("extended.txt");
        // Worked out from the present folder, so the test runs from wherever it is started. The
        // path must come back absolute, as the window keeps it for rereads and the recent list.
        const QString relative = QDir::current().relativeFilePath(survey);
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        QVERIFY(parser.parse({"brisolde", relative, TestSurvey("wigle-extra.csv"), TestSurvey("plain.txt")}));
        const QStringList files = SurveysToOpen(parser);
        QCOMPARE(files, (QStringList{QFileInfo(survey).absoluteFilePath(), TestSurvey("wigle-extra.csv"),
                                     TestSurvey("plain.txt")}));

        // All of them, as one survey.
        OpenFilesAtStart(*form_, files);
        // The open is put off until the event loop runs, so that the window can come up first.
        // Directly after the call the list is therefore still empty.
        QCOMPARE(SelectorItemsOf(*form_)->rowCount(), 0);  // once the event loop runs
        const auto core = OpenAllWithCore(files);
        QTRY_COMPARE(SelectorItemsOf(*form_)->rowCount(), int(core->List.size()));
        QCOMPARE(Texts(SelectorItemsOf(*form_)->Items()), Texts(core->List));
        QCOMPARE(form_->windowTitle(),
                 QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(files.first()) + QStringLiteral(" (+2)"));
        QVERIFY(Child<QAction>(*form_, "FileSave1")->isEnabled());
    }

    void helpAndVersionNeedNoDisplay_data()
    {
        // The options are tried on the real program, in a process of its own, since this test
        // already has a window system running.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("printed");  // a pattern
        QTest::newRow("--help") << "--help" << "Usage: .*brisolde.*FILE";
        QTest::newRow("-h") << "-h" << "--version";
        QTest::newRow("--version") << "--version" << "^Brisolde \\d+\\.\\d+";
    }

    void helpAndVersionNeedNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, printed);
        QProcess program;
        // Starts from the present environment, so that the program still finds its libraries, and
        // then takes away what leads to a display. The platform named below would need one, so a
        // program that set up its window before reading the options could not get to print its
        // text.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        // A window system that cannot start here.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde"), {option});
        QVERIFY(program.waitForFinished(20000));
        // A crash is told apart from a normal end before the exit code is looked at, since the
        // code means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        // The dot is allowed to match line breaks, because the help text may be spread over
        // several lines between the words of the pattern.
        QVERIFY2(QRegularExpression(printed, QRegularExpression::DotMatchesEverythingOption).match(out).hasMatch(),
                 qPrintable(out));
    }

    void savedBytesIgnoreTheView()
    {
        if (!QFile::exists(kScannerSample))
            QSKIP("the shared fixtures are not there");
        form_->resize(1000, 600);
        Open(kScannerSample);
        QTreeView* view = Child<QTreeView>(*form_, "SelectorBox");
        QLineEdit* filter = form_->findChild<QLineEdit*>("FilterBox");

        // Untick through a filtered, sorted view, then re-sort.
        ClickHeader(view, SelectorColumn::Ssid);
        ClickHeader(view, SelectorColumn::Ssid);
        QTest::keyClicks(filter, "linksys");
        Child<QToolButton>(*form_, "SelNoneButton")->click();
        filter->clear();
        ClickHeader(view, SelectorColumn::BestDbm);
        view->setFocus();
        // The rows are numbers in the view sorted by level, and some may be linksys items that the
        // step before has unticked. Space ticks those again, so the final list is read from the
        // model and not assumed.
        for (int row : {0, 5, 9}) {
            view->setCurrentIndex(view->model()->index(row, int(SelectorColumn::Mac)));
            QTest::keyClick(view, Qt::Key_Space);
        }
        // This filter stays set and the view is sorted once more before the save, so the save
        // happens while the view shows a part of the list in a foreign order.
        QTest::keyClicks(filter, "0f:0");
        ClickHeader(view, SelectorColumn::Observations);
        const QStringList unticked = UntickedMacs(*SelectorItemsOf(*form_));
        // The six linksys items and up to three more.
        QVERIFY(unticked.size() >= 6);

        ChooseOutputFormat(*form_, 2);
        const QByteArray saved = Save(work_->filePath("view.wpt"));
        QVERIFY(dialogs_->Messages.isEmpty());

        // The converter gets the unticked MACs and no view at all. Equal bytes therefore mean that
        // order and selection of the file come from the table and the ticks.
        QStringList args{"--format", "pcx5"};
        for (const QString& mac : unticked)
            args << "--exclude" << mac;
        const QString expectedPath = work_->filePath("converter.wpt");
        args << kScannerSample << expectedPath;
        QProcess converter;
        converter.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"), args);
        QVERIFY(converter.waitForFinished(-1));
        QVERIFY2(converter.exitCode() == 0, converter.readAllStandardError().constData());
        QCOMPARE(saved, ReadBytes(expectedPath));
    }
};

// Makes the main function with a QApplication, as widgets need one, and runs the private slots.
// The moc file included after it is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_shell_window.moc"
