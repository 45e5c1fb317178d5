#include "ui/kit/PopoverWindow.h"

#include "ui/kit/ActionMenu.h"
#include "ui/kit/Ink.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QColor surface(Scheme scheme) {
    return scheme == Scheme::Dark ? QColor(44, 44, 46) : QColor(246, 246, 246);
}
} // namespace

PopoverWindow::PopoverWindow(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, arrowHeight, 0, 0);
    if (parent)
        setPalette(Ink::palette(Ink::scheme(parent)));
}

void PopoverWindow::setContent(QWidget* content) {
    content->setParent(this);
    layout()->addWidget(content);
}

QPainterPath PopoverWindow::outline(QSizeF size, double arrowX) {
    const QRectF body(0, arrowHeight, size.width(), size.height() - arrowHeight);
    QPainterPath bubble;
    bubble.addRoundedRect(body, radius, radius);
    // The arrow stays clear of the rounded corners.
    const double tip =
        std::clamp(arrowX, radius + arrowWidth / 2.0, size.width() - radius - arrowWidth / 2.0);
    QPainterPath arrow;
    arrow.moveTo(tip - arrowWidth / 2.0, arrowHeight + 0.5);
    arrow.lineTo(tip, 0);
    arrow.lineTo(tip + arrowWidth / 2.0, arrowHeight + 0.5);
    arrow.closeSubpath();
    return bubble.united(arrow);
}

void PopoverWindow::openBelow(const QWidget* anchor) {
    adjustSize();
    const QPoint centre = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    const QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area =
        screen ? screen->availableGeometry() : QRect(centre - QPoint(2000, 2000), QSize(4000, 4000));
    const QPoint at = ActionMenu::keptOnScreen(QPoint(centre.x() - width() / 2, centre.y()), size(), area);
    move(at);
    arrowX_ = centre.x() - at.x();
    updateMask();
    show();
}

void PopoverWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Scheme scheme = Ink::scheme(this);
    const QPainterPath shape = outline(QSizeF(size()), arrowX_).translated(0.5, 0.5);
    painter.fillPath(shape, surface(scheme));
    painter.setPen(QPen(Ink::primary(scheme, 0.14), 1));
    painter.drawPath(outline(QSizeF(size()) - QSizeF(1, 1), arrowX_).translated(0.5, 0.5));
}

void PopoverWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateMask();
}

void PopoverWindow::updateMask() {
    setMask(QRegion(outline(QSizeF(size()), arrowX_).toFillPolygon().toPolygon()));
}
