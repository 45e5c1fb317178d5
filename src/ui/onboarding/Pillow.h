#pragma once

#include <QPainterPath>
#include <QRectF>

// The soft shapes of the onboarding mark: the pillow (a rounded square 6 % inside its
// rectangle) and the three-point tick (the pillow that rounds into a circle is MorphPillow).
// Pure functions of the rectangle.
namespace Pillow {

QPainterPath path(const QRectF& r);
// The tick, an open polyline.
QPainterPath check(const QRectF& r);

// The part of `path` from its start to `fraction` of its length (0…1), as a trimmed stroke is.
QPainterPath trimmed(const QPainterPath& path, double fraction);

} // namespace Pillow
