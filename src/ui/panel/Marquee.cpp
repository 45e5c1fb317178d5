/*
 * Drives the scrolling cycle with two kinds of timers: Clock::schedule for the rest and for the
 * end of each slide, and FrameBeat for the steps in between. Every halt raises generation_, and
 * each scheduled callback carries the generation it was made for, so callbacks left from an
 * earlier cycle return without acting. Show, resize, font and reduce-motion changes all come back
 * through restart. Painting draws a cached text picture straight onto the widget at rest, or twice
 * onto an offscreen layer cut by a cached edge mask while scrolling.
 */
#include "ui/panel/Marquee.h"

#include "ui/kit/Symbols.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Widths in points of the leading and trailing fades that edgeMask draws.
constexpr double fadeInWidth = 8;
constexpr double fadeOut = 12;
// Room around the rasterised text for glyphs that reach beyond their advance.
constexpr double textMargin = 2;
} // namespace

Marquee::Marquee(const QString& text, double gap, double speed, QWidget* parent)
    : QWidget(parent), text_(text), gap_(gap), speed_(speed) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    measure();
}

Marquee::Plan Marquee::plan(double textWidth, double boxWidth, double gap, double speed, bool reduceMotion) {
    Plan out;
    // The one-point tolerance keeps a line that overhangs only by rounding from scrolling: text
    // 120 in a box of 119.5 gives 120 > 120.5, false, so it stands still. A box of zero width
    // never scrolls.
    out.scrolls = !reduceMotion && textWidth > boxWidth + 1 && boxWidth > 0;
    // With a speed of zero or below, scrolls stays true while distance and duration stay zero, and
    // the division by the speed is never reached.
    if (!out.scrolls || speed <= 0)
        return out;
    out.distance = textWidth + gap;
    // E.g. text 200, gap 40, speed 30 points per second: distance 240, duration 240 / 30 × 1000 =
    // 8000 ms.
    out.duration = std::chrono::milliseconds(std::llround(out.distance / speed * 1000));
    return out;
}

Marquee::Plan Marquee::plan() const {
    return plan(textWidth_, width(), gap_, speed_, reduceMotion_);
}

void Marquee::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void Marquee::setReduceMotion(bool on) {
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    // Restarting rather than repainting stops a running cycle when reduce motion turns on, and
    // starts one when it turns off.
    restart();
}

void Marquee::measure() {
    textWidth_ = fontMetrics().horizontalAdvance(text_);
    // The cached picture is dropped so the next paint rasterises it again at the new width.
    textImage_ = QImage();
    updateGeometry();
}

QSize Marquee::sizeHint() const {
    return {static_cast<int>(std::ceil(textWidth_)), fontMetrics().height()};
}

QSize Marquee::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void Marquee::resizeEvent(QResizeEvent*) {
    // Only a switch between fitting and scrolling restarts the cycle; a resize that keeps the line
    // scrolling lets the current pass finish with the distance taken at its start.
    if (plan().scrolls != scrolls_)
        restart();
}

void Marquee::changeEvent(QEvent* event) {
    // Both the measured width and the cached picture depend on the font.
    if (event->type() == QEvent::FontChange) {
        measure();
        restart();
    }
    QWidget::changeEvent(event);
}

void Marquee::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restart();
}

void Marquee::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    halt();
}

void Marquee::halt() {
    // Raising the generation makes every callback scheduled in an earlier cycle return without
    // effect.
    ++generation_;
    Clock::cancel(pending_);
    pending_ = 0;
    stopSliding();
    offset_ = 0;
}

void Marquee::restart() {
    halt();
    // scrolls_ is decided only here, and paintEvent goes by it, so both painting paths change
    // together with the timers.
    scrolls_ = plan().scrolls;
    update();
    // A line off screen (a closed panel) keeps no timer: it starts from rest when it shows.
    if (!scrolls_ || !isVisible())
        return;
    const quint64 generation = generation_;
    pending_ = Clock::schedule(rest, this, [this, generation] { slide(generation); });
}

void Marquee::stopSliding() {
    FrameBeat::stop(beat_);
    beat_ = 0;
}

void Marquee::slide(quint64 generation) {
    // A slide scheduled before the last halt does nothing.
    if (generation != generation_)
        return;
    // Distance and duration are taken once per pass, from the widths of this moment.
    const Plan now = plan();
    slideDistance_ = now.distance;
    slideDuration_ = now.duration;
    slideStart_ = Clock::monotonic();
    stopSliding();
    // The beat moves the text while the end timer below, set to the same duration, stops the beat,
    // puts the text back at rest and schedules the next slide after another rest.
    beat_ = FrameBeat::listen(this, [this] { step(); });
    pending_ = Clock::schedule(now.duration, this, [this, generation] {
        if (generation != generation_)
            return;
        stopSliding();
        // At the end of the slide the second copy stands where the first began, so the jump back
        // to offset 0 looks the same and is not seen.
        offset_ = 0;
        update();
        pending_ = Clock::schedule(rest, this, [this, generation] { slide(generation); });
    });
}

