#include "app/Panel.h"

#include "platform/Compositing.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

Panel::Panel(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setWindowTitle(QStringLiteral("Tamber"));
    setObjectName(QStringLiteral("panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the owner sizes the window; the root view's wishes never resize it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

void Panel::setContent(QWidget* root) {
    if (content_)
        content_->deleteLater();
    content_ = root;
    layout()->addWidget(root);
}

void Panel::setCompositing(Compositing* compositing, double radius) {
    if (compositing_)
        disconnect(compositing_, nullptr, this, nullptr);
    compositing_ = compositing;
    radius_ = radius;
    if (compositing_)
        connect(compositing_, &Compositing::changed, this, &Panel::applyCompositing);
    applyCompositing();
}

void Panel::applyCompositing() {
    const bool now = !compositing_ || compositing_->active();
    const bool changed = now != composited_;
    composited_ = now;
    updateShape();
    if (changed)
        emit compositedChanged(now);
}

void Panel::updateShape() {
    if (composited_) {
        clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

bool Panel::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        emit deactivated();
    return QWidget::event(event);
}

void Panel::showEvent(QShowEvent* event) {
    // A compositor may have started or ended while the panel was closed.
    if (compositing_)
        compositing_->recheck();
    QWidget::showEvent(event);
}

void Panel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!composited_)
        updateShape();
}
