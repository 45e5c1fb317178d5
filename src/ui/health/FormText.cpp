#include "ui/health/FormText.h"

#include <QEvent>

FormText::FormText(const QString& text, TextStyle style, InkLevel level, QWidget* parent, QFont::Weight weight)
    : QLabel(text, parent), level_(level) {
    setFont(Type::font(style, weight));
    setTextFormat(Qt::PlainText);
    applyInk();
}

void FormText::show(const QString& text) {
    if (text != QLabel::text())
        setText(text);
}

void FormText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyInk();
}

void FormText::applyInk() {
    // The scheme comes from the window colour, which setting the text colour leaves alone.
    const QColor ink = Ink::color(level_, Ink::schemeOf(palette()));
    if (palette().color(QPalette::WindowText) == ink)
        return;
    QPalette inked = palette();
    inked.setColor(QPalette::WindowText, ink);
    setPalette(inked);
}
