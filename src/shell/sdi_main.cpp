#include "sdi_main.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QPalette>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "about.h"
#include "export_options.h"
#include "file_io.h"
#include "map_export.h"
#include "open_survey.h"
#include "output_format.h"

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

const QString kCompany = QStringLiteral("Quilda");
const QString kProduct = QStringLiteral("Orvane");

const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");

// The colours of the default-colour buttons, by colour index.
const std::array<QColor, 5> kButtonColors{QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 0, 255),
                                          QColor(0, 128, 0), QColor(255, 255, 0)};

constexpr int kColorTagBase = 100;

// Where the native store keeps value types (the Windows registry, macOS
// property lists) a text is never an integer. The Unix store is a text file,
// where an integer is written as its decimal digits.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
constexpr bool kStoreKeepsTypes = true;
#else
constexpr bool kStoreKeepsTypes = false;
#endif

// A stored 32-bit integer value; nothing when it is missing or not an integer.
std::optional<std::int32_t> ReadInteger(const QSettings& store, const QString& name)
{
    if (!store.contains(name))
        return std::nullopt;
    const QVariant value = store.value(name);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A registry DWORD may come back unsigned; keep its 32 bits.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.toULongLong()));
    case QMetaType::QString: {
        if (kStoreKeepsTypes)
            return std::nullopt;
        bool ok = false;
        const int number = value.toString().toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        return static_cast<std::int32_t>(number);
    }
    default:
        return std::nullopt;
    }
}

