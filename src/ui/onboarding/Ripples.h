#pragma once

#include <QPainterPath>
#include <QPointF>

// The dotted ripples of the discovery page: three pillow outlines of dots that grow from the
// mark to 3.6 times its size over 4.2 s, 1.4 s apart, fading as they grow.
namespace Ripples {

inline constexpr int count = 3;
inline constexpr double period = 4.2;
inline constexpr double dotDiameter = 1.6;

// Ripple i's progress through its growth at clock t, 0…1.
double progress(int i, double t);
// Its side at that progress for a mark of side `markSize`.
double side(double progress, double markSize);
// Its number of dots: side·3.5/4.5 rounded half away from zero, at least 12.
int dotCount(double side);
// Its opacity: 0.504·(1 − p)².
double opacity(double progress);
// The point at `fraction` of the length of a pillow outline of side `side` centred on `centre`.
QPointF pointAt(const QPointF& centre, double side, double fraction);
// Adds ripple dots of that outline to `path`.
void addDots(QPainterPath& path, const QPointF& centre, double side);

} // namespace Ripples
