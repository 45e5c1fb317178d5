/*
 * Draws a keyboard key cap: a rounded fill and a face of optional text followed by symbol glyphs,
 * centred in the padded box. KeyCapLight holds the highlight. Its setOn animates the fill between
 * restFill and litFill and calls the changed callback on each step, which KeyCap wires to
 * update(). sizeHint sizes the key from the face's content, or from a fixed face width, plus
 * padding. sizeFor and paintText size and draw a single-text key without a widget.
 */
#include "ui/kit/KeyCap.h"

#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr double padX = 5;
constexpr double padY = 3;
constexpr double minimumFace = 12;
constexpr double glyph = 10;
constexpr double glyphGap = 2;
} // namespace

QFont KeyCap::faceFont() {
    return Type::system(10, QFont::DemiBold);
}

KeyCapLight::KeyCapLight(QObject* owner, std::function<void()> changed)
    : owner_(owner), changed_(std::move(changed)) {}

KeyCapLight::~KeyCapLight() {
    delete animation_;
}

void KeyCapLight::setOn(bool on) {
    // A repeated value is ignored, so a running animation is not restarted.
    if (on == on_)
        return;
    on_ = on;
    Motion::animate(owner_, animation_, fill_, on ? litFill : restFill, Motion::keyCap, Motion::panelCurve(),
                    [this](double v) {
                        fill_ = v;
                        if (changed_)
                            changed_();
                    });
    if (changed_)
        changed_(); // the face's opacity changes at once
}

KeyCap::KeyCap(QWidget* parent) : QWidget(parent), light_(this, [this] { update(); }) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A fixed size policy keeps layouts at sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCap::setText(const QString& text) {
    text_ = text;
    // Text and symbols replace each other here; setTextAndSymbols is the way to set both.
    symbols_.clear();
    updateGeometry();
    update();
}

void KeyCap::setSymbols(const QStringList& symbols) {
    symbols_ = symbols;
    text_.clear();
    updateGeometry();
    update();
}

void KeyCap::setTextAndSymbols(const QString& text, const QStringList& symbols) {
    text_ = text;
    symbols_ = symbols;
    updateGeometry();
    update();
}

void KeyCap::setFaceWidth(std::optional<double> width) {
    width_ = width;
    updateGeometry();
    update();
}

void KeyCap::setHighlighted(bool highlighted) {
    light_.setOn(highlighted);
}

double KeyCap::textWidth() const {
    return text_.isEmpty() ? 0 : QFontMetricsF(faceFont()).horizontalAdvance(text_);
}

QSizeF KeyCap::faceSize() const {
    // No text and two symbols give a face 0 + 2 × 10 + 1 × 2 = 22 wide and 10 high; text adds a
    // 2-point gap before the symbols.
    double w = textWidth();
    double h = text_.isEmpty() ? 0 : QFontMetricsF(faceFont()).height();
    if (!symbols_.isEmpty()) {
        // Symbols follow the text, each 2 points from the one before.
        w += (text_.isEmpty() ? 0 : glyphGap) + symbols_.size() * glyph + (symbols_.size() - 1) * glyphGap;
        h = std::max<double>(h, glyph);
    }
    return QSizeF(w, h);
}

QSizeF KeyCap::sizeFor(const QString& text, const QFont& font, std::optional<double> width) {
    const QFontMetricsF metrics(font);
    // A fixed width overrides the text's advance; otherwise the face is at least 12 wide, and it
    // is always at least 12 high.
    const double w = width ? *width : std::max(minimumFace, metrics.horizontalAdvance(text));
    const double h = std::max(minimumFace, metrics.height());
    return QSizeF(w + 2 * padX, h + 2 * padY);
}

void KeyCap::paintText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                       double fill, double face, Scheme scheme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, 5, 5);
    painter.fillPath(shape, Ink::primary(scheme, fill));
    const QRectF inner = box.adjusted(padX, padY, -padX, -padY);
    painter.setClipRect(inner.adjusted(-1, -1, 1, 1)); // a face wider than a fixed width is cut
    painter.setFont(font);
    painter.setPen(Ink::primary(scheme, face));
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QSize KeyCap::sizeHint() const {
    const QSizeF face = faceSize();
    // One symbol with face width 22 gives 22 + 10 by max(12, 10) + 6, that is 32 × 18; an empty
    // key gives 22 × 18.
    const double w = width_ ? *width_ : std::max(minimumFace, face.width());
    const double h = std::max(minimumFace, face.height());
    return QSize(static_cast<int>(std::ceil(w + 2 * padX)), static_cast<int>(std::ceil(h + 2 * padY)));
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Scheme scheme = Ink::scheme(this);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 5, 5);
    painter.fillPath(shape, Ink::primary(scheme, light_.fill()));
    const QColor ink = Ink::primary(scheme, faceOpacity());
    const QRectF face = box.adjusted(padX, padY, -padX, -padY);
    painter.save();
    painter.setClipRect(face.adjusted(-1, -1, 1, 1)); // a face wider than a fixed width is cut
    const double total = faceSize().width();
    // Content is laid out from the face's centre, so content wider than a fixed face width
    // overflows on both sides and the clip cuts it evenly.
    double x = face.center().x() - total / 2;
    if (!text_.isEmpty()) {
        painter.setFont(faceFont());
        painter.setPen(ink);
        const double text = textWidth();
        painter.drawText(QRectF(x, face.top(), text, face.height()), Qt::AlignCenter | Qt::TextSingleLine,
                         text_);
        x += text + glyphGap;
    }
    for (const QString& symbol : symbols_) {
        Symbols::paint(painter, QRectF(x, face.center().y() - glyph / 2, glyph, glyph), symbol, ink);
        // Each glyph's advance includes a trailing gap; x is not read after the last one.
        x += glyph + glyphGap;
    }
    painter.restore();
}
