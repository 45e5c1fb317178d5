/*
 * Computes each clip's state as a pure function of t: volumes count the marks reached, focus takes
 * the last key frame reached, and the login switch combines two spring steps. The panel clip's
 * groups and focus share one slowed clock, so their marks stay in step.
 */
#include "render/ClipScript.h"

#include "core/RenderMode.h"
#include "render/Renderer.h"
#include "ui/kit/KeyboardFocus.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ClipScript {

namespace {

constexpr double springDecay = 10.681415022205297;    // 0.85 × 4π
constexpr double springFrequency = 6.619746486145581; // 4π × √(1 − 0.85²)
constexpr double springRatio = 1.613568592779248;     // decay / frequency

// The panel clip runs on a clock slowed by 1.5.
double slowed(double t) {
    return t / 1.5;
}

} // namespace

// Truncation drops a partial frame: 2.0 s gives 60 frames, 0.999 s gives 29.
int frameCount(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return static_cast<int>(std::trunc(seconds * fps));
}

double frameTime(int index) {
    return static_cast<double>(index) / fps;
}

// The loop stops at the first frame later than t, so the frames must be in ascending order. With
// the start clip's frames, t = 3.2 gives 1, t = 3.45 gives 2, and t = 5.4 or later gives none.
std::optional<int> keyframeValue(std::span<const Keyframe> frames, double t) {
    std::optional<int> value;
    for (const Keyframe& frame : frames) {
        if (t < frame.at)
            break;
        value = frame.value;
    }
    return value;
}

// Every mark at or before t counts, so the marks need no order.
int marksReached(std::span<const double> marks, double t) {
    return static_cast<int>(
        std::count_if(marks.begin(), marks.end(), [t](double mark) { return t >= mark; }));
}

// The test also catches NaN. At x = 0 the formula gives 1 − 1 × (1 + 0) = 0 as well, so the curve
// leaves the flat part without a jump.
double springStep(double x) {
    if (!(x > 0))
        return 0;
    return 1 - std::exp(-springDecay * x) *
                   (std::cos(springFrequency * x) + springRatio * std::sin(springFrequency * x));
}

// Both steps are 0 before 3.4 s, so the amount is 1. Between the marks it falls toward 0, and
// after 5.6 s it returns toward 1.
double loginAmount(double t) {
    return 1 - springStep(t - 3.4) + springStep(t - 5.6);
}

// At t = 2.0 all four rises and no fall are reached, giving 28 + 16 = 44; from 4.9 s it is back at
// 28.
int hudVolume(double t) {
    static constexpr std::array ups{1.0, 1.3, 1.6, 1.9};
    static constexpr std::array downs{4.0, 4.3, 4.6, 4.9};
    return 28 + 4 * (marksReached(ups, t) - marksReached(downs, t));
}

// At t = 1.5, two rises are reached, so the first group and its first room both show 40.
QList<SpeakerGroup> startGroups(double t) {
    static constexpr std::array ups{1.2, 1.46, 1.72, 1.98};
    static constexpr std::array downs{6.2, 6.46, 6.72, 6.98};
    QList<SpeakerGroup> groups = Renderer::idle();
    const int volume = 32 + 4 * (marksReached(ups, t) - marksReached(downs, t));
    groups[0].volume = volume;
    groups[0].rooms[0].volume = volume;
    return groups;
}

QList<SpeakerGroup> settingsGroups(double /*t*/) {
    return Renderer::playing(214.0);
}

QList<SpeakerGroup> darkGroups(double t) {
    static constexpr std::array ups{2.2, 2.46, 2.72};
    static constexpr std::array downs{5.0, 5.26, 5.52};
    QList<SpeakerGroup> groups = Renderer::playing(214.0);
    groups[0].rooms[1].volume = 24 + 4 * (marksReached(ups, t) - marksReached(downs, t));
    return groups;
}

QList<SpeakerGroup> panelGroups(double t) {
    static constexpr std::array groupUps{1.0, 1.14, 1.28};
    static constexpr std::array groupDowns{6.3, 6.44};
    static constexpr std::array kitchenUps{2.3, 2.44, 2.58};
    static constexpr std::array joinedUps{4.1, 4.24};
    // Every mark below is on the slowed clock, so the room joining at u = 3.5 appears at t = 5.25.
    const double u = slowed(t);
    QList<SpeakerGroup> groups = Renderer::playing(214.0);
    SpeakerGroup& first = groups[0];
    first.volume = 28 + 4 * (marksReached(groupUps, u) - marksReached(groupDowns, u));
    first.rooms[1].volume = 24 + 4 * marksReached(kitchenUps, u);
    // At u = 4.0 (t = 6.0), the joined room shows 18, and it reaches 26 by u = 4.24.
    if (u >= 3.5) {
        Room joined = Renderer::rooms()[2];
        joined.volume = 18 + 4 * marksReached(joinedUps, u);
        first.rooms.append(joined);
        groups.removeIf([](const SpeakerGroup& group) { return group.id == QStringLiteral("G-R3"); });
    }
    // u = 7.62 is t = 11.43, the same 11,430 ms after the epoch that sleepAt is set to.
    if (u >= 7.62) {
        SpeakerGroup& timed = groups[0];
        timed.sleepRemaining = 1800;
        timed.sleepAt = RenderMode::epoch().addMSecs(11'430);
    }
    return groups;
}

void searchFocus(KeyboardFocus& focus, double /*t*/) {
    focus.setOnboardingPage(0);
}

void shortcutFocus(KeyboardFocus& focus, double /*t*/) {
    focus.setOnboardingPage(2);
}

void startFocus(KeyboardFocus& focus, double t) {
    static constexpr std::array<Keyframe, 4> frames{{{3.0, 1}, {3.45, 2}, {4.9, 1}, {5.4, std::nullopt}}};
    focus.setIndex(keyframeValue(frames, t));
}

void settingsFocus(KeyboardFocus& focus, double t) {
    static constexpr std::array<Keyframe, 8> rows{
        {{1.4, 0}, {2.0, 1}, {2.5, 2}, {3.0, 3}, {6.4, 2}, {6.8, 1}, {7.2, 0}, {7.6, std::nullopt}}};
    // Only the footer row and the login switch move. The row climbs from 0 to 3 by 3.0 s, then
    // steps back down until the focus leaves it at 7.6 s.
    focus.setOnFooter(true);
    focus.setShortcutsOpen(true);
    focus.setHintsOpen(true);
    focus.setFooterRow(keyframeValue(rows, t));
    RenderMode::setLogin(loginAmount(t));
}

void darkFocus(KeyboardFocus& focus, double t) {
    static constexpr std::array<Keyframe, 2> frames{{{1.6, 1}, {6.6, std::nullopt}}};
    focus.setIndex(keyframeValue(frames, t));
}

void panelFocus(KeyboardFocus& focus, double t) {
    static constexpr std::array<Keyframe, 10> frames{{{1.7, 0},
                                                      {1.95, 1},
                                                      {3.0, 2},
                                                      {4.8, 3},
                                                      {5.05, 4},
                                                      {5.3, 3},
                                                      {5.5, 2},
                                                      {5.7, 1},
                                                      {5.9, 0},
                                                      {6.1, std::nullopt}}};
    // t = 3.0 gives u = 2.0, where the focus is on index 1.
    focus.setIndex(keyframeValue(frames, slowed(t)));
}

} // namespace ClipScript
