#include "sdi_main.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "about.h"
#include "base_map_dialog.h"
#include "export_options.h"
#include "file_io.h"
#include "kept_ticks.h"
#include "map_export.h"
#include "map_survey.h"
#include "map_view.h"
#include "native_path.h"
#include "open_survey.h"
#include "output_format.h"
#include "selector_filter.h"
#include "status_texts.h"

// The icon lives in this library; a static library's resources are
// registered by hand.
static void InitShellResources()
{
    Q_INIT_RESOURCE(brisolde);
}

namespace brisolde {

void EnsureShellResources()
{
    static const bool done = (InitShellResources(), true);
    (void)done;
}

namespace {

// The open dialog offers every survey format first. Its last entry matches
// every file: "*.*" would hide files without an extension where names need
// not have one.
#ifdef Q_OS_WIN
const QString kOpenFilter = QStringLiteral(
    "Survey files (*.txt *.csv *.gz)|*.txt;*.csv;*.gz|Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
#else
const QString kOpenFilter =
    QStringLiteral("Survey files (*.txt *.csv *.gz)|*.txt;*.csv;*.gz|Text Files (*.txt)|*.txt|All Files (*)|*");
#endif
const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");

// The colours of the default-colour buttons, by colour index.
const std::array<QColor, 5> kButtonColors{QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 0, 255),
                                          QColor(0, 128, 0), QColor(255, 255, 0)};

constexpr int kColorTagBase = 100;

const QSize kDesignSize(500, 480);

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kProgressDelayMs = 500;   // opens shorter than this show no progress bar
constexpr int kSavedMessageMs = 5000;   // how long the status bar tells what Save wrote
constexpr int kMapMessageMs = 10000;    // how long it tells that map tiles failed

// Surveys of fewer records have their map places made on the window's thread.
constexpr std::int32_t kMapPlacesOnWindowThread = 100000;

// The widths of the list and the map on the first start.
const QList<int> kFirstSplitterSizes{590, 260};

// The local files among dropped URLs, in the order given.
QStringList DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

}  // namespace

QString FolderPart(const QString& path)
{
    qsizetype last = path.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    last = std::max({last, path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))});
#endif
    return path.left(last + 1);
}

