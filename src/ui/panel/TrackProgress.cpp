/*
 * Shows elapsed time, a bar and the track's length for a group. The position is projected forward
 * from the stored position and its timestamp while the state is "PLAYING", but at shownAt_, which
 * moves only on the one-second tick, on show and on setGroup, so repaints between ticks show the
 * same value. A left press on the bar copies the group into dragGroup_, and drag() sets dragging_
 * in seconds; moves update it, and the release seeks that group once. Hovering the bar or dragging
 * animates activeProgress_ toward 1, which thickens the bar and deepens the fill.
 */
#include "ui/panel/TrackProgress.h"

#include "core/RenderMode.h"
#include "household/Household.h"
#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/TextStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {
QFont labelFont() {
    return Type::system(10, QFont::Medium);
}
double clampFraction(double value) {
    // NaN comes from 0/0, with no length and position 0, and shows as an empty bar; an infinite
    // quotient clamps to 1.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}
} // namespace

TrackProgress::TrackProgress(Household* household, QWidget* parent) : QWidget(parent), household_(household) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // Moves over the row tell whether the pointer is on the bar or on a label.
    setMouseTracking(true);
    setVisible(false);
}

void TrackProgress::setGroup(const SpeakerGroup& group) {
    group_ = group;
    shownAt_ = RenderMode::now();
    // Hidden when the track has no length, so the row takes no space.
    setVisible(group.duration.has_value());
    update();
}

double TrackProgress::shownPosition(const SpeakerGroup& group, const QDateTime& now,
                                    std::optional<double> dragging) {
    if (dragging)
        return *dragging;
    const double length = group.duration.value_or(0);
    double p = group.position;
    if (group.state == QStringLiteral("PLAYING"))
        p += group.positionAt.msecsTo(now) / 1000.0;
    if (std::isnan(p))
        p = 0;
    // With no duration, length is 0, so the result is 0.
    return std::min(length, std::max(0.0, p));
}

QString TrackProgress::timeText(double seconds) {
    // NaN or infinity shows as 0:00; 65 gives "1:05" and 3725 gives "1:02:05".
    const qint64 s = std::isfinite(seconds) ? static_cast<qint64>(std::trunc(seconds)) : 0;
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QDateTime TrackProgress::shownNow() const {
    // The position counts on in steps of the one-second timeline (the panel repaints far more
    // often while the waves move behind the bar); a still is drawn for its own instant.
    if (RenderMode::active() || !shownAt_.isValid())
        return RenderMode::now();
    return shownAt_;
}

QString TrackProgress::elapsedText() const {
    return timeText(shownPosition(draggedGroup(), shownNow(), dragging_));
}

QString TrackProgress::lengthText() const {
    return timeText(group_.duration.value_or(0));
}

double TrackProgress::labelWidth(const QString& text) const {
    // Never narrower than minLabelWidth points; wider times push the bar inward.
    return std::max<double>(minLabelWidth, std::ceil(Type::tabularWidth(labelFont(), text)));
}

QRectF TrackProgress::barRect() const {
    const double left = labelWidth(elapsedText()) + spacing;
    const double right = labelWidth(lengthText()) + spacing;
    // The bar spans between the two labels with spacing on each side, and its width is kept at 0
    // or more in a narrow row.
    return QRectF(left, 0, std::max(0.0, width() - left - right), height);
}

QSize TrackProgress::sizeHint() const {
    // Two minimum labels, their two gaps and 40 points of bar: 2·26 + 2·8 + 40 = 108 wide and 12
    // high.
    return {2 * minLabelWidth + 2 * spacing + 40, height};
}

QSize TrackProgress::minimumSizeHint() const {
    return sizeHint();
}

void TrackProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Scheme scheme = Ink::scheme(this);
    const QString elapsed = elapsedText();
    const QString length = lengthText();
    const QColor labels = Ink::color(InkLevel::Secondary, scheme);
    const auto paintLabels = [&](QPainter& p) {
        const QFont font = labelFont();
        p.setPen(labels);
        const double leftWidth = labelWidth(elapsed);
        const double rightWidth = labelWidth(length);
        Type::drawTabular(p, QRectF(0, 0, leftWidth, height), Qt::AlignLeft | Qt::AlignVCenter, font,
                          elapsed);
        Type::drawTabular(p, QRectF(width() - rightWidth, 0, rightWidth, height),
                          Qt::AlignRight | Qt::AlignVCenter, font, length);
    };
    // Labels, track and fill change once a second (or as the bar is dragged), while what lies
    // behind them may repaint the row up to 30 times a second (the playing waves): the bar is
    // one layer, and on a translucent ground the labels go into one with it.
    const QRectF bar = barRect();
    // Grows from 3 to 5 points as activeProgress_ goes from 0 to 1, while the fill's alpha goes
    // from 0.55 to 0.90.
    const double h = 3 + 2 * activeProgress_;
    const double y = (height - h) / 2;
    const QColor track = Ink::primary(scheme, 0.12);
    const QColor filled = Ink::primary(scheme, 0.55 + 0.35 * activeProgress_);
    const double duration = draggedGroup().duration.value_or(0);
    // A zero duration makes this NaN or infinite; clampFraction turns those into 0 or 1.
    const double fraction = clampFraction(shownPosition(draggedGroup(), shownNow(), dragging_) / duration);
    // At least h wide, so at 0 the fill still shows as a round dot.
    const double fill = std::max(h, bar.width() * fraction);
    const auto paintBar = [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(track);
        p.drawRoundedRect(QRectF(bar.left(), y, bar.width(), h), h / 2, h / 2);
        p.setBrush(filled);
        p.drawRoundedRect(QRectF(bar.left(), y, fill, h), h / 2, h / 2);
    };
    LayerKey key;
    // Holds everything the bar's pixels depend on, so the cached layer is redrawn only when one of
    // them changes.
    key << h << bar.left() << bar.width() << fill << track << filled;
    if (LayerCache::keepsText(this)) {
        key << elapsed << length << labels;
        // Labels and bar are drawn into one cached layer, keyed on the texts and label colour as
        // well.
        layer_.draw(painter, QSizeF(width(), height), key, [&](QPainter& p) {
            paintLabels(p);
            paintBar(p);
        });
        return;
    }
    // Here the labels are painted directly on every paint, and only the bar comes from the cache.
    paintLabels(painter);
    layer_.draw(painter, QSizeF(width(), height), key, paintBar);
}

