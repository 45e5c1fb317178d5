/*
 * Draws a ring of spokes with one brightest head and steps the head on a one-shot Clock timer that
 * schedules itself again only while the widget is visible. showEvent starts the chain, hideEvent
 * cancels it, and the destructor cancels any pending step so that no callback reaches a destroyed
 * widget.
 */
#include "ui/kit/Spinner.h"

#include "ui/kit/Ink.h"

#include <QPainter>

#include <cmath>
#include <numbers>

Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(diameter, diameter);
}

Spinner::~Spinner() {
    Clock::cancel(step_);
}

QSize Spinner::sizeHint() const {
    return {diameter_, diameter_};
}

double Spinner::spokeOpacity(int k, int head) {
    // How many steps the spoke lies behind the head.
    const int behind = ((head - k) % spokes + spokes) % spokes;
    return 1.0 - 0.75 * behind / (spokes - 1);
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    schedule();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Clock::cancel(step_);
    step_ = 0;
}

void Spinner::schedule() {
    // Cancelling first means repeated show events never leave two timers running.
    Clock::cancel(step_);
    step_ = Clock::schedule(stepEvery, this, [this] {
        // The id is cleared before any reschedule, so turning() reads false once the chain stops.
        step_ = 0;
        head_ = (head_ + 1) % spokes;
        update();
        if (isVisible())
            schedule();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Ink::color(InkLevel::Primary, Ink::scheme(this));
    const double r = diameter_ / 2.0;
    // The pen is 11% of the diameter, at least 1.5; a diameter of 16 gives 1.76.
    const double width = std::max(1.5, diameter_ * 0.11);
    const double inner = r * 0.45;
    // The outer end is pulled in by half the pen width, so the round cap stays inside the widget.
    const double outer = r - width / 2;
    painter.translate(r, r);
    for (int k = 0; k < spokes; ++k) {
        QColor colour = ink;
        colour.setAlphaF(ink.alphaF() * spokeOpacity(k, head_));
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        const double angle = 2 * std::numbers::pi * k / spokes;
        // Angle 0 gives (0, −1), straight up. Since y grows downward, rising angles run clockwise.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(direction * inner, direction * outer);
    }
}
