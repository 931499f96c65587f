// The main window driven as a user drives it: open, the access-point list,
// the option panel, save, the error boxes, the shortcuts and the about box.

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include "about.h"
#include "export_options.h"
#include "file_io.h"
#include "map_export.h"
#include "open_survey.h"
#include "sdi_main.h"
#include "shell_test_support.h"

using namespace brisolde;
using shelltest::ChooseOutputFormat;
using shelltest::FakeDialogs;
using shelltest::ReadBytes;
using shelltest::TestSurvey;

namespace {

const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
const QString kPcx5Filter = QStringLiteral("PCX5 Files (*.wpt)|*.wpt|All Files (*.*)|*.*");
const QString kDiamondHint = QStringLiteral("Plotted symbol will be a diamond if WEP is enabled, otherwise a circle.");
const QString kRedXHint = QStringLiteral("Plotted symbol will be a Red X if WEP is enabled, otherwise a Push Pin.");
const QString kPcx5Hint =
    QStringLiteral("Plotted symbol will be a red diamond if WEP is enabled, otherwise a green diamond.");
const QString kKmlFilter = QStringLiteral("KML files (*.kml)|*.kml");
const QString kGpxFilter = QStringLiteral("GPX files (*.gpx)|*.gpx");
const QString kKmlHint = QStringLiteral("Give encrypted access points their own icon");
const QString kGpxHint = QStringLiteral("Give encrypted access points the red navaid symbol");

// What the core makes of a survey file on its own.
struct CoreResult {
    SurveyData Survey;
    SelectorList List;
    std::int32_t ErrorLine = -1;
};

std::unique_ptr<CoreResult> OpenWithCore(const QString& path, std::int32_t pointSelection = 0)
{
    auto result = std::make_unique<CoreResult>();
    const QByteArray bytes = ReadBytes(path);
    result->ErrorLine = OpenSurvey(result->Survey, result->List,
                                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                   pointSelection);
    return result;
}

QList<QByteArray> Texts(const SelectorList& list)
{
    QList<QByteArray> texts;
    for (const SelectorItem& item : list)
        texts.append(QByteArray::fromStdString(item.Text));
    return texts;
}

int CheckedCount(const SelectorList& list)
{
    int count = 0;
    for (const SelectorItem& item : list)
        count += item.Checked ? 1 : 0;
    return count;
}

int RowOfMac(const SelectorModel& model, const QString& mac)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.DisplayText(row).startsWith(mac + QLatin1Char(' ')))
            return row;
    }
    return -1;
}

// Clicks a check box when its state is not the wanted one; a disabled box
// does not change.
void SetTicked(QCheckBox* box, bool ticked)
{
    if (box->isChecked() != ticked)
        box->click();
}

const QString kScannerSample = QStringLiteral(BRISOLDE_SHARED_FIXTURES "/survey-sample.txt");

const char* const kFormatNames[] = {"old", "new", "pcx5", "kml", "gpx"};
const char* const kFormatExtensions[] = {"txt", "txt", "wpt", "kml", "gpx"};
const QString kSaveFilters[] = {kTextFilter, kTextFilter, kPcx5Filter, kKmlFilter, kGpxFilter};
const char* const kPointNames[] = {"all", "first", "strongest", "best-snr"};
const char* const kColorNames[] = {"black", "red", "blue", "green", "yellow"};

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    shelltest::TemporarySettings* settings_ = nullptr;
    std::unique_ptr<FakeDialogs> dialogs_;
    std::unique_ptr<TSDIAppForm> form_;
    std::unique_ptr<QTemporaryDir> work_;

    void Open(const QString& path)
    {
        dialogs_->OpenAnswers.push_back(path);
        form_->ui.FileOpen1->trigger();
    }

    QByteArray Save(const QString& path)
    {
        dialogs_->SaveAnswers.push_back(path);
        form_->ui.FileSave1->trigger();
        return ReadBytes(path);
    }

