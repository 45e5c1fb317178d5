/*
 * Builds the panel's top-level window and holds its single root view. The cut to shape and the
 * compositor tracking are left to a WindowShape, whose compositedChanged signal is forwarded
 * unchanged, and loss of focus reaches the owner through event() as deactivated().
 */
#include "app/Panel.h"

#include "app/WindowShape.h"

#include <QEvent>
#include <QVBoxLayout>

Panel::Panel(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Activation on show stays on, so the window takes the keyboard focus when shown and can later
    // lose it, which event() reports as deactivated().
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setWindowTitle(QStringLiteral("Tamber"));
    setObjectName(QStringLiteral("panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the owner sizes the window; the root view's wishes never resize it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    shape_ = new WindowShape(this);
    connect(shape_, &WindowShape::compositedChanged, this, &Panel::compositedChanged);
}

void Panel::setContent(QWidget* root) {
    if (content_)
        content_->deleteLater();
    content_ = root;
    layout()->addWidget(root);
}

void Panel::setCompositing(Compositing* compositing, double radius) {
    shape_->follow(compositing, radius);
}

bool Panel::composited() const {
    return shape_->composited();
}

bool Panel::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        emit deactivated();
    return QWidget::event(event);
}