void TrackProgress::drag(double x) {
    const QRectF bar = barRect();
    // A zero-width bar gives NaN or infinity: NaN becomes 0 and the clamp handles infinity.
    double quotient = (x - bar.left()) / bar.width();
    if (std::isnan(quotient))
        quotient = 0;
    // In seconds: a press at the middle of the bar on a 200 s track gives 100.
    dragging_ = std::clamp(quotient, 0.0, 1.0) * draggedGroup().duration.value_or(0);
    setActiveLook();
    update();
}

void TrackProgress::mousePressEvent(QMouseEvent* event) {
    // Other buttons, and presses on the labels, go to QWidget and start no drag.
    if (event->button() != Qt::LeftButton || !barRect().contains(event->position()))
        return QWidget::mousePressEvent(event);
    // Copied before drag() so that draggedGroup() returns this group from now on.
    dragGroup_ = group_;
    drag(event->position().x());
}

const SpeakerGroup& TrackProgress::draggedGroup() const {
    return dragGroup_ ? *dragGroup_ : group_;
}

void TrackProgress::mouseMoveEvent(QMouseEvent* event) {
    setHovering(barRect().contains(event->position()));
    if (dragging_)
        drag(event->position().x());
}

void TrackProgress::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing other buttons leaves a drag going.
    if (event->button() != Qt::LeftButton)
        return;
    // The seek goes to the group the drag began on, even when another group is shown by now.
    if (dragging_ && household_)
        household_->seek(draggedGroup(), *dragging_);
    // The drag ends on any left release, whether or not a seek was sent.
    dragging_.reset();
    dragGroup_.reset();
    setActiveLook();
    update();
}

void TrackProgress::enterEvent(QEnterEvent* event) {
    setHovering(barRect().contains(event->position()));
}

void TrackProgress::leaveEvent(QEvent*) {
    setHovering(false);
}

void TrackProgress::setHovering(bool hovering) {
    // Only the bar (its whole 12-point height between the labels) counts, not the time labels.
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    setActiveLook();
}

void TrackProgress::setActiveLook() {
    const double target = active() ? 1 : 0;
    // Already animating toward the target, so nothing is restarted.
    if (activeAnimation_ && activeAnimation_->endValue().toDouble() == target &&
        activeAnimation_->state() == QAbstractAnimation::Running)
        return;
    // Already at the target with no animation heading there.
    if (activeProgress_ == target)
        return;
    Motion::animate(this, activeAnimation_, activeProgress_, target, Motion::tooltip, Motion::panelCurve(),
                    [this](double value) {
                        activeProgress_ = value;
                        update();
                    });
}

void TrackProgress::tick() {
    // Schedules the next step first, so the chain goes on until hideEvent cancels it.
    tick_ = Clock::schedule(1s, this, [this] { tick(); });
    shownAt_ = RenderMode::now();
    update();
}

void TrackProgress::showEvent(QShowEvent*) {
    shownAt_ = RenderMode::now();
    // Cancels any earlier chain so that repeated shows never run two.
    Clock::cancel(tick_);
    tick_ = Clock::schedule(1s, this, [this] { tick(); });
}

void TrackProgress::hideEvent(QHideEvent*) {
    Clock::cancel(tick_);
    tick_ = 0;
}
