/*
 * Insets the row's content by `reach`, so the caption stays inside the highlighted area while a
 * control can be added on the right through content(). Painting reads drawnFill, and each setKeyed
 * or hover change repaints.
 */
#include "ui/rooms/FooterRowFrame.h"

#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/OutsetItem.h"
#include "ui/rooms/InkLabel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

FooterRowFrame::FooterRowFrame(const QString& caption, std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
    // The content is at least 18 points high; the highlight reaches beyond it on every side.
    setMinimumHeight(18 + reach.top() + reach.bottom());
    content_ = new QHBoxLayout(this);
    content_->setContentsMargins(reach);
    content_->addWidget(new InkLabel(caption, TextStyle::Caption, 0.8, this));
    content_->addStretch(1);
}

void FooterRowFrame::addTo(QBoxLayout* column, FooterRowFrame* row) {
    // The outset matches the content margins set in the constructor, so the column lays out the
    // content only.
    OutsetItem::add(column, row, reach);
}

void FooterRowFrame::setKeyed(bool keyed) {
    if (keyed == keyed_)
        return;
    keyed_ = keyed;
    update();
}

void FooterRowFrame::paintEvent(QPaintEvent*) {
    Ink::fillRounded(this, drawnFill(), 8);
}

void FooterRowFrame::mouseReleaseEvent(QMouseEvent* event) {
    // The action runs only if the release lands inside the row, so dragging off before release
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
        action_();
}

void FooterRowFrame::setHovering(bool hovering) {
    hover_.set(hovering);
}

void FooterRowFrame::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void FooterRowFrame::leaveEvent(QEvent*) {
    setHovering(false);
}
