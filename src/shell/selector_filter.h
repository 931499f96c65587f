#pragma once

#include <QSortFilterProxyModel>
#include <QString>

#include <cstddef>
#include <vector>

#include "access_point_filter.h"

namespace brisolde {

class SelectorModel;

// A text as the filter compares it: accents and other combining marks
// dropped ("Café" gives "Cafe"); letter case is ignored where it compares.
QString FoldForSearch(const QString& text);

// What the list view shows of the access-point model: the rows whose SSID or
// MAC holds the filter text (letter case and accents ignored) and that pass
// the security, band and signal filters, sorted by the column whose
// header the user clicked. Unsorted (column -1), named networks come before
// hidden ones. Rows that compare equal keep the list's order. The model and
// its order, which the export walks, stay as they are.
class SelectorFilter final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit SelectorFilter(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model) override;
    // Column -1 gives the default order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void SetFilterText(const QString& text);
    const QString& FilterText() const { return text_; }
    void SetAccessPointFilters(const AccessPointFilters& filters);
    const AccessPointFilters& Filters() const { return filters_; }
    // Some filter is set: the view may show fewer rows than the model has.
    bool Narrows() const { return !text_.isEmpty() || filters_.AnySet(); }

    // The model rows the view shows, in no particular order.
    std::vector<int> ShownModelRows() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // Whether model row `l` comes before row `r` by `column`, ascending.
    bool Before(std::size_t l, std::size_t r, int column) const;

    const SelectorModel* model_ = nullptr;
    QString text_;
    QString searchText_;  // text_ folded
    AccessPointFilters filters_;
    bool defaultOrder_ = true;
};

}  // namespace brisolde
