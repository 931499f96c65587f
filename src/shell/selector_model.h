#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "access_point_filter.h"
#include "selector_list.h"
#include "survey_data.h"

namespace brisolde {

// The columns of the access-point list.
enum class SelectorColumn {
    Tick,
    Mac,
    Channel,
    Ssid,
    Security,
    Observations,
    BestDbm,
};
inline constexpr int kSelectorColumnCount = 7;

// What the list shows of an item besides its tick, taken from the survey
// when it is opened (the run's first record, its count and strongest signal).
struct SelectorRow {
    QString Mac;
    QString Ssid;
    QString SearchSsid;  // the SSID as the filter compares it (FoldForSearch)
    int Channel = 0;  // 0: not known
    std::int32_t Observations = 0;
    // Its security, bands and best dBm (none where no observation has a signal).
    AccessPointTraits Traits;
};
using SelectorRows = std::vector<SelectorRow>;

// One row per item, from the records the items were made from. Runs off the
// GUI thread when a survey is opened.
SelectorRows DescribeSelectorItems(const SurveyData& survey, const SelectorList& items);

// The display text of a security class.
QString SecurityText(SecurityClass security);

// What a command does to the ticks of the rows it is given.
enum class TickChange { Tick, Untick, Invert };

// The access-point list as a Qt model over the core's SelectorList: one row
// per item, in the list's (the table's) order, which the export walks. A
// view sorts and filters through a proxy, never here. Item texts stay the
// survey's bytes; the rows hold their display texts.
class SelectorModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SelectorModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const SelectorList& Items() const { return items_; }
    const SelectorRows& Rows() const { return rows_; }
    std::size_t CheckedCount() const { return checked_; }

    // Replaces every item; `rows` describes them, one for one.
    void SetItems(SelectorList items, SelectorRows rows);

    void CheckAllItems(bool checked);
    // `rows` are rows of this model, in any order.
    void ChangeTicks(const std::vector<int>& rows, TickChange change);

signals:
    // Any tick changed, or the items were replaced.
    void TicksChanged();

private:
    SelectorList items_;
    SelectorRows rows_;
    std::size_t checked_ = 0;
};

}  // namespace brisolde
