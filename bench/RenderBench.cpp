// Render mode's whole unfiltered run, the program started as a process writing into a
// temporary folder: its wall time (counter `wallS`) and the peak resident memory of the process
// (`peakRssMB`, from the kernel's accounting of the waited-for child). Goals: under 60 s on an
// 8-core machine, under 400 MB.
// Its two halves in process, at four pixels per point: `scene` builds and draws one frame of
// the playing panel on the main thread, `encode` turns that picture into PNG bytes (on a
// worker thread in a run).
#include "core/RenderMode.h"
#include "render/PngWriter.h"
#include "render/Renderer.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void wholeRun(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir out;
        QElapsedTimer clock;
        clock.start();
        const pid_t child = fork();
        if (child == 0) {
            setenv("TAMBER_RENDER", out.path().toLocal8Bit().constData(), 1);
            unsetenv("TAMBER_RENDER_ONLY");
            if (!freopen("/dev/null", "w", stdout))
                _exit(127);
            execl(TAMBER_PROGRAM, TAMBER_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the render run failed");
            return;
        }
        int files = 0;
        for (QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++files;
        state.counters["wallS"] = seconds;
        state.counters["peakRssMB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["cpuS"] = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
        state.counters["files"] = files;
    }
}

void scene(benchmark::State& state) {
    QTemporaryDir out;
    Renderer renderer(out.path());
    RenderMode::setActive();
    double t = 0;
    for (auto _ : state) {
        RenderMode::setTime(t += 1.0 / 30);
        benchmark::DoNotOptimize(renderer.scene(Scheme::Light, true, Renderer::playing(214), {}));
    }
    RenderMode::setTime(0);
}

void encode(benchmark::State& state) {
    QTemporaryDir out;
    QImage image;
    {
        Renderer renderer(out.path());
        RenderMode::setActive();
        RenderMode::setTime(2);
        image = renderer.scene(Scheme::Light, true, Renderer::playing(214), {});
        RenderMode::setTime(0);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PngWriter::encode(image));
    state.counters["pixels"] = image.width() * image.height();
}

} // namespace

BENCHMARK(wholeRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(scene)->Unit(benchmark::kMillisecond);
BENCHMARK(encode)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "4");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
