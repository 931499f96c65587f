#pragma once

#include <QDialog>
#include <QString>

#include "ui_base_map_dialog.h"

namespace brisolde {

// View > Base map...: the tile server's URL and the credit its tiles carry.
// OK takes an empty URL (no base map) or a usable one.
class TBaseMapDialog : public QDialog {
    Q_OBJECT

public:
    explicit TBaseMapDialog(QWidget* parent = nullptr);

    ::Ui::TBaseMapDialog ui;

    void SetBaseMap(const QString& urlTemplate, const QString& attribution);
    QString UrlTemplate() const;
    // OpenStreetMap's credit for its tiles when none is given.
    QString Attribution() const;

private:
    void UpdateOkButton();
};

}  // namespace brisolde
