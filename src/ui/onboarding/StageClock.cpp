/*
 * Provides the stage's shared clock in seconds from a 2001 epoch, clamped cubic easings and the
 * stage's Bézier page curve.
 */
#include "ui/onboarding/StageClock.h"

#include "core/RenderMode.h"

#include <QDateTime>
#include <QPointF>
#include <QTimeZone>

namespace StageClock {

double now() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(reference.msecsTo(RenderMode::now())) / 1000.0;
}

double clamp01(double x) {
    // Written as !(x > 0) so that NaN also maps to 0.
    if (!(x > 0))
        return 0;
    return x < 1 ? x : 1;
}

double rise(double x) {
    const double r = 1 - clamp01(x);
    return 1 - r * r * r;
}

double fall(double x) {
    const double r = 1 - clamp01(x);
    return r * r * r;
}

QEasingCurve stageCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts implicitly at (0, 0) and ends at (1, 1).
    curve.addCubicBezierSegment(QPointF(0.45, 0), QPointF(0.1, 1), QPointF(1, 1));
    return curve;
}

} // namespace StageClock
