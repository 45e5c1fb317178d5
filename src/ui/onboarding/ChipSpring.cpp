#include "ui/onboarding/ChipSpring.h"

#include <cmath>

namespace ChipSpring {

double progress(double d) {
    if (!(d > 0))
        return 0;
    return 1 -
           std::exp(-damping * d) * (std::cos(frequency * d) + damping / frequency * std::sin(frequency * d));
}

bool settled(double d) {
    // e^(−a·d)·√(1 + (a/ω)²) bounds the distance from 1; below 0.001 from about 0.93 s on.
    return d > 0 && std::exp(-damping * d) * 1.3639 < 0.001;
}

} // namespace ChipSpring
