#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "excluded_area.h"
#include "ui_excluded_areas_dialog.h"

namespace brisolde {

// File > Excluded areas...: the circles whose observations are left out and
// the SSID patterns whose access points are, both applied when surveys are
// read. Each number is checked as it is typed: a cell out of its range is
// marked and OK waits until every row is an area.
class TExcludedAreasDialog : public QDialog {
    Q_OBJECT

public:
    explicit TExcludedAreasDialog(QWidget* parent = nullptr);

    ::Ui::TExcludedAreasDialog ui;

    void SetExclusions(const std::vector<ExcludedArea>& areas, const std::vector<std::string>& patterns);
    // The rows, in order; call when every row is an area (OK is enabled).
    std::vector<ExcludedArea> Areas() const;
    // The patterns that are not empty, in order, as UTF-8.
    std::vector<std::string> SsidPatterns() const;

private:
    void AddAreaRow(const ExcludedArea& area);
    void AddPattern(const QString& pattern);
    // Marks the cells that hold no value of their range; OK follows.
    void CheckAreas();
};

}  // namespace brisolde
