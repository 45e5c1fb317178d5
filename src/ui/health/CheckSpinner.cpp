/*
 * Animates a twelve-spoke spinner. setSpinning starts an endless one-second animation whose value
 * is snapped to whole spokes into phase_, and paintEvent draws the spokes with the darkest one at
 * that phase. Stopping deletes the animation and leaves the widget blank at its fixed size.
 */
#include "ui/health/CheckSpinner.h"

#include "ui/kit/Ink.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int spokes = 12;
}

CheckSpinner::CheckSpinner(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CheckSpinner::setSpinning(bool on) {
    // Asking for the current state does nothing, so a second start never makes a second animation.
    if (on == spinning_)
        return;
    spinning_ = on;
    if (on) {
        turn_ = new QVariantAnimation(this);
        turn_->setStartValue(0.0);
        turn_->setEndValue(1.0);
        turn_->setDuration(1000);
        // A loop count of -1 loops forever; DeleteWhenStopped frees the animation once it is
        // stopped, so only the pointer has to be cleared.
        turn_->setLoopCount(-1);
        connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // Whole spokes only: the picture changes twelve times a turn, not on every frame.
            const double stepped = std::floor(value.toDouble() * spokes) / spokes;
            if (stepped != phase_) {
                phase_ = stepped;
                update();
            }
        });
        turn_->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (turn_) {
        turn_->stop();
        turn_ = nullptr;
    }
    update();
}

void CheckSpinner::paintEvent(QPaintEvent*) {
    if (!spinning_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Scheme scheme = Ink::scheme(this);
    const QPointF centre = QRectF(rect()).center();
    const double outer = std::min(width(), height()) / 2.0;
    // A phase of 4/12 makes spoke 4 the lead; the spoke 11 places behind it gets alpha 0.85 − 0.6
    // = 0.25.
    const int lead = int(std::lround(phase_ * spokes)) % spokes;
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // The leading spoke is darkest; the ones behind it fade.
        const int behind = (lead - spoke + spokes) % spokes;
        const double alpha = 0.85 - 0.6 * behind / double(spokes - 1);
        painter.save();
        painter.translate(centre);
        painter.rotate(spoke * 360.0 / spokes);
        painter.setPen(QPen(Ink::primary(scheme, alpha), 1.6, Qt::SolidLine, Qt::RoundCap));
        // Each spoke runs from 45% to 90% of half the smaller side.
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer * 0.9));
        painter.restore();
    }
}
