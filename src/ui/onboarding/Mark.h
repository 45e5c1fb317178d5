#pragma once

#include "ui/kit/Ink.h"

#include <QPointF>
#include <QRectF>

class QPainter;

// The app's mark on the onboarding stage: a filled pillow with a small dot in its middle, which
// can round into a circle (or a capsule: the volume fill) and draw a tick over itself.
// Stateless: its values come from the stage.
struct Mark {
    double dotPulse = 1; // scale of the middle dot (0 hides it)
    double morph = 0;    // 0 the pillow, 1 the circle; also fades and shrinks the dot
    double check = 0;    // how much of the tick is drawn, 0…1

    // The middle dot in a frame `r`: its centre, diameter and opacity.
    struct Dot {
        QPointF centre;
        double diameter = 0;
        double opacity = 0;
    };
    Dot dot(const QRectF& r) const;
    // The width of the tick's stroke in a frame `r` (0.1 of its shorter side).
    static double lineWidth(const QRectF& r);

    // Draws the mark filling `r` in two layers: the pillow in the scheme's ink, which follows
    // the morph alone, then dot and tick over it in its text-background colour.
    void paintBody(QPainter& painter, const QRectF& r, Scheme scheme) const;
    void paintDetails(QPainter& painter, const QRectF& r, Scheme scheme) const;
};
