/*
 * A pop-up bubble. open sizes it to its content, puts it below or above the anchor using
 * ActionMenu's placement helpers, records which side it chose and where the arrow's tip lies,
 * moves the layout margin to the arrow's side, and masks the window to the outline. paintEvent
 * fills and strokes that same outline. resizeEvent keeps a bubble that opened above pinned at its
 * arrow tip and renews the mask, so the shape always matches the current size.
 */
#include "ui/kit/PopoverWindow.h"

#include "ui/kit/ActionMenu.h"
#include "ui/kit/Ink.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QColor surface(Scheme scheme) {
    return scheme == Scheme::Dark ? QColor(44, 44, 46) : QColor(246, 246, 246);
}
} // namespace

PopoverWindow::PopoverWindow(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    auto* layout = new QVBoxLayout(this);
    // Room for an arrow on top until open picks a side.
    layout->setContentsMargins(0, arrowHeight, 0, 0);
    // Takes the parent's scheme, so the content is drawn like the control it belongs to.
    if (parent)
        setPalette(Ink::palette(Ink::scheme(parent)));
}

void PopoverWindow::setContent(QWidget* content) {
    content->setParent(this);
    layout()->addWidget(content);
}

QPainterPath PopoverWindow::outline(QSizeF size, double arrowX, bool arrowBelow) {
    const double bodyTop = arrowBelow ? 0 : arrowHeight;
    // The body is the height less the arrow. It sits at 0 when the arrow is below, or at
    // arrowHeight when the arrow is on top.
    const QRectF body(0, bodyTop, size.width(), size.height() - arrowHeight);
    QPainterPath bubble;
    bubble.addRoundedRect(body, radius, radius);
    // The arrow stays clear of the rounded corners; its base overlaps the body by half a point.
    const double tip =
        std::clamp(arrowX, radius + arrowWidth / 2.0, size.width() - radius - arrowWidth / 2.0);
    const double tipY = arrowBelow ? size.height() : 0;
    const double baseY = arrowBelow ? body.bottom() - 0.5 : arrowHeight + 0.5;
    QPainterPath arrow;
    arrow.moveTo(tip - arrowWidth / 2.0, baseY);
    arrow.lineTo(tip, tipY);
    arrow.lineTo(tip + arrowWidth / 2.0, baseY);
    arrow.closeSubpath();
    return bubble.united(arrow);
}

void PopoverWindow::open(const QWidget* anchor) {
    adjustSize();
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const int centreX = button.x() + anchor->width() / 2;
    const QRect area = ActionMenu::screenArea(button.center());
    // The arrow's tip touches the control's edge.
    const int top = ActionMenu::besideAnchor(button, height(), 0, area);
    // A top above the control's own top means the bubble opened above it.
    above_ = top < button.top();
    layout()->setContentsMargins(0, above_ ? 0 : arrowHeight, 0, above_ ? arrowHeight : 0);
    const QPoint at = ActionMenu::keptOnScreen(QPoint(centreX - width() / 2, top), size(), area);
    tipY_ = above_ ? at.y() + height() : at.y();
    move(at);
    // Computed after keptOnScreen may have shifted the bubble. With centreX 50 and width 200 the
    // bubble would start at -50; if it is kept at 0, arrowX_ becomes 50 and the tip still points
    // at the control's centre.
    arrowX_ = centreX - at.x();
    updateMask();
    show();
}

void PopoverWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Scheme scheme = Ink::scheme(this);
    const QPainterPath shape = outline(QSizeF(size()), arrowX_, above_).translated(0.5, 0.5);
    painter.fillPath(shape, surface(scheme));
    painter.setPen(QPen(Ink::primary(scheme, 0.14), 1));
    // The stroke uses the size less one pixel, so the 1-pixel pen, offset by half a pixel, stays
    // inside the window.
    painter.drawPath(outline(QSizeF(size()) - QSizeF(1, 1), arrowX_, above_).translated(0.5, 0.5));
}

void PopoverWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Content that grows or shrinks moves the edge away from the control: the arrow's stays.
    if (above_)
        move(x(), tipY_ - height());
    updateMask();
}

void PopoverWindow::updateMask() {
    // A polygon mask has hard edges. Pixels outside the outline are cut from the window, not
    // blended.
    setMask(QRegion(outline(QSizeF(size()), arrowX_, above_).toFillPolygon().toPolygon()));
}
