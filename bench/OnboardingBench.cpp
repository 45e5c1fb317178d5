// The onboarding stage on the discovery page (ripples and six springing chips) and on the music
// page (three orbiting apps, the note and the source label).
//
// stagePaint: one frame of the stage drawn into an image at device pixel ratio 1 or 2, the
// clock moved by one frame beat each time, so every frame is a new picture; counters give the
// mean and worst frame (main-thread CPU; the worst also in wall time, which a busy machine
// inflates) and the share of one core that painting at the beat's rate costs.
// openStageCpu: the stage shown in a panel-wide window for 5 s of real time with the real frame beat;
// the main thread's CPU over that time (run with QT_SCALE_FACTOR=2 for ratio 2).
// openPanelCpu: the whole open panel on the onboarding, as a first start shows it (the pages in
// the tile, the stage above them, on page 1 the waves behind), six rooms found, for 5 s of real
// time: the main thread's CPU and its slowest frame (run with QT_SCALE_FACTOR=2 for ratio 2).
// Both open cases also give the whole process's CPU: the raster engine hands large blends to
// helper threads, whose share the main thread's figure leaves out.
// Goals: under 5 % of one core at ratio 2, no frame over 8 ms.
#include "OnboardingPanel.h"
#include "core/Clock.h"
#include "household/Household.h"
#include "household/HouseholdKeys.h"
#include "support/HouseholdProbe.h"
#include "ui/kit/FrameBeat.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/PanelPresence.h"
#include "ui/onboarding/OnboardingStage.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/PanelView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace {

double cpuMillis(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double threadCpuMillis() {
    return cpuMillis(CLOCK_THREAD_CPUTIME_ID);
}

QIcon appIcon(const QColor& colour) {
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4, 4, 120, 120));
    return QIcon(pixmap);
}

void setUp(OnboardingStage& stage, int page) {
    stage.setPalette(Ink::palette(Scheme::Light));
    stage.resize(352, 150);
    stage.setSources({{QStringLiteral("Spotify"), appIcon(Qt::green), {}},
                      {QStringLiteral("Radio"), appIcon(Qt::red), {}},
                      {QStringLiteral("Podcasts"), appIcon(Qt::blue), {}}});
    QList<StageRoom> rooms;
    for (int i = 0; i < 6; ++i)
        rooms.append(
            {QStringLiteral("R%1").arg(i), QStringLiteral("Zimmer %1").arg(i), QStringLiteral("Era 100")});
    stage.setRooms(rooms);
    stage.setShortcut(QStringLiteral("Ctrl+Alt+S"), false);
    stage.setPage(page);
}

// Arguments: page, device pixel ratio.
void stagePaint(benchmark::State& state) {
    const int page = int(state.range(0));
    const double ratio = double(state.range(1));
    Clock::useManual();
    {
        OnboardingStage stage;
        setUp(stage, page);
        stage.show();
        Clock::advance(3s); // the page change and the chips' springs are over
        QImage image(QSize(352, 150) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        stage.render(&image, {}, {}, QWidget::DrawChildren); // caches warm, as after the first beat
        double worst = 0;
        double worstCpu = 0;
        double totalCpu = 0;
        long frames = 0;
        for (auto _ : state) {
            Clock::advance(FrameBeat::interval);
            image.fill(Qt::transparent);
            QElapsedTimer timer;
            timer.start();
            const double cpu = threadCpuMillis();
            stage.render(&image, {}, {}, QWidget::DrawChildren);
            const double cpuMs = threadCpuMillis() - cpu;
            worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
            worstCpu = std::max(worstCpu, cpuMs);
            totalCpu += cpuMs;
            ++frames;
        }
        const double meanCpu = frames ? totalCpu / double(frames) : 0;
        state.counters["mean_frame_cpu_ms"] = meanCpu;
        state.counters["worst_frame_cpu_ms"] = worstCpu;
        state.counters["worst_frame_wall_ms"] = worst;
        // Painting one frame per beat (30 a second) costs this share of one core.
        state.counters["cpu_percent_at_beat"] = meanCpu / double(FrameBeat::interval.count()) * 100;
    }
    Clock::useReal();
}

// Lets the event loop run for `settleMs`, then for 5 s of real time, and reports the main
// thread's share of one core over the 5 s as `main_cpu_percent`; returns those seconds.
double runAndMeasure(benchmark::State& state, int settleMs, const std::function<void()>& measuring = {}) {
    if (settleMs > 0) {
        QEventLoop settle;
        QTimer::singleShot(settleMs, &settle, &QEventLoop::quit);
        settle.exec();
    }
    if (measuring)
        measuring();
    const double cpuBefore = threadCpuMillis();
    const double processBefore = cpuMillis(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    state.counters["main_cpu_percent"] = (threadCpuMillis() - cpuBefore) / (seconds * 1000) * 100;
    state.counters["process_cpu_percent"] =
        (cpuMillis(CLOCK_PROCESS_CPUTIME_ID) - processBefore) / (seconds * 1000) * 100;
    return seconds;
}

// Argument: page.
void openStageCpu(benchmark::State& state) {
    const int page = int(state.range(0));
    for (auto _ : state) {
        // In a window of the panel's width, as the panel holds it (4 points in from each side).
        QWidget window;
        window.setPalette(Ink::palette(Scheme::Light));
        window.setAutoFillBackground(true);
        window.resize(360, 158);
        OnboardingStage stage(&window);
        setUp(stage, page);
        stage.move(4, 4);
        window.show();
        runAndMeasure(state, 3000); // the chips spring and the page change ends first
        state.counters["ratio"] = stage.devicePixelRatioF();
        state.counters["animating"] = stage.animating() ? 1 : 0;
    }
}

// Times each frame of a window: the update or expose event that paints and flushes it.
class FrameTimingApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        const bool frame = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose;
        if (!frame || timing_)
            return QApplication::notify(receiver, event);
        timing_ = true;
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadCpuMillis();
        const bool result = QApplication::notify(receiver, event);
        worstCpuMs = std::max(worstCpuMs, threadCpuMillis() - cpu);
        worstWallMs = std::max(worstWallMs, double(wall.nsecsElapsed()) / 1e6);
        ++frames;
        timing_ = false;
        return result;
    }
    void reset() {
        worstCpuMs = worstWallMs = 0;
        frames = 0;
    }
    double worstCpuMs = 0;
    double worstWallMs = 0;
    long frames = 0;

private:
    bool timing_ = false;
};

