#include "selector_model.h"

#include <utility>

namespace brisolde {

SelectorModel::SelectorModel(QObject* parent) : QAbstractListModel(parent) {}

int SelectorModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QString SelectorModel::DisplayText(int row) const
{
    const std::string& text = items_[static_cast<std::size_t>(row)].Text;
    const auto size = static_cast<qsizetype>(text.size());
    return utf8_ ? QString::fromUtf8(text.data(), size) : QString::fromLatin1(text.data(), size);
}

QVariant SelectorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(index.row());
    case Qt::CheckStateRole:
        return items_[static_cast<std::size_t>(index.row())].Checked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool SelectorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount())
        return false;
    items_[static_cast<std::size_t>(index.row())].Checked =
        value.value<Qt::CheckState>() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags SelectorModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void SelectorModel::SetItems(SelectorList items, bool utf8)
{
    beginResetModel();
    items_ = std::move(items);
    utf8_ = utf8;
    endResetModel();
}

void SelectorModel::CheckAllItems(bool checked)
{
    brisolde::CheckAllItems(items_, checked);
    if (!items_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

}  // namespace brisolde
