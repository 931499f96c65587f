#pragma once

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <functional>

#include "dialog_service.h"
#include "map_layer.h"
#include "selector_model.h"
#include "settings_store.h"
#include "survey_data.h"
#include "ui_sdi_main.h"

class QButtonGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QProgressBar;
class QRadioButton;
class QTimer;

namespace brisolde {

struct ExportOptions;
class KeptTicks;
class MapView;
class SelectorFilter;
class TAboutBox;

// The main window: the option panel, the access-point list and the commands.
// Its components and handlers are public so that the widget tests can drive
// them as a user would.
class TSDIAppForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TSDIAppForm(DialogService& dialogs, QWidget* parent = nullptr);
    ~TSDIAppForm() override;

    ::Ui::TSDIAppForm ui;
    SelectorModel* SelectorItems = nullptr;  // the access points, in the table's order
    QButtonGroup* PointSelButtons = nullptr; // ids 0 to 3: the items of PointSelGroup
    TAboutBox* AboutBox = nullptr;           // shown by the About command, not owned
    MapView* Map = nullptr;                  // the map pane beside the list

    // The loaded surveys, read as one; each Open replaces them.
    SurveyData Survey;

    std::int8_t OutputFormat = 0;    // item index of OutputTypeBox
    std::int32_t PointSelection = 0; // item index of PointSelGroup

    QString OpenDirectory; // folder of the last opened survey, with its trailing separator
    QString SaveDirectory; // folder of the last saved map file, likewise
    QString BaseCaption;   // the caption taken at the end of FormCreate

    FileDialogSettings OpenDialog;
    FileDialogSettings SaveDialog;

    void FormCreate();
    void FormClose();
    void FileOpen1Execute();
    void FileSave1Execute();
    void FileKeepNoFix1Execute();
    void FileExit1Execute();
    void HelpAbout1Execute();
    void ViewMap1Execute(bool shown);
    void ViewBaseMap1Execute();
    // A click on the map: the item's row becomes the list's current row.
    void MapAccessPointClick(int item);
    void SelAllButtonClick();
    void SelNoneButtonClick();
    void SelInvertButtonClick();
    void PointSelGroupClick();
    void SizeCheckBoxClick();
    void OutputTypeBoxChange();

    // Opens survey files as one survey, in the order given, reading and
    // parsing away from the GUI thread while the window keeps painting.
    // Returns once the list is filled.
    void OpenSurveyFiles(const QStringList& paths);

    // The format error's box, for a single file's bad line or for the result
    // of an open (which names the file when several were opened).
    void ReportFormatError(std::int32_t lineIndex);
    void ReportFormatError(const SurveyOpenResult& result);
    void CheckAllItems(bool checked);
    void WriteMapFile(const QString& fileName);
    void UpdateOutputControls();
    std::int32_t GetDefaultColor() const;
    void SetDefaultColor(std::int32_t color);

    // The option values of an export, read from the controls now.
    ExportOptions CurrentExportOptions() const;

    // The radio buttons of ColorGroup in tag order, RadioButton1 to RadioButton5.
    QRadioButton* ColorButton(int index) const;

    // A menu without the tool bar's entry: the one format selector stays.
    QMenu* createPopupMenu() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPointSelIndex(std::int32_t index);
    void PaintColorButtons();
    void SetUpSelectorView();
    void FitSsidColumn();
    void KeepColorFocusOnChoice();
    void FitMinimumSizeToPanel();
    void PlaceWindow(const StoredSettings& values);

    // Runs `work` on a thread of its own; the event loop turns meanwhile.
    void RunAwayFromWindow(const std::function<void()>& work);
    // Reads the files and opens them as one survey, the ticks kept by MAC.
    void ReadSurveys(const QStringList& paths, const KeptTicks& keptTicks);
    // Empties the list and drops the survey, after memory ran out.
    void ForgetSurvey();
    void BeginOpening();
    void EndOpening();
    void UpdateCommands();
    void UpdateSummaryField();
    void ChangeShownTicks(TickChange change);

    // The map follows the survey, the point selection, the ticks and the
    // filter, and the list's current row.
    void ShowSurveyOnMap(MapTrace observations, PreparedAccessPoints places);
    void ShowPlacesOnMap();
    void ShowTicksOnMap();
    void ShowCurrentOnMap();

    DialogService& dialogs_;
    SelectorFilter* selectorFilter_ = nullptr;  // what ui.SelectorBox shows of SelectorItems
    QLabel* summaryField_ = nullptr;
    QProgressBar* openProgress_ = nullptr;
    QTimer* progressDelay_ = nullptr;
    int ssidMinimumWidth_ = 0;
    bool opening_ = false;
    QStringList surveyPaths_;  // the open surveys' files; empty before one is open
    QString surveySummary_;    // their part of the summary field
    QList<int> mapSplitterSizes_;  // the list's and the map's widths while the map is hidden
};

// Registers the library's resources (the program icon); safe to call again.
void EnsureShellResources();

// The folder part of a full file name, up to and including the last path
// separator.
QString FolderPart(const QString& path);

}  // namespace brisolde
