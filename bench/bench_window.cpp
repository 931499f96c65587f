// Opens a survey in the main window, as Open does, and prints the time from
// the command to a list that is filled and painted, the longest gap between
// two turns of the event loop meanwhile (how long the window could not
// paint), when the map has the survey, a few scroll jumps, and the map's
// redraw after a change of the point selection. Runs on the offscreen
// platform; settings go to a temporary folder.
//
//   brisolde-bench-window SURVEY [REPEATS]

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

#include "map_view.h"
#include "scripted_dialogs.h"
#include "sdi_main.h"
#include "settings_store.h"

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
    brisolde::RedirectSettings(settingsDir.path());

    brisolde::OpenOnlyDialogs dialogs({args.at(1)});
    brisolde::TSDIAppForm form(dialogs);
    form.show();
    QApplication::processEvents();

    // A timer that fires on every turn of the event loop it can get: the gap
    // between two of its ticks is the time the loop was held up.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    qint64 longestGap = 0;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    });

    qint64 best = -1;
    qint64 worstGap = 0;
    // The window's widgets, found once outside the timed part.
    auto* fileOpen = form.findChild<QAction*>(QStringLiteral("FileOpen1"));
    auto* selectorBox = form.findChild<QTreeView*>(QStringLiteral("SelectorBox"));
    auto* map = form.findChild<brisolde::MapView*>(QStringLiteral("MapView"));
    auto* pointSelStrongest = form.findChild<QRadioButton*>(QStringLiteral("PointSelStrongest"));
    auto* pointSelAll = form.findChild<QRadioButton*>(QStringLiteral("PointSelAll"));
    auto* selectorItems = form.findChild<brisolde::SelectorModel*>(QStringLiteral("SelectorItems"));
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        longestGap = 0;
        lastTurn = clock.nsecsElapsed();
        turns.start();
        fileOpen->trigger();
        selectorBox->viewport()->repaint();
        QApplication::processEvents();
        const qint64 openMs = timer.elapsed();
        // The turn that paints the list ends the open.
        longestGap = std::max(longestGap, clock.nsecsElapsed() - lastTurn);
        const qint64 gapMs = longestGap / 1000000;

        // The map's data is made after the list is shown, and arrives with
        // the loop turning.
        longestGap = 0;
        while (form.MapPending())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        map->repaint();
        const qint64 mapReadyMs = timer.elapsed();
        longestGap = std::max(longestGap, clock.nsecsElapsed() - lastTurn);
        turns.stop();
        const qint64 mapGapMs = longestGap / 1000000;

        timer.restart();
        QScrollBar* bar = selectorBox->verticalScrollBar();
        for (int i = 1; i <= 50; ++i) {
            bar->setValue(bar->maximum() * i / 50);
            selectorBox->viewport()->repaint();
        }
        const qint64 scrollMs = timer.elapsed();

        // A change of the point selection redraws the map with the places of
        // the new one (on the window's thread).
        timer.restart();
        pointSelStrongest->click();
        map->repaint();
        const qint64 strongestMs = timer.elapsed();
        timer.restart();
        pointSelAll->click();
        map->repaint();
        const qint64 allMs = timer.elapsed();

        // The share of the open that describes the list's rows (on the worker).
        timer.restart();
        const brisolde::SelectorRows rows = brisolde::DescribeSelectorItems(form.LoadedSurvey(), selectorItems->Items());
        const qint64 describeMs = timer.elapsed();
        std::printf("open to painted list %lld ms (rows %lld ms), longest event-loop gap %lld ms (%d access points, "
                    "%d records); map drawn %lld ms after the command (longest gap meanwhile %lld ms); 50 scroll "
                    "jumps %lld ms; map to Strongest %lld ms, back to All %lld ms\n",
                    static_cast<long long>(openMs), static_cast<long long>(describeMs), static_cast<long long>(gapMs),
                    static_cast<int>(rows.size()), form.LoadedSurvey().PointCount, static_cast<long long>(mapReadyMs),
                    static_cast<long long>(mapGapMs), static_cast<long long>(scrollMs),
                    static_cast<long long>(strongestMs), static_cast<long long>(allMs));
        if (best < 0 || openMs < best)
            best = openMs;
        worstGap = std::max(worstGap, gapMs);
    }
    std::printf("best open %lld ms, worst event-loop gap %lld ms\n", static_cast<long long>(best),
                static_cast<long long>(worstGap));
    return 0;
}
