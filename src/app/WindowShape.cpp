/*
 * Cuts a top-level window to a rounded region while no compositor is active, and clears the cut
 * while one is. follow() stores the shape and subscribes to the Compositing object's changed
 * signal. apply() then recomputes the state, refreshes the mask and emits compositedChanged only
 * when the state flips. The event filter asks for a recheck on each show and re-cuts on resize
 * while uncomposited.
 */
#include "app/WindowShape.h"

#include "platform/Compositing.h"

#include <QEvent>
#include <QPainterPath>
#include <QWidget>

WindowShape::WindowShape(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

void WindowShape::follow(Compositing* compositing, double radius, QMargins inset) {
    // Drops any earlier subscription, so calling follow() again leaves one connection, not two.
    if (compositing_)
        disconnect(compositing_, nullptr, this, nullptr);
    compositing_ = compositing;
    radius_ = radius;
    inset_ = inset;
    if (compositing_)
        connect(compositing_, &Compositing::changed, this, &WindowShape::apply);
    apply();
}

QRegion WindowShape::cut(QSize size, double radius, QMargins inset) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QRect(QPoint(0, 0), size).marginsRemoved(inset)), radius, radius);
    // The curved corners are flattened to a polygon and rounded to whole pixels, so the cut edge
    // is stair-stepped.
    return QRegion(shape.toFillPolygon().toPolygon());
}

void WindowShape::apply() {
    // A missing Compositing object counts as composited, so the window stays unmasked. composited_
    // starts true, so a first apply() with an active compositor emits nothing.
    const bool now = !compositing_ || compositing_->active();
    const bool changed = now != composited_;
    composited_ = now;
    updateMask();
    if (changed)
        emit compositedChanged(now);
}

void WindowShape::updateMask() {
    if (composited_)
        window_->clearMask();
    else
        window_->setMask(cut(window_->size(), radius_, inset_));
}

bool WindowShape::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // A compositor may have started or ended while the window was hidden.
        if (event->type() == QEvent::Show && compositing_)
            compositing_->recheck();
        else if (event->type() == QEvent::Resize && !composited_)
            updateMask();
    }
    return QObject::eventFilter(watched, event);
}