private slots:
    void initTestCase() { settings_ = new shelltest::TemporarySettings; }
    void cleanupTestCase() { delete settings_; }

    void init()
    {
        shelltest::TemporarySettings::Clear();
        work_ = std::make_unique<QTemporaryDir>();
        dialogs_ = std::make_unique<FakeDialogs>();
        form_ = std::make_unique<TSDIAppForm>(*dialogs_);
        form_->AboutBox = new TAboutBox(form_.get());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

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

        auto row = [](const char* name, const char* caption, const char* hint, const char* tip = "") {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption)
                                << QString::fromLatin1(hint) << QString::fromLatin1(tip);
        };
        row("SelAllButton", "All", "Select ALL APs");
        row("SelNoneButton", "NONE", "Select NO APs");
        row("PointSelGroup", "Points", "Select which points to export");
        row("ChannelCheckBox", "Include Channel", "Channel number will be included in object label");
        row("SSIDCheckBox", "Include SSID", "SSID will be included in object label");
        row("IncludeMACBox", "Include MAC", "AP MAC address will be included in object label");
        row("ColorCheckBox", "Color Code", "Plotted color will vary with signal strength");
        row("SizeCheckBox", "Size Code", "Plotted symbol size will vary with signal strength");
        row("WEPCheckBox", "WEP Code", "Plotted symbol will be a diamond if WEP is enabled, otherwise a circle.");
        row("SizeBox", "", "If Size Code is not enabled, use this size");
        row("SizeLabel", "Default Size", "If Size Code is not enabled, use this size");
        row("ColorGroup", "Default Color", "If Color Code is not enabled, use this color");
        row("OutputTypeBox", "", "Select the type of output file you need", "Select the type of output file you need");
    }

    void componentTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, toolTip);
        const QWidget* widget = form_->findChild<QWidget*>(name);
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
                                 << "Save current file with different name" << QKeySequence();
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

    void menusAndToolBar()
    {
        const auto& ui = form_->ui;
        const QList<QAction*> file = ui.FileMenu->actions();
        QCOMPARE(file.size(), 5);
        QCOMPARE(file.at(0), ui.FileOpen1);
        QCOMPARE(file.at(1), ui.FileSave1);
        QCOMPARE(file.at(2), ui.FileSaveAs1);
        QVERIFY(file.at(3)->isSeparator());
        QCOMPARE(file.at(4), ui.FileExit1);
        QCOMPARE(ui.HelpMenu->actions(), QList<QAction*>{ui.HelpAbout1});
        QCOMPARE(ui.FileMenu->title(), QStringLiteral("&File"));
        QCOMPARE(ui.HelpMenu->title(), QStringLiteral("&Help"));
        QCOMPARE(ui.FileMenu->statusTip(), QStringLiteral("File related commands"));
        QCOMPARE(ui.HelpMenu->statusTip(), QStringLiteral("Help topics"));

        const QList<QAction*> tools = ui.ToolBar1->actions();
        QCOMPARE(tools.size(), 4);
        QCOMPARE(tools.at(0), ui.FileOpen1);
        QCOMPARE(tools.at(1), ui.FileSave1);
        QCOMPARE(ui.ToolBar1->widgetForAction(tools.at(2)), ui.ToolButton3);
        QCOMPARE(ui.ToolBar1->widgetForAction(tools.at(3)), ui.OutputTypeBox);
        QVERIFY(!ui.FileOpen1->icon().isNull());
        QVERIFY(!ui.FileSave1->icon().isNull());
        QCOMPARE(ui.OutputTypeBox->width(), 176);
        QCOMPARE(ui.ToolButton3->width(), 38);

        QStringList formats;
        for (int i = 0; i < ui.OutputTypeBox->count(); ++i)
            formats << ui.OutputTypeBox->itemText(i);
        QCOMPARE(formats, (QStringList{"\"Old\" Street Atlas", "\"New\" Street Atlas", "Garmin MapSource PCX5",
                                       "Google Earth KML", "GPX waypoints"}));
        QStringList sizes;
        for (int i = 0; i < ui.SizeBox->count(); ++i)
            sizes << ui.SizeBox->itemText(i);
        QCOMPARE(sizes, (QStringList{"0", "1", "2", "3", "4", "5"}));
        QVERIFY(!ui.SizeBox->isEditable());
        QVERIFY(!ui.OutputTypeBox->isEditable());
    }

    void windowLayout()
    {
        auto& ui = form_->ui;
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde"));
        QCOMPARE(form_->minimumSize(), QSize(500, 480));
        QCOMPARE(form_->size(), QSize(500, 480));
        QCOMPARE(ui.SelectorBox->width(), 373);
        QVERIFY(ui.SelectorBox->x() > ui.Panel1->x());
        QVERIFY(QFontInfo(ui.SelectorBox->font()).fixedPitch());

        const int panelWidth = ui.Panel1->width();
        form_->resize(800, 600);
        QTRY_COMPARE(ui.SelectorBox->width(), 373);
        QCOMPARE(ui.Panel1->width(), panelWidth + 300);
        form_->resize(300, 200);
        QCOMPARE(form_->size(), QSize(500, 480));

        // Black, blue, red, yellow, green from the top; the tag less 100 is
        // the colour index.
        QList<QRadioButton*> byTop;
        for (int i = 0; i < 5; ++i)
            byTop << form_->ColorButton(i);
        std::sort(byTop.begin(), byTop.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        QList<int> tags;
        for (QRadioButton* button : byTop) {
            tags << button->property("tag").toInt();
            QVERIFY(button->text().isEmpty());
        }
        QCOMPARE(tags, (QList<int>{100, 102, 101, 104, 103}));
        const QColor painted[] = {Qt::black, Qt::red, Qt::blue, QColor(0, 128, 0), Qt::yellow};
        for (int i = 0; i < 5; ++i) {
            const QRadioButton* button = form_->ColorButton(i);
            QVERIFY(button->autoFillBackground());
            QCOMPARE(button->palette().color(QPalette::Window), painted[button->property("tag").toInt() - 100]);
        }
    }

    void statusLineShowsHints()
    {
        QTest::mouseMove(form_->ui.SizeCheckBox);
        QTRY_COMPARE(form_->ui.StatusBar->currentMessage(), form_->ui.SizeCheckBox->statusTip());
        ChooseOutputFormat(*form_, 2);
        QTest::mouseMove(form_->ui.SSIDCheckBox);
        QTest::mouseMove(form_->ui.WEPCheckBox);
        QTRY_COMPARE(form_->ui.StatusBar->currentMessage(), kPcx5Hint);
    }

    void openListsAccessPoints_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("extended");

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

        const QString startFolder = form_->OpenDirectory;
        Open(survey);

        QCOMPARE(dialogs_->OpenCalls.size(), 1);
        QCOMPARE(dialogs_->OpenCalls.at(0).Filter, kTextFilter);
        QCOMPARE(dialogs_->OpenCalls.at(0).InitialDir, startFolder);
        QVERIFY(dialogs_->Messages.isEmpty());

        const auto core = OpenWithCore(survey);
        QCOMPARE(form_->SelectorItems->rowCount(), items);
        QCOMPARE(Texts(form_->SelectorItems->Items()), Texts(core->List));
        QCOMPARE(CheckedCount(form_->SelectorItems->Items()), items);
        QCOMPARE(form_->SelectorItems->data(form_->SelectorItems->index(0), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        QCOMPARE(form_->ui.SelectorBox->model(), form_->SelectorItems);
        QCOMPARE(form_->Survey.HasExtendedFields, extended);
        QCOMPARE(form_->ui.ChannelCheckBox->isEnabled(), extended);
        QCOMPARE(form_->ui.WEPCheckBox->isEnabled(), extended);

        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(survey));
        // The chosen path up to its last separator, as it was given.
        QCOMPARE(form_->OpenDirectory, survey.left(survey.lastIndexOf(QLatin1Char('/')) + 1));
    }

    void listShowsDecodedNames_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QByteArray>("storedName");

        QTest::newRow("Latin-1 file") << TestSurvey("latin1.txt") << QByteArray("caf\xe9");
        QTest::newRow("UTF-8 file") << TestSurvey("utf8.txt") << QByteArray("caf\xc3\xa9");
    }

    void listShowsDecodedNames()
    {
        QFETCH(QString, survey);
        QFETCH(QByteArray, storedName);
        Open(survey);
        const int row = RowOfMac(*form_->SelectorItems, QStringLiteral("00:0a:00:00:00:01"));
        QVERIFY(row >= 0);
        QVERIFY(form_->SelectorItems->DisplayText(row).endsWith(QStringLiteral(" caf\u00e9")));
        QVERIFY(QByteArray::fromStdString(form_->SelectorItems->Items()[static_cast<std::size_t>(row)].Text)
                    .endsWith(" " + storedName));
    }

    void utf8Check_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");

        const QByteArray ascii(40, 'a');
        QTest::newRow("ASCII") << ascii << true;
        QTest::newRow("two, three and four bytes") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa1") << true;
        QTest::newRow("Latin-1 e acute after ASCII") << ascii + "caf\xe9" << false;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("cut at the end") << ascii + "\xe2\x82" << false;
        QTest::newRow("lone continuation byte") << QByteArray("ab\x80") << false;
    }

    void utf8Check()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(IsValidUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), valid);
    }

    void tickingItems()
    {
        // On an empty list the buttons have nothing to do.
        form_->ui.SelNoneButton->click();
        form_->ui.SelAllButton->click();
        QCOMPARE(form_->SelectorItems->rowCount(), 0);

        Open(TestSurvey("extended.txt"));
        const int rows = form_->SelectorItems->rowCount();
        QListView* view = form_->ui.SelectorBox;
        view->setFocus();
        view->setCurrentIndex(form_->SelectorItems->index(1));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(form_->SelectorItems->Items()[1].Checked, false);
        QCOMPARE(CheckedCount(form_->SelectorItems->Items()), rows - 1);
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(form_->SelectorItems->Items()[1].Checked, true);

        form_->ui.SelNoneButton->click();
        QCOMPARE(CheckedCount(form_->SelectorItems->Items()), 0);
        form_->ui.SelAllButton->click();
        QCOMPARE(CheckedCount(form_->SelectorItems->Items()), rows);

        // A tick set by hand outlives a change of point selection and a save.
        const QList<QByteArray> texts = Texts(form_->SelectorItems->Items());
        view->setCurrentIndex(form_->SelectorItems->index(2));
        QTest::keyClick(view, Qt::Key_Space);
        form_->ui.PointSelStrongest->click();
        Save(work_->filePath("out.txt"));
        QCOMPARE(Texts(form_->SelectorItems->Items()), texts);
        QCOMPARE(form_->SelectorItems->Items()[2].Checked, false);
        QCOMPARE(CheckedCount(form_->SelectorItems->Items()), rows - 1);
    }

    void optionPanelFollowsFormatAndPoints_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("codesEnabled");
        QTest::addColumn<QString>("wepHint");
        QTest::addColumn<QString>("saveFilter");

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
    }

    void optionPanelFollowsFormatAndPoints()
    {
        QFETCH(int, format);
        QFETCH(int, points);
        QFETCH(bool, shown);
        QFETCH(bool, codesEnabled);
        QFETCH(QString, wepHint);
        QFETCH(QString, saveFilter);
        auto& ui = form_->ui;

        // Both orders of choosing must end in the same state.
        for (bool formatFirst : {true, false}) {
            if (formatFirst)
                ChooseOutputFormat(*form_, format);
            form_->PointSelButtons->button(points)->click();
            if (!formatFirst)
                ChooseOutputFormat(*form_, format);
            QCOMPARE(form_->OutputFormat, format);
            QCOMPARE(form_->PointSelection, points);

            QCOMPARE(ui.ColorGroup->isVisible(), shown);
            QCOMPARE(ui.SizeBox->isVisible(), shown);
            QCOMPARE(ui.SizeLabel->isVisible(), shown);
            QCOMPARE(ui.ColorCheckBox->isEnabled(), codesEnabled);
            QCOMPARE(ui.SizeCheckBox->isEnabled(), codesEnabled);
            QCOMPARE(ui.WEPCheckBox->statusTip(), wepHint);
            // The two code boxes keep their ticks while they are disabled.
            QVERIFY(ui.ColorCheckBox->isChecked());
            QVERIFY(ui.SizeCheckBox->isChecked());
            QVERIFY(!ui.SizeBox->isEnabled());
            // The label boxes are the Open command's business, not the panel's.
            QVERIFY(ui.SSIDCheckBox->isEnabled());
            QVERIFY(ui.IncludeMACBox->isEnabled());
            QVERIFY(ui.ChannelCheckBox->isEnabled());
            QVERIFY(ui.WEPCheckBox->isEnabled());

            dialogs_->SaveAnswers.push_back(std::nullopt);
            ui.FileSave1->trigger();
            QCOMPARE(dialogs_->SaveCalls.constLast().Filter, saveFilter);
            QCOMPARE(dialogs_->SaveCalls.constLast().DefaultExt, QStringLiteral("txt"));

            // And back to "Old" Street Atlas with all points.
            ChooseOutputFormat(*form_, 0);
            ui.PointSelAll->click();
            QVERIFY(ui.ColorGroup->isVisible());
            QVERIFY(ui.SizeBox->isVisible());
            QVERIFY(ui.ColorCheckBox->isEnabled());
            QVERIFY(ui.SizeCheckBox->isEnabled());
            QCOMPARE(ui.WEPCheckBox->statusTip(), kDiamondHint);
        }
    }

    void sizeCodeEnablesSizeBox()
    {
        auto& ui = form_->ui;
        QVERIFY(ui.SizeCheckBox->isChecked());
        QVERIFY(!ui.SizeBox->isEnabled());
        QVERIFY(!ui.SizeLabel->isEnabled());

        ui.SizeCheckBox->click();
        QVERIFY(ui.SizeBox->isEnabled());
        QVERIFY(ui.SizeLabel->isEnabled());

        // Hidden in the other formats, the size box keeps its enabled state.
        ChooseOutputFormat(*form_, 1);
        QVERIFY(ui.SizeBox->isHidden());
        QVERIFY(ui.SizeBox->isEnabled());
        ChooseOutputFormat(*form_, 0);
        QVERIFY(ui.SizeBox->isVisible());
        QVERIFY(ui.SizeBox->isEnabled());

        ui.SizeCheckBox->click();
        QVERIFY(!ui.SizeBox->isEnabled());
        QVERIFY(!ui.SizeLabel->isEnabled());
        // The default-colour buttons are never disabled.
        QVERIFY(ui.ColorGroup->isEnabled());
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
        QTest::newRow("7: none") << 7 << "" << 0;
        QTest::newRow("-1: none") << -1 << "" << 0;
    }

    void defaultColor()
    {
        QFETCH(int, color);
        QFETCH(QString, checkedButton);
        QFETCH(int, readBack);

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
        QTest::addColumn<QList<bool>>("ticks");  // channel, SSID, MAC, WEP, colour code, size code
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("color");
        QTest::addColumn<QString>("untick");  // MAC of an access point to leave out

        const QString ext = TestSurvey("extended.txt");
        const QString plain = TestSurvey("plain.txt");
        using T = QList<bool>;
        QTest::newRow("Old, All, first-start options") << ext << 0 << 0 << T{0, 1, 0, 0, 1, 1} << 0 << 1 << "";
        QTest::newRow("Old, All, fixed size and colour, one left out")
            << ext << 0 << 0 << T{1, 1, 1, 1, 0, 0} << 3 << 3 << "00:0b:00:00:00:02";
        QTest::newRow("Old, All, colour code only") << ext << 0 << 0 << T{0, 0, 0, 1, 1, 0} << 5 << 0 << "";
        QTest::newRow("Old, First") << ext << 0 << 1 << T{1, 1, 0, 1, 1, 1} << 0 << 4 << "";
        QTest::newRow("Old, Best SNR, size 2") << ext << 0 << 3 << T{0, 1, 1, 0, 1, 0} << 2 << 2 << "";
        QTest::newRow("New, All, no label") << ext << 1 << 0 << T{0, 0, 0, 0, 1, 1} << 0 << 1 << "";
        QTest::newRow("New, Strongest, every label part and WEP")
            << ext << 1 << 2 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "00:0a:00:00:00:01";
        QTest::newRow("PCX5, All, one left out") << ext << 2 << 0 << T{0, 1, 1, 1, 1, 1} << 0 << 1
                                                 << "00:0d:00:00:00:04";
        QTest::newRow("PCX5, Best SNR, channel without SSID") << ext << 2 << 3 << T{1, 0, 1, 1, 1, 1} << 0 << 1
                                                              << "";
        QTest::newRow("Old, no flags and channels") << plain << 0 << 0 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "";
        QTest::newRow("PCX5, no flags and channels") << plain << 2 << 1 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "";
        QTest::newRow("Old, Latin-1 name") << TestSurvey("latin1.txt") << 0 << 0 << T{1, 1, 0, 1, 0, 1} << 0 << 2
                                           << "";
        QTest::newRow("New, UTF-8 name") << TestSurvey("utf8.txt") << 1 << 1 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "";
        QTest::newRow("KML, All, every option, one left out")
            << ext << 3 << 0 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "00:0d:00:00:00:04";
        QTest::newRow("KML, Strongest, colour code only, Latin-1 name")
            << TestSurvey("latin1.txt") << 3 << 2 << T{0, 1, 0, 1, 1, 0} << 5 << 3 << "";
        QTest::newRow("GPX, First, UTF-8 name") << TestSurvey("utf8.txt") << 4 << 1 << T{1, 1, 1, 1, 1, 1} << 0
                                                << 1 << "";
        QTest::newRow("GPX, All, no flags and channels") << plain << 4 << 0 << T{0, 1, 1, 0, 1, 1} << 0 << 1 << "";
        QTest::newRow("Old, the scanner's sample") << kScannerSample << 0 << 0 << T{1, 1, 0, 1, 1, 1} << 0 << 1 << "";
        QTest::newRow("PCX5, the scanner's sample") << kScannerSample << 2 << 2 << T{1, 1, 1, 1, 1, 1} << 0 << 1 << "";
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
        auto& ui = form_->ui;
        if (!QFile::exists(survey))
            QSKIP("the shared fixtures are not there");

        Open(survey);
        // Options are set while the panel is at "Old" Street Atlas with all
        // points, where every control can be reached.
        QCheckBox* const boxes[] = {ui.ChannelCheckBox, ui.SSIDCheckBox, ui.IncludeMACBox,
                                    ui.WEPCheckBox,     ui.ColorCheckBox, ui.SizeCheckBox};
        for (int i = 0; i < 6; ++i) {
            SetTicked(boxes[i], ticks.at(i));
            QCOMPARE(boxes[i]->isChecked(), ticks.at(i));
        }
        if (size != ui.SizeBox->currentIndex()) {
            QVERIFY(ui.SizeBox->isEnabled());
            ui.SizeBox->setCurrentIndex(size);
        }
        form_->ColorButton(color)->click();
        ChooseOutputFormat(*form_, format);
        form_->PointSelButtons->button(points)->click();
        if (!untick.isEmpty()) {
            const int row = RowOfMac(*form_->SelectorItems, untick);
            QVERIFY(row >= 0);
            QVERIFY(form_->SelectorItems->setData(form_->SelectorItems->index(row), Qt::Unchecked,
                                                  Qt::CheckStateRole));
        }

        const QString out = work_->filePath(QStringLiteral("map.") + kFormatExtensions[format]);
        const QByteArray saved = Save(out);
        QVERIFY(dialogs_->Messages.isEmpty());
        QVERIFY(!saved.isEmpty());
        QVERIFY(saved.endsWith('\n'));

        const brisolde::FileDialogSettings& asked = dialogs_->SaveCalls.constLast();
        QCOMPARE(asked.Title, QStringLiteral("Save Delorme LatLon File"));
        QCOMPARE(asked.DefaultExt, QStringLiteral("txt"));
        QVERIFY(asked.OverwritePrompt);
        QCOMPARE(asked.Filter, kSaveFilters[format]);
        QCOMPARE(form_->SaveDirectory, work_->path() + QLatin1Char('/'));

        QStringList args{"--format", kFormatNames[format], "--points", kPointNames[points], "--size",
                         QString::number(size), "--color", kColorNames[color]};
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
        converter.start(QStringLiteral(BRISOLDE_BIN_DIR "/brisolde-convert"), args);
        QVERIFY2(converter.waitForFinished(-1), "brisolde-convert did not run");
        QVERIFY2(converter.exitCode() == 0, converter.readAllStandardError().constData());
        QCOMPARE(saved, ReadBytes(expectedPath));

        // Saving again to the same name replaces the file.
        QCOMPARE(Save(out), saved);
    }

    // KML and GPX leave out observations whose coordinates are not numbers
    // within range, and the status bar says how many.
    void xmlSaveReportsPointsLeftOut()
    {
        const QString survey = work_->filePath("positions.txt");
        QFile file(survey);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("N 47.7111183\tW 91.0121750\t( good )\tBSS\t( 00:0a:00:00:00:01 )\t01:22:09 (GMT)\t[ 30 15 49 ]\r\n"
                   "N 1.2.3\tW 91.0121750\t( dotted )\tBSS\t( 00:0a:00:00:00:02 )\t01:22:10 (GMT)\t[ 30 15 49 ]\r\n"
                   "N 95.0000000\tW 91.0121750\t( far )\tBSS\t( 00:0a:00:00:00:03 )\t01:22:11 (GMT)\t[ 30 15 49 ]\r\n");
        file.close();
        Open(survey);
        QCOMPARE(form_->SelectorItems->rowCount(), 3);

        ChooseOutputFormat(*form_, 4);
        const QByteArray saved = Save(work_->filePath("map.gpx"));
        QCOMPARE(saved.count("<wpt "), 1);
        QCOMPARE(form_->ui.StatusBar->currentMessage(),
                 QStringLiteral("2 observations without a valid position left out"));
    }

    void formatErrorShowsRecordsBeforeTheBadLine()
    {
        Open(TestSurvey("extended.txt"));
        const QString bad = TestSurvey("bad-line-4.txt");
        Open(bad);

        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text, QStringLiteral("Format error in input file at line 4."));
        QCOMPARE(dialogs_->Messages.at(0).Caption, QStringLiteral("Problem!"));
        QVERIFY(!dialogs_->Messages.at(0).IsError);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Brisolde - ") + QDir::toNativeSeparators(bad));

        // The two records before the bad line are listed, ticked, and saved.
        const auto core = OpenWithCore(bad);
        QCOMPARE(core->ErrorLine, 3);
        QCOMPARE(form_->SelectorItems->rowCount(), 2);
        QCOMPARE(Texts(form_->SelectorItems->Items()), Texts(core->List));
        QCOMPARE(CheckedCount(form_->SelectorItems->Items()), 2);

        const QByteArray saved = Save(work_->filePath("partial.txt"));
        QCOMPARE(saved.count("\r\n"), 2);
        QCOMPARE(saved, QByteArray::fromStdString(brisolde::BuildMapFile(core->Survey, core->List, ExportOptions{})));
    }

    void unreadableFileChangesOnlyTheFolder()
    {
        const QString good = TestSurvey("extended.txt");
        Open(good);
        const QList<QByteArray> texts = Texts(form_->SelectorItems->Items());
        const QString caption = form_->windowTitle();

        const QString missing = work_->filePath("gone/survey.txt");
        Open(missing);
        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text, QStringLiteral("Cannot open file ") + missing);
        QVERIFY(dialogs_->Messages.at(0).IsError);
        QCOMPARE(Texts(form_->SelectorItems->Items()), texts);
        QCOMPARE(form_->windowTitle(), caption);
        QCOMPARE(form_->OpenDirectory, work_->filePath("gone/"));
    }

    void surveyTooLargeEmptiesTheList()
    {
        Open(TestSurvey("extended.txt"));
        QVERIFY(form_->SelectorItems->rowCount() > 0);
        const QString caption = form_->windowTitle();

        // Under a read limit of 16 bytes the same survey is too large to hold.
        const QString survey = TestSurvey("extended.txt");
        brisolde::SetReadLimitForTesting(16);
        Open(survey);
        brisolde::SetReadLimitForTesting(0);
        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text, QStringLiteral("Cannot open file %1: out of memory").arg(survey));
        QVERIFY(dialogs_->Messages.at(0).IsError);
        QCOMPARE(form_->SelectorItems->rowCount(), 0);
        QCOMPARE(form_->windowTitle(), caption);
    }

    void uncreatableFileReportsAndGoesOn()
    {
        Open(TestSurvey("extended.txt"));
        const QString out = work_->filePath("no-such-folder/map.txt");
        dialogs_->SaveAnswers.push_back(out);
        form_->ui.FileSave1->trigger();
        QCOMPARE(dialogs_->Messages.size(), 1);
        QCOMPARE(dialogs_->Messages.at(0).Text, QStringLiteral("Cannot create file ") + out);
        QVERIFY(dialogs_->Messages.at(0).IsError);
        QVERIFY(!QFile::exists(out));
        QCOMPARE(form_->SaveDirectory, work_->filePath("no-such-folder/"));

        // The window still works.
        QVERIFY(!Save(work_->filePath("map.txt")).isEmpty());
    }

    void cancelledDialogsChangeNothing()
    {
        Open(TestSurvey("extended.txt"));
        const QString caption = form_->windowTitle();
        const QString openFolder = form_->OpenDirectory;
        const QString saveFolder = form_->SaveDirectory;
        const int rows = form_->SelectorItems->rowCount();

        dialogs_->OpenAnswers.push_back(std::nullopt);
        form_->ui.FileOpen1->trigger();
        dialogs_->SaveAnswers.push_back(std::nullopt);
        form_->ui.FileSave1->trigger();

        QCOMPARE(dialogs_->OpenCalls.size(), 2);
        QCOMPARE(dialogs_->SaveCalls.size(), 1);
        QCOMPARE(form_->windowTitle(), caption);
        QCOMPARE(form_->OpenDirectory, openFolder);
        QCOMPARE(form_->SaveDirectory, saveFolder);
        QCOMPARE(form_->SelectorItems->rowCount(), rows);
        QVERIFY(dialogs_->Messages.isEmpty());
    }

    void extendedFieldsFollowTheSurvey()
    {
        auto& ui = form_->ui;
        ui.ChannelCheckBox->click();
        ui.WEPCheckBox->click();
        QVERIFY(ui.ChannelCheckBox->isChecked());
        QVERIFY(ui.WEPCheckBox->isChecked());

        Open(TestSurvey("plain.txt"));
        QVERIFY(!ui.ChannelCheckBox->isChecked());
        QVERIFY(!ui.ChannelCheckBox->isEnabled());
        QVERIFY(!ui.WEPCheckBox->isChecked());
        QVERIFY(!ui.WEPCheckBox->isEnabled());

        // Usable again, but not ticked again.
        Open(TestSurvey("extended.txt"));
        QVERIFY(ui.ChannelCheckBox->isEnabled());
        QVERIFY(ui.WEPCheckBox->isEnabled());
        QVERIFY(!ui.ChannelCheckBox->isChecked());
        QVERIFY(!ui.WEPCheckBox->isChecked());

        // A file without records keeps them usable and still names itself.
        Open(TestSurvey("plain.txt"));
        const QString empty = work_->filePath("empty.txt");
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Open(empty);
        QVERIFY(ui.ChannelCheckBox->isEnabled());
        QVERIFY(ui.WEPCheckBox->isEnabled());
        QCOMPARE(form_->SelectorItems->rowCount(), 0);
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

    void shortcutsWorkAnywhere()
    {
        QFETCH(QString, focus);
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QWidget* target = form_->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();

        dialogs_->OpenAnswers.push_back(TestSurvey("extended.txt"));
        QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs_->OpenCalls.size(), 1);
        QCOMPARE(form_->SelectorItems->rowCount(), 6);

        const QString out = work_->filePath("shortcut.txt");
        dialogs_->SaveAnswers.push_back(out);
        QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs_->SaveCalls.size(), 1);
        QVERIFY(QFile::exists(out));

        // Save As asks the same way.
        form_->ui.FileSaveAs1->trigger();
        QCOMPARE(dialogs_->SaveCalls.size(), 2);
        QCOMPARE(dialogs_->SaveCalls.at(1).Title, dialogs_->SaveCalls.at(0).Title);
    }

    void captionNamesTheLastFile()
    {
        QCOMPARE(form_->BaseCaption, QStringLiteral("Brisolde"));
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
        dialogs_->OnModal = [&](QDialog& dialog) {
            auto& box = static_cast<TAboutBox&>(dialog);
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
            QVERIFY(box.ui.OKButton->isDefault());
            QCOMPARE(box.focusWidget(), box.ui.OKButton);
            const QPoint centre = box.screen()->availableGeometry().center();
            const QPoint offset = box.frameGeometry().center() - centre;
            QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
                     qPrintable(QStringLiteral("box centre %1,%2, screen centre %3,%4")
                                    .arg(box.frameGeometry().center().x())
                                    .arg(box.frameGeometry().center().y())
                                    .arg(centre.x())
                                    .arg(centre.y())));
            sizes << box.size();
            QTest::keyClick(box.ui.OKButton, Qt::Key_Return);
            QVERIFY(!box.isVisible());
            results << box.result();
        };
        form_->ui.HelpAbout1->trigger();
        form_->ui.HelpAbout1->trigger();

        QCOMPARE(dialogs_->ModalDialogs.size(), 2);
        QCOMPARE(dialogs_->ModalDialogs.at(0), form_->AboutBox);
        QCOMPARE(dialogs_->ModalDialogs.at(1), form_->AboutBox);
        QCOMPARE(sizes, (QList<QSize>{QSize(355, 314), QSize(355, 314)}));
        QCOMPARE(results, (QList<int>{QDialog::Accepted, QDialog::Accepted}));
        QVERIFY(form_->isVisible());
    }

    void qtFileFilter_data()
    {
        QTest::addColumn<QString>("pipeFilter");
        QTest::addColumn<QString>("qtFilter");

        QTest::newRow("text files") << kTextFilter << "Text Files (*.txt);;All Files (*.*)";
        QTest::newRow("PCX5 files") << kPcx5Filter << "PCX5 Files (*.wpt);;All Files (*.*)";
        QTest::newRow("patterns not in the description") << "Text|*.txt|Maps|*.wpt;*.txt"
                                                         << "Text (*.txt);;Maps (*.wpt *.txt)";
        QTest::newRow("none") << "" << "";
    }

    void qtFileFilter()
    {
        QFETCH(QString, pipeFilter);
        QFETCH(QString, qtFilter);
        QCOMPARE(QtFileFilter(pipeFilter), qtFilter);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_shell_window.moc"
