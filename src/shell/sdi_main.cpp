#include "sdi_main.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QProgressBar>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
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
#include "excluded_areas_dialog.h"
#include "local_times_dialog.h"
#include "elided_label.h"
#include "export_options.h"
#include "file_io.h"
#include "kept_ticks.h"
#include "map_survey.h"
#include "map_view.h"
#include "messages.h"
#include "native_path.h"
#include "open_files.h"
#include "output_format.h"
#include "save_map_file.h"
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
#define BRISOLDE_SURVEY_FILTER                                                                  \
    "Survey files (*.txt *.csv *.gz *.kismet *.sqlite *.log.csv)|*.txt;*.csv;*.gz;*.kismet;*.sqlite;*.log.csv|" \
    "Text Files (*.txt)|*.txt|"
#ifdef Q_OS_WIN
const QString kOpenFilter = QStringLiteral(BRISOLDE_SURVEY_FILTER "All Files (*.*)|*.*");
#else
const QString kOpenFilter = QStringLiteral(BRISOLDE_SURVEY_FILTER "All Files (*)|*");
#endif
#undef BRISOLDE_SURVEY_FILTER

constexpr int kColorTagBase = 100;

// The property of a filter button that holds the width its choices' names
// may take.
constexpr char kChoiceTextRoom[] = "choiceTextRoom";

const QSize kDesignSize(500, 500);

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kProgressDelayMs = 500;   // opens shorter than this show no progress bar
constexpr qint64 kStateFollowsResizeMs = 500;  // a maximised state this soon after a resize explains it
const QSize kScreenSizeSlack(32, 96);          // a window this much smaller than the screen's area fills it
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
    SelectorItems->setObjectName(QStringLiteral("SelectorItems"));
    SetUpSelectorView();
    SetUpListFilters();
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

    // What the last save wrote stays on the left until something changes;
    // the summary of the surveys is on the right. Neither widens the window.
    // A hint or a message takes the left half while it lasts, in a field of
    // its own: the status bar's own message would get only the width its
    // permanent fields leave, which is none.
    messageField_ = new ElidedLabel(this);
    messageField_->setObjectName(QStringLiteral("MessageField"));
    ui.StatusBar->addPermanentWidget(messageField_, 1);
    messageField_->hide();
    savedField_ = new ElidedLabel(this);
    savedField_->setObjectName(QStringLiteral("SavedField"));
    ui.StatusBar->addPermanentWidget(savedField_, 1);
    summaryField_ = new ElidedLabel(this);
    summaryField_->setObjectName(QStringLiteral("SummaryField"));
    ui.StatusBar->addPermanentWidget(summaryField_, 1);
    connect(ui.StatusBar, &QStatusBar::messageChanged, this, [this](const QString& text) {
        messageField_->setText(text);
        messageField_->setVisible(!text.isEmpty());
        savedField_->setVisible(text.isEmpty());
    });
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

    // The buttons of PointSelGroup, one for each point selection in the
    // table's order: its index is the button's id.
    PointSelButtons = new QButtonGroup(this);
    PointSelButtons->setObjectName(QStringLiteral("PointSelButtons"));
    const QList<QRadioButton*> selectionButtons = ui.PointSelGroup->findChildren<QRadioButton*>();
    for (std::size_t i = 0; i < PointSelections().size(); ++i) {
        const QString caption = FromUtf8(PointSelections()[i].Caption);
        for (QRadioButton* button : selectionButtons) {
            if (button->text() == caption)
                PointSelButtons->addButton(button, static_cast<int>(i));
        }
    }
    // The estimate's levels, each item with its value; enabled with Estimated.
    for (const EstimateConfidence level : {EstimateConfidence::Percent68, EstimateConfidence::Percent95})
        ui.ConfidenceBox->addItem(FromUtf8(ConfidenceCaption(level)), static_cast<int>(level));
    ui.ConfidenceLabel->setText(FromUtf8(ConfidenceLabel()));
    ui.ConfidenceLabel->setStatusTip(FromUtf8(ConfidenceHint()));
    ui.ConfidenceBox->setStatusTip(FromUtf8(ConfidenceHint()));
    // Each item carries its format's value, which need not be its index.
    for (const OutputFormatInfo& format : OutputFormats())
        ui.OutputTypeBox->addItem(FromUtf8(format.Caption), static_cast<int>(format.Format));
    PaintColorButtons();
    KeepColorFocusOnChoice();
    FitMinimumSizeToPanel();

    OpenDialog.Filter = kOpenFilter;
    SaveDialog.DefaultExt = QStringLiteral("txt");
    SaveDialog.OverwritePrompt = true;

    connect(ui.FileOpen1, &QAction::triggered, this, &TSDIAppForm::FileOpen1Execute);
    connect(ui.FileSave1, &QAction::triggered, this, &TSDIAppForm::FileSave1Execute);
    connect(ui.FileSaveAs1, &QAction::triggered, this, &TSDIAppForm::FileSave1Execute);
    connect(ui.FileKeepNoFix1, &QAction::triggered, this, &TSDIAppForm::FileKeepNoFix1Execute);
    connect(ui.FileKeepNoMap1, &QAction::triggered, this, &TSDIAppForm::FileKeepNoMap1Execute);
    connect(ui.FileIncludeBluetooth1, &QAction::triggered, this, &TSDIAppForm::FileIncludeBluetooth1Execute);
    connect(ui.FileExcludedAreas1, &QAction::triggered, this, &TSDIAppForm::FileExcludedAreas1Execute);
    connect(ui.FileLocalTimes1, &QAction::triggered, this, &TSDIAppForm::FileLocalTimes1Execute);
    connect(ui.FileExit1, &QAction::triggered, this, &TSDIAppForm::FileExit1Execute);
    // The platform's own keys: Ctrl+Q quits where that is the rule.
    ui.FileExit1->setShortcuts(QKeySequence::Quit);
    auto* findAction = new QAction(this);
    findAction->setObjectName(QStringLiteral("FindFilter"));
    findAction->setShortcuts(QKeySequence::Find);
    addAction(findAction);
    connect(findAction, &QAction::triggered, this, [this] {
        ui.FilterBox->setFocus(Qt::ShortcutFocusReason);
        ui.FilterBox->selectAll();
    });
    recentMenu_ = ui.RecentMenu;
    connect(ui.HelpAbout1, &QAction::triggered, this, &TSDIAppForm::HelpAbout1Execute);
    connect(ui.ViewMap1, &QAction::toggled, this, &TSDIAppForm::ViewMap1Execute);
    connect(ui.MapSplitter, &QSplitter::splitterMoved, this, &TSDIAppForm::MapSplitterMoved);
    // The widths as a drag begins, for a map dragged shut and opened again.
    ui.MapSplitter->handle(1)->installEventFilter(this);
    ui.MapSplitter->installEventFilter(this);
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
    connect(SelectorItems, &SelectorModel::TicksChanged, this, &TSDIAppForm::UpdateSummaryField);
    connect(SelectorItems, &SelectorModel::TicksChanged, this, [this] { savedField_->setText(QString()); });
    connect(SelectorItems, &SelectorModel::TicksChanged, this, &TSDIAppForm::ShowTicksOnMap);
    // Runs whenever the selected item changes, from the user or the program.
    connect(PointSelButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            PointSelGroupClick();
    });
    // A choice of the user's; the level set from the program (the settings) is shown with the survey.
    connect(ui.ConfidenceBox, &QComboBox::activated, this, &TSDIAppForm::ConfidenceBoxChange);
    connect(ui.SizeCheckBox, &QCheckBox::toggled, this, &TSDIAppForm::SizeCheckBoxClick);
    // Only a choice of the user's; setting the index from the program is silent.
    connect(ui.OutputTypeBox, &QComboBox::activated, this, &TSDIAppForm::OutputTypeBoxChange);

    FormCreate();
    UpdateCommands();
}

