#include "about.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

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
    connect(ui.OKButton, &QPushButton::clicked, this, &QDialog::accept);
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