FrameTimingApp* timingApp() {
    return static_cast<FrameTimingApp*>(QCoreApplication::instance());
}

QList<SpeakerGroup> sixRooms() {
    QList<SpeakerGroup> groups;
    for (int i = 0; i < 6; ++i) {
        SpeakerGroup group;
        group.id = QStringLiteral("G%1").arg(i);
        group.coordinatorID = QStringLiteral("R%1").arg(i);
        Room room;
        room.id = group.coordinatorID;
        room.name = QStringLiteral("Zimmer %1").arg(i);
        group.rooms = {room};
        groups.append(group);
    }
    return groups;
}

// Argument: page.
void openPanelCpu(benchmark::State& state) {
    const int page = int(state.range(0));
    for (auto _ : state) {
        bench::OnboardingPanel first(sixRooms());
        first.pagesMade = [](OnboardingView* view) {
            view->setFirewallOn(false);
            view->setShortcut(QStringLiteral("Ctrl+Alt+S"), false);
        };
        PanelView panel(first.environment);
        panel.setPalette(Ink::palette(Scheme::Light));
        panel.show();
        first.focus.setOnboardingPage(page);
        // The page change and the chips' springs end before the frames count.
        const double seconds = runAndMeasure(state, 3000, [] { timingApp()->reset(); });
        state.counters["frames_per_s"] = double(timingApp()->frames) / seconds;
        state.counters["worst_frame_cpu_ms"] = timingApp()->worstCpuMs;
        state.counters["worst_frame_wall_ms"] = timingApp()->worstWallMs;
        state.counters["ratio"] = panel.devicePixelRatioF();
    }
}

// The floor under openStageCpu: a widget of the stage's size that only fills itself, repainted
// on the same frame beat in the same window.
void emptyFrameCpu(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window;
        window.setPalette(Ink::palette(Scheme::Light));
        window.setAutoFillBackground(true);
        window.resize(360, 158);
        QWidget plain(&window);
        plain.setGeometry(4, 4, 352, 150);
        window.show();
        const FrameBeat::Id beat = FrameBeat::listen(&plain, [&plain] { plain.update(); });
        runAndMeasure(state, 0);
        FrameBeat::stop(beat);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    FrameTimingApp app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("studio.quietforge.tamber.*.info=false"));
    benchmark::RegisterBenchmark("stagePaint", stagePaint)
        ->Args({0, 1})
        ->Args({0, 2})
        ->Args({1, 1})
        ->Args({1, 2})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("openStageCpu", openStageCpu)
        ->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("openPanelCpu", openPanelCpu)
        ->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("emptyFrameCpu", emptyFrameCpu)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
