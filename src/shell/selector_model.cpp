/*
 * Turns an opened survey into display rows and serves them to Qt views as a table with a tick
 * column. DescribeSelectorItems builds one row per item, SetItems installs items and rows
 * together, and data() reads both by the same row number. The ticks live in the items; setData,
 * CheckAllItems and ChangeTicks alter them, adjust the running count of ticked items, and only
 * then emit signals, so a listener finds the count up to date.
 */
#include "selector_model.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "survey_point.h"
#include "selector_filter.h"
#include "survey_text.h"

namespace brisolde {

namespace {

// Text that fills its field has no terminating zero, so the length is bounded by the field's
// width: "ab" in a field of 4 bytes gives 2, "abcd" gives 4. The view points into the record and
// must not outlive it.
std::string_view FieldText(const char* field, std::size_t width)
{
    return {field, strnlen(field, width)};
}

bool IsNumberColumn(SelectorColumn column)
{
    return column == SelectorColumn::Channel || column == SelectorColumn::Observations
           || column == SelectorColumn::BestDbm;
}

}  // namespace

SelectorRows DescribeSelectorItems(const SurveyData& survey, const SelectorList& items)
{
    SelectorRows rows;
    rows.reserve(items.size());
    for (const SelectorItem& item : items) {
        // FirstRecord must be a valid position in this survey's table; it is not checked here.
        // MAC, SSID and channel come from this one record.
        const TSurveyPoint& first = survey.PointTable[static_cast<std::size_t>(item.FirstRecord)];
        SelectorRow& row = rows.emplace_back();
        row.Mac = DecodeSurveyText(FieldText(first.MAC, sizeof first.MAC));
        row.Ssid = DecodeSurveyText(FieldText(first.SSID, sizeof first.SSID));
        row.SearchSsid = FoldForSearch(row.Ssid);
        row.Channel = first.Channel;
        row.Observations = item.RecordCount;
        row.Traits = TraitsOf(item, survey.PointTable.get());
    }
    return rows;
}

QString SecurityText(SecurityClass security)
{
    const std::string_view name = SecurityName(security);
    // The length is passed along because a string_view need not end in a zero.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

SelectorModel::SelectorModel(QObject* parent) : QAbstractTableModel(parent) {}

int SelectorModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int SelectorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kSelectorColumnCount;
}

QVariant SelectorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kSelectorColumnCount)
        return {};
    const auto r = static_cast<std::size_t>(index.row());
    const SelectorRow& row = rows_[r];
    const auto column = static_cast<SelectorColumn>(index.column());
    // Other columns return an invalid value, which keeps views from drawing a check box there.
    if (role == Qt::CheckStateRole)
        return column == SelectorColumn::Tick ? QVariant(items_[r].Checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (IsNumberColumn(column) ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (column) {
    case SelectorColumn::Tick:
        return {};
    case SelectorColumn::Mac:
        return row.Mac;
    case SelectorColumn::Channel:
        // An unknown channel, 0, shows as an empty cell.
        return row.Channel != 0 ? QVariant(row.Channel) : QVariant();
    case SelectorColumn::Ssid:
        return row.Ssid;
    case SelectorColumn::Security:
        return SecurityText(row.Traits.Security);
    case SelectorColumn::Observations:
        return row.Observations;
    case SelectorColumn::BestDbm:
        return row.Traits.StrongestDbm ? QVariant(*row.Traits.StrongestDbm) : QVariant();
    }
    return {};
}

// Only the tick column can be changed, and only through the check state role. Setting the state a
// row already has returns true but emits nothing. Any value other than Qt::Checked, a partial
// check included, unticks the row.
bool SelectorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()
        || index.column() != static_cast<int>(SelectorColumn::Tick))
        return false;
    bool& checked = items_[static_cast<std::size_t>(index.row())].Checked;
    const bool wanted = value.value<Qt::CheckState>() == Qt::Checked;
    if (checked != wanted) {
        checked = wanted;
        checked_ = wanted ? checked_ + 1 : checked_ - 1;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit TicksChanged();
    }
    return true;
}

Qt::ItemFlags SelectorModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == static_cast<int>(SelectorColumn::Tick))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant SelectorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range are left to the base class, so the cast below sees
    // valid columns only.
    if (orientation != Qt::Horizontal || section < 0 || section >= kSelectorColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const auto column = static_cast<SelectorColumn>(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (IsNumberColumn(column) ? Qt::AlignRight : Qt::AlignLeft));
    // Counts and signals are looked at largest first.
    if (role == Qt::InitialSortOrderRole)
        return column == SelectorColumn::Observations || column == SelectorColumn::BestDbm ? Qt::DescendingOrder
                                                                                           : Qt::AscendingOrder;
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (column) {
    case SelectorColumn::Tick:
        return QString();
    case SelectorColumn::Mac:
        return QStringLiteral("MAC");
    case SelectorColumn::Channel:
        return QStringLiteral("Ch");
    case SelectorColumn::Ssid:
        return QStringLiteral("SSID");
    case SelectorColumn::Security:
        return QStringLiteral("Security");
    case SelectorColumn::Observations:
        return QStringLiteral("Obs.");
    case SelectorColumn::BestDbm:
        return QStringLiteral("Best dBm");
    }
    return {};
}

void SelectorModel::SetItems(SelectorList items, SelectorRows rows)
{
    beginResetModel();
    items_ = std::move(items);
    rows_ = std::move(rows);
    // data() indexes both vectors by the same row, so their sizes must agree. With 5 items and 3
    // rows, the last two rows become blank ones; surplus rows are dropped.
    rows_.resize(items_.size());
    // Items may arrive already ticked, so the count is taken anew.
    checked_ = static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](const SelectorItem& item) { return item.Checked; }));
    endResetModel();
    emit TicksChanged();
}

void SelectorModel::CheckAllItems(bool checked)
{
    // The qualified name reaches the free function; unqualified, it would find this member
    // instead.
    brisolde::CheckAllItems(items_, checked);
    checked_ = checked ? items_.size() : 0;
    // An empty list has no last row to name in the signal.
    if (!items_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    emit TicksChanged();
}

// The row numbers are not checked, so they must be valid. A row given twice is inverted twice and
// ends as it began, with the count still right.
void SelectorModel::ChangeTicks(const std::vector<int>& rows, TickChange change)
{
    if (rows.empty())
        return;
    // These start values let the first changed row set both ends, and last stays -1 when nothing
    // changes. Ticking rows 7, 2 and 5 with 2 already ticked gives first 5 and last 7.
    int first = rowCount();
    int last = -1;
    for (const int row : rows) {
        bool& checked = items_[static_cast<std::size_t>(row)].Checked;
        // Untick matches neither part and so yields false.
        const bool wanted = change == TickChange::Tick || (change == TickChange::Invert && !checked);
        if (checked == wanted)
            continue;
        checked = wanted;
        checked_ = wanted ? checked_ + 1 : checked_ - 1;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last < 0)
        return;
    // One signal spans the changed rows instead of one for each; rows between them that kept their
    // tick are merely read again.
    emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
    emit TicksChanged();
}

}  // namespace brisolde
