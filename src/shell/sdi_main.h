#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dialog_service.h"
#include "export_options.h"
#include "file_identity.h"
#include "map_layer.h"
#include "selector_model.h"
#include "option_settings.h"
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
class QToolButton;
class QMenu;

namespace brisolde {

class ElidedLabel;
class MapView;
class SelectorFilter;
class TAboutBox;

// The main window: the option panel, the access-point list and the commands.
// Its handlers are public: they are what a user triggers. Its widgets are
// found by object name, as are the list's model "SelectorItems", the point
// selection's button group "PointSelButtons" and the map "MapView".
class TSDIAppForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TSDIAppForm(DialogService& dialogs, QWidget* parent = nullptr);
    ~TSDIAppForm() override;

    // The about box shown by the About command, not owned.
    void SetAboutBox(TAboutBox* box) { AboutBox = box; }
    TAboutBox* AboutBoxShown() const { return AboutBox; }

    // The loaded surveys, read as one.
    const SurveyData& LoadedSurvey() const { return Survey; }
    std::int8_t OutputFormatIndex() const { return OutputFormat; }
    std::int32_t PointSelectionIndex() const { return PointSelection; }
    const QString& OpenFolder() const { return OpenDirectory; }
    const QString& SaveFolder() const { return SaveDirectory; }
    // The folder the Save dialog starts in, as a user last chose it.
    void SetSaveFolder(const QString& folder) { SaveDirectory = folder; }
    const QString& StartCaption() const { return BaseCaption; }
    const FileDialogSettings& OpenDialogSettings() const { return OpenDialog; }
    const FileDialogSettings& SaveDialogSettings() const { return SaveDialog; }
    const QList<QStringList>& RecentSurveyList() const { return RecentSurveys; }

    void FormCreate();
    void FormClose();
    void FileOpen1Execute();
    void FileSave1Execute();
    void FileKeepNoFix1Execute();
    void FileKeepNoMap1Execute();
    void FileIncludeBluetooth1Execute();
    void FileExcludedAreas1Execute();
    void FileLocalTimes1Execute();
    void FileExit1Execute();
    void HelpAbout1Execute();
    void ViewMap1Execute(bool shown);
    void MapSplitterMoved();
    void ViewBaseMap1Execute();
    // A click on the map: the item's row becomes the list's current row.
    void MapAccessPointClick(int item);
    // True from an open until the map has its data, which is made after the
    // list is shown.
    bool MapPending() const { return mapPending_; }
    void SelAllButtonClick();
    void SelNoneButtonClick();
    void SelInvertButtonClick();
    void PointSelGroupClick();
    // The level of the estimated areas: the map draws them again.
    void ConfidenceBoxChange();
    void SizeCheckBoxClick();
    void OutputTypeBoxChange();

    // Opens survey files as one survey, in the order given, reading and
    // parsing away from the GUI thread while the window keeps painting.
    // Returns once the list is filled.
    void OpenSurveyFiles(const QStringList& paths);

    // The width at which every column of the list shows whole beside the
    // option panel, at the window's font: the width of a first start.
    int WidthForEveryColumn() const;

    // What the status bar tells of the last save; empty once the surveys,
    // the ticks or the file change.
    QString SavedMessage() const;
    // The summary field: its whole text, and what it shows at its width.
    const ElidedLabel& SummaryField() const { return *summaryField_; }

    void CheckAllItems(bool checked);
    void WriteMapFile(const QString& fileName);
    void UpdateOutputControls();
    std::int32_t GetDefaultColor() const;
    void SetDefaultColor(std::int32_t color);

    // The option values of an export, read from the controls now.
    ExportOptions CurrentExportOptions() const;
    // Every option the controls show, and the options shown.
    ProgramOptions CurrentOptions() const;
    void ShowOptions(const ProgramOptions& options);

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
    // The list pane's width at which the widest SSID shows whole.
    int ListWidthForWholeSsids() const;
    // Moves part of a change of the splitter's width between the map and
    // the list, as the list's SSIDs need.
    void ShareSplitterChange(int change);
    int ColumnPadding() const;
    // Sizes a column for texts of `textWidth` pixels, and its title.
    void FitColumn(SelectorColumn column, int textWidth);
    void KeepColorFocusOnChoice();
    void FitMinimumSizeToPanel();
    void PlaceWindow(const StoredSettings& values);
    // Follows the geometry the window has while neither maximised nor full
    // screen, which is what it stores and returns to.
    void KeepNormalGeometry(bool stateChanged);
    QRect KeptNormalGeometry() const;
    QPoint KeptNormalPosition() const;  // of its frame, as pos() gives it

