// Times the map pane with a survey of the size the program is built for: a
// full redraw (a change of ticks, painted), the access points given again
// (as a change of the point selection does), pan steps (a drag, painted after each move) and zoom steps
// (wheel notches about the pointer, painted after each), at the view that
// shows everything and three levels closer. The data are made here as
// brisolde-gen-survey makes its surveys: access points spread over a box of
// 0.4° by 0.4°, each heard in bursts around its place. Runs on the offscreen
// platform with no base map.
//
//   brisolde-bench-map [OBSERVATIONS] [ACCESS_POINTS] [--radii] [--ellipses] [--all] [--size=WxH] [--repeats=N]
//
// --radii gives every access point a radius (the Estimated selection);
// --ellipses does too, and draws every other one as an ellipse of 1.6 and
// 0.6 times the radius at a random bearing;
// --all draws every observation as an access point place (the All selection).

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_measure.h"
#include "map_view.h"
#include "scripted_dialogs.h"

namespace {

struct Survey {
    std::vector<brisolde::GeoPoint> Observations;
    brisolde::MapAccessPoints AccessPoints;
};

Survey MakeSurvey(long observations, long accessPoints, bool radii, bool ellipses, bool all)
{
    std::mt19937_64 rng(2004);
    // Apart, so that the survey with circles stays the same.
    std::mt19937_64 shapes(2005);
    std::uniform_real_distribution<float> bearing(0, 180);
    std::uniform_real_distribution<double> offset(-0.2, 0.2);
    std::uniform_int_distribution<int> security(0, 6);
    std::uniform_int_distribution<int> signal(5, 95);
    std::uniform_real_distribution<float> radius(15, 150);
    auto sized = [](brisolde::MapPlace& place, int signalValue) {
        place.SignalDbm = signalValue - 149;
        place.SizeCode = static_cast<std::uint8_t>(signalValue / 20);
    };
    Survey survey;
    brisolde::MapAccessPoints& points = survey.AccessPoints;
    std::vector<brisolde::MapPlace> places(static_cast<std::size_t>(accessPoints));
    for (long i = 0; i < accessPoints; ++i) {
        brisolde::MapPlace& place = places[static_cast<std::size_t>(i)];
        place.Position = {47.7 + offset(rng), -91.0 + offset(rng)};
        place.Security = static_cast<brisolde::SecurityClass>(security(rng));
        place.Id = static_cast<int>(i);
        sized(place, signal(rng));
        if (radii || ellipses)
            place.RadiusMetres = radius(rng);
        if (ellipses && i % 2 == 1) {
            place.SemiMinorMetres = 0.6f * place.RadiusMetres;
            place.RadiusMetres *= 1.6f;
            place.BearingDegrees = bearing(shapes);
        }
        points.Labels.push_back(QStringLiteral("network %1").arg(i));
        points.Ticked.push_back(true);
    }

    survey.Observations.reserve(static_cast<std::size_t>(observations));
    std::uniform_int_distribution<long> pick(0, accessPoints - 1);
    std::normal_distribution<double> jitter(0.0, 0.0004);
    long current = pick(rng);
    for (long i = 0; i < observations; ++i) {
        if (rng() % 8 == 0)
            current = pick(rng);
        const brisolde::MapPlace& heard =
            places[static_cast<std::size_t>((current + static_cast<long>(rng() % 5)) % accessPoints)];
        const brisolde::GeoPoint where{heard.Position.Latitude + jitter(rng), heard.Position.Longitude + jitter(rng)};
        survey.Observations.push_back(where);
        if (all) {
            brisolde::MapPlace observed = heard;
            observed.Position = where;
            sized(observed, signal(rng));
            points.Places.push_back(observed);
        }
    }
    if (!all)
        points.Places = std::move(places);
    return survey;
}

// Wall and CPU time of each step, in milliseconds.
struct Times {
    std::vector<double> Wall;
    std::vector<double> Cpu;
};

class Step {
public:
    Step() : wall_(Clock::now()), cpu_(ProcessCpuSeconds()) {}
    void AddTo(Times& times) const
    {
        times.Wall.push_back(Seconds(wall_, Clock::now()) * 1000);
        times.Cpu.push_back((ProcessCpuSeconds() - cpu_) * 1000);
    }

private:
    Clock::time_point wall_;
    double cpu_;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Print(const char* what, const Times& times)
{
    std::printf("  %-32s wall best %6.2f median %6.2f worst %6.2f ms; CPU median %6.2f ms (%zu)\n", what,
                *std::min_element(times.Wall.begin(), times.Wall.end()), Median(times.Wall),
                *std::max_element(times.Wall.begin(), times.Wall.end()), Median(times.Cpu), times.Wall.size());
}

void SendMouse(brisolde::MapView& view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

void SendWheel(brisolde::MapView& view, QPointF at, int delta)
{
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
}

// Pan and zoom steps from the view as it is now, each painted.
void TimeSteps(brisolde::MapView& view, int repeats)
{
    const QPointF middle(view.width() / 2.0, view.height() / 2.0);
    Times pan;
    for (int r = 0; r < repeats; ++r) {
        SendMouse(view, QEvent::MouseButtonPress, middle, Qt::LeftButton);
        for (int i = 1; i <= 40; ++i) {
            // Round and round: the view comes back to where it began.
            const QPointF at = middle + QPointF(60 * std::cos(i * 0.157), 60 * std::sin(i * 0.157));
            const Step step;
            SendMouse(view, QEvent::MouseMove, at, Qt::LeftButton);
            view.repaint();
            step.AddTo(pan);
        }
        SendMouse(view, QEvent::MouseButtonRelease, middle, Qt::NoButton);
        view.repaint();
    }
    Print("pan step (drag, painted)", pan);

    Times zoom;
    const QPointF pointer = middle + QPointF(37, -21);
    for (int r = 0; r < repeats * 10; ++r) {
        for (const int delta : {120, -120}) {
            const Step step;
            SendWheel(view, pointer, delta);
            view.repaint();
            step.AddTo(zoom);
        }
    }
    Print("zoom step (wheel, painted)", zoom);
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    long observations = 1000000;
    long accessPoints = 40000;
    bool radii = false;
    bool ellipses = false;
    bool all = false;
    QSize size(1000, 700);
    int repeats = 5;
    int number = 0;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg == QLatin1String("--radii")) {
            radii = true;
        } else if (arg == QLatin1String("--ellipses")) {
            ellipses = true;
        } else if (arg == QLatin1String("--all")) {
            all = true;
        } else if (arg.startsWith(QLatin1String("--size="))) {
            const QStringList parts = arg.mid(7).split(QLatin1Char('x'));
            size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (arg.startsWith(QLatin1String("--repeats="))) {
            repeats = std::max(1, arg.mid(10).toInt());
        } else if (number == 0) {
            observations = arg.toLong();
            ++number;
        } else {
            accessPoints = arg.toLong();
        }
    }
    if (observations < 1 || accessPoints < 1 || !size.isValid()) {
        std::fprintf(stderr, "usage: brisolde-bench-map [OBSERVATIONS] [ACCESS_POINTS] [--radii] [--ellipses] "
                             "[--all] [--size=WxH] [--repeats=N]\n");
        return 2;
    }

    const Survey survey = MakeSurvey(observations, accessPoints, radii, ellipses, all);
    brisolde::OpenOnlyDialogs dialogs({});
    brisolde::MapView view(dialogs);
    view.resize(size);
    view.show();
    QApplication::processEvents();

    Times given;
    const Step open;
    view.SetObservations(survey.Observations);
    view.SetAccessPoints(survey.AccessPoints);
    view.FitToData();
    view.repaint();
    open.AddTo(given);
    std::printf("%ld observations, %zu access point places%s, view %dx%d\n", observations,
                survey.AccessPoints.Places.size(),
                ellipses ? " with radii, half of them ellipses" : radii ? " with radii" : "", size.width(),
                size.height());
    Print("survey given and painted", given);

    // Every access point ticked, and each time one of them unticked.
    std::vector<bool> ticks(static_cast<std::size_t>(accessPoints), true);
    for (const int closer : {0, 3}) {
        view.FitToData();
        view.SetView(view.Zoom() + closer, view.Centre());
        view.repaint();
        std::printf("zoom %d (%s):\n", view.Zoom(), closer == 0 ? "Fit" : "Fit + 3");
        Times full;
        Times selection;
        for (int r = 0; r < repeats * 4; ++r) {
            const std::size_t flipped = static_cast<std::size_t>(r * 7919) % ticks.size();
            ticks[flipped] = !ticks[flipped];
            const Step step;
            view.SetTickedAccessPoints(ticks);
            view.repaint();
            step.AddTo(full);
        }
        for (int r = 0; r < repeats; ++r) {
            brisolde::MapAccessPoints again = survey.AccessPoints;
            const Step step;
            view.SetAccessPoints(std::move(again));
            view.repaint();
            step.AddTo(selection);
        }
        Print("full redraw (a tick changed)", full);
        Print("access points given again", selection);
        TimeSteps(view, repeats);
    }
    std::printf("peak memory %ld MiB\n", PeakKiB() / 1024);
    return 0;
}
