// brisolde-screenshot SURVEY OUTPUT.png [--screen] [--size=WxH]
//
// Opens SURVEY in the main window, unticks two access points and saves a
// picture of the window: a grab of the widget, or with --screen the whole
// screen (for a look at the real window under an X server). --size sets the
// window's size (default: the first start's). Settings go to
// a temporary folder, so the user's own are neither read nor changed.

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWindow>

#include <cstdio>

#include "about.h"
#include "scripted_dialogs.h"
#include "sdi_main.h"
#include "settings_store.h"


int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisolde"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: brisolde-screenshot SURVEY OUTPUT.png [--screen] [--size=WxH]\n");
        return 2;
    }
    const bool wholeScreen = args.contains(QStringLiteral("--screen"));

    QTemporaryDir settingsDir;
    brisolde::RedirectSettings(settingsDir.path());

    brisolde::OpenOnlyDialogs dialogs(args.at(1));
    brisolde::TSDIAppForm form(dialogs);
    form.move(40, 40);
    for (const QString& arg : args) {
        if (arg.startsWith(QLatin1String("--size="))) {
            const QStringList parts = arg.mid(7).split(QLatin1Char('x'));
            if (parts.size() == 2)
                form.resize(parts.at(0).toInt(), parts.at(1).toInt());
        }
    }
    form.show();
    form.ui.FileOpen1->trigger();
    for (int row : {2, 5}) {
        if (row < form.SelectorItems->rowCount())
            form.SelectorItems->setData(form.SelectorItems->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
    }

    QPixmap picture;
    if (wholeScreen) {
        // Let the window manager map and paint the window first.
        for (int i = 0; i < 200 && !(form.windowHandle() && form.windowHandle()->isExposed()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        picture = QGuiApplication::primaryScreen()->grabWindow(0);
    } else {
        QApplication::processEvents();
        picture = form.grab();
    }
    if (!picture.save(args.at(2), "PNG")) {
        std::fprintf(stderr, "brisolde-screenshot: cannot write %s\n", args.at(2).toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