TSDIAppForm::~TSDIAppForm()
{
    WaitForMapPreparation();
}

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

    // Before a survey is open the columns are sized for the widest texts
    // they usually hold; the SSID takes the rest.
    const QFontMetrics metrics(view->font());
    QChar widestHex = QLatin1Char('0');
    for (const char c : std::string_view("0123456789abcdefABCDEF")) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widestHex))
            widestHex = QLatin1Char(c);
    }
    const QString hex(2, widestHex);
    const QString mac = QStringList(6, hex).join(QLatin1Char(':'));
    header->resizeSection(static_cast<int>(SelectorColumn::Tick),
                          style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + ColumnPadding());
    const std::pair<SelectorColumn, QStringList> samples[] = {
        {SelectorColumn::Mac, {mac}},
        {SelectorColumn::Channel, {QStringLiteral("165")}},
        {SelectorColumn::Security, {SecurityText(SecurityClass::Encrypted), SecurityText(SecurityClass::Unknown)}},
        {SelectorColumn::Observations, {QStringLiteral("99999")}},
        {SelectorColumn::BestDbm, {QStringLiteral("-100")}},
    };
    for (const auto& [column, texts] : samples) {
        int widest = 0;
        for (const QString& text : texts)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        FitColumn(column, widest);
    }
    ssidMinimumWidth_ = metrics.horizontalAdvance(QLatin1Char('x')) * 20 + ColumnPadding();
    header->resizeSection(static_cast<int>(SelectorColumn::Ssid), ssidMinimumWidth_);

    // Space ticks the current row, whichever column has the focus.
    view->installEventFilter(this);
    // The SSID column takes the width the others leave.
    view->viewport()->installEventFilter(this);
}

int TSDIAppForm::ColumnPadding() const
{
    return 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ui.SelectorBox) + 10;
}

void TSDIAppForm::FitColumn(SelectorColumn column, int textWidth)
{
    QHeaderView* header = ui.SelectorBox->header();
    const int section = static_cast<int>(column);
    const int sortArrow = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 6;
    const QFontMetrics metrics(ui.SelectorBox->font());
    const int title = metrics.horizontalAdvance(SelectorItems->headerData(section, Qt::Horizontal).toString());
    header->resizeSection(section, std::max(title + sortArrow, textWidth) + ColumnPadding());
}

void TSDIAppForm::FitColumnsToContents()
{
    // Each column as wide as the widest text it holds. A long list is
    // measured a character at a time, each character's width looked up once.
    const QFontMetrics metrics(ui.SelectorBox->font());
    std::array<int, 128> ascii{};
    for (std::size_t c = 0; c < ascii.size(); ++c)
        ascii[c] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    QHash<char16_t, int> others;
    const auto textWidth = [&](const QString& text) {
        int width = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < ascii.size()) {
                width += ascii[u];
                continue;
            }
            auto found = others.find(u);
            if (found == others.end())
                found = others.insert(u, metrics.horizontalAdvance(c));
            width += *found;
        }
        return width;
    };
    int mac = 0;
    int ssid = 0;
    int channel = 0;
    int observations = 0;
    std::optional<std::int32_t> strongest;
    std::optional<std::int32_t> weakest;
    std::array<bool, kSecurityClassCount> classes{};
    for (const SelectorRow& row : SelectorItems->Rows()) {
        mac = std::max(mac, textWidth(row.Mac));
        ssid = std::max(ssid, textWidth(row.Ssid));
        channel = std::max(channel, row.Channel);
        observations = std::max(observations, row.Observations);
        if (const std::optional<std::int32_t> dbm = row.Traits.StrongestDbm) {
            strongest = std::max(strongest.value_or(*dbm), *dbm);
            weakest = std::min(weakest.value_or(*dbm), *dbm);
        }
        classes[static_cast<std::size_t>(row.Traits.Security)] = true;
    }
    int security = 0;
    for (std::size_t c = 0; c < classes.size(); ++c) {
        if (classes[c])
            security = std::max(security, metrics.horizontalAdvance(SecurityText(static_cast<SecurityClass>(c))));
    }
    int dbm = 0;
    for (const std::optional<std::int32_t>& value : {strongest, weakest}) {
        if (value)
            dbm = std::max(dbm, metrics.horizontalAdvance(QString::number(*value)));
    }
    FitColumn(SelectorColumn::Mac, mac);
    FitColumn(SelectorColumn::Channel, channel > 0 ? metrics.horizontalAdvance(QString::number(channel)) : 0);
    FitColumn(SelectorColumn::Security, security);
    FitColumn(SelectorColumn::Observations, metrics.horizontalAdvance(QString::number(observations)));
    FitColumn(SelectorColumn::BestDbm, dbm);
    ssidTextWidth_ = ssid;
    FitSsidColumn();
}

