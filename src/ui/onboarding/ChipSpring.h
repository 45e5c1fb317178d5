#pragma once

// How far a speaker chip has sprung into view, `d` seconds after its delay ran out: the step
// response of a spring of response 0.55 s and damping fraction 0.68. 0 up to d = 0, overshooting
// to about 1.054 at d ≈ 0.375 s and settling at 1. The chip is drawn at scale 0.5 + 0.5·p,
// opacity p (clamped) and blur 3·max(0, 1 − p).
namespace ChipSpring {

inline constexpr double damping = 7.768301834331123;
inline constexpr double frequency = 8.376195571079219;

double progress(double d);
// Whether the spring has come to rest (within 0.001 of 1 for good).
bool settled(double d);

} // namespace ChipSpring