    // Runs `work` on a thread of its own; the event loop turns meanwhile.
    void RunAwayFromWindow(const std::function<void()>& work);
    // Reads the files and opens them as one survey; `again` keeps the ticks
    // of the open surveys by MAC. False when the surveys were not read (a
    // file could not be read or is not a survey, or memory ran out).
    bool ReadSurveys(const QStringList& paths, bool again);
    // The map hatches the excluded areas.
    void ShowExcludedAreasOnMap();
    // The option check boxes, each with the option it shows: the one list
    // that start, close and save go by.
    struct OptionControl {
        QCheckBox* Box;
        bool ExportOptions::*Member;
    };
    std::array<OptionControl, 6> OptionControls() const;
    // The point selection of a button id, and the id of a selection.
    static brisolde::PointSelection SelectionAt(std::int32_t index);
    static std::int32_t SelectionIndex(brisolde::PointSelection selection);
    // Empties the list and drops the survey, after memory ran out.
    void ForgetSurvey();
    // Work away from the window (an open, a save): the busy pointer, and
    // the commands, the list and the option controls disabled.
    void BeginWork();
    void EndWork();
    void UpdateCommands();
    void UpdateSummaryField();
    void FitColumnsToContents();
    void FillRecentMenu();
    void RememberRecentSurvey(const QStringList& paths);
    void ChangeShownTicks(TickChange change);

    // The filters beside the filter box: the security and band buttons'
    // menus ("any", then one choice per class or band), and the filters the
    // controls show applied to the list, the map and the summary field.
    void SetUpListFilters();
    void SetUpChoiceButton(QToolButton* button, const QString& title, const QStringList& choices);
    void ApplyListFilters();

    // The map follows the survey, the point selection, the ticks and the
    // filter, and the list's current row.
    void ShowSurveyOnMap(MapTrace observations, PreparedAccessPoints places);
    void ShowPlacesOnMap();
    void ShowTicksOnMap();
    void ShowCurrentOnMap();
    // The open survey's map data made on a thread of its own while the list
    // is already shown; it arrives at the map when ready. Work that reads or
    // changes the survey waits for it first.
    void PrepareMapAwayFromWindow();
    void WaitForMapPreparation();

    ::Ui::TSDIAppForm ui;
    SelectorModel* SelectorItems = nullptr;  // the access points, in the table's order
    QButtonGroup* PointSelButtons = nullptr; // ids 0 to 3: the items of PointSelGroup
    TAboutBox* AboutBox = nullptr;           // shown by the About command, not owned
    MapView* Map = nullptr;                  // the map pane beside the list

    // The loaded surveys, read as one; each Open replaces them.
    SurveyData Survey;

    std::int8_t OutputFormat = 0;    // value of the format chosen in OutputTypeBox
    std::int32_t PointSelection = 0; // item index of PointSelGroup

    QString OpenDirectory; // folder of the last opened survey, with its trailing separator
    QString SaveDirectory; // folder of the last saved map file, likewise
    QString BaseCaption;   // the caption taken at the end of FormCreate

    FileDialogSettings OpenDialog;
    FileDialogSettings SaveDialog;

    // The sets of survey files opened last, the latest first (File > Recent surveys).
    QList<QStringList> RecentSurveys;
    QStringList ignoredAreas_;  // of the settings: not used, kept as they were

    DialogService& dialogs_;
    SelectorFilter* selectorFilter_ = nullptr;  // what ui.SelectorBox shows of SelectorItems
    ElidedLabel* summaryField_ = nullptr;
    ElidedLabel* savedField_ = nullptr;
    ElidedLabel* messageField_ = nullptr;  // the status bar's hint or message, while there is one
    QMenu* recentMenu_ = nullptr;
    QProgressBar* openProgress_ = nullptr;
    QTimer* progressDelay_ = nullptr;
    int ssidMinimumWidth_ = 0;
    int ssidTextWidth_ = 0;  // of the widest SSID listed
    int listGrowth_ = 0;     // what the list took of the window's growth, to give back
    int mapShownCount_ = 0;  // counts the map's hiding and showing
    bool busy_ = false;         // an open or a save runs away from the window
    bool closePending_ = false; // the window was closed while busy: it closes after
    QStringList surveyPaths_;  // the open surveys' files; empty before one is open
    // File > Excluded areas...: what is left out when surveys are read.
    std::vector<ExcludedArea> excludedAreas_;
    std::vector<std::string> excludedSsids_;
    // How far ahead of UTC the local times of a survey file are, by its name
    // as read, where the user said it (this run only).
    std::vector<std::pair<std::string, std::int32_t>> localTimeOffsets_;
    std::vector<FileIdentity> surveyFiles_;  // the files read for them, in the same order
    std::atomic<bool> cancelOpen_{false};    // set to end a read that waits
    QString surveySummary_;    // their part of the summary field
    std::string partialNote_;  // "read up to line N of FILE: format error" while such a survey is open
    QList<int> mapSplitterSizes_;  // the list's and the map's widths while the map is hidden
    std::thread mapWorker_;        // prepares the map's data of the survey just opened
    std::uint64_t mapGeneration_ = 0;  // counts the map's data asked for; older data is dropped
    bool mapPending_ = false;          // the open survey's map data is still being made
    QRect normalGeometry_;         // the window's last geometry while normal
    QPoint normalPos_;             // and its frame's position
    QRect earlierNormalGeometry_;  // the one before, should the last be the maximising resize
    QPoint earlierNormalPos_;
    QElapsedTimer normalChanged_;  // since normalGeometry_ last changed
};

// Registers the library's resources (the program icon); safe to call again.
void EnsureShellResources();

// The folder part of a full file name, up to and including the last path
// separator.
QString FolderPart(const QString& path);

}  // namespace brisolde
