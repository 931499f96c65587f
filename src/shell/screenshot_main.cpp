// brisolde-screenshot SURVEY... OUTPUT.png [--screen] [--size=WxH] [--format=NAME]
//
// Opens the surveys in the main window as one, unticks two access points and
// saves a picture of the window: a grab of the widget, or with --screen the
// whole screen (for a look at the real window under an X server). --size
// sets the window's size (default: the first start's), --format chooses the
// output format by its converter name (old, new, pcx5, kml, gpx). Settings
// go to a temporary folder, so the user's own are neither read nor changed.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <optional>

#include "about.h"
#include "output_format.h"
#include "scripted_dialogs.h"
#include "sdi_main.h"
#include "settings_store.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisolde"));
    QStringList files;
    bool wholeScreen = false;
    QSize size;
    std::optional<brisolde::OutputFormat> format;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg == QLatin1String("--screen")) {
            wholeScreen = true;
        } else if (arg.startsWith(QLatin1String("--size="))) {
            const QStringList parts = arg.mid(7).split(QLatin1Char('x'));
            if (parts.size() == 2)
                size = QSize(parts.at(0).toInt(), parts.at(1).toInt());
        } else if (arg.startsWith(QLatin1String("--format="))) {
            format = brisolde::OutputFormatByName(arg.mid(9).toStdString());
            if (!format) {
                std::fprintf(stderr, "brisolde-screenshot: no format %s\n", arg.mid(9).toLocal8Bit().constData());
                return 2;
            }
        } else {
            files.append(arg);
        }
    }
    if (files.size() < 2) {
        std::fprintf(stderr,
                     "usage: brisolde-screenshot SURVEY... OUTPUT.png [--screen] [--size=WxH] [--format=NAME]\n");
        return 2;
    }
    const QString output = files.takeLast();

    QTemporaryDir settingsDir;
    brisolde::RedirectSettings(settingsDir.path());

    brisolde::OpenOnlyDialogs dialogs(files);
    brisolde::TSDIAppForm form(dialogs);
    form.move(40, 40);
    if (size.isValid())
        form.resize(size);
    form.show();
    if (format) {
        // As the user chooses it: the option panel follows.
        QComboBox* const box = form.findChild<QComboBox*>(QStringLiteral("OutputTypeBox"));
        box->setCurrentIndex(box->findData(static_cast<int>(*format)));
        form.OutputTypeBoxChange();
    }
    form.findChild<QAction*>(QStringLiteral("FileOpen1"))->trigger();
    // The map's data is made after the list is shown.
    while (form.MapPending())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    auto* items = form.findChild<brisolde::SelectorModel*>(QStringLiteral("SelectorItems"));
    for (int row : {2, 5}) {
        if (row < items->rowCount())
            items->setData(items->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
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
    if (!picture.save(output, "PNG")) {
        std::fprintf(stderr, "brisolde-screenshot: cannot write %s\n", output.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
