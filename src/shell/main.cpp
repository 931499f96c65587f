// brisolde: the desktop program.

#include <QApplication>
#include <QIcon>

#include "about.h"
#include "dialog_service.h"
#include "sdi_main.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisolde"));
    QApplication::setApplicationVersion(QStringLiteral(BRISOLDE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("brisolde"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brisolde/brisolde.png")));

    const auto dialogs = brisolde::MakeQtDialogService();
    brisolde::TSDIAppForm form(*dialogs);
    auto* about = new brisolde::TAboutBox(&form);
    form.AboutBox = about;
    form.show();
    return QApplication::exec();
}
