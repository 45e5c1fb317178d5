/*
 * Draws a text button in one of two looks and sizes it to its text. measure() sets the content
 * size from the font, at construction and on every font change. paintContent draws the fill or the
 * accent text, plus the ring while the button has focus. clickByReturn lets Return and Enter press
 * it through keyPressEvent, and is static so other controls of the form can use it too.
 */
#include "ui/health/FormButton.h"

#include "ui/kit/Ink.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr double padX = 10;
constexpr double padY = 3;
} // namespace

FormButton::FormButton(const QString& text, Look look, TextStyle style, QWidget* parent)
    : PressableButton(parent), look_(look) {
    setText(text);
    setFont(Type::font(style, look == Look::Filled ? QFont::Medium : QFont::Normal));
    // Only links show the pointing hand.
    setCursor(look == Look::Link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Reached by Tab, not taken by a click.
    setFocusPolicy(Qt::TabFocus);
    measure();
}

QColor FormButton::accent(Scheme scheme) {
    return scheme == Scheme::Dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

void FormButton::paintFocusRing(QPainter& painter, const QRectF& rect, double radius, Scheme scheme) {
    QColor ring = accent(scheme);
    // The ring is inset by 1 so that the 2-pixel pen stays inside rect.
    ring.setAlphaF(0.7f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

bool FormButton::clickByReturn(QAbstractButton* button, QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is ignored because the keypad's Enter carries it. Any other modifier, or
    // a disabled button, leaves the key to the base handling.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) || !button->isEnabled())
        return false;
    event->accept();
    // A held key is taken but clicks only once, on the first press.
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

void FormButton::keyPressEvent(QKeyEvent* event) {
    if (!clickByReturn(this, event))
        PressableButton::keyPressEvent(event);
}

void FormButton::measure() {
    const QFontMetricsF metrics(font());
    const double width = std::ceil(metrics.horizontalAdvance(text()));
    const double height = std::ceil(metrics.height());
    // For example, text 50 wide with a line height of 15 makes a filled button ask for 70 × 21 and
    // a link for 50 × 15.
    if (look_ == Look::Filled)
        setContentSize(QSizeF(width + 2 * padX, height + 2 * padY));
    else
        setContentSize(QSizeF(width, height));
}

void FormButton::changeEvent(QEvent* event) {
    PressableButton::changeEvent(event);
    // Repaints when enabled or disabled, since the fill and the ink depend on isEnabled().
    if (event->type() == QEvent::EnabledChange)
        update();
    if (event->type() == QEvent::FontChange)
        measure();
}

void FormButton::paintContent(QPainter& painter, const QRectF& rect) {
    const Scheme scheme = Ink::scheme(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look_ == Look::Filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ink::primary(scheme, isEnabled() ? 0.12 : 0.06));
        painter.drawRoundedRect(rect, 6, 6);
        painter.setPen(Ink::color(isEnabled() ? InkLevel::Primary : InkLevel::Tertiary, scheme));
    } else {
        painter.setPen(isEnabled() ? accent(scheme) : Ink::color(InkLevel::Tertiary, scheme));
    }
    painter.setFont(font());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus())
        paintFocusRing(painter, rect, look_ == Look::Filled ? 6 : 3, scheme);
}
