/*
 * Builds the outline that blends the pillow into a circle or capsule. It draws four cubic corners
 * joined by straight top and bottom runs. `morph` moves the inset, the corner reach and the handle
 * lengths together from their pillow values to the circle's 0.5523 handle.
 */
#include "ui/onboarding/MorphPillow.h"

#include <algorithm>

QPainterPath MorphPillow::path(const QRectF& r) const {
    const double t = std::clamp(morph, 0.0, 1.0);
    const double inset = 0.06 * (1 - t) * std::min(r.width(), r.height());
    const QRectF in = r.adjusted(inset, inset, -inset, -inset);
    const double W = in.width();
    const double H = in.height();
    // Each corner spans W/2 at morph 0 and H/2 at 1. For example, W 100 and H 20 at 1 give reach
    // 10, leaving straight runs from x 10 to 90.
    const double reach = W / 2 + (H / 2 - W / 2) * t;
    constexpr double circle = 0.5523;
    constexpr double pillowX = 15.0 / 22.0;
    constexpr double pillowY = 21.0 / 22.0;
    const double a = (pillowX + (circle - pillowX) * t) * reach;
    const double b = (pillowY + (circle - pillowY) * t) * H / 2;
    const double minX = in.left(), maxX = in.right(), minY = in.top(), maxY = in.bottom();
    QPainterPath out;
    out.moveTo(in.center().x(), minY);
    out.lineTo(maxX - reach, minY);
    out.cubicTo(maxX - reach + a, minY, maxX, minY + H / 2 - b, maxX, minY + H / 2);
    out.cubicTo(maxX, maxY - H / 2 + b, maxX - reach + a, maxY, maxX - reach, maxY);
    out.lineTo(minX + reach, maxY);
    out.cubicTo(minX + reach - a, maxY, minX, maxY - H / 2 + b, minX, maxY - H / 2);
    out.cubicTo(minX, minY + H / 2 - b, minX + reach - a, minY, minX + reach, minY);
    out.closeSubpath();
    return out;
}