TSDIAppForm::TSDIAppForm(DialogService& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs)
{
    EnsureShellResources();
    ui.setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/brisolde/brisolde.png")));

    // uic puts the tool bar's widgets before its actions; the Open and Save
    // buttons come first.
    QAction* firstWidget = ui.ToolBar1->actions().value(0);
    ui.ToolBar1->insertAction(firstWidget, ui.FileOpen1);
    ui.ToolBar1->insertAction(firstWidget, ui.FileSave1);
    ui.FileOpen1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    ui.FileSave1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui.ToolBar1->toggleViewAction()->setEnabled(false);

    // The menu bar shows a menu's hint from its action.
    ui.FileMenu->menuAction()->setStatusTip(ui.FileMenu->statusTip());
    ui.ViewMenu->menuAction()->setStatusTip(ui.ViewMenu->statusTip());
    ui.HelpMenu->menuAction()->setStatusTip(ui.HelpMenu->statusTip());

    SelectorItems = new SelectorModel(this);
    SetUpSelectorView();
    Map = new MapView(dialogs_, ui.MapPane);
    ui.MapPaneLayout->addWidget(Map);
    // The map takes what the window gains; the list keeps its width. In a
    // window too narrow for both the map gives way.
    ui.MapSplitter->setStretchFactor(0, 0);
    ui.MapSplitter->setStretchFactor(1, 1);
    ui.MapSplitter->setCollapsible(1, true);
    // Survey files dropped anywhere on the window open; the filter box
    // passes them on instead of taking their names as text.
    setAcceptDrops(true);
    ui.FilterBox->setAcceptDrops(false);

    summaryField_ = new QLabel(this);
    summaryField_->setObjectName(QStringLiteral("SummaryField"));
    ui.StatusBar->addPermanentWidget(summaryField_);
    openProgress_ = new QProgressBar(this);
    openProgress_->setObjectName(QStringLiteral("OpenProgress"));
    openProgress_->setRange(0, 0);  // busy: the reader tells no fraction
    openProgress_->setMaximumWidth(120);
    openProgress_->setTextVisible(false);
    ui.StatusBar->addPermanentWidget(openProgress_);
    openProgress_->hide();
    progressDelay_ = new QTimer(this);
    progressDelay_->setSingleShot(true);
    progressDelay_->setInterval(kProgressDelayMs);
    connect(progressDelay_, &QTimer::timeout, openProgress_, &QWidget::show);

    PointSelButtons = new QButtonGroup(this);
    PointSelButtons->addButton(ui.PointSelAll, 0);
    PointSelButtons->addButton(ui.PointSelFirst, 1);
    PointSelButtons->addButton(ui.PointSelStrongest, 2);
    PointSelButtons->addButton(ui.PointSelBestSNR, 3);
    for (const OutputFormatInfo& format : OutputFormats())
        ui.OutputTypeBox->addItem(FromUtf8(format.Caption));
    PaintColorButtons();
    KeepColorFocusOnChoice();
    FitMinimumSizeToPanel();

    OpenDialog.Filter = kOpenFilter;
    SaveDialog.Title = QStringLiteral("Save Delorme LatLon File");
    SaveDialog.DefaultExt = QStringLiteral("txt");
    SaveDialog.OverwritePrompt = true;

    connect(ui.FileOpen1, &QAction::triggered, this, &TSDIAppForm::FileOpen1Execute);
    connect(ui.FileSave1, &QAction::triggered, this, &TSDIAppForm::FileSave1Execute);
    connect(ui.FileSaveAs1, &QAction::triggered, this, &TSDIAppForm::FileSave1Execute);
    connect(ui.FileKeepNoFix1, &QAction::triggered, this, &TSDIAppForm::FileKeepNoFix1Execute);
    connect(ui.FileExit1, &QAction::triggered, this, &TSDIAppForm::FileExit1Execute);
    connect(ui.HelpAbout1, &QAction::triggered, this, &TSDIAppForm::HelpAbout1Execute);
    connect(ui.ViewMap1, &QAction::toggled, this, &TSDIAppForm::ViewMap1Execute);
    connect(ui.ViewBaseMap1, &QAction::triggered, this, &TSDIAppForm::ViewBaseMap1Execute);
    connect(Map, &MapView::AccessPointClicked, this, &TSDIAppForm::MapAccessPointClick);
    connect(Map, &MapView::StatusMessage, this, [this](const QString& text) {
        ui.StatusBar->showMessage(text, kMapMessageMs);
    });
    connect(ui.SelectorBox->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TSDIAppForm::ShowCurrentOnMap);
    connect(ui.SelAllButton, &QToolButton::clicked, this, &TSDIAppForm::SelAllButtonClick);
    connect(ui.SelNoneButton, &QToolButton::clicked, this, &TSDIAppForm::SelNoneButtonClick);
    connect(ui.SelInvertButton, &QToolButton::clicked, this, &TSDIAppForm::SelInvertButtonClick);
    connect(ui.FilterBox, &QLineEdit::textChanged, selectorFilter_, &SelectorFilter::SetFilterText);
    connect(SelectorItems, &SelectorModel::TicksChanged, this, &TSDIAppForm::UpdateSummaryField);
    connect(SelectorItems, &SelectorModel::TicksChanged, this, &TSDIAppForm::ShowTicksOnMap);
    connect(ui.FilterBox, &QLineEdit::textChanged, this, &TSDIAppForm::ShowTicksOnMap);
    // Runs whenever the selected item changes, from the user or the program.
    connect(PointSelButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            PointSelGroupClick();
    });
    connect(ui.SizeCheckBox, &QCheckBox::toggled, this, &TSDIAppForm::SizeCheckBoxClick);
    // Only a choice of the user's; setting the index from the program is silent.
    connect(ui.OutputTypeBox, &QComboBox::activated, this, &TSDIAppForm::OutputTypeBoxChange);

    FormCreate();
    UpdateCommands();
}

TSDIAppForm::~TSDIAppForm() = default;

