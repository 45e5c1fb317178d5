#pragma once

#include <QPainterPath>
#include <QRectF>

// The soft shapes of the onboarding mark: the pillow (a rounded square 6 % inside its
// rectangle), the pillow morphing into a circle (a capsule in a rectangle wider than high) and
// the three-point tick. Pure functions of the rectangle.
namespace Pillow {

QPainterPath path(const QRectF& r);
// `morph` 0 gives the pillow, 1 the circle or capsule; values outside 0…1 are clamped.
QPainterPath morphed(const QRectF& r, double morph);
// The tick, an open polyline.
QPainterPath check(const QRectF& r);

// The part of `path` from its start to `fraction` of its length (0…1), as a trimmed stroke is.
QPainterPath trimmed(const QPainterPath& path, double fraction);

} // namespace Pillow
