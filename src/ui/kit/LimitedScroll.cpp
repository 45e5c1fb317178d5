#include "ui/kit/LimitedScroll.h"

#include "ui/kit/Ink.h"

#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

LimitedScroll::LimitedScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Never squeezed below the height it asks for: what the shown height leaves out scrolls.
    content->setSizePolicy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    setWidget(content);
    // Nothing of the scroll area's own is painted: the content shows the ground behind it.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    applyScheme();
}

// A slim bar in the panel's ink, without arrows or track, instead of the desktop style's.
void LimitedScroll::applyScheme() {
    const QColor ink = Ink::primary(Ink::scheme(this), 0.28);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }"
            "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(ink.name(QColor::HexArgb)));
}

void LimitedScroll::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyScheme();
}

void LimitedScroll::setLimit(std::optional<int> height) {
    if (height)
        height = std::max(*height, 0);
    if (height == limit_)
        return;
    limit_ = height;
    updateGeometry();
}

void LimitedScroll::reveal(QWidget* part) {
    if (!part || !widget())
        return;
    // A part just moved or added has its place only once the content's layout has run.
    if (QLayout* layout = widget()->layout())
        layout->activate();
    if (!widget()->isAncestorOf(part))
        return;
    // As much of a tall part as fits, from its top: the top of a part is what names it (a row
    // above what it opened).
    const int top = part->mapTo(widget(), QPoint(0, 0)).y();
    const int shown = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value() || part->height() > shown)
        bar->setValue(top);
    else if (top + part->height() > bar->value() + shown)
        bar->setValue(top + part->height() - shown);
}

void LimitedScroll::keepInView(QWidget* part) {
    kept_ = part;
    reveal(part);
}

void LimitedScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (kept_ && event->size().height() != event->oldSize().height())
        reveal(kept_);
}

int LimitedScroll::contentHeight() const {
    return widget() ? widget()->sizeHint().height() : 0;
}

QSize LimitedScroll::sizeHint() const {
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    const int height = limit_ ? std::min(*limit_, content.height()) : content.height();
    return {content.width(), height};
}

QSize LimitedScroll::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

bool LimitedScroll::eventFilter(QObject* watched, QEvent* event) {
    // The content's wishes changed: so do this column's.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
