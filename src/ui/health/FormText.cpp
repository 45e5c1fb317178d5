#include "ui/health/FormText.h"

#include <QEvent>

FormText::FormText(const QString& text, TextStyle style, InkLevel level, QWidget* parent,
                   QFont::Weight weight)
    : QLabel(text, parent), level_(level) {
    setFont(Type::font(style, weight));
    setTextFormat(Qt::PlainText);
    applyInk();
}

void FormText::show(const QString& text) {
    if (text == QLabel::text())
        return;
    heights_.clear();
    setText(text);
}

int FormText::heightForWidth(int width) const {
    if (const auto known = heights_.constFind(width); known != heights_.constEnd())
        return *known;
    // A layout pass asks for a handful of widths; a long-lived label is asked for few others.
    if (heights_.size() > 8)
        heights_.clear();
    const int height = QLabel::heightForWidth(width);
    heights_.insert(width, height);
    return height;
}

void FormText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        heights_.clear();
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
