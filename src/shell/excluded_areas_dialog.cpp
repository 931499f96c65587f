/*
 * Edits circular areas in a table and SSID patterns in a list, with the widgets themselves as the
 * only store. SetExclusions fills both, and Areas and SsidPatterns read them back. In between,
 * edited cells and added or removed rows lead to CheckAreas, which marks bad number cells and
 * enables OK only when none is left. AddAreaRow and CheckAreas block the table's signals while
 * they write, because itemChanged would start that check again.
 */
#include "excluded_areas_dialog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

#include <array>
#include <optional>
#include <string_view>

#include "messages.h"

namespace brisolde {

namespace {

// The values serve as column indexes of AreaTable, so their order must match the form's columns.
enum class AreaColumn : int { Name, Latitude, Longitude, Radius };

// Each number column's check, from the core's ranges.
struct NumberColumn {
    AreaColumn Column;
    bool (*InRange)(double);
};
// Name has no entry here, so an area without a name does not hold back OK.
constexpr std::array<NumberColumn, 3> kNumberColumns{{
    {AreaColumn::Latitude, IsValidAreaLatitude},
    {AreaColumn::Longitude, IsValidAreaLongitude},
    {AreaColumn::Radius, IsValidAreaRadius},
}};

// The number editors take only what can become a decimal number.
class NumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The pattern admits unfinished input such as "-" or "12." and refuses letters, exponents
        // and commas; the range is left to CheckAreas. The line edit owns the validator, so both
        // go together.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral(R"(\s*-?\d*\.?\d*\s*)")), line));
        return editor;
    }
};

std::optional<double> CellNumber(const QTableWidget& table, int row, AreaColumn column)
{
    // A cell without an item and a text that is not a number both give nothing, so callers need
    // one test.
    const QTableWidgetItem* item = table.item(row, static_cast<int>(column));
    return item ? ReadAreaNumber(item->text().toStdString()) : std::nullopt;
}

QString NumberText(double value)
{
    return QString::fromStdString(AreaNumberText(value));
}

}  // namespace

