#pragma once

#include "household/SpeakerGroup.h"

#include <QList>

#include <optional>
#include <span>

class KeyboardFocus;

// The scripted motion of render mode's clips: what the household and the keyboard focus show at
// each instant t (seconds into the clip), as pure functions of t. Frame i of a clip shows
// t = i / 30.0; every comparison with a mark or a key frame is t >= mark on that double.
namespace ClipScript {

inline constexpr double fps = 30.0;

// The frames of a clip of that length: seconds × 30, truncated; none for a negative or
// non-finite length.
int frameCount(double seconds);
// The instant of frame `index`.
double frameTime(int index);

struct Keyframe {
    double at;
    std::optional<int> value; // none ends the value before it
};

// The value of the last key frame at or before t; none before the first.
std::optional<int> keyframeValue(std::span<const Keyframe> frames, double t);
// How many marks lie at or before t.
int marksReached(std::span<const double> marks, double t);
// The step response of a spring of 0.5 s response and damping 0.85: 0 up to x = 0, then rising
// to 1 with an overshoot of about 0.0063.
double springStep(double x);

// The launch-at-login switch of the settings clip: on, springing off at 3.4 s and back on at
// 5.6 s (not clamped: it overshoots both ways).
double loginAmount(double t);
// The volume display clip's volume: 28, four steps of +4 from 1.0 s, four of −4 from 4.0 s.
int hudVolume(double t);

// Groups scripts (from the demo household).
QList<SpeakerGroup> startGroups(double t);
QList<SpeakerGroup> settingsGroups(double t);
QList<SpeakerGroup> darkGroups(double t);
QList<SpeakerGroup> panelGroups(double t);

// Focus scripts.
void searchFocus(KeyboardFocus& focus, double t);
void shortcutFocus(KeyboardFocus& focus, double t);
void startFocus(KeyboardFocus& focus, double t);
void settingsFocus(KeyboardFocus& focus, double t);
void darkFocus(KeyboardFocus& focus, double t);
void panelFocus(KeyboardFocus& focus, double t);

} // namespace ClipScript
