/*
 * Narrows and orders the access-point list for the view while the model behind it keeps its own
 * order. The setters store new filter values and invalidate the filter, after which the base class
 * asks filterAcceptsRow about the source rows again. Sorting goes through lessThan, which calls
 * Before in both directions and settles ties by source row. Both paths read the model's rows
 * directly, through the pointer that setSourceModel keeps.
 */
#include "selector_filter.h"

#include <algorithm>

#include "selector_model.h"

namespace brisolde {

QString FoldForSearch(const QString& text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (plain)
        return text;
    QString folded;
    // Compatibility decomposition splits "é" into "e" and a combining accent, which the loop then
    // drops. It also spells out a ligature such as "ﬁ" as "fi".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded;
}

SelectorFilter::SelectorFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void SelectorFilter::setSourceModel(QAbstractItemModel* model)
{
    // Set before the base call, because views that react to the model reset can already ask for
    // filtered rows. A model of another type gives null here: every row is then accepted and the
    // base class compares.
    model_ = qobject_cast<const SelectorModel*>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

// The default order is a sort by the SSID column that only tells names
// from none: the SSIDs never change, so ticks do not move rows.
void SelectorFilter::sort(int column, Qt::SortOrder order)
{
    defaultOrder_ = column < 0;
    if (defaultOrder_)
        QSortFilterProxyModel::sort(static_cast<int>(SelectorColumn::Ssid), Qt::AscendingOrder);
    else
        QSortFilterProxyModel::sort(column, order);
}

void SelectorFilter::SetFilterText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    searchText_ = FoldForSearch(text);
    invalidateFilter();
}

void SelectorFilter::SetAccessPointFilters(const AccessPointFilters& filters)
{
    if (filters == filters_)
        return;
    filters_ = filters;
    invalidateFilter();
}

std::vector<int> SelectorFilter::ShownModelRows() const
{
    std::vector<int> rows;
    const int count = rowCount();
    rows.reserve(static_cast<std::size_t>(count));
    // The count is taken after filtering, so rejected rows never appear in the result.
    for (int row = 0; row < count; ++row)
        rows.push_back(mapToSource(index(row, 0)).row());
    return rows;
}

bool SelectorFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!Narrows() || !model_)
        return true;
    const SelectorRow& row = model_->Rows()[static_cast<std::size_t>(sourceRow)];
    // Either match is enough. Both are made with the folded text, since SearchSsid is folded as
    // well.
    if (!text_.isEmpty() && !row.SearchSsid.contains(searchText_, Qt::CaseInsensitive)
        && !row.Mac.contains(searchText_, Qt::CaseInsensitive))
        return false;
    return PassesFilters(filters_, row.Traits);
}

bool SelectorFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!model_)
        return QSortFilterProxyModel::lessThan(left, right);
    // Rows that compare equal keep the list's order whichever way the
    // column sorts, and whatever order the view showed before; a descending
    // sort asks with its rows swapped.
    const auto l = static_cast<std::size_t>(left.row());
    const auto r = static_cast<std::size_t>(right.row());
    if (Before(l, r, left.column()))
        return true;
    if (Before(r, l, left.column()))
        return false;
    // With equal rows 2 and 5, a descending sort asks about (5, 2); 5 > 2 answers true, so row 2
    // still comes first.
    return sortOrder() == Qt::AscendingOrder ? l < r : l > r;
}

bool SelectorFilter::Before(std::size_t l, std::size_t r, int column) const
{
    const SelectorRow& a = model_->Rows()[l];
    const SelectorRow& b = model_->Rows()[r];
    if (defaultOrder_)
        return !a.Ssid.isEmpty() && b.Ssid.isEmpty();
    switch (static_cast<SelectorColumn>(column)) {
    case SelectorColumn::Tick:
        return model_->Items()[l].Checked < model_->Items()[r].Checked;
    case SelectorColumn::Mac:
        return a.Mac.compare(b.Mac, Qt::CaseInsensitive) < 0;
    // Unknown channels are 0 and so lead an ascending sort.
    case SelectorColumn::Channel:
        return a.Channel < b.Channel;
    case SelectorColumn::Ssid:
        return a.Ssid.compare(b.Ssid, Qt::CaseInsensitive) < 0;
    case SelectorColumn::Security:
        return a.Traits.Security < b.Traits.Security;
    case SelectorColumn::Observations:
        return a.Observations < b.Observations;
    case SelectorColumn::BestDbm:
        // An unknown signal sorts below every known one.
        return a.Traits.StrongestDbm < b.Traits.StrongestDbm;
    }
    return false;
}

}  // namespace brisolde
