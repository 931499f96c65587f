#pragma once

#include <QAbstractListModel>


#include "selector_list.h"
#include "text_encoding.h"

namespace brisolde {

// The access-point check list as a Qt model over the core's SelectorList:
// one checkable row per item, so that the view only asks for the rows it
// shows. Item texts stay the survey's bytes; they are decoded for display
// only.
class SelectorModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit SelectorModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const SelectorList& Items() const { return items_; }

    // Replaces every item. `utf8` says how the texts are shown: as UTF-8, or
    // else as Latin-1.
    void SetItems(SelectorList items, bool utf8);

    void CheckAllItems(bool checked);

    QString DisplayText(int row) const;

private:
    SelectorList items_;
    bool utf8_ = true;
};

}  // namespace brisolde