int TSDIAppForm::ListWidthForWholeSsids() const
{
    const QHeaderView* header = ui.SelectorBox->header();
    int columns = 0;
    for (int section = 0; section < kSelectorColumnCount; ++section) {
        columns += section == static_cast<int>(SelectorColumn::Ssid) ? ssidTextWidth_ + ColumnPadding()
                                                                      : header->sectionSize(section);
    }
    const QMargins margins = ui.ListLayout->contentsMargins();
    return margins.left() + columns + 2 * ui.SelectorBox->frameWidth()
           + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui.SelectorBox) + margins.right();
}

void TSDIAppForm::ShareSplitterChange(int change)
{
    QList<int> sizes = ui.MapSplitter->sizes();
    if (ui.MapPane->isHidden() || sizes.size() < 2 || sizes.at(1) == 0 || SelectorItems->rowCount() == 0)
        return;
    int moved = 0;
    if (change > 0)
        moved = std::clamp(ListWidthForWholeSsids() - sizes.at(0), 0, change);
    else
        moved = -std::min(-change, listGrowth_);
    if (moved == 0)
        return;
    listGrowth_ += moved;
    sizes[0] += moved;
    sizes[1] -= moved;
    ui.MapSplitter->setSizes(sizes);
}

int TSDIAppForm::WidthForEveryColumn() const
{
    const QHeaderView* header = ui.SelectorBox->header();
    int columns = 0;
    for (int section = 0; section < kSelectorColumnCount; ++section)
        columns += section == static_cast<int>(SelectorColumn::Ssid) ? ssidMinimumWidth_ : header->sectionSize(section);
    const QMargins margins = ui.CentralLayout->contentsMargins();
    const QMargins listMargins = ui.ListLayout->contentsMargins();
    const int list = listMargins.left() + columns + 2 * ui.SelectorBox->frameWidth()
                     + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui.SelectorBox) + listMargins.right();
    return margins.left() + ui.Panel1->sizeHint().width() + ui.CentralLayout->spacing() + list + margins.right();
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
    for (std::size_t i = 0; i < kColors.size(); ++i) {
        QRadioButton* button = ColorButton(static_cast<int>(i));
        QPalette palette = button->palette();
        const ColorInfo& info = ColorOrBlack(button->property("tag").toInt() - kColorTagBase);
        const QColor color(info.Red, info.Green, info.Blue);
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
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::WindowStateChange)
        KeepNormalGeometry(event->type() == QEvent::WindowStateChange);
    return handled;
}

// Qt's own normal geometry takes a window manager's resize to the maximised
// size when it comes before the state that explains it; the window would
// then store, and come back un-maximised to, the whole screen. A resize to
// about the screen's size that the state follows at once is taken as part
// of maximising.
void TSDIAppForm::KeepNormalGeometry(bool stateChanged)
{
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    if (normal) {
        if (stateChanged || (geometry() == normalGeometry_ && pos() == normalPos_))
            return;
        if (normalGeometry_.isValid() && (!normalChanged_.isValid() || normalChanged_.elapsed() > kStateFollowsResizeMs)) {
            earlierNormalGeometry_ = normalGeometry_;
            earlierNormalPos_ = normalPos_;
        }
        normalGeometry_ = geometry();
        normalPos_ = pos();
        normalChanged_.start();
        return;
    }
    if (!stateChanged || !normalChanged_.isValid() || normalChanged_.elapsed() > kStateFollowsResizeMs
        || !earlierNormalGeometry_.isValid() || !screen())
        return;
    const QSize whole = screen()->availableGeometry().size();
    if (normalGeometry_.width() >= whole.width() - kScreenSizeSlack.width()
        && normalGeometry_.height() >= whole.height() - kScreenSizeSlack.height()) {
        normalGeometry_ = earlierNormalGeometry_;
        normalPos_ = earlierNormalPos_;
    }
}

QRect TSDIAppForm::KeptNormalGeometry() const
{
    return normalGeometry_.isValid() ? normalGeometry_ : normalGeometry();
}

QPoint TSDIAppForm::KeptNormalPosition() const
{
    if (normalGeometry_.isValid())
        return normalPos_;
    return normalGeometry().topLeft() - (geometry().topLeft() - pos());
}

