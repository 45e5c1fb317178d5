/*
 * Builds the onboarding mark's shapes as painter paths placed relative to a given rectangle, and
 * cuts a path down to its leading share of length so that a stroke can be drawn growing. The
 * shapes depend only on the rectangle; trimmed() reads only the first subpath of the path it is
 * given.
 */
#include "ui/onboarding/Pillow.h"

#include <algorithm>

namespace Pillow {

QPainterPath path(const QRectF& r) {
    const auto at = [&r](double p, double q) {
        // Coordinates are percentages of the rectangle: at(50, 6) on a 200×100 rectangle at the
        // origin is (100, 6).
        return QPointF(r.left() + r.width() * p / 100, r.top() + r.height() * q / 100);
    };
    QPainterPath out;
    out.moveTo(at(50, 6));
    out.cubicTo(at(80, 6), at(94, 8), at(94, 50));
    out.cubicTo(at(94, 92), at(80, 94), at(50, 94));
    out.cubicTo(at(20, 94), at(6, 92), at(6, 50));
    out.cubicTo(at(6, 8), at(20, 6), at(50, 6));
    out.closeSubpath();
    return out;
}

QPainterPath check(const QRectF& r) {
    const auto at = [&r](double p, double q) {
        // Unlike path(), p and q here are fractions of the rectangle, not percentages.
        return QPointF(r.left() + r.width() * p, r.top() + r.height() * q);
    };
    QPainterPath out;
    out.moveTo(at(0.33, 0.52));
    out.lineTo(at(0.45, 0.64));
    out.lineTo(at(0.68, 0.38));
    return out;
}

QPainterPath trimmed(const QPainterPath& path, double fraction) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    if (f <= 0 || path.isEmpty())
        return {};
    if (f >= 1)
        return path;
    // Flattened to a polyline (exact for the tick), cut where the length runs out.
    const double length = path.length() * f;
    // Only the first subpath is walked, so a later subpath is dropped from the result.
    const QPolygonF points = path.toSubpathPolygons().value(0);
    QPainterPath out;
    if (points.isEmpty())
        return out;
    out.moveTo(points.first());
    double walked = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QLineF piece(points.at(i - 1), points.at(i));
        if (walked + piece.length() >= length) {
            // A piece of zero length, from a repeated point, yields its start instead of a
            // division by zero.
            out.lineTo(piece.pointAt(piece.length() > 0 ? (length - walked) / piece.length() : 0));
            return out;
        }
        walked += piece.length();
        out.lineTo(points.at(i));
    }
    return out;
}

} // namespace Pillow
