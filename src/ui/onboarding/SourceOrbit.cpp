/*
 * Derives the music page's motion from the clock alone. The fraction of the current 2.2 s period
 * drives the active app's pop, the note's flight to the mark and the dot's catch pulse, while the
 * angle turns continuously. The active app is the number of whole periods taken modulo the app
 * count.
 */
#include "ui/onboarding/SourceOrbit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double SourceOrbit::fraction() const {
    return std::fmod(t / period, 1.0);
}

int SourceOrbit::active() const {
    if (count <= 0)
        return 0;
    // Truncated toward zero; a clock outside the long range counts as its start.
    const double steps = std::trunc(t / period);
    if (!std::isfinite(steps) || std::abs(steps) > 9e18)
        return 0;
    // A clock before 2001 would give a negative remainder: kept within the apps.
    const auto n = static_cast<long long>(count);
    // Example: t = −3 with 4 apps gives steps −1, −1 % 4 = −1, and (−1 + 4) % 4 = 3.
    return int((static_cast<long long>(steps) % n + n) % n);
}

std::optional<double> SourceOrbit::note() const {
    const double f = fraction();
    if (count <= 0 || still || !(f > 0.12 && f < 0.5))
        return std::nullopt;
    // The flight spans fractions 0.12 to 0.5, mapped to u in 0…1 and eased in and out: u 0.25
    // gives 0.125 and u 0.75 gives 0.875.
    const double u = (f - 0.12) / 0.38;
    if (u < 0.5)
        return 2 * u * u;
    return 1 - (2 - 2 * u) * (2 - 2 * u) / 2;
}

double SourceOrbit::angle(int index) const {
    const int n = std::max(count, 1);
    const double spin = still ? 0 : std::fmod(spinRate * t, 2 * std::numbers::pi);
    // The π/2 offset puts index 0 at the front while there is no spin.
    return 2 * std::numbers::pi * index / n + spin + std::numbers::pi / 2;
}

double SourceOrbit::scale(int index) const {
    // The depth runs from 0.88 at the back (sine −1) to 1.0 at the front (sine 1).
    const double depth = 0.88 + 0.12 * (0.5 + 0.5 * std::sin(angle(index)));
    if (still || index != active())
        return depth;
    const double f = fraction();
    double k = 0;
    // The pop eases up over the first 0.15 of the period, then eases back down over the next 0.6,
    // adding 16 % at its peak, where k is 1 at f = 0.15.
    if (f < 0.15) {
        const double u = f / 0.15;
        k = u <= 0 ? 0 : 1 - std::pow(1 - u, 3);
    } else {
        const double u = (f - 0.15) / 0.6;
        k = std::pow(1 - std::min(1.0, u), 3);
    }
    return depth * (1 + 0.16 * k);
}

double SourceOrbit::catchPulse() const {
    const double f = fraction();
    if (f <= 0.5)
        return 1;
    const double u = 2 * (f - 0.5);
    const double d = std::pow(1 - std::min(1.0, u), 3);
    // The pulse starts as the note lands at f = 0.5 and ramps in over u 0.08 to avoid a jump, then
    // decays: at u = 0.08 the size is about 1.27.
    const double ramp = u < 0.08 ? u / 0.08 : 1;
    return 1 + 0.35 * d * ramp;
}