void TSDIAppForm::SetUpSelectorView()
{
    selectorFilter_ = new SelectorFilter(this);
    selectorFilter_->setSourceModel(SelectorItems);
    QTreeView* view = ui.SelectorBox;
    view->setModel(selectorFilter_);

    // The list starts in the table's order; a header click sorts the view,
    // a third click on the same header brings the table's order back.
    QHeaderView* header = view->header();
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorClearable(true);
    view->setSortingEnabled(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);

    // Columns sized for their widest usual content; the SSID takes the rest.
    const QFontMetrics metrics(view->font());
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 10;
    const int sortArrow = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 6;
    auto fit = [&](SelectorColumn column, std::initializer_list<const char*> samples) {
        const int section = static_cast<int>(column);
        int width = metrics.horizontalAdvance(SelectorItems->headerData(section, Qt::Horizontal).toString()) + sortArrow;
        for (const char* sample : samples)
            width = std::max(width, metrics.horizontalAdvance(QLatin1String(sample)));
        header->resizeSection(section, width + padding);
    };
    header->resizeSection(static_cast<int>(SelectorColumn::Tick),
                          style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + padding);
    fit(SelectorColumn::Mac, {"00:00:00:00:00:00"});
    fit(SelectorColumn::Channel, {"165"});
    fit(SelectorColumn::Security, {"Encrypted"});
    fit(SelectorColumn::Observations, {"99999"});
    fit(SelectorColumn::BestDbm, {"-100"});
    ssidMinimumWidth_ = metrics.horizontalAdvance(QLatin1Char('x')) * 20 + padding;
    header->resizeSection(static_cast<int>(SelectorColumn::Ssid), ssidMinimumWidth_);

    // Space ticks the current row, whichever column has the focus.
    view->installEventFilter(this);
    // The SSID column takes the width the others leave.
    view->viewport()->installEventFilter(this);
}

void TSDIAppForm::FitSsidColumn()
{
    const QHeaderView* header = ui.SelectorBox->header();
    const int ssid = static_cast<int>(SelectorColumn::Ssid);
    int others = 0;
    for (int section = 0; section < kSelectorColumnCount; ++section) {
        if (section != ssid)
            others += header->sectionSize(section);
    }
    ui.SelectorBox->header()->resizeSection(
        ssid, std::max(ssidMinimumWidth_, ui.SelectorBox->viewport()->width() - others));
}

void TSDIAppForm::PaintColorButtons()
{
    for (int i = 0; i < 5; ++i) {
        QRadioButton* button = ColorButton(i);
        QPalette palette = button->palette();
        const QColor color = kButtonColors[static_cast<std::size_t>(button->property("tag").toInt() - kColorTagBase)];
        palette.setColor(QPalette::Window, color);
        palette.setColor(QPalette::Button, color);
        button->setPalette(palette);
        button->setAutoFillBackground(true);
    }
}

