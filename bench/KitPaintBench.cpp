// Paint time of each kit control at device pixel ratio 1 and 2 (one paint of the widget into an
// image of its size, as a frame of an animation costs), and the cover cache's hit path.
// Goal: no control above 0.5 ms per paint at ratio 2.
#include "ui/kit/Artwork.h"
#include "ui/kit/Bilinear.h"
#include "ui/kit/BlurFade.h"
#include "ui/kit/CoverImage.h"
#include "ui/kit/EditableName.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/SoundToggle.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/StepButton.h"
#include "ui/kit/TVArtwork.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Tile.h"
#include "ui/kit/Tooltip.h"
#include "ui/kit/VisualEffectSurface.h"
#include "ui/kit/VolumeSlider.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Every control gets this as its parent. It is made once, on the first call, and never deleted. It
// gives the controls the dark palette and a 400 × 200 parent to lay out in.
QWidget& root() {
    static QWidget* widget = [] {
        auto* w = new QWidget;
        w->setPalette(Ink::palette(Scheme::Dark));
        w->resize(400, 200);
        return w;
    }();
    return *widget;
}

// Takes ownership of `widget` and deletes it after the timed loop. The device pixel ratio comes
// from the benchmark argument, which is 1 or 2.
void paintLoop(benchmark::State& state, QWidget* widget) {
    const double ratio = static_cast<double>(state.range(0));
    widget->setParent(&root());
    // 100 × 30 and 640 × 480 are the sizes Qt gives a child or a window that nobody resized. Those
    // sizes and an empty one fall back to the size hint, while a caller's own size such as the
    // tile's 344 × 124 stays. A caller that picked exactly 100 × 30 would lose its size.
    if (widget->size().isEmpty() || widget->size() == QSize(100, 30) || widget->size() == QSize(640, 480))
        widget->resize(widget->sizeHint());
    widget->show();
    // The image is sized in device pixels, so the 260 × 34 slider at ratio 2 gets a 520 × 68
    // image. The ratio on the image lets the widget paint in its own logical coordinates.
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    widget->render(&image); // warm caches once, as the second frame of an animation finds them
    for (auto _ : state) {
        // Clearing the image makes every frame start from transparent, as a fresh frame would.
        // Rendering with only DrawChildren leaves out the window background, so the time is the
        // widget's own painting and its children's.
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    // The widget is destroyed only after the timed loop, so the delete is not counted.
    delete widget;
}

void BM_Tile(benchmark::State& state) {
    auto* tile = new Tile;
    tile->resize(344, 124);
    paintLoop(state, tile);
}

void BM_VolumeSlider(benchmark::State& state) {
    auto* slider = new VolumeSlider(34);
    slider->resize(260, 34);
    slider->setValue(28);
    paintLoop(state, slider);
}

void BM_StepButton(benchmark::State& state) {
    paintLoop(state, new StepButton(QStringLiteral("plus")));
}

void BM_SoundToggle(benchmark::State& state) {
    auto* toggle = new SoundToggle(QStringLiteral("moon.fill"), QStringLiteral("Nachtmodus"));
    toggle->setOn(true);
    paintLoop(state, toggle);
}

void BM_EditableName(benchmark::State& state) {
    auto* name = new EditableName;
    name->setFont(Type::font(TextStyle::Body, QFont::DemiBold));
    name->setName(QStringLiteral("Wohnzimmer + 1"));
    paintLoop(state, name);
}

void BM_KeyCap(benchmark::State& state) {
    auto* cap = new KeyCap;
    cap->setSymbols({QStringLiteral("command"), QStringLiteral("arrow.left.arrow.right")});
    paintLoop(state, cap);
}

void BM_StatusDot(benchmark::State& state) {
    paintLoop(state, new StatusDot(StatusLevel::Warning, 10));
}

void BM_Tooltip(benchmark::State& state) {
    auto* tip = new Tooltip(QStringLiteral("Sleep-Timer"));
    tip->appear(false);
    paintLoop(state, tip);
}

void BM_Artwork(benchmark::State& state) {
    const QUrl url(QStringLiteral("http://bench.invalid/cover.png"));
    // The picture is stored under the URL before the artwork asks for it, so the artwork paints a
    // stored picture and never depends on the unreachable address.
    CoverImage::store(url, Artwork::demoPicture().scaled(640, 640));
    auto* art = new Artwork(38);
    art->setUrl(url);
    paintLoop(state, art);
}

void BM_TVArtwork(benchmark::State& state) {
    paintLoop(state, new TVArtwork(38));
}

void BM_Surface(benchmark::State& state) {
    auto* surface = new VisualEffectSurface(28);
    surface->resize(360, 300);
    paintLoop(state, surface);
}

// One frame of a blur-and-fade transition of a subtitle line halfway through.
void BM_BlurFadeLine(benchmark::State& state) {
    auto* line = new QLabel(QStringLiteral("Late Summer – The Quiet Rooms"));
    line->setFont(Type::font(TextStyle::Caption));
    line->resize(200, 14);
    auto* effect = new BlurFade(6);
    effect->setProgress(0.5);
    line->setGraphicsEffect(effect);
    paintLoop(state, line);
}

// A picture shown again (a group switch, the volume display): the cache lookup and the show.
void BM_CoverCacheHit(benchmark::State& state) {
    const QUrl a(QStringLiteral("http://bench.invalid/a.png")),
        b(QStringLiteral("http://bench.invalid/b.png"));
    CoverImage::store(a, Artwork::demoPicture());
    CoverImage::store(b, Artwork::demoPicture().mirrored());
    CoverImage cover;
    // Alternating between the two stored URLs makes every iteration change the picture instead of
    // setting the one already shown.
    bool flip = false;
    for (auto _ : state) {
        cover.setUrl(flip ? a : b);
        flip = !flip;
        // Reading the shown image's bits keeps the lookup's result in use, so it can't be dropped
        // as unused work.
        benchmark::DoNotOptimize(cover.shown().constBits());
    }
}

// A blurred backdrop enlarged into a frame of the onboarding tile's band (688 × 460 device
// pixels from 101 × 65 at ratio 2), by the kit's pass (argument 0) or the painter's smooth
// transform (argument 1) for comparison.
void BM_BilinearUpscale(benchmark::State& state) {
    QImage source(101, 65, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qPremultiply(qRgba(40, 90, 200, (x * 7 + y * 3) % 19)));
    QImage frame(688, 460, QImage::Format_ARGB32_Premultiplied);
    // The target is eight times the source (101 × 8 = 808, 65 × 8 = 520) and hangs 60 pixels past
    // each side and 0.4 below the top. The frame crops it to 688 × 460 and the scale starts at a
    // fractional offset.
    const QRectF target(-60, 0.4, 808, 520);
    const bool painter = state.range(0) == 1;
    for (auto _ : state) {
        if (painter) {
            QPainter p(&frame);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Source mode overwrites instead of blending, so what the previous iteration left in
            // the frame doesn't change the work.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(target, source);
        } else {
            Bilinear::scaleInto(frame, target, source);
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
}

} // namespace

// Each Arg becomes state.range(0). For the upscale it picks the kit's pass (0) or the painter (1);
// for the controls it is the device pixel ratio.
BENCHMARK(BM_BilinearUpscale)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tile)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VolumeSlider)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepButton)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundToggle)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditableName)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyCap)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusDot)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tooltip)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Artwork)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TVArtwork)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Surface)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlurFadeLine)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoverCacheHit)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
