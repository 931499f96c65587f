#pragma once

#include <QDialog>

#include "ui_about.h"

namespace brisolde {

// The about box: product, version and purpose. Created once, shown modally
// as often as the user asks.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    ::Ui::TAboutBox ui;

    void setVisible(bool visible) override;

private:
    void FitTextsToFont();
};

}  // namespace brisolde
