/*
 * Paints the onboarding mark in two layers. paintBody fills a MorphPillow outline, shaped by
 * morph, in primary ink. paintDetails draws a dot and the check stroke over it in the text
 * background colour. Every size scales with the shorter side of the rectangle.
 */
#include "ui/onboarding/Mark.h"

#include "ui/onboarding/MorphPillow.h"
#include "ui/onboarding/Pillow.h"

#include <QPainter>

#include <algorithm>

Mark::Dot Mark::dot(const QRectF& r) const {
    const double s = std::min(r.width(), r.height());
    // c reaches 1 once check is 0.35, so the dot shrinks, slides left and fades in the first part
    // of the check. At check 0.175, c is 0.5: opacity halves and the centre moves 0.085·s left.
    const double c = std::min(1.0, check / 0.35);
    Dot out;
    out.diameter = 0.22 * s * dotPulse * (1 - 0.6 * c) * (1 - morph);
    out.centre = r.center() + QPointF(-0.17 * s * c, 0.02 * s * c);
    out.opacity = (1 - c) * (1 - morph);
    return out;
}

// The stroke is a tenth of the shorter side.
double Mark::lineWidth(const QRectF& r) {
    return 0.1 * std::min(r.width(), r.height());
}

void Mark::paintBody(QPainter& painter, const QRectF& r, Scheme scheme) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink::primary(scheme, 0.9 + 0.02 * morph));
    painter.drawPath(MorphPillow{morph}.path(r));
    painter.restore();
}

void Mark::paintDetails(QPainter& painter, const QRectF& r, Scheme scheme) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor light = Ink::textBackground(scheme);
    const Dot d = dot(r);
    // A dot that is fully faded or has no size is skipped.
    if (d.opacity > 0 && d.diameter > 0) {
        QColor colour = light;
        colour.setAlphaF(float(std::clamp(d.opacity, 0.0, 1.0)));
        painter.setBrush(colour);
        painter.drawEllipse(d.centre, d.diameter / 2, d.diameter / 2);
    }
    if (check > 0) {
        QPen pen(light, lineWidth(r), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Nothing is drawn while check is 0; otherwise the check path is trimmed by check before
        // it is stroked.
        painter.drawPath(Pillow::trimmed(Pillow::check(r), check));
    }
    painter.restore();
}
