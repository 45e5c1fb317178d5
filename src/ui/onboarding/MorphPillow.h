#pragma once

#include <QPainterPath>
#include <QRectF>

// The pillow able to round into a circle: `morph` 0 gives the pillow of Pillow::path(), 1 a
// circle filling a square (a capsule in a rectangle wider than high); values between blend, and
// values outside 0…1 are clamped. A pure function of the rectangle; the caller animates
// `morph`.
struct MorphPillow {
    double morph = 0;

    QPainterPath path(const QRectF& r) const;
};