void TSDIAppForm::KeepColorFocusOnChoice()
{
    // Tab enters the colour group at its checked button (the first one when
    // none is checked), so that Space there keeps the colour; the arrow keys
    // move between the buttons as before.
    auto follow = [this] {
        bool anyChecked = false;
        for (int i = 0; i < 5; ++i)
            anyChecked = anyChecked || ColorButton(i)->isChecked();
        for (int i = 0; i < 5; ++i) {
            QRadioButton* button = ColorButton(i);
            const bool entry = anyChecked ? button->isChecked() : i == 0;
            button->setFocusPolicy(entry ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    for (int i = 0; i < 5; ++i)
        connect(ColorButton(i), &QRadioButton::toggled, this, follow);
    follow();
}

void TSDIAppForm::FitMinimumSizeToPanel()
{
    // The design size, unless the option panel needs more at this font.
    const QSize minimum = kDesignSize.expandedTo(minimumSizeHint());
    if (minimum != minimumSize())
        setMinimumSize(minimum);
}

QRadioButton* TSDIAppForm::ColorButton(int index) const
{
    QRadioButton* const buttons[] = {ui.RadioButton1, ui.RadioButton2, ui.RadioButton3, ui.RadioButton4,
                                     ui.RadioButton5};
    return buttons[index];
}

QMenu* TSDIAppForm::createPopupMenu()
{
    return nullptr;
}

bool TSDIAppForm::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // The layouts have taken a change of font or contents.
    if (event->type() == QEvent::LayoutRequest)
        FitMinimumSizeToPanel();
    return handled;
}

void TSDIAppForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TSDIAppForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!opening_ && !DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TSDIAppForm::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    if (opening_ || files.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has ended: its source waits for the answer.
    QTimer::singleShot(0, this, [this, files] { OpenSurveyFiles(files); });
}

bool TSDIAppForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.SelectorBox->viewport() && event->type() == QEvent::Resize)
        FitSsidColumn();
    if (watched == ui.SelectorBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = ui.SelectorBox->currentIndex();
        if ((key == Qt::Key_Space || key == Qt::Key_Select) && current.isValid()) {
            SelectorItems->ChangeTicks({selectorFilter_->mapToSource(current).row()}, TickChange::Invert);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Settings ------------------------------------------------------------------

void TSDIAppForm::FormCreate()
{
    const StoredSettings values = LoadSettings(FolderPart(QCoreApplication::applicationFilePath()));
    PlaceWindow(values);

    OpenDirectory = values.Directory;
    OpenDialog.InitialDir = OpenDirectory;
    SaveDirectory = values.SaveToDirectory;
    OpenDialog.InitialDir = OpenDirectory;
    SaveDialog.InitialDir = SaveDirectory;

    ui.SizeBox->setCurrentIndex(values.DefaultSize);
    SetDefaultColor(values.DefaultColor);
    PointSelection = values.Points;
    SetPointSelIndex(PointSelection);
    OutputFormat = values.OutputFormat;
    ui.OutputTypeBox->setCurrentIndex(OutputFormat);

    const std::pair<std::optional<bool>, QCheckBox*> boxes[] = {
        {values.IncludeChannel, ui.ChannelCheckBox}, {values.IncludeSSID, ui.SSIDCheckBox},
        {values.IncludeMAC, ui.IncludeMACBox},       {values.ColorCode, ui.ColorCheckBox},
        {values.SizeCode, ui.SizeCheckBox},          {values.WepCode, ui.WEPCheckBox},
    };
    for (const auto& [value, box] : boxes) {
        if (value)
            box->setChecked(*value);
    }

    ui.FileKeepNoFix1->setChecked(values.KeepNoFix);

    ui.ViewMap1->setChecked(values.ShowMap);
    ViewMap1Execute(values.ShowMap);
    mapSplitterSizes_ = values.MapSplitter.isEmpty() ? kFirstSplitterSizes : values.MapSplitter;
    ui.MapSplitter->setSizes(mapSplitterSizes_);
    Map->SetBaseMap(values.MapTileUrl, values.MapTileAttribution);

    UpdateOutputControls();
    SizeCheckBoxClick();
    BaseCaption = windowTitle();
}

void TSDIAppForm::PlaceWindow(const StoredSettings& values)
{
    WindowPlacement stored;
    if (values.Left || values.Top)
        stored.Position = QPoint(values.Left.value_or(x()), values.Top.value_or(y()));
    stored.Size = QSize(values.Width.value_or(width()), values.Height.value_or(height()));
    const WindowPlacement fitted = FitWindowPlacement(stored, minimumSize(), AvailableScreenAreas());
    if (fitted.Position)
        move(*fitted.Position);
    resize(fitted.Size);
    // Shown maximised; the normal geometry above is where it returns to.
    if (values.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TSDIAppForm::FormClose()
{
    StoredSettings values;
    // A maximised window stores where it goes when it is restored.
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : geometry();
    const QPoint corner = maximized ? normal.topLeft() - (geometry().topLeft() - pos()) : pos();
    values.Left = corner.x();
    values.Top = corner.y();
    values.Width = normal.width();
    values.Height = normal.height();
    values.Maximized = maximized;
    values.Directory = OpenDirectory;
    values.SaveToDirectory = SaveDirectory;
    values.Points = PointSelection;
    values.DefaultSize = ui.SizeBox->currentIndex();
    values.DefaultColor = GetDefaultColor();
    values.IncludeChannel = ui.ChannelCheckBox->isChecked();
    values.IncludeSSID = ui.SSIDCheckBox->isChecked();
    values.IncludeMAC = ui.IncludeMACBox->isChecked();
    values.ColorCode = ui.ColorCheckBox->isChecked();
    values.SizeCode = ui.SizeCheckBox->isChecked();
    values.WepCode = ui.WEPCheckBox->isChecked();
    values.OutputFormat = OutputFormat;
    values.KeepNoFix = ui.FileKeepNoFix1->isChecked();
    values.ShowMap = ui.ViewMap1->isChecked();
    // A hidden map has no width of its own: the one it had is kept.
    values.MapSplitter = ui.MapPane->isHidden() ? mapSplitterSizes_ : ui.MapSplitter->sizes();
    values.MapTileUrl = Map->BaseMapUrl();
    values.MapTileAttribution = Map->BaseMapAttribution();
    QString storeName;
    if (!StoreSettings(values, &storeName)) {
        // Closing goes ahead; the next start finds the previous settings.
        std::fprintf(stderr, "brisolde: the settings could not be written to %s\n", storeName.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

// Commands ------------------------------------------------------------------

void TSDIAppForm::FileOpen1Execute()
{
    OpenSurveyFiles(dialogs_.RunOpenDialog(this, OpenDialog));
}

void TSDIAppForm::OpenSurveyFiles(const QStringList& paths)
{
    if (paths.isEmpty() || opening_)
        return;
    OpenDirectory = FolderPart(paths.constFirst());
    // The next dialog starts where this one ended, as the system dialog does.
    OpenDialog.InitialDir = OpenDirectory;
    ReadSurveys(paths, KeptTicks());
}

void TSDIAppForm::FileKeepNoFix1Execute()
{
    // The item's check is the setting; the open surveys are read again under it.
    if (surveyPaths_.isEmpty() || opening_)
        return;
    ReadSurveys(surveyPaths_, KeptTicks(Survey, SelectorItems->Items()));
}

void TSDIAppForm::ReadSurveys(const QStringList& paths, const KeptTicks& keptTicks)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        names.push_back(NativePath(path));
    LoadOptions options;
    options.KeepNoFix = ui.FileKeepNoFix1->isChecked();
    const std::int32_t pointSelection = PointSelection;

    // Every file is read before the survey changes, so that one that cannot
    // be read changes nothing. Reading, parsing, ordering and describing run
    // away from the GUI thread. Nothing on that thread reads Survey
    // meanwhile: the list shows its own copies of the old items, and Save
    // waits (its commands are disabled).
    qsizetype unreadable = -1;  // the file that could not be read
    std::string outOfMemory;    // the message when memory ran out
    SurveyOpenResult result;
    SelectorList items;
    SelectorRows rows;
    MapTrace mapTrace;
    PreparedAccessPoints mapPlaces;
    BeginOpening();
    RunAwayFromWindow([&] {
        std::size_t file = 0;
        try {
            std::vector<SurveyInput> inputs;
            inputs.reserve(names.size());
            for (; file < names.size(); ++file) {
                ReadResult read = ReadWholeFile(names[file]);
                if (read.Status == ReadStatus::CannotOpen) {
                    unreadable = static_cast<qsizetype>(file);
                    return;
                }
                if (read.Status == ReadStatus::OutOfMemory) {
                    outOfMemory = CannotOpenMessage(names[file], read.Status);
                    return;
                }
                inputs.push_back({names[file], std::move(read.Bytes)});
            }
            result = OpenSurveys(Survey, items, std::move(inputs), pointSelection, options);
            if (result.Status == OpenStatus::OutOfMemory) {
                outOfMemory = SurveyOpenMessage(result, names);
                return;
            }
            keptTicks.ApplyTo(Survey, items);
            rows = DescribeSelectorItems(Survey, items);
            // The map's share, as long as it takes, is done here too.
            const std::vector<GeoPoint> positions = RecordPositions(Survey);
            mapTrace.SetPlaces(ValidPositions(positions));
            mapPlaces = PreparedAccessPoints(ItemPlaces(Survey, items, rows, pointSelection, &positions));
        } catch (const std::bad_alloc&) {
            outOfMemory = CannotOpenMessage(names[std::min(file, names.size() - 1)], ReadStatus::OutOfMemory);
        }
    });
    EndOpening();

    if (unreadable >= 0) {
        dialogs_.ShowError(this, QString::fromStdString(CannotOpenMessage("%1")).arg(paths.at(unreadable)));
        return;
    }
    if (!outOfMemory.empty()) {
        ForgetSurvey();
        dialogs_.ShowError(this, FromNativeText(outOfMemory));
        return;
    }

    ui.ChannelCheckBox->setEnabled(true);
    ui.WEPCheckBox->setEnabled(true);
    if (!Survey.HasExtendedFields) {
        ui.ChannelCheckBox->setChecked(false);
        ui.ChannelCheckBox->setEnabled(false);
        ui.WEPCheckBox->setChecked(false);
        ui.WEPCheckBox->setEnabled(false);
    }
    // After a bad line the list holds the records read before it.
    surveyPaths_ = paths;
    surveySummary_ = FromNativeText(SurveySummaryText(Survey.Summary, Survey.FileNames));
    SelectorItems->SetItems(std::move(items), std::move(rows));
    ShowSurveyOnMap(std::move(mapTrace), std::move(mapPlaces));
    UpdateCommands();
    if (result.Status == OpenStatus::FormatError)
        ReportFormatError(result);

    setWindowTitle(SurveyCaption(BaseCaption, paths));
}

void TSDIAppForm::ForgetSurvey()
{
    // The old survey may be gone already: nothing is left to save.
    SelectorItems->SetItems({}, {});
    Survey.PointTable.reset();
    Survey.SlotCount = 0;
    Survey.PointCount = 0;
    Survey.Summary = SurveySummary();
    surveyPaths_.clear();
    surveySummary_.clear();
    ShowSurveyOnMap({}, {});
    UpdateSummaryField();
    UpdateCommands();
}

void TSDIAppForm::RunAwayFromWindow(const std::function<void()>& work)
{
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create(work));
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The loop also ends when the application quits; the work ends anyway.
    worker->wait();
}

void TSDIAppForm::BeginOpening()
{
    opening_ = true;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    progressDelay_->start();
    UpdateCommands();
}

void TSDIAppForm::EndOpening()
{
    progressDelay_->stop();
    openProgress_->hide();
    QGuiApplication::restoreOverrideCursor();
    opening_ = false;
    UpdateCommands();
}

void TSDIAppForm::UpdateCommands()
{
    const bool surveyOpen = !surveyPaths_.isEmpty();
    ui.FileOpen1->setEnabled(!opening_);
    ui.FileKeepNoFix1->setEnabled(!opening_);
    ui.FileSave1->setEnabled(surveyOpen && !opening_);
    ui.FileSaveAs1->setEnabled(surveyOpen && !opening_);
    // The list is replaced at the end of an open; until then it is not used.
    for (QWidget* widget : {static_cast<QWidget*>(ui.SelectorBox), static_cast<QWidget*>(ui.FilterBox),
                            static_cast<QWidget*>(ui.SelAllButton), static_cast<QWidget*>(ui.SelNoneButton),
                            static_cast<QWidget*>(ui.SelInvertButton)})
        widget->setEnabled(!opening_);
}

void TSDIAppForm::UpdateSummaryField()
{
    summaryField_->setText(SummaryFieldText(surveySummary_, SelectorItems->CheckedCount(),
                                            static_cast<std::size_t>(SelectorItems->rowCount())));
}

void TSDIAppForm::ReportFormatError(std::int32_t lineIndex)
{
    dialogs_.ShowMessage(this, QString::fromStdString(FormatErrorMessage(lineIndex)), QStringLiteral("Problem!"));
}

void TSDIAppForm::ReportFormatError(const SurveyOpenResult& result)
{
    dialogs_.ShowMessage(this, FromNativeText(SurveyOpenMessage(result, Survey.FileNames)),
                         QStringLiteral("Problem!"));
}

void TSDIAppForm::FileSave1Execute()
{
    if (surveyPaths_.isEmpty() || opening_)
        return;
    // Named after the first survey, with the chosen format's extension.
    SaveDialog.FileName =
        SuggestedSaveName(SaveDirectory, surveyPaths_.constFirst(), FilterExtension(SaveDialog.Filter));
    const std::optional<QString> path = dialogs_.RunSaveDialog(this, SaveDialog);
    if (!path)
        return;
    SaveDirectory = FolderPart(*path);
    SaveDialog.InitialDir = SaveDirectory;
    WriteMapFile(*path);
}

void TSDIAppForm::WriteMapFile(const QString& fileName)
{
    // Streamed into the save a chunk at a time; the saver drops its
    // temporary file on any failure, so the old file stays as it was.
    FileSaver saver;
    if (!saver.Open(NativePath(fileName))) {
        dialogs_.ShowError(this, CannotCreateText(fileName, saver.Error()));
        return;
    }
    MapFileResult written;
    try {
        written = brisolde::WriteMapFile(Survey, SelectorItems->Items(), CurrentExportOptions(), saver);
    } catch (const std::bad_alloc&) {
        dialogs_.ShowError(this, QStringLiteral("Out of memory"));
        return;
    }
    if (written.SinkFailed || !saver.Commit()) {
        dialogs_.ShowError(this, CannotCreateText(fileName, saver.Error()));
        return;
    }
    QString status = SavedText(static_cast<std::size_t>(written.AccessPointsWritten), fileName);
    if (const std::string leftOut = LeftOutMessage(written); !leftOut.empty())
        status += QStringLiteral("; ") + QString::fromStdString(leftOut);
    ui.StatusBar->showMessage(status, kSavedMessageMs);
}

ExportOptions TSDIAppForm::CurrentExportOptions() const
{
    ExportOptions options;
    options.OutputFormat = static_cast<brisolde::OutputFormat>(OutputFormat);
    options.PointSelection = PointSelection;
    options.IncludeChannel = ui.ChannelCheckBox->isChecked();
    options.IncludeSSID = ui.SSIDCheckBox->isChecked();
    options.IncludeMAC = ui.IncludeMACBox->isChecked();
    options.WEPCode = ui.WEPCheckBox->isChecked();
    options.ColorCode = ui.ColorCheckBox->isChecked();
    options.SizeCode = ui.SizeCheckBox->isChecked();
    options.DefaultSize = ui.SizeBox->currentIndex();
    options.DefaultColor = GetDefaultColor();
    return options;
}

void TSDIAppForm::FileExit1Execute()
{
    close();
}

void TSDIAppForm::HelpAbout1Execute()
{
    if (AboutBox)
        dialogs_.ShowModal(*AboutBox);
}

// The map -------------------------------------------------------------------

void TSDIAppForm::ViewMap1Execute(bool shown)
{
    if (shown == !ui.MapPane->isHidden())
        return;
    // The widths of a splitter that has not been laid out yet mean nothing.
    if (!shown && ui.MapSplitter->isVisible())
        mapSplitterSizes_ = ui.MapSplitter->sizes();
    ui.MapPane->setVisible(shown);
    if (shown)
        ui.MapSplitter->setSizes(mapSplitterSizes_);
}

void TSDIAppForm::ViewBaseMap1Execute()
{
    TBaseMapDialog dialog(this);
    dialog.SetBaseMap(Map->BaseMapUrl(), Map->BaseMapAttribution());
    dialogs_.ShowModal(dialog);
    if (dialog.result() == QDialog::Accepted)
        Map->SetBaseMap(dialog.UrlTemplate(), dialog.Attribution());
}

void TSDIAppForm::MapAccessPointClick(int item)
{
    const QModelIndex row = selectorFilter_->mapFromSource(SelectorItems->index(item, 0));
    if (!row.isValid())
        return;
    ui.SelectorBox->setCurrentIndex(row);
    ui.SelectorBox->scrollTo(row);
}

void TSDIAppForm::ShowSurveyOnMap(MapTrace observations, PreparedAccessPoints places)
{
    Map->SetObservations(std::move(observations));
    Map->SetAccessPoints(std::move(places));
    ShowTicksOnMap();
    ShowCurrentOnMap();
    // A new survey is shown whole.
    Map->FitToData();
}

void TSDIAppForm::ShowPlacesOnMap()
{
    // While a survey is read the table is the reader's; the end of the open
    // shows it.
    if (opening_)
        return;
    const std::int32_t selection = PointSelection;
    PreparedAccessPoints places;
    auto work = [&] {
        places = PreparedAccessPoints(ItemPlaces(Survey, SelectorItems->Items(), SelectorItems->Rows(), selection));
    };
    // A large survey's places are made away from the window, which stays
    // busy meanwhile as during an open.
    if (Survey.PointCount < kMapPlacesOnWindowThread) {
        work();
    } else {
        BeginOpening();
        RunAwayFromWindow(work);
        EndOpening();
    }
    Map->SetAccessPoints(std::move(places));
    ShowTicksOnMap();
    ShowCurrentOnMap();
    // The selection changed again meanwhile.
    if (PointSelection != selection)
        ShowPlacesOnMap();
}

void TSDIAppForm::ShowTicksOnMap()
{
    // The ticked access points the list shows.
    const SelectorList& items = SelectorItems->Items();
    std::vector<bool> drawn(items.size(), false);
    for (const int row : selectorFilter_->ShownModelRows()) {
        const auto index = static_cast<std::size_t>(row);
        if (index < items.size())
            drawn[index] = items[index].Checked;
    }
    Map->SetTickedAccessPoints(drawn);
}

void TSDIAppForm::ShowCurrentOnMap()
{
    const QModelIndex current = ui.SelectorBox->currentIndex();
    Map->SetCurrentAccessPoint(current.isValid() ? selectorFilter_->mapToSource(current).row() : -1);
}

// Access-point list ---------------------------------------------------------

void TSDIAppForm::CheckAllItems(bool checked)
{
    SelectorItems->CheckAllItems(checked);
}

void TSDIAppForm::SelAllButtonClick()
{
    ChangeShownTicks(TickChange::Tick);
}

void TSDIAppForm::SelNoneButtonClick()
{
    ChangeShownTicks(TickChange::Untick);
}

void TSDIAppForm::SelInvertButtonClick()
{
    ChangeShownTicks(TickChange::Invert);
}

// All, NONE and Invert act on the access points the filter shows.
void TSDIAppForm::ChangeShownTicks(TickChange change)
{
    SelectorItems->ChangeTicks(selectorFilter_->ShownModelRows(), change);
}

// Option controls -----------------------------------------------------------

void TSDIAppForm::SetPointSelIndex(std::int32_t index)
{
    const int last = static_cast<int>(PointSelButtons->buttons().size()) - 1;
    if (index > last)
        index = last;
    if (index >= 0) {
        PointSelButtons->button(index)->setChecked(true);
        return;
    }
    PointSelButtons->setExclusive(false);
    for (QAbstractButton* button : PointSelButtons->buttons())
        button->setChecked(false);
    PointSelButtons->setExclusive(true);
}

void TSDIAppForm::PointSelGroupClick()
{
    PointSelection = PointSelButtons->checkedId();
    UpdateOutputControls();
    ShowPlacesOnMap();
}

void TSDIAppForm::OutputTypeBoxChange()
{
    OutputFormat = static_cast<std::int8_t>(static_cast<std::uint8_t>(ui.OutputTypeBox->currentIndex() & 0xFF));
    UpdateOutputControls();
}

void TSDIAppForm::SizeCheckBoxClick()
{
    const bool enable = !ui.SizeCheckBox->isChecked();
    ui.SizeBox->setEnabled(enable);
    ui.SizeLabel->setEnabled(enable);
}

void TSDIAppForm::UpdateOutputControls()
{
    const OutputFormatInfo* format = FindOutputFormat(static_cast<brisolde::OutputFormat>(OutputFormat));
    if (!format)
        return;
    // The default colour and size stand in for the codes wherever they are
    // off; a format without codes has neither.
    const bool coded = format->SignalCodes != SignalCodeScope::None;
    ui.ColorGroup->setVisible(coded);
    ui.SizeBox->setVisible(coded);
    ui.SizeLabel->setVisible(coded);
    const bool codesApply = format->SignalCodes == SignalCodeScope::EverySelection ||
                            (format->SignalCodes == SignalCodeScope::AllSelection && PointSelection == 0);
    ui.ColorCheckBox->setEnabled(codesApply);
    ui.SizeCheckBox->setEnabled(codesApply);
    ui.WEPCheckBox->setStatusTip(FromUtf8(format->WepHint));
    SaveDialog.Filter = FromUtf8(format->FileFilter);
}

std::int32_t TSDIAppForm::GetDefaultColor() const
{
    for (int i = 0; i < 5; ++i) {
        const QRadioButton* button = ColorButton(i);
        if (button->isChecked())
            return button->property("tag").toInt() - kColorTagBase;
    }
    return kBlack;
}

void TSDIAppForm::SetDefaultColor(std::int32_t color)
{
    for (int i = 0; i < 5; ++i) {
        QRadioButton* button = ColorButton(i);
        const bool match = button->property("tag").toInt() - kColorTagBase == color;
        if (match || !button->isChecked()) {
            button->setChecked(match);
            continue;
        }
        // A checked radio button will not uncheck itself while it is exclusive.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

}  // namespace brisolde
