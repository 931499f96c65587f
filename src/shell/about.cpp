#include "about.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>

#include <algorithm>

#include "sdi_main.h"

namespace brisolde {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    EnsureShellResources();
    ui.setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/brisolde/brisolde.png")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    ui.ProgramIcon->setPixmap(QIcon(QStringLiteral(":/brisolde/brisolde.png")).pixmap(32, 32));
    ui.ProductName->adjustSize();
    ui.Version->adjustSize();
    ui.Copyright->adjustSize();
    FitTextsToFont();
    connect(ui.OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::FitTextsToFont()
{
    // The texts are laid out for MS Sans Serif at 8 points, whose stand-ins
    // are often larger: each text gets the height it needs, the texts below
    // it move down, and the panel and the box grow by what no longer fits.
    int bottom = 0;
    for (QLabel* label : {ui.Copyright, ui.Comments, ui.Label1, ui.Label2}) {
        QRect box = label->geometry();
        if (!label->wordWrap())
            box.setWidth(std::max(box.width(), label->sizeHint().width()));
        const int needed = label->wordWrap() ? label->heightForWidth(box.width()) : label->sizeHint().height();
        box.moveTop(std::max(box.top(), bottom));
        box.setHeight(std::max(box.height(), needed));
        label->setGeometry(box);
        bottom = box.bottom() + 1;
    }
    constexpr int kPanelPadding = 8;
    const int grow = std::max(0, bottom + kPanelPadding - ui.Panel1->height());
    if (grow == 0)
        return;
    ui.Panel1->resize(ui.Panel1->width(), ui.Panel1->height() + grow);
    ui.OKButton->move(ui.OKButton->x(), ui.OKButton->y() + grow);
    setFixedSize(width(), height() + grow);
}

void TAboutBox::setVisible(bool visible)
{
    if (visible) {
        // Centred on the screen each time, not over the main window.
        const QWidget* anchor = parentWidget() ? parentWidget()->window() : this;
        const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        ui.OKButton->setFocus();
    }
    QDialog::setVisible(visible);
}

}  // namespace brisolde