// Linear in time: the offset of this beat follows from the time since the slide began.
void Marquee::step() {
    const double elapsed = std::chrono::duration<double>(Clock::monotonic() - slideStart_).count();
    const double duration = std::chrono::duration<double>(slideDuration_).count();
    // Progress is held to 0..1 so a late beat never carries the text past one distance, and a zero
    // duration goes straight to the end. E.g. 2 s into an 8 s slide of 240 points: progress 0.25,
    // offset −60.
    const double progress = duration > 0 ? std::clamp(elapsed / duration, 0.0, 1.0) : 1.0;
    const double offset = -slideDistance_ * progress;
    if (offset == offset_)
        return;
    offset_ = offset;
    update();
}

const QImage& Marquee::textImage(double ratio, const QColor& colour) {
    // The picture is reused while ratio, font, colour and device height are all unchanged.
    if (!textImage_.isNull() && textImage_.devicePixelRatio() == ratio && textFont_ == font() &&
        textColour_ == colour.rgba() && textImage_.height() == static_cast<int>(std::ceil(height() * ratio)))
        return textImage_;
    // The text width plus the margin on each side, in device pixels: width 100 at ratio 2 gives
    // ceil(104 × 2) = 208.
    const QSize device(static_cast<int>(std::ceil((textWidth_ + 2 * textMargin) * ratio)),
                       static_cast<int>(std::ceil(height() * ratio)));
    textImage_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
    textImage_.setDevicePixelRatio(ratio);
    textImage_.fill(Qt::transparent);
    if (!textImage_.isNull()) {
        QPainter p(&textImage_);
        p.setFont(font());
        p.setPen(colour);
        // Centres the font's line height in the widget: height 20, font height 16, ascent 12 gives
        // a baseline of 2 + 12 = 14.
        const double baseline = (height() - fontMetrics().height()) / 2.0 + fontMetrics().ascent();
        p.drawText(QPointF(textMargin, baseline), text_);
    }
    textFont_ = font();
    textColour_ = colour.rgba();
    return textImage_;
}

const QImage& Marquee::edgeMask(const QSize& device, double ratio, bool fadeIn) {
    // Each of the two masks is rebuilt only when the frame size or ratio changes.
    QImage& mask = masks_[fadeIn ? 1 : 0];
    if (mask.size() == device && mask.devicePixelRatio() == ratio)
        return mask;
    mask = QImage(device, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::black);
    QPainter m(&mask);
    // Source mode writes the gradients' alpha over the opaque black instead of blending. Under
    // DestinationIn, black keeps the layer as it is and transparency clears it.
    m.setCompositionMode(QPainter::CompositionMode_Source);
    const double w = device.width() / ratio;
    const double h = device.height() / ratio;
    if (fadeIn) {
        QLinearGradient in(0, 0, fadeInWidth, 0);
        in.setColorAt(0, Qt::transparent);
        in.setColorAt(1, Qt::black);
        m.fillRect(QRectF(0, 0, fadeInWidth, h), in);
    }
    QLinearGradient out(w - fadeOut, 0, w, 0);
    out.setColorAt(0, Qt::black);
    out.setColorAt(1, Qt::transparent);
    m.fillRect(QRectF(w - fadeOut, 0, fadeOut, h), out);
    return mask;
}

void Marquee::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box = rect();
    const double ratio = Symbols::targetRatio(painter);
    const QSize device = (box.size() * ratio).toSize();
    if (device.isEmpty())
        return;
    // Snaps a point position to whole device pixels, then moves it left by the margin so the
    // glyphs land where unmargined text would. E.g. ratio 2, x −10.3: round(−20.6) / 2 = −10.5,
    // minus 2 gives −12.5.
    const auto at = [ratio](double x) { return std::round(x * ratio) / ratio - textMargin; };
    if (!scrolls_) {
        // At rest the title fits: its picture goes straight onto the target.
        painter.drawImage(
            QPointF(box.left() + at(offset_), box.top()),
            textImage(ratio, color_.isValid() ? color_ : palette().color(QPalette::WindowText)));
        return;
    }
    // The layer is reallocated only when the widget size or the ratio changes; it is cleared every
    // frame.
    if (layer_.size() != device || layer_.devicePixelRatio() != ratio) {
        layer_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        layer_.setDevicePixelRatio(ratio);
    }
    layer_.fill(Qt::transparent);
    {
        const QImage& text =
            textImage(ratio, color_.isValid() ? color_ : palette().color(QPalette::WindowText));
        // Whole device pixels: the text moves as it was rasterised.
        QPainter p(&layer_);
        p.drawImage(QPointF(at(offset_), 0), text);
        // The second copy trails the first by text width plus gap.
        p.drawImage(QPointF(at(offset_ + textWidth_ + gap_), 0), text);
        // The edge fades: out over the last 12 points always, in over the first 8 only while
        // the text is away from rest.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), edgeMask(device, ratio, offset_ != 0));
    }
    painter.drawImage(box.topLeft(), layer_);
}
