#pragma once

#include <QEasingCurve>

// The one clock of the onboarding illustrations and the two easing shapes their stories use.
// Every picture of the stage is a function of `now()` alone, so that render mode can draw any
// instant: in render mode it is the render clock, otherwise the kit's clock.
namespace StageClock {

// Seconds since 1 January 2001, 00:00 UTC, of RenderMode::now().
double now();

// 0 at or below 0, 1 at or above 1, x between.
double clamp01(double x);
// An ease-out from 0 to 1: 1 − (1 − clamp01(x))³.
double rise(double x);
// An ease-in from 1 to 0: (1 − clamp01(x))³.
double fall(double x);

// The stage's own page curve, cubic (0.45, 0) (0.1, 1); also the source label's.
QEasingCurve stageCurve();

} // namespace StageClock