TExcludedAreasDialog::TExcludedAreasDialog(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    ui.AreaTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A view does not own its delegates; with the table as parent they are deleted along with it.
    for (const NumberColumn& number : kNumberColumns)
        ui.AreaTable->setItemDelegateForColumn(static_cast<int>(number.Column), new NumberDelegate(ui.AreaTable));
    // The platform's own texts may lack access keys.
    const auto text = [](std::string_view utf8) {
        // A string_view need not end in a zero byte, so its length is passed too.
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    ui.ButtonBox->button(QDialogButtonBox::Ok)->setText(text(OkButtonText()));
    ui.ButtonBox->button(QDialogButtonBox::Cancel)->setText(text(CancelButtonText()));
    connect(ui.ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui.AreaTable, &QTableWidget::itemChanged, this, &TExcludedAreasDialog::CheckAreas);
    connect(ui.AddAreaButton, &QPushButton::clicked, this, [this] {
        // A new row starts empty, so it must be filled in before OK.
        const int row = ui.AreaTable->rowCount();
        ui.AreaTable->insertRow(row);
        for (int column = 0; column < ui.AreaTable->columnCount(); ++column)
            ui.AreaTable->setItem(row, column, new QTableWidgetItem());
        CheckAreas();
        ui.AreaTable->setCurrentCell(row, static_cast<int>(AreaColumn::Name));
        ui.AreaTable->editItem(ui.AreaTable->currentItem());
    });
    connect(ui.RemoveAreaButton, &QPushButton::clicked, this, [this] {
        // The current row is -1 when no cell is current.
        if (ui.AreaTable->currentRow() >= 0)
            ui.AreaTable->removeRow(ui.AreaTable->currentRow());
        // Removing a row emits no itemChanged, so the check is started here: taking out the only
        // bad row must enable OK again.
        CheckAreas();
    });
    connect(ui.AddPatternButton, &QPushButton::clicked, this, [this] {
        AddPattern(QString());
        // AddPattern appends, so the new item is the last: with three patterns before, it is row
        // 3.
        ui.PatternList->setCurrentRow(ui.PatternList->count() - 1);
        ui.PatternList->editItem(ui.PatternList->currentItem());
    });
    connect(ui.RemovePatternButton, &QPushButton::clicked, this, [this] {
        // takeItem hands the item over to the caller, who must delete it; without a current row it
        // gives null and nothing happens. Patterns have no bearing on OK, so no check follows.
        delete ui.PatternList->takeItem(ui.PatternList->currentRow());
    });
    // With no rows yet, this leaves OK enabled and the button for removing areas disabled.
    CheckAreas();
}

void TExcludedAreasDialog::SetExclusions(const std::vector<ExcludedArea>& areas, const std::vector<std::string>& patterns)
{
    ui.AreaTable->setRowCount(0);
    for (const ExcludedArea& area : areas)
        AddAreaRow(area);
    ui.PatternList->clear();
    for (const std::string& pattern : patterns)
        AddPattern(QString::fromStdString(pattern));
    // The rows were added with signals blocked, so this one pass checks them all and sets the
    // buttons.
    CheckAreas();
}

void TExcludedAreasDialog::AddAreaRow(const ExcludedArea& area)
{
    // Otherwise each setItem below would run CheckAreas over the whole table while this row is
    // still half filled.
    const QSignalBlocker quiet(ui.AreaTable);
    const int row = ui.AreaTable->rowCount();
    ui.AreaTable->insertRow(row);
    ui.AreaTable->setItem(row, static_cast<int>(AreaColumn::Name), new QTableWidgetItem(QString::fromStdString(area.Name)));
    ui.AreaTable->setItem(row, static_cast<int>(AreaColumn::Latitude), new QTableWidgetItem(NumberText(area.Latitude)));
    ui.AreaTable->setItem(row, static_cast<int>(AreaColumn::Longitude), new QTableWidgetItem(NumberText(area.Longitude)));
    ui.AreaTable->setItem(row, static_cast<int>(AreaColumn::Radius), new QTableWidgetItem(NumberText(area.Radius)));
}

void TExcludedAreasDialog::AddPattern(const QString& pattern)
{
    auto* item = new QListWidgetItem(pattern, ui.PatternList);
    // List items are not editable by default, and editItem would then open no editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void TExcludedAreasDialog::CheckAreas()
{
    // The writes below would otherwise emit itemChanged and enter this method again from inside
    // its own loops.
    const QSignalBlocker quiet(ui.AreaTable);
    bool allValid = true;
    for (int row = 0; row < ui.AreaTable->rowCount(); ++row) {
        for (const NumberColumn& number : kNumberColumns) {
            QTableWidgetItem* item = ui.AreaTable->item(row, static_cast<int>(number.Column));
            // A cell may have no item yet; one is needed to carry the background colour.
            if (!item) {
                item = new QTableWidgetItem();
                ui.AreaTable->setItem(row, static_cast<int>(number.Column), item);
            }
            const std::optional<double> value = CellNumber(*ui.AreaTable, row, number.Column);
            const bool valid = value && number.InRange(*value);
            // The loops go on after a bad cell, so that each cell's mark is brought up to date,
            // including those that have become valid. An empty QVariant takes the colour away
            // again.
            allValid = allValid && valid;
            item->setData(Qt::BackgroundRole, valid ? QVariant() : QVariant(QColor(255, 200, 200)));
        }
    }
    ui.RemoveAreaButton->setEnabled(ui.AreaTable->rowCount() > 0);
    ui.ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(allValid);
}

std::vector<ExcludedArea> TExcludedAreasDialog::Areas() const
{
    std::vector<ExcludedArea> areas;
    for (int row = 0; row < ui.AreaTable->rowCount(); ++row) {
        const QTableWidgetItem* name = ui.AreaTable->item(row, static_cast<int>(AreaColumn::Name));
        ExcludedArea area;
        area.Name = name ? name->text().trimmed().toStdString() : std::string();
        area.Latitude = CellNumber(*ui.AreaTable, row, AreaColumn::Latitude).value_or(1000);
        area.Longitude = CellNumber(*ui.AreaTable, row, AreaColumn::Longitude).value_or(1000);
        area.Radius = CellNumber(*ui.AreaTable, row, AreaColumn::Radius).value_or(0);
        // A row that fails is dropped without notice, so the result can be shorter than the table.
        if (IsValidArea(area))
            areas.push_back(std::move(area));
    }
    return areas;
}

std::vector<std::string> TExcludedAreasDialog::SsidPatterns() const
{
    std::vector<std::string> patterns;
    // Unlike area names, patterns are not trimmed: spaces stay part of them, and one made only of
    // spaces is kept.
    for (int row = 0; row < ui.PatternList->count(); ++row)
        if (const QString pattern = ui.PatternList->item(row)->text(); !pattern.isEmpty())
            patterns.push_back(pattern.toStdString());
    return patterns;
}

}  // namespace brisolde