void TSDIAppForm::closeEvent(QCloseEvent* event)
{
    // An open that waits for its file ends now, so that the program can; an
    // open or a save ends first, so that no file is left half-written, and
    // the window closes when it has.
    cancelOpen_ = true;
    if (busy_) {
        closePending_ = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TSDIAppForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!busy_ && !DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TSDIAppForm::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    if (busy_ || files.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has ended: its source waits for the answer.
    QTimer::singleShot(0, this, [this, files] { OpenSurveyFiles(files); });
}

namespace {

// A click, Return or Space on a choice of a filter menu picks it without
// closing the menu. True when the event was taken.
bool KeepMenuOpen(QMenu& menu, const QEvent& event)
{
    QAction* action = nullptr;
    if (event.type() == QEvent::MouseButtonRelease) {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        if (mouse.button() == Qt::LeftButton)
            action = menu.actionAt(mouse.position().toPoint());
    } else if (event.type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent&>(event).key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            action = menu.activeAction();
    }
    if (!action || !action->isEnabled() || action->isSeparator() || !action->isCheckable())
        return false;
    action->trigger();
    return true;
}

}  // namespace

bool TSDIAppForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.SelectorBox->viewport() && event->type() == QEvent::Resize)
        FitSsidColumn();
    if (watched == ui.MapSplitter->handle(1) && event->type() == QEvent::MouseButtonPress
        && ui.MapSplitter->sizes().value(1) > 0)
        mapSplitterSizes_ = ui.MapSplitter->sizes();
    // The map takes what the window gains, but for what the list needs to
    // show its SSIDs whole; the list gives that back as the window shrinks.
    // The splitter has shared the change out by the time this runs.
    if (watched == ui.MapSplitter && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->oldSize().isValid() && !ui.MapPane->isHidden()) {
            const int change = resize->size().width() - resize->oldSize().width();
            // Dropped when the map was hidden or shown meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, change, shown = mapShownCount_] {
                    if (shown == mapShownCount_)
                        ShareSplitterChange(change);
                },
                Qt::QueuedConnection);
        }
    }
    if ((watched == ui.SecurityFilterButton->menu() || watched == ui.BandFilterButton->menu())
        && KeepMenuOpen(*static_cast<QMenu*>(watched), *event))
        return true;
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
    // The first dialogs start in the user's home folder.
    const StoredSettings values = LoadSettings(QDir::homePath() + QLatin1Char('/'));
    PlaceWindow(values);

    OpenDirectory = values.Directory;
    OpenDialog.InitialDir = OpenDirectory;
    SaveDirectory = values.SaveToDirectory;
    SaveDialog.InitialDir = SaveDirectory;

    ShowOptions(values.Options);
    RecentSurveys = values.RecentSurveys;
    FillRecentMenu();
    ignoredAreas_ = values.IgnoredAreas;
    if (!ignoredAreas_.isEmpty()) {
        std::vector<std::string> texts;
        for (const QString& text : ignoredAreas_)
            texts.push_back(text.toStdString());
        dialogs_.ShowMessage(this, FromUtf8(IgnoredAreasMessage(texts)), FromUtf8(ProblemCaption()));
    }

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
    stored.Size = QSize(values.Width.value_or(std::max(width(), WidthForEveryColumn())),
                        values.Height.value_or(height()));
    const WindowPlacement fitted = FitWindowPlacement(stored, minimumSize(), AvailableScreenAreas());
    if (fitted.Position)
        move(*fitted.Position);
    resize(fitted.Size);
    normalGeometry_ = geometry();
    normalPos_ = pos();
    // Shown maximised; the normal geometry above is where it returns to.
    if (values.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TSDIAppForm::FormClose()
{
    StoredSettings values;
    // A maximised window stores where it goes when it is restored.
    const bool maximized = isMaximized();
    const QRect normal = maximized ? KeptNormalGeometry() : geometry();
    const QPoint corner = maximized ? KeptNormalPosition() : pos();
    values.Left = corner.x();
    values.Top = corner.y();
    values.Width = normal.width();
    values.Height = normal.height();
    values.Maximized = maximized;
    values.Directory = OpenDirectory;
    values.SaveToDirectory = SaveDirectory;
    values.Options = CurrentOptions();
    values.RecentSurveys = RecentSurveys;
    values.IgnoredAreas = ignoredAreas_;
    values.ShowMap = ui.ViewMap1->isChecked();
    // A hidden map has no width of its own: the one it had is kept.
    values.MapSplitter = ui.MapPane->isHidden() ? mapSplitterSizes_ : ui.MapSplitter->sizes();
    values.MapTileUrl = Map->BaseMapUrl();
    values.MapTileAttribution = Map->BaseMapAttribution();
    QString storeName;
    if (!StoreSettings(values, &storeName)) {
        // Closing goes ahead; the next start finds the previous settings.
        std::fprintf(stderr, "%s\n", SettingsNotWrittenMessage(storeName.toLocal8Bit().toStdString()).c_str());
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
    if (paths.isEmpty() || busy_)
        return;
    OpenDirectory = FolderPart(paths.constFirst());
    // The next dialog starts where this one ended, as the system dialog does.
    OpenDialog.InitialDir = OpenDirectory;
    ReadSurveys(paths, false);
}

void TSDIAppForm::FileKeepNoFix1Execute()
{
    // The item's check is the setting; the open surveys are read again under
    // it. When they cannot be, the check goes back to what they were read with.
    if (surveyPaths_.isEmpty() || busy_)
        return;
    if (!ReadSurveys(surveyPaths_, true))
        ui.FileKeepNoFix1->setChecked(!ui.FileKeepNoFix1->isChecked());
}

void TSDIAppForm::FileKeepNoMap1Execute()
{
    // As Keep points without GPS fix: the open surveys are read again.
    if (surveyPaths_.isEmpty() || busy_)
        return;
    if (!ReadSurveys(surveyPaths_, true))
        ui.FileKeepNoMap1->setChecked(!ui.FileKeepNoMap1->isChecked());
}

void TSDIAppForm::FileIncludeBluetooth1Execute()
{
    // As Keep points without GPS fix: the open surveys are read again.
    if (surveyPaths_.isEmpty() || busy_)
        return;
    if (!ReadSurveys(surveyPaths_, true))
        ui.FileIncludeBluetooth1->setChecked(!ui.FileIncludeBluetooth1->isChecked());
}

void TSDIAppForm::FileExcludedAreas1Execute()
{
    if (busy_)
        return;
    TExcludedAreasDialog dialog(this);
    dialog.SetExclusions(excludedAreas_, excludedSsids_);
    dialogs_.ShowModal(dialog);
    if (dialog.result() != QDialog::Accepted)
        return;
    std::vector<ExcludedArea> areas = dialog.Areas();
    std::vector<std::string> patterns = dialog.SsidPatterns();
    if (areas == excludedAreas_ && patterns == excludedSsids_)
        return;
    // The open surveys are read again under the new lists, keeping the
    // ticks; when they cannot be, the lists stay what they were read with.
    std::swap(areas, excludedAreas_);
    std::swap(patterns, excludedSsids_);
    if (!surveyPaths_.isEmpty() && !ReadSurveys(surveyPaths_, true)) {
        excludedAreas_ = std::move(areas);
        excludedSsids_ = std::move(patterns);
    }
    ShowExcludedAreasOnMap();
}

void TSDIAppForm::FileLocalTimes1Execute()
{
    if (surveyPaths_.isEmpty() || busy_)
        return;
    std::vector<std::string> names;
    for (const QString& path : surveyPaths_)
        names.push_back(NativePath(path));
    TLocalTimesDialog dialog(surveyPaths_, names, localTimeOffsets_, this);
    dialogs_.ShowModal(dialog);
    if (dialog.result() != QDialog::Accepted)
        return;
    // The offsets of files not open now stay for when they are opened again.
    std::vector<std::pair<std::string, std::int32_t>> offsets = dialog.Offsets();
    for (const auto& kept : localTimeOffsets_)
        if (std::find(names.begin(), names.end(), kept.first) == names.end())
            offsets.push_back(kept);
    if (offsets == localTimeOffsets_)
        return;
    // Read again under the new offsets; when they cannot be, the old stay.
    std::swap(offsets, localTimeOffsets_);
    if (!ReadSurveys(surveyPaths_, true))
        localTimeOffsets_ = std::move(offsets);
}

void TSDIAppForm::ShowExcludedAreasOnMap()
{
    std::vector<MapArea> areas;
    areas.reserve(excludedAreas_.size());
    for (const ExcludedArea& area : excludedAreas_)
        areas.push_back({{area.Latitude, area.Longitude}, area.Radius});
    Map->SetExcludedAreas(areas);
}

bool TSDIAppForm::ReadSurveys(const QStringList& paths, bool again)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        names.push_back(NativePath(path));
    OpenSettings settings;
    settings.Selection = CurrentOptions().Export.PointSelection;
    settings.Load = CurrentOptions().Load;
    settings.Cancel = &cancelOpen_;

    // Every file is read and judged before the survey changes, so that one
    // that cannot be read or is not a survey changes nothing. Reading,
    // parsing, ordering and describing run away from the GUI thread. Nothing
    // on that thread reads Survey meanwhile: the list shows its own copies
    // of the old items, and Save waits (its commands are disabled).
    // A read that waits (a FIFO nobody writes) ends when the window closes.
    OpenedFiles opened;
    SelectorList items;
    SelectorRows rows;
    cancelOpen_ = false;
    BeginWork();
    RunAwayFromWindow([&] {
        opened = again ? ReadSurveysAgain(names, Survey, SelectorItems->Items(), items, settings)
                       : brisolde::OpenSurveyFiles(names, Survey, items, settings);
        if (!SurveyReplaced(opened.Outcome))
            return;
        try {
            rows = DescribeSelectorItems(Survey, items);
        } catch (const std::bad_alloc&) {
            opened.Outcome = OpenOutcome::OutOfMemory;
            opened.Message = CannotOpenMessage(names.back(), ReadStatus::OutOfMemory);
        }
    });
    EndWork();

    switch (opened.Outcome) {
    case OpenOutcome::Opened:
    case OpenOutcome::OpenedUpToError:
        break;
    case OpenOutcome::Cancelled:
        return false;
    case OpenOutcome::CannotOpen:
        dialogs_.ShowError(this, CannotOpenText(paths.at(static_cast<qsizetype>(opened.File)), opened.Error));
        return false;
    case OpenOutcome::Refused:
        dialogs_.ShowError(this, FromNativeText(opened.Message));
        return false;
    case OpenOutcome::OutOfMemory:
        ForgetSurvey();
        dialogs_.ShowError(this, FromNativeText(opened.Message));
        return false;
    case OpenOutcome::NotASurvey:
        // The survey that was open stays, and so does the list.
        dialogs_.ShowMessage(this, FromNativeText(opened.Message), FromUtf8(ProblemCaption()));
        return false;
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
    surveyFiles_ = std::move(opened.Identities);
    // A survey read only in part says so for as long as it is open.
    partialNote_ = std::move(opened.PartialNote);
    surveySummary_ = FromNativeText(SurveySummaryText(Survey.Summary, Survey.FileNames, GroupedCount));
    if (!partialNote_.empty())
        surveySummary_ = FromNativeText(partialNote_) + QStringLiteral("; ") + surveySummary_;
    // The old survey's places name items of the old list: the map is empty
    // until the new survey's data arrives.
    Map->SetObservations(MapTrace());
    Map->SetAccessPoints(PreparedAccessPoints());
    SelectorItems->SetItems(std::move(items), std::move(rows));
    FitColumnsToContents();
    PrepareMapAwayFromWindow();
    UpdateCommands();
    RememberRecentSurvey(paths);
    // Typing in the filter box goes on there.
    if (!ui.FilterBox->hasFocus())
        ui.SelectorBox->setFocus(Qt::OtherFocusReason);
    if (ui.SelectorBox->model()->rowCount() > 0 && !ui.SelectorBox->currentIndex().isValid())
        ui.SelectorBox->setCurrentIndex(ui.SelectorBox->model()->index(0, static_cast<int>(SelectorColumn::Mac)));
    if (opened.Outcome == OpenOutcome::OpenedUpToError)
        dialogs_.ShowMessage(this, FromNativeText(opened.Message), FromUtf8(ProblemCaption()));

    QString caption = SurveyCaption(BaseCaption, paths);
    if (!partialNote_.empty())
        caption += QLatin1Char(' ') + FromUtf8(PartialSurveyMark());
    setWindowTitle(caption);
    return true;
}

void TSDIAppForm::ForgetSurvey()
{
    // The old survey may be gone already: nothing is left to save.
    SelectorItems->SetItems({}, {});
    ClearSurvey(Survey);
    surveyPaths_.clear();
    surveyFiles_.clear();
    surveySummary_.clear();
    partialNote_.clear();
    ++mapGeneration_;
    mapPending_ = false;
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
    // The loop also ends when the application quits; the work ends anyway,
    // a read that waits as cancelled.
    cancelOpen_ = true;
    worker->wait();
}

void TSDIAppForm::BeginWork()
{
    // The map's data is read from the survey that the work may change.
    WaitForMapPreparation();
    busy_ = true;
    savedField_->setText(QString());
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    progressDelay_->start();
    UpdateCommands();
}

void TSDIAppForm::EndWork()
{
    progressDelay_->stop();
    openProgress_->hide();
    QGuiApplication::restoreOverrideCursor();
    busy_ = false;
    UpdateCommands();
    // A close asked for meanwhile waited for the work; it goes ahead now.
    if (closePending_) {
        closePending_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TSDIAppForm::UpdateCommands()
{
    const bool surveyOpen = !surveyPaths_.isEmpty();
    ui.FileOpen1->setEnabled(!busy_);
    ui.RecentMenu->setEnabled(!busy_ && !RecentSurveys.isEmpty());
    ui.FileKeepNoFix1->setEnabled(!busy_);
    ui.FileKeepNoMap1->setEnabled(!busy_);
    ui.FileIncludeBluetooth1->setEnabled(!busy_);
    ui.FileExcludedAreas1->setEnabled(!busy_);
    ui.FileLocalTimes1->setEnabled(surveyOpen && !busy_);
    ui.FileSave1->setEnabled(surveyOpen && !busy_);
    ui.FileSaveAs1->setEnabled(surveyOpen && !busy_);
    // The list and the options are read by the work; until it ends they stay
    // as they are. The filter box only narrows the view: what is typed there
    // meanwhile is kept.
    for (QWidget* widget : {static_cast<QWidget*>(ui.SelectorBox), static_cast<QWidget*>(ui.SecurityFilterButton), static_cast<QWidget*>(ui.BandFilterButton),
                            static_cast<QWidget*>(ui.SignalFilterBox), static_cast<QWidget*>(ui.Panel1),
                            static_cast<QWidget*>(ui.OutputTypeBox)})
        widget->setEnabled(!busy_);
}

void TSDIAppForm::UpdateSummaryField()
{
    std::optional<std::size_t> shown;
    if (selectorFilter_->Narrows())
        shown = static_cast<std::size_t>(selectorFilter_->rowCount());
    summaryField_->setText(SummaryFieldText(surveySummary_, SelectorItems->CheckedCount(),
                                            static_cast<std::size_t>(SelectorItems->rowCount()), shown));
}

QString TSDIAppForm::SavedMessage() const
{
    return savedField_->text();
}

void TSDIAppForm::RememberRecentSurvey(const QStringList& paths)
{
    RecentSurveys = WithRecentSurvey(RecentSurveys, paths);
    FillRecentMenu();
}

void TSDIAppForm::FillRecentMenu()
{
    ui.RecentMenu->clear();
    for (qsizetype i = 0; i < RecentSurveys.size(); ++i) {
        const QStringList files = RecentSurveys.at(i);
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(SurveySetText(files));
        QAction* action = ui.RecentMenu->addAction(text);
        action->setStatusTip(QDir::toNativeSeparators(files.join(QStringLiteral(", "))));
        connect(action, &QAction::triggered, this, [this, files] { OpenSurveyFiles(files); });
    }
    UpdateCommands();
}

void TSDIAppForm::FileSave1Execute()
{
    if (surveyPaths_.isEmpty() || busy_)
        return;
    savedField_->setText(QString());
    if (SelectorItems->CheckedCount() == 0
        && !dialogs_.AskYesNo(this, FromUtf8(NothingTickedQuestion())))
        return;
    // The converter refuses such a survey; here the user may choose to save
    // what was read.
    if (!partialNote_.empty() && !dialogs_.AskYesNo(this, FromNativeText(PartialSaveQuestion(partialNote_))))
        return;
    // Named after the first survey, with the chosen format's extension; never
    // a survey's name or a file that is there.
    SaveDialog.FileName = SuggestedSaveName(SaveDirectory, surveyPaths_, FilterExtension(SaveDialog.Filter));
    const std::optional<QString> path = dialogs_.RunSaveDialog(this, SaveDialog);
    if (!path)
        return;
    SaveDirectory = FolderPart(*path);
    SaveDialog.InitialDir = SaveDirectory;
    WriteMapFile(*path);
}

void TSDIAppForm::WriteMapFile(const QString& fileName)
{
    // Streamed into the save a chunk at a time, away from the window's thread.
    const std::string path = NativePath(fileName);
    const ExportOptions options = CurrentExportOptions();
    std::vector<std::string> surveyNames;
    for (const QString& survey : surveyPaths_)
        surveyNames.push_back(NativePath(survey));
    SavedMapFile saved;
    BeginWork();
    RunAwayFromWindow([&] {
        saved = SaveMapFile(path, Survey, SelectorItems->Items(), options, {surveyNames, surveyFiles_});
    });
    EndWork();
    switch (saved.Outcome) {
    case SaveOutcome::Saved:
        savedField_->setText(SavedText(saved.Written, fileName));
        return;
    case SaveOutcome::OverSurvey:
        dialogs_.ShowError(this, FromNativeText(OutputOverSurveyMessage("%1"))
                                     .arg(surveyPaths_.at(static_cast<qsizetype>(saved.Survey))));
        return;
    case SaveOutcome::OutOfMemory:
        dialogs_.ShowError(this, FromUtf8(OutOfMemoryMessage()));
        return;
    case SaveOutcome::CannotCreate:
        dialogs_.ShowError(this, CannotCreateText(fileName, saved.Error));
        return;
    }
}

ProgramOptions TSDIAppForm::CurrentOptions() const
{
    ProgramOptions options;
    options.Export.OutputFormat = static_cast<brisolde::OutputFormat>(OutputFormat);
    options.Export.PointSelection = SelectionAt(PointSelection);
    for (const OptionControl& control : OptionControls())
        options.Export.*control.Member = control.Box->isChecked();
    options.Export.DefaultSize = ui.SizeBox->currentIndex();
    options.Export.DefaultColor = GetDefaultColor();
    options.Export.EstimateConfidence =
        ui.ConfidenceBox->currentData().toInt() == static_cast<int>(EstimateConfidence::Percent95)
            ? EstimateConfidence::Percent95
            : EstimateConfidence::Percent68;
    options.Load.KeepNoFix = ui.FileKeepNoFix1->isChecked();
    options.Load.Exclusions.KeepNoMap = ui.FileKeepNoMap1->isChecked();
    options.Load.IncludeBluetooth = ui.FileIncludeBluetooth1->isChecked();
    options.Load.Exclusions.Areas = excludedAreas_;
    options.Load.Exclusions.SsidPatterns = excludedSsids_;
    options.Load.LocalTimeOffsets = localTimeOffsets_;
    return options;
}

void TSDIAppForm::ShowOptions(const ProgramOptions& options)
{
    ui.SizeBox->setCurrentIndex(options.Export.DefaultSize);
    SetDefaultColor(options.Export.DefaultColor);
    ui.ConfidenceBox->setCurrentIndex(
        std::max(0, ui.ConfidenceBox->findData(static_cast<int>(options.Export.EstimateConfidence))));
    PointSelection = SelectionIndex(options.Export.PointSelection);
    SetPointSelIndex(PointSelection);
    OutputFormat = static_cast<std::int8_t>(options.Export.OutputFormat);
    ui.OutputTypeBox->setCurrentIndex(std::max(0, ui.OutputTypeBox->findData(static_cast<int>(OutputFormat))));
    for (const OptionControl& control : OptionControls())
        control.Box->setChecked(options.Export.*control.Member);
    ui.FileKeepNoFix1->setChecked(options.Load.KeepNoFix);
    ui.FileKeepNoMap1->setChecked(options.Load.Exclusions.KeepNoMap);
    ui.FileIncludeBluetooth1->setChecked(options.Load.IncludeBluetooth);
    excludedAreas_ = options.Load.Exclusions.Areas;
    excludedSsids_ = options.Load.Exclusions.SsidPatterns;
    ShowExcludedAreasOnMap();
}

std::array<TSDIAppForm::OptionControl, 6> TSDIAppForm::OptionControls() const
{
    return {{
        {ui.ChannelCheckBox, &ExportOptions::IncludeChannel},
        {ui.SSIDCheckBox, &ExportOptions::IncludeSSID},
        {ui.IncludeMACBox, &ExportOptions::IncludeMAC},
        {ui.WEPCheckBox, &ExportOptions::WEPCode},
        {ui.ColorCheckBox, &ExportOptions::ColorCode},
        {ui.SizeCheckBox, &ExportOptions::SizeCode},
    }};
}

PointSelection TSDIAppForm::SelectionAt(std::int32_t index)
{
    const auto selections = PointSelections();
    if (index < 0 || static_cast<std::size_t>(index) >= selections.size())
        return selections.front().Selection;
    return selections[static_cast<std::size_t>(index)].Selection;
}

std::int32_t TSDIAppForm::SelectionIndex(brisolde::PointSelection selection)
{
    const auto selections = PointSelections();
    for (std::size_t i = 0; i < selections.size(); ++i) {
        if (selections[i].Selection == selection)
            return static_cast<std::int32_t>(i);
    }
    return 0;
}

ExportOptions TSDIAppForm::CurrentExportOptions() const
{
    return CurrentOptions().Export;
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
    // The widths of a splitter that has not been laid out yet mean nothing,
    // nor those of a map dragged shut: it opens again as it was before.
    if (!shown && ui.MapSplitter->isVisible() && ui.MapSplitter->sizes().value(1) > 0)
        mapSplitterSizes_ = ui.MapSplitter->sizes();
    ui.MapPane->setVisible(shown);
    listGrowth_ = 0;
    ++mapShownCount_;
    if (shown)
        ui.MapSplitter->setSizes(mapSplitterSizes_);
}

// A map dragged shut is hidden as View > Map hides it, so that the menu
// tells the truth and the map can be had back from it.
void TSDIAppForm::MapSplitterMoved()
{
    // Widths the user set are the user's.
    listGrowth_ = 0;
    if (!ui.MapPane->isHidden() && ui.MapSplitter->sizes().value(1) == 0)
        ui.ViewMap1->setChecked(false);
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
    // While a survey is read or saved the table is the worker's; the end of
    // the open shows it.
    if (busy_)
        return;
    const ExportOptions shown = CurrentOptions().Export;
    const brisolde::PointSelection selection = shown.PointSelection;
    const EstimateConfidence confidence = shown.EstimateConfidence;
    PreparedAccessPoints places;
    auto work = [&] {
        places = PreparedAccessPoints(
            ItemPlaces(Survey, SelectorItems->Items(), SelectorItems->Rows(), selection, confidence));
    };
    // A large survey's places are made away from the window, which stays
    // busy meanwhile as during an open.
    if (Survey.PointCount < kMapPlacesOnWindowThread) {
        work();
    } else {
        BeginWork();
        RunAwayFromWindow(work);
        EndWork();
    }
    Map->SetAccessPoints(std::move(places));
    ShowTicksOnMap();
    ShowCurrentOnMap();
    // The selection or the level changed again meanwhile.
    const ExportOptions now = CurrentOptions().Export;
    if (now.PointSelection != selection || now.EstimateConfidence != confidence)
        ShowPlacesOnMap();
}

void TSDIAppForm::PrepareMapAwayFromWindow()
{
    WaitForMapPreparation();
    const std::uint64_t generation = ++mapGeneration_;
    mapPending_ = true;
    const ExportOptions shown = CurrentOptions().Export;
    const brisolde::PointSelection selection = shown.PointSelection;
    const EstimateConfidence confidence = shown.EstimateConfidence;
    // The thread reads the survey, which nothing changes before it is
    // joined (BeginWork waits for it), and copies of the list's items.
    struct Prepared {
        MapTrace Observations;
        PreparedAccessPoints Places;
    };
    auto prepared = std::make_shared<Prepared>();
    mapWorker_ = std::thread([this, generation, selection, confidence, prepared, items = SelectorItems->Items(),
                              rows = SelectorItems->Rows()] {
        try {
            const std::vector<GeoPoint> positions = RecordPositions(Survey);
            prepared->Observations.SetPlaces(ValidPositions(positions));
            prepared->Places =
                PreparedAccessPoints(ItemPlaces(Survey, items, rows, selection, confidence, &positions));
        } catch (const std::bad_alloc&) {
            // Memory ran out: the map stays empty; the list is what counts.
            *prepared = Prepared();
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, selection, confidence, prepared] {
                // A newer survey (or none) is shown by now.
                if (generation != mapGeneration_)
                    return;
                mapPending_ = false;
                Map->SetObservations(std::move(prepared->Observations));
                const ExportOptions now = CurrentOptions().Export;
                if (selection == now.PointSelection && confidence == now.EstimateConfidence)
                    Map->SetAccessPoints(std::move(prepared->Places));
                else
                    ShowPlacesOnMap();
                ShowTicksOnMap();
                ShowCurrentOnMap();
                // A new survey is shown whole.
                Map->FitToData();
            },
            Qt::QueuedConnection);
    });
}

void TSDIAppForm::WaitForMapPreparation()
{
    if (mapWorker_.joinable())
        mapWorker_.join();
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

// List filters ----------------------------------------------------------------

namespace {

// The choices ticked in a filter button's menu: bit i for the i-th choice
// (a SecurityClass or a Band value); 0 for "any".
std::uint16_t ChosenBits(const QToolButton* button)
{
    std::uint16_t bits = 0;
    for (const QAction* action : button->menu()->actions()) {
        const int choice = action->data().toInt();
        if (action->isChecked() && choice >= 0)
            bits |= static_cast<std::uint16_t>(1u << choice);
    }
    return bits;
}

// The menu's title and its choices: "Security: any" with none chosen,
// "Security: all" with every one, else the chosen ones, "Security: WPA2".
// Where they do not fit the button's fixed width the names stand alone,
// "WPA2, WPA3", cut short with an ellipsis if need be. Its tip names them all.
void ShowChoices(QToolButton* button)
{
    const QString title = button->menu()->title();
    QStringList chosen;
    int choices = 0;
    for (const QAction* action : button->menu()->actions()) {
        if (action->data().toInt() < 0)
            continue;
        ++choices;
        if (action->isChecked())
            chosen << action->text();
    }
    const QString prefix = title + QStringLiteral(": ");
    QString names = chosen.join(QStringLiteral(", "));
    if (chosen.isEmpty())
        names = FromUtf8(AnyChoiceText());
    else if (chosen.size() == choices)
        names = FromUtf8(AllChoicesText());
    button->setToolTip(prefix + names);
    // The title goes first when the names need its room.
    const int room = button->property(kChoiceTextRoom).toInt();
    const QFontMetrics metrics = button->fontMetrics();
    if (metrics.horizontalAdvance(prefix + names) <= room)
        button->setText(prefix + names);
    else
        button->setText(metrics.elidedText(names, Qt::ElideRight, room));
}

}  // namespace

void TSDIAppForm::SetUpListFilters()
{
    QStringList securities;
    for (const SecurityClass security : SecurityClasses())
        securities << SecurityText(security);
    QStringList bands;
    for (const BandInfo& band : Bands())
        bands << FromUtf8(band.Caption);
    SetUpChoiceButton(ui.SecurityFilterButton, QStringLiteral("Security"), securities);
    SetUpChoiceButton(ui.BandFilterButton, QStringLiteral("Band"), bands);
    connect(ui.FilterBox, &QLineEdit::textChanged, this, &TSDIAppForm::ApplyListFilters);
    connect(ui.SignalFilterBox, &QSpinBox::valueChanged, this, &TSDIAppForm::ApplyListFilters);
}

void TSDIAppForm::SetUpChoiceButton(QToolButton* button, const QString& title, const QStringList& choices)
{
    auto* menu = new QMenu(button);
    menu->setObjectName(button->objectName() + QStringLiteral("Menu"));
    menu->setTitle(title);
    QAction* any = menu->addAction(FromUtf8(AnyChoiceText()));
    any->setCheckable(true);
    any->setChecked(true);
    any->setData(-1);
    menu->addSeparator()->setData(-1);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        QAction* choice = menu->addAction(choices.at(i));
        choice->setCheckable(true);
        choice->setData(static_cast<int>(i));
    }
    button->setMenu(menu);
    // A pick leaves the menu open for the next one.
    menu->installEventFilter(this);
    connect(menu, &QMenu::triggered, this, [this, button, any](QAction* action) {
        if (action == any) {
            for (QAction* choice : button->menu()->actions())
                choice->setChecked(choice == any);
        }
        any->setChecked(ChosenBits(button) == 0);
        ApplyListFilters();
    });
    // As wide as its widest count was ("Security: 7 of 7"), so that a pick
    // never moves the row nor widens the window.
    const QFontMetrics metrics = button->fontMetrics();
    int width = 0;
    for (const QString& text : {FromUtf8(AnyChoiceText()), FromUtf8(AllChoicesText()),
                                QStringLiteral("%1 of %1").arg(choices.size())}) {
        button->setText(title + QStringLiteral(": ") + text);
        width = std::max(width, button->sizeHint().width());
    }
    button->setMinimumWidth(width);
    button->setMaximumWidth(width);
    button->setProperty(kChoiceTextRoom, width - (button->sizeHint().width() - metrics.horizontalAdvance(button->text())));
    ShowChoices(button);
}

void TSDIAppForm::ApplyListFilters()
{
    AccessPointFilters filters;
    filters.Securities = ChosenBits(ui.SecurityFilterButton);
    filters.Bands = static_cast<BandSet>(ChosenBits(ui.BandFilterButton));
    // Stronger than N dBm: N + 1 and up, as signals are whole dBm.
    if (ui.SignalFilterBox->value() != ui.SignalFilterBox->minimum())
        filters.MinimumDbm = ui.SignalFilterBox->value() + 1;
    selectorFilter_->SetFilterText(ui.FilterBox->text());
    selectorFilter_->SetAccessPointFilters(filters);
    // The current row stays in sight as the rows around it come and go.
    if (const QModelIndex current = ui.SelectorBox->currentIndex(); current.isValid())
        ui.SelectorBox->scrollTo(current);
    ShowChoices(ui.SecurityFilterButton);
    ShowChoices(ui.BandFilterButton);
    ShowTicksOnMap();
    UpdateSummaryField();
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

void TSDIAppForm::ConfidenceBoxChange()
{
    ShowPlacesOnMap();
}

void TSDIAppForm::OutputTypeBoxChange()
{
    OutputFormat = static_cast<std::int8_t>(static_cast<std::uint8_t>(ui.OutputTypeBox->currentData().toInt() & 0xFF));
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
    const bool codesApply = SignalCodesApply(*format, SelectionAt(PointSelection));
    ui.ColorCheckBox->setEnabled(codesApply);
    ui.SizeCheckBox->setEnabled(codesApply);
    ui.WEPCheckBox->setStatusTip(FromUtf8(format->WepHint));
    const PointSelectionInfo* const selection = FindPointSelection(SelectionAt(PointSelection));
    const bool estimating = selection && selection->PlacedAtEstimate;
    ui.ConfidenceBox->setEnabled(estimating);
    ui.ConfidenceLabel->setEnabled(estimating);
    SaveDialog.Filter = FromUtf8(format->FileFilter);
    SaveDialog.Title = FromUtf8(format->SaveTitle);
}

std::int32_t TSDIAppForm::GetDefaultColor() const
{
    for (std::size_t i = 0; i < kColors.size(); ++i) {
        const QRadioButton* button = ColorButton(static_cast<int>(i));
        if (button->isChecked())
            return button->property("tag").toInt() - kColorTagBase;
    }
    return kBlack;
}

void TSDIAppForm::SetDefaultColor(std::int32_t color)
{
    for (std::size_t i = 0; i < kColors.size(); ++i) {
        QRadioButton* button = ColorButton(static_cast<int>(i));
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
