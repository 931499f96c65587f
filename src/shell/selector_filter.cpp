#include "selector_filter.h"

#include "selector_model.h"

namespace brisolde {

SelectorFilter::SelectorFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void SelectorFilter::setSourceModel(QAbstractItemModel* model)
{
    model_ = qobject_cast<const SelectorModel*>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

void SelectorFilter::SetFilterText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    invalidateFilter();
}

std::vector<int> SelectorFilter::ShownModelRows() const
{
    std::vector<int> rows;
    const int count = rowCount();
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        rows.push_back(mapToSource(index(row, 0)).row());
    return rows;
}

bool SelectorFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (text_.isEmpty() || !model_)
        return true;
    const SelectorRow& row = model_->Rows()[static_cast<std::size_t>(sourceRow)];
    return row.Ssid.contains(text_, Qt::CaseInsensitive) || row.Mac.contains(text_, Qt::CaseInsensitive);
}

bool SelectorFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!model_)
        return QSortFilterProxyModel::lessThan(left, right);
    const auto l = static_cast<std::size_t>(left.row());
    const auto r = static_cast<std::size_t>(right.row());
    const SelectorRow& a = model_->Rows()[l];
    const SelectorRow& b = model_->Rows()[r];
    switch (static_cast<SelectorColumn>(left.column())) {
    case SelectorColumn::Tick:
        return model_->Items()[l].Checked < model_->Items()[r].Checked;
    case SelectorColumn::Mac:
        return a.Mac.compare(b.Mac, Qt::CaseInsensitive) < 0;
    case SelectorColumn::Channel:
        return a.Channel < b.Channel;
    case SelectorColumn::Ssid:
        return a.Ssid.compare(b.Ssid, Qt::CaseInsensitive) < 0;
    case SelectorColumn::Security:
        return a.Security < b.Security;
    case SelectorColumn::Observations:
        return a.Observations < b.Observations;
    case SelectorColumn::BestDbm:
        // An unknown signal sorts below every known one.
        return a.BestDbm < b.BestDbm;
    }
    return false;
}

}  // namespace brisolde
