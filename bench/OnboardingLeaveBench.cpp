// What the onboarding holds and whether leaving it gives it back.
// - leaveFreesMemory: the panel's root view on the onboarding (offscreen, device pixel ratio 2)
//   is shown, walked through its four pages with frames drawn on each, and then left through
//   "Fertig"; the resident memory (VmRSS, after malloc_trim) is read before the onboarding is
//   built and after it is gone. The first round warms the program's shared caches (fonts,
//   glyphs, symbols); the counters are of later rounds: `heldMB` while the pages show,
//   `leftOverMB` after leaving (the goal: within 2 MB of before), and `growthPerRoundMB` over
//   ten rounds.
#include "OnboardingPanel.h"
#include "household/Household.h"
#include "household/HouseholdKeys.h"
#include "support/HouseholdProbe.h"
#include "support/ManualTime.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/PanelPresence.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/PanelView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace std::chrono_literals;

namespace {

double residentMB() {
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void drawFrame(QWidget& widget) {
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    benchmark::DoNotOptimize(image.constBits());
}

// One round: the panel on the onboarding, the four pages, "Fertig", the panel on the rooms.
// Returns the resident memory while the last page showed.
double walkThrough(test::ManualTime& time) {
    bench::OnboardingPanel first;
    PanelView* rootView = nullptr;
    first.pagesMade = [&rootView](OnboardingView* view) {
        QObject::connect(view, &OnboardingView::finished, view, [&rootView] { rootView->updateOnboarded(); });
    };
    PanelView panel(first.environment);
    rootView = &panel;
    panel.setPalette(Ink::palette(Scheme::Dark));
    panel.show();
    time.advance(500ms);
    for (int page = 0; page <= OnboardingView::lastPage; ++page) {
        first.focus.setOnboardingPage(page);
        for (int frame = 0; frame < 20; ++frame) {
            time.advance(33ms);
            drawFrame(panel);
        }
    }
    const double held = residentMB();
    auto* view = panel.findChild<OnboardingView*>();
    if (view)
        view->nextButton()->click();
    time.advance(1s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drawFrame(panel);
    return held;
}

void leaveFreesMemory(benchmark::State& state) {
    test::ManualTime time;
    walkThrough(time); // warms the shared caches
    for (auto _ : state) {
        const double before = residentMB();
        const double held = walkThrough(time);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double after = residentMB();
        for (int i = 0; i < 9; ++i)
            walkThrough(time);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double afterTen = residentMB();
        state.counters["beforeMB"] = before;
        state.counters["heldMB"] = held - before;
        state.counters["leftOverMB"] = after - before;
        state.counters["growthPerRoundMB"] = (afterTen - before) / 10.0;
    }
}
BENCHMARK(leaveFreesMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
