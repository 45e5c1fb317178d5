// The system-health window's frames, on the offscreen platform at device pixel ratio 1.
//
//   firstShow: from HealthWindow::show() (the window made, laid out for a report of six
//     speakers and five issues, and shown) to the end of its first painted frame. The first
//     iteration is the program's first opening (fonts, symbols and styles cold) and is
//     reported as the counter cold_ms; later iterations make a new window each time.
//   newReport32/0: a report with 32 speakers and 10 issues arrives at an open window that
//     showed six speakers: 32 rows made, the window fitted, laid out and painted.
//   newReport32/1: the same household checked again a minute later (every latency changed):
//     the rows are updated in place and only what changed is painted.
// Time runs from the call to the end of the first frame painted after it (events processed
// until the window's view has painted).
// Goals: first frame within 50 ms of show(); a new report laid out and painted within 8 ms.
#include "core/Tasks.h"
#include "health/HealthCheck.h"
#include "platform/SettingsStore.h"
#include "support/Await.h"
#include "ui/health/HealthView.h"
#include "ui/health/HealthWindow.h"

#include "ui/health/HealthSamples.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Counts the paints of one widget.
class PaintCount : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Processes events until `watch` has counted a paint more than `before`.
void untilPainted(const PaintCount& watch, int before) {
    while (watch.paints <= before)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The paint is delivered inside the frame; let the frame end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A health check whose report is the sample one.
struct Checked {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<HealthCheck> health;
    QObject never;
    bool first = true;
    bool holdLater;

    // `holdLater`: checks after the first wait for ever (the window shows a running check);
    // else every check ends at once.
    explicit Checked(bool holdLater) : holdLater(holdLater) {
        settings = std::make_unique<SettingsStore>(dir.path() + u"/settings.json"_s);
        HealthCheck::Probes probes;
        probes.system = [this](QStringList) -> QCoro::Task<std::optional<Probe::System>> {
            if (!first && this->holdLater)
                co_await qCoro(&never, &QObject::objectNameChanged);
            first = false;
            Probe::System system;
            system.host = u"127.0.0.1"_s;
            system.household = u"H"_s;
            for (const HealthSpeaker& s : health_samples::troubled().speakers)
                system.topology.devices.append({s.id,
                                                {{u"UUID"_s, s.id},
                                                 {u"ZoneName"_s, s.name},
                                                 {u"Location"_s, u"http://127.0.0.1:1400/x.xml"_s}}});
            co_return system;
        };
        probes.speaker = [](QString) -> QCoro::Task<std::optional<Probe::Answer>> {
            Probe::Answer answer;
            answer.latency = 0.03;
            co_return answer;
        };
        probes.update = [](QString) -> QCoro::Task<std::optional<HealthUpdate>> { co_return std::nullopt; };
        probes.mac = [](bool) -> QCoro::Task<MacNetwork> { co_return health_samples::troubled().mac; };
        health = std::make_unique<HealthCheck>(nullptr, *settings, probes);
        test::run(health->check(false));
    }
};

void firstShow(benchmark::State& state) {
    bool cold = true;
    for (auto _ : state) {
        state.PauseTiming();
        Checked checked(true);
        auto window = std::make_unique<HealthWindow>();
        PaintCount watch;
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        window->show(*checked.health, {u"1.4"_s, false, {}});
        window->view()->installEventFilter(&watch);
        untilPainted(watch, 0);
        if (cold)
            state.counters["cold_ms"] = wall.nsecsElapsed() / 1e6;
        cold = false;
        state.PauseTiming();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void newReport32(benchmark::State& state) {
    const bool sameHousehold = state.range(0) == 1;
    // The check that show() starts ends at once, so no spinner turns while frames are timed.
    Checked checked(false);
    HealthWindow window;
    window.show(*checked.health, {u"1.4"_s, false, {}});
    PaintCount watch;
    window.view()->installEventFilter(&watch);
    untilPainted(watch, 0);
    HealthReport large = health_samples::largest();
    double slowest = 0;
    if (sameHousehold) {
        window.view()->setReport(large);
        untilPainted(watch, watch.paints);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (sameHousehold) {
            for (HealthSpeaker& speaker : large.speakers)
                speaker.latency = *speaker.latency + 0.001;
            large.checkedAt = large.checkedAt.addSecs(60);
        } else {
            window.view()->setReport(health_samples::troubled());
            untilPainted(watch, watch.paints);
        }
        const int before = watch.paints;
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        window.view()->setReport(large);
        untilPainted(watch, before);
        slowest = std::max(slowest, wall.nsecsElapsed() / 1e6);
    }
    state.counters["slowest_ms"] = slowest;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"studio.quietforge.tamber.*.info=false"_s);
    benchmark::RegisterBenchmark("firstShow", firstShow)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("newReport32", newReport32)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