// A stored text value; nothing when it is missing or not a text.
std::optional<QString> ReadText(const QSettings& store, const QString& name)
{
    if (!store.contains(name))
        return std::nullopt;
    const QVariant value = store.value(name);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont SelectorFont()
{
    const QString fixedsys = QStringLiteral("Fixedsys");
    if (QFontDatabase::families().contains(fixedsys, Qt::CaseInsensitive)) {
        QFont font(fixedsys);
        font.setPixelSize(12);
        return font;
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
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

    SelectorItems = new SelectorModel(this);
    ui.SelectorBox->setModel(SelectorItems);
    ui.SelectorBox->setFont(SelectorFont());

    PointSelButtons = new QButtonGroup(this);
    PointSelButtons->addButton(ui.PointSelAll, 0);
    PointSelButtons->addButton(ui.PointSelFirst, 1);
    PointSelButtons->addButton(ui.PointSelStrongest, 2);
    PointSelButtons->addButton(ui.PointSelBestSNR, 3);
    for (const OutputFormatInfo& format : OutputFormats())
        ui.OutputTypeBox->addItem(FromUtf8(format.Caption));
    PaintColorButtons();
    FitPanelToText();

    OpenDialog.Filter = kTextFilter;
    SaveDialog.Title = QStringLiteral("Save Delorme LatLon File");
    SaveDialog.DefaultExt = QStringLiteral("txt");
    SaveDialog.OverwritePrompt = true;

    connect(ui.FileOpen1, &QAction::triggered, this, &TSDIAppForm::FileOpen1Execute);
    connect(ui.FileSave1, &QAction::triggered, this, &TSDIAppForm::FileSave1Execute);
    connect(ui.FileSaveAs1, &QAction::triggered, this, &TSDIAppForm::FileSave1Execute);
    connect(ui.FileExit1, &QAction::triggered, this, &TSDIAppForm::FileExit1Execute);
    connect(ui.HelpAbout1, &QAction::triggered, this, &TSDIAppForm::HelpAbout1Execute);
    connect(ui.SelAllButton, &QToolButton::clicked, this, &TSDIAppForm::SelAllButtonClick);
    connect(ui.SelNoneButton, &QToolButton::clicked, this, &TSDIAppForm::SelNoneButtonClick);
    // Runs whenever the selected item changes, from the user or the program.
    connect(PointSelButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            PointSelGroupClick();
    });
    connect(ui.SizeCheckBox, &QCheckBox::toggled, this, &TSDIAppForm::SizeCheckBoxClick);
    // Only a choice of the user's; setting the index from the program is silent.
    connect(ui.OutputTypeBox, &QComboBox::activated, this, &TSDIAppForm::OutputTypeBoxChange);

    FormCreate();
}

TSDIAppForm::~TSDIAppForm() = default;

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

void TSDIAppForm::FitPanelToText()
{
    // The panel is laid out for Arial at 9 points. Where that font is
    // missing its stand-in is often wider; captions then get the room they
    // need, as far as the panel reaches, instead of being cut.
    for (QAbstractButton* button : ui.Panel1->findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
            button->resize(button->sizeHint().width(), button->height());
    }
    int groupRight = 0;
    for (const QWidget* item : ui.PointSelGroup->findChildren<QRadioButton*>())
        groupRight = std::max(groupRight, item->geometry().right() + 1);
    if (groupRight + 4 > ui.PointSelGroup->width())
        ui.PointSelGroup->resize(groupRight + 4, ui.PointSelGroup->height());

    QRect sizeBox = ui.SizeBox->geometry();
    sizeBox.setWidth(std::max(sizeBox.width(), ui.SizeBox->minimumSizeHint().width()));
    ui.SizeBox->setGeometry(sizeBox);
    QRect label = ui.SizeLabel->geometry();
    label.moveLeft(std::max(label.left(), sizeBox.right() + 8));
    label.setWidth(std::max(label.width(), ui.SizeLabel->sizeHint().width()));
    ui.SizeLabel->setGeometry(label);
}

QRadioButton* TSDIAppForm::ColorButton(int index) const
{
    QRadioButton* const buttons[] = {ui.RadioButton1, ui.RadioButton2, ui.RadioButton3, ui.RadioButton4,
                                     ui.RadioButton5};
    return buttons[index];
}

void TSDIAppForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// Settings ------------------------------------------------------------------

void TSDIAppForm::FormCreate()
{
    QSettings store(kCompany, kProduct);

    const auto left = ReadInteger(store, QStringLiteral("Left"));
    const auto top = ReadInteger(store, QStringLiteral("Top"));
    if (left || top)
        move(left.value_or(x()), top.value_or(y()));
    const auto height = ReadInteger(store, QStringLiteral("Height"));
    const auto width = ReadInteger(store, QStringLiteral("Width"));
    if (height || width)
        resize(width.value_or(this->width()), height.value_or(this->height()));

    if (const auto directory = ReadText(store, QStringLiteral("Directory")))
        OpenDirectory = *directory;
    else
        OpenDirectory = FolderPart(QCoreApplication::applicationFilePath());
    OpenDialog.InitialDir = OpenDirectory;
    if (const auto directory = ReadText(store, QStringLiteral("SaveToDirectory")))
        SaveDirectory = *directory;
    else
        SaveDirectory = OpenDirectory;
    OpenDialog.InitialDir = OpenDirectory;
    SaveDialog.InitialDir = SaveDirectory;

    const std::int32_t size = ReadInteger(store, QStringLiteral("DefaultSize")).value_or(0);
    ui.SizeBox->setCurrentIndex(size >= 0 && size < ui.SizeBox->count() ? size : -1);

    SetDefaultColor(ReadInteger(store, QStringLiteral("DefaultColor")).value_or(kRed));

    if (const auto points = ReadInteger(store, QStringLiteral("Points")))
        PointSelection = *points < 0 ? 0 : *points;  // no selection would make Save write nothing
    SetPointSelIndex(PointSelection);

    // A format that names no item would make Save write nothing.
    if (const auto format = ReadInteger(store, QStringLiteral("OutputFormat")))
        OutputFormat = OutputFormatFromStored(*format);
    ui.OutputTypeBox->setCurrentIndex(OutputFormat);

    const std::pair<const char*, QCheckBox*> boxes[] = {
        {"IncludeChannel", ui.ChannelCheckBox}, {"IncludeSSID", ui.SSIDCheckBox}, {"IncludeMAC", ui.IncludeMACBox},
        {"ColorCode", ui.ColorCheckBox},        {"SizeCode", ui.SizeCheckBox},    {"WepCode", ui.WEPCheckBox},
    };
    for (const auto& [name, box] : boxes) {
        if (const auto value = ReadInteger(store, QLatin1String(name)))
            box->setChecked(*value != 0);
    }

    UpdateOutputControls();
    SizeCheckBoxClick();
    BaseCaption = windowTitle();
}

void TSDIAppForm::FormClose()
{
    QSettings store(kCompany, kProduct);
    store.setValue(QStringLiteral("Left"), x());
    store.setValue(QStringLiteral("Top"), y());
    store.setValue(QStringLiteral("Height"), height());
    store.setValue(QStringLiteral("Width"), width());
    store.setValue(QStringLiteral("Directory"), OpenDirectory);
    store.setValue(QStringLiteral("SaveToDirectory"), SaveDirectory);
    store.setValue(QStringLiteral("Points"), PointSelection);
    store.setValue(QStringLiteral("DefaultSize"), ui.SizeBox->currentIndex());
    store.setValue(QStringLiteral("DefaultColor"), GetDefaultColor());
    store.setValue(QStringLiteral("IncludeChannel"), ui.ChannelCheckBox->isChecked() ? 1 : 0);
    store.setValue(QStringLiteral("IncludeSSID"), ui.SSIDCheckBox->isChecked() ? 1 : 0);
    store.setValue(QStringLiteral("IncludeMAC"), ui.IncludeMACBox->isChecked() ? 1 : 0);
    store.setValue(QStringLiteral("ColorCode"), ui.ColorCheckBox->isChecked() ? 1 : 0);
    store.setValue(QStringLiteral("SizeCode"), ui.SizeCheckBox->isChecked() ? 1 : 0);
    store.setValue(QStringLiteral("WepCode"), ui.WEPCheckBox->isChecked() ? 1 : 0);
    store.setValue(QStringLiteral("OutputFormat"), static_cast<int>(OutputFormat));
    store.sync();
    if (store.status() != QSettings::NoError) {
        // Closing goes ahead; the next start finds the previous settings.
        std::fprintf(stderr, "brisolde: the settings could not be written to %s\n",
                     QDir::toNativeSeparators(store.fileName()).toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

// Commands ------------------------------------------------------------------

// A file name as the bytes the file layer takes (UTF-8 on Windows).
static std::string NativePath(const QString& path)
{
#ifdef _WIN32
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

void TSDIAppForm::FileOpen1Execute()
{
    const std::optional<QString> path = dialogs_.RunOpenDialog(this, OpenDialog);
    if (!path)
        return;
    OpenDirectory = FolderPart(*path);
    // The next dialog starts where this one ended, as the system dialog does.
    OpenDialog.InitialDir = OpenDirectory;

    ReadResult read = ReadWholeFile(NativePath(*path));
    if (read.Status != ReadStatus::Ok) {
        if (read.Status == ReadStatus::OutOfMemory)
            SelectorItems->SetItems({}, true);
        dialogs_.ShowError(this, QString::fromStdString(CannotOpenMessage("%1", read.Status)).arg(*path));
        return;
    }

    ui.ChannelCheckBox->setEnabled(true);
    ui.WEPCheckBox->setEnabled(true);

    std::int32_t errorLine = -1;
    SelectorList items;
    const bool utf8 = IsValidUtf8(read.Bytes.view());
    try {
        errorLine = OpenSurvey(Survey, items, std::move(read.Bytes), PointSelection);
    } catch (const std::bad_alloc&) {
        SelectorItems->SetItems({}, true);
        dialogs_.ShowError(this, QString::fromStdString(CannotOpenMessage("%1", ReadStatus::OutOfMemory)).arg(*path));
        return;
    }
    if (!Survey.HasExtendedFields) {
        ui.ChannelCheckBox->setChecked(false);
        ui.ChannelCheckBox->setEnabled(false);
        ui.WEPCheckBox->setChecked(false);
        ui.WEPCheckBox->setEnabled(false);
    }
    // After a bad line the list holds the records read before it.
    SelectorItems->SetItems(std::move(items), utf8);
    if (errorLine >= 0)
        ReportFormatError(errorLine);

    setWindowTitle(BaseCaption + QStringLiteral(" - ") + QDir::toNativeSeparators(*path));
}

void TSDIAppForm::ReportFormatError(std::int32_t lineIndex)
{
    dialogs_.ShowMessage(this, QString::fromStdString(FormatErrorMessage(lineIndex)), QStringLiteral("Problem!"));
}

void TSDIAppForm::FileSave1Execute()
{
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
    const QString cannotCreate = QString::fromStdString(CannotCreateMessage("%1")).arg(fileName);
    FileSaver saver;
    if (!saver.Open(NativePath(fileName))) {
        dialogs_.ShowError(this, cannotCreate);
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
        dialogs_.ShowError(this, cannotCreate);
        return;
    }
    if (const std::string leftOut = LeftOutMessage(written); !leftOut.empty())
        ui.StatusBar->showMessage(QString::fromStdString(leftOut));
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

// Access-point list ---------------------------------------------------------

void TSDIAppForm::CheckAllItems(bool checked)
{
    SelectorItems->CheckAllItems(checked);
}

void TSDIAppForm::SelAllButtonClick()
{
    CheckAllItems(true);
}

void TSDIAppForm::SelNoneButtonClick()
{
    CheckAllItems(false);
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
