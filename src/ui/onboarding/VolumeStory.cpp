/*
 * Derives the volume illustration from the clock. The phase within the 4 s cycle decides which
 * presses have begun, the level counts them, each key follows a rise then a fall, and the shown
 * level eases from the previous step to the current one.
 */
#include "ui/onboarding/VolumeStory.h"

#include "ui/kit/Motion.h"
#include "ui/onboarding/StageClock.h"

#include <algorithm>
#include <cmath>

double VolumeStory::phase() const {
    return std::fmod(t, cycle);
}

int VolumeStory::levelAt(double ph) const {
    const auto reached = [ph](const std::array<double, 3>& marks) {
        return int(std::count_if(marks.begin(), marks.end(), [ph](double e) { return e <= ph; }));
    };
    // Example: at phase 1.0 two ups have begun and no downs, so the level is 24 + 6·2 = 36; after
    // all six presses it is back at 24.
    return baseLevel + step * (reached(ups) - reached(downs));
}

int VolumeStory::level() const {
    return active ? levelAt(phase()) : stillLevel;
}

double VolumeStory::key(bool louder) const {
    if (!active)
        return 0;
    const double ph = phase();
    const auto& marks = louder ? ups : downs;
    const auto hit =
        std::find_if(marks.begin(), marks.end(), [ph](double e) { return e <= ph && ph < e + press; });
    if (hit == marks.end())
        return 0;
    // x runs over one press: the first 40 % pushes the key down and the rest lets it up, so at x =
    // 0.2 the key stands at rise(0.5) = 0.875.
    const double x = (ph - *hit) / press;
    if (x < downShare)
        return StageClock::rise(x / downShare);
    return StageClock::fall((x - downShare) / (1 - downShare));
}

double VolumeStory::shownLevel() const {
    if (!active)
        return stillLevel;
    const double ph = phase();
    // The latest step at or before this moment, and the level just before it.
    double last = -1;
    for (const double e : ups)
        last = e <= ph ? std::max(last, e) : last;
    for (const double e : downs)
        last = e <= ph ? std::max(last, e) : last;
    const int now = levelAt(ph);
    if (last < 0 || ph - last >= slide)
        return now;
    // Read just before the step, this gives the level being left: at phase 0.8, before is 30 and
    // now is 36.
    const int before = levelAt(last - 1e-9);
    static const QEasingCurve curve = Motion::easeOut();
    return before + (now - before) * curve.valueForProgress((ph - last) / slide);
}
