#include "ui/kit/ChangeFade.h"

#include "ui/kit/Motion.h"
#include "ui/kit/SectionReveal.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

ChangeFade::ChangeFade(QWidget* widget, const QPixmap& before)
    : widget_(widget), before_(before),
      beforeHeight_(int(std::lround(before.deviceIndependentSize().height()))) {}

QPixmap ChangeFade::picture(QWidget* widget) {
    const double ratio = widget->devicePixelRatioF();
    QPixmap pixmap((QSizeF(widget->size()) * ratio).toSize());
    if (pixmap.isNull())
        return pixmap;
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

ChangeFade* ChangeFade::run(QWidget* widget, const QPixmap& before, std::chrono::milliseconds duration,
                            const QEasingCurve& curve) {
    if (auto* running = qobject_cast<ChangeFade*>(widget->graphicsEffect())) {
        running->release();
        widget->setGraphicsEffect(nullptr);
    }
    if (widget->graphicsEffect() || before.isNull() || duration.count() <= 0)
        return nullptr;
    auto* effect = new ChangeFade(widget, before);
    widget->setGraphicsEffect(effect); // the widget owns it
    Motion::animate(effect, effect->animation_, 0, 1, duration, curve,
                    [effect](double p) { effect->step(p); });
    return effect;
}

void ChangeFade::step(double progress) {
    progress_ = progress;
    const int now = SectionReveal::naturalHeight(widget_);
    if (progress >= 1) {
        release();
        // Queued: removing the effect deletes the animation that is finishing.
        QPointer<QWidget> widget(widget_);
        QMetaObject::invokeMethod(
            this,
            [widget, this] {
                if (widget && widget->graphicsEffect() == this)
                    widget->setGraphicsEffect(nullptr);
            },
            Qt::QueuedConnection);
    } else if (now != beforeHeight_) {
        if (!held_) {
            minimum_ = widget_->minimumSize();
            maximum_ = widget_->maximumSize();
            held_ = true;
        }
        widget_->setFixedHeight(int(std::lround(beforeHeight_ + (now - beforeHeight_) * progress)));
    }
    update();
}

void ChangeFade::release() {
    if (!held_)
        return;
    widget_->setMinimumSize(minimum_);
    widget_->setMaximumSize(maximum_);
    held_ = false;
}

void ChangeFade::draw(QPainter* painter) {
    // Through the source pixmap, as every effect of the kit: the pass-through path misdraws
    // widgets nested two or more levels below the one being rendered.
    QPoint at;
    const QPixmap now = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::NoPad);
    if (progress_ >= 1 || now.isNull()) {
        if (!now.isNull())
            painter->drawPixmap(at, now);
        return;
    }
    const double ratio = now.devicePixelRatio();
    const QSizeF size = now.deviceIndependentSize().expandedTo(before_.deviceIndependentSize());
    QPixmap blend = faded(before_, size, ratio, 1 - progress_);
    {
        // The new look is faded on a layer of its own and then added at full strength: the
        // painter's plus mode at an opacity below 1 mixes towards the clamped sum, which takes
        // the alpha where both looks are opaque short of 1 and lets the ground show through.
        const QPixmap arriving = faded(now, size, ratio, progress_);
        QPainter layer(&blend);
        layer.setCompositionMode(QPainter::CompositionMode_Plus);
        layer.drawPixmap(QPointF(0, 0), arriving);
    }
    painter->drawPixmap(at, blend);
}

QPixmap ChangeFade::faded(const QPixmap& look, const QSizeF& size, double ratio, double opacity) {
    QPixmap out((size * ratio).toSize());
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setOpacity(opacity);
    painter.drawPixmap(QPointF(0, 0), look);
    return out;
}
