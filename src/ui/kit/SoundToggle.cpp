/*
 * Paints a capsule toggle whose fill, border and ink blend between four fixed looks (off or on,
 * hovered or not) by two eased values. onProgress_ follows setOn(), and hoverProgress_ follows the
 * pointer entering and leaving. Motion::animate drives each value toward its target; each step
 * stores the value and repaints. The paint methods read both values on every frame, so the two
 * motions can overlap freely.
 */
#include "ui/kit/SoundToggle.h"

#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr double glyph = 10;
constexpr double spacing = 5;
QFont labelFont() {
    return Type::font(TextStyle::Caption, QFont::Medium);
}
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
} // namespace

SoundToggle::SoundToggle(const QString& symbol, const QString& label, QWidget* parent)
    : PressableButton(parent), symbol_(symbol), label_(label) {
    setContentsMargins(9, 5, 9, 5);
    setAttribute(Qt::WA_Hover);
    // Checkable, so that assistive technology reads on and off as the button's state.
    setCheckable(true);
}

void SoundToggle::setOn(bool on) {
    // An unchanged value returns early, so the on animation is not restarted from where it stands.
    if (on == on_)
        return;
    on_ = on;
    // Keeps the button's checked state in step for assistive technology; because nextCheckState()
    // is empty, a click never changes it.
    setChecked(on);
    Motion::animate(this, onAnimation_, onProgress_, on ? 1.0 : 0.0, Motion::soundToggle,
                    Motion::panelCurve(), [this](double p) {
                        onProgress_ = p;
                        update();
                    });
}

double SoundToggle::fillOpacity(bool on, bool hovered) {
    if (on)
        return hovered ? 0.2 : 0.14;
    return hovered ? 0.07 : 0;
}

double SoundToggle::borderOpacity(bool on, bool hovered) {
    if (on)
        return 0;
    return hovered ? 0.18 : 0.12;
}

// Blends the hover state inside the off and the on look, then blends between those two by
// onProgress_. For example, half turned on and not hovered gives lerp(0, 0.14, 0.5) = 0.07.
double SoundToggle::currentFillOpacity() const {
    return lerp(lerp(fillOpacity(false, false), fillOpacity(false, true), hoverProgress_),
                lerp(fillOpacity(true, false), fillOpacity(true, true), hoverProgress_), onProgress_);
}

// The border fades out as the toggle turns on: hovered and half on gives lerp(0.18, 0, 0.5) =
// 0.09.
double SoundToggle::currentBorderOpacity() const {
    return lerp(lerp(borderOpacity(false, false), borderOpacity(false, true), hoverProgress_),
                lerp(borderOpacity(true, false), borderOpacity(true, true), hoverProgress_), onProgress_);
}

// The width is the glyph, the gap and the label's advance; the height is whichever is taller, the
// glyph or the text line.
QSizeF SoundToggle::contentSize() const {
    const QFontMetricsF metrics(labelFont());
    return QSizeF(glyph + spacing + metrics.horizontalAdvance(label_), std::max(glyph, metrics.height()));
}

void SoundToggle::enterEvent(QEnterEvent*) {
    hovering_ = true;
    Motion::animate(this, hoverAnimation_, hoverProgress_, 1.0, Motion::hover, Motion::hoverCurve(),
                    [this](double p) {
                        hoverProgress_ = p;
                        update();
                    });
}

void SoundToggle::leaveEvent(QEvent*) {
    hovering_ = false;
    Motion::animate(this, hoverAnimation_, hoverProgress_, 0.0, Motion::hover, Motion::hoverCurve(),
                    [this](double p) {
                        hoverProgress_ = p;
                        update();
                    });
}

void SoundToggle::paintBackground(QPainter& painter) {
    const Scheme scheme = Ink::scheme(this);
    const QRectF box(rect());
    // A radius of half the height makes both ends semicircles.
    const double r = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, r, r);
    painter.fillPath(capsule, Ink::primary(scheme, currentFillOpacity()));
    const double border = currentBorderOpacity();
    // A fully on toggle has border opacity 0, so no stroke is drawn.
    if (border > 0) {
        painter.setPen(QPen(Ink::primary(scheme, border), 1.0));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half the 1-pixel pen keeps the whole stroke inside the box, with the radius
        // shrunk to match.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }
}

void SoundToggle::paintContent(QPainter& painter, const QRectF& rect) {
    const Scheme scheme = Ink::scheme(this);
    const QColor ink = Ink::mix(Ink::color(InkLevel::Secondary, scheme),
                                Ink::color(InkLevel::Primary, scheme), std::max(onProgress_, hoverProgress_));
    const QRectF glyphBox(rect.left(), rect.center().y() - glyph / 2, glyph, glyph);
    Symbols::paint(painter, glyphBox, symbol_, ink);
    painter.setPen(ink);
    painter.setFont(labelFont());
    // The label starts one spacing right of the glyph and takes the rest of the content width.
    painter.drawText(QRectF(glyphBox.right() + spacing, rect.top(), rect.right() - glyphBox.right() - spacing,
                            rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
}
