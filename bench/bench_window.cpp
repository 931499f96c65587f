// Opens a survey in the main window, as Open does, and prints the time from
// the command to a list that is filled and painted, and a few scroll jumps.
// Runs on the offscreen platform; settings go to a temporary folder.
//
//   brisolde-bench-window SURVEY [REPEATS]

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

#include "scripted_dialogs.h"
#include "sdi_main.h"


int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: brisolde-bench-window SURVEY [REPEATS]\n");
        return 2;
    }
    const int repeats = args.size() > 2 ? args.at(2).toInt() : 3;

    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    brisolde::OpenOnlyDialogs dialogs(args.at(1));
    brisolde::TSDIAppForm form(dialogs);
    form.show();
    QApplication::processEvents();

    qint64 best = -1;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        form.ui.FileOpen1->trigger();
        form.ui.SelectorBox->viewport()->repaint();
        QApplication::processEvents();
        const qint64 openMs = timer.elapsed();

        timer.restart();
        QScrollBar* bar = form.ui.SelectorBox->verticalScrollBar();
        for (int i = 1; i <= 50; ++i) {
            bar->setValue(bar->maximum() * i / 50);
            form.ui.SelectorBox->viewport()->repaint();
        }
        const qint64 scrollMs = timer.elapsed();
        std::printf("open to painted list %lld ms (%d access points, %d records); 50 scroll jumps %lld ms\n",
                    static_cast<long long>(openMs), form.SelectorItems->rowCount(), form.Survey.PointCount,
                    static_cast<long long>(scrollMs));
        if (best < 0 || openMs < best)
            best = openMs;
    }
    std::printf("best open %lld ms\n", static_cast<long long>(best));
    return 0;
}
