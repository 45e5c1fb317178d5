// The onboarding stage's closed-form stories and shapes: each is a pure function of the clock
// (or of its inputs), checked at the instants where its timeline turns.
#include "ui/onboarding/ChipSpring.h"
#include "ui/onboarding/Mark.h"
#include "ui/onboarding/MorphPillow.h"
#include "ui/onboarding/OnboardingStage.h"
#include "ui/onboarding/Pillow.h"
#include "ui/onboarding/Ripples.h"
#include "ui/onboarding/ShortcutStory.h"
#include "ui/onboarding/SourceOrbit.h"
#include "ui/onboarding/SpeakerSlots.h"
#include "ui/onboarding/VolumeStory.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double eps = 1e-9;

TEST(ShortcutKeys, SplitsLeadingModifiersIntoCaps) {
    struct Case {
        QString label;
        QStringList caps;
    };
    const Case cases[] = {
        {QStringLiteral("Ctrl+Alt+S"), {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("S")}},
        {QStringLiteral("Ctrl+Alt+Shift+Super+F5"),
         {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"), QStringLiteral("Super"),
          QStringLiteral("F5")}},
        {QStringLiteral("⌃⌥S"), {QStringLiteral("⌃"), QStringLiteral("⌥"), QStringLiteral("S")}},
        {QStringLiteral("⌘⇧F5"), {QStringLiteral("⌘"), QStringLiteral("⇧"), QStringLiteral("F5")}},
        {QStringLiteral("S"), {QStringLiteral("S")}},
        {QString(), {}},
        {QStringLiteral("S⌘"), {QStringLiteral("S⌘")}},
        {QStringLiteral("S+Ctrl"), {QStringLiteral("S+Ctrl")}},
        {QStringLiteral("Ctrl++"), {QStringLiteral("Ctrl"), QStringLiteral("+")}},
        {QStringLiteral("Alt+"), {QStringLiteral("Alt")}},
        {QStringLiteral("Ctrl"), {QStringLiteral("Ctrl")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutStory::keys(c.label), c.caps) << c.label.toStdString();
}

// Story time u is measured from start + 0.75 s lead-in.
double at(double u) {
    return ShortcutStory::start + ShortcutStory::leadIn + u;
}

TEST(ShortcutStoryTimeline, ThreeCapsPressTwicePerCycle) {
    ShortcutStory::start = 1000;
    const auto story = [](double u) { return ShortcutStory{at(u), 3, true}; };
    // Keys go down one after the other and come up together.
    EXPECT_EQ(story(0.4999).key(0), 0);
    EXPECT_NEAR(story(0.58).key(0), 1, eps);
    EXPECT_EQ(story(0.60).key(1), 0);
    EXPECT_NEAR(story(0.69).key(1), 1, eps);
    EXPECT_EQ(story(0.71).key(2), 0);
    EXPECT_NEAR(story(0.80).key(2), 1, eps);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(story(1.0).key(i), 1, eps);
        EXPECT_NEAR(story(1.075).key(i), 0.125, 1e-9); // fall(0.5) = 0.5³
        EXPECT_EQ(story(1.16).key(i), 0);
        EXPECT_NEAR(story(3.40).key(i), 1, eps);
        EXPECT_EQ(story(3.56).key(i), 0);
    }
    EXPECT_NEAR(story(3.01 + 0.04).key(1), 1 - 0.125, eps); // rise(0.5)
    // The panel opens from 0.72 to 1.04 and closes from 3.12 to 3.28.
    EXPECT_EQ(story(0.71).panel(), 0);
    EXPECT_NEAR(story(0.72 + 0.16).panel(), 0.875, eps);
    EXPECT_NEAR(story(1.04).panel(), 1, eps);
    EXPECT_NEAR(story(3.0).panel(), 1, eps);
    EXPECT_NEAR(story(3.12 + 0.08).panel(), 0.125, eps);
    EXPECT_NEAR(story(3.28).panel(), 0, 1e-12);
    // The cycle restarts at 4.6.
    EXPECT_NEAR(story(4.6 + 0.58).key(0), 1, 1e-6);
    EXPECT_EQ(story(4.6 + 0.3).panel(), 0);
}

TEST(ShortcutStoryTimeline, EdgesOfTheStory) {
    ShortcutStory::start = 500;
    // A lone key: d = 0, the panel opens at 0.5 and closes at 2.9.
    EXPECT_EQ((ShortcutStory{at(0.4999), 1, true}.panel()), 0);
    EXPECT_GT((ShortcutStory{at(0.51), 1, true}.panel()), 0);
    EXPECT_NEAR((ShortcutStory{at(2.8999), 1, true}.panel()), 1, eps);
    EXPECT_LT((ShortcutStory{at(2.95), 1, true}.panel()), 1);
    // No caps: d = −0.11, the panel opens at 0.39.
    EXPECT_EQ((ShortcutStory{at(0.389), 0, true}.panel()), 0);
    EXPECT_GT((ShortcutStory{at(0.40), 0, true}.panel()), 0);
    // Before the lead-in has passed nothing is pressed and the panel is shut.
    EXPECT_EQ((ShortcutStory{at(-0.01), 3, true}.panel()), 0);
    EXPECT_EQ((ShortcutStory{at(-0.01), 3, true}.key(0)), 0);
    // Not playing: nothing pressed, the panel open.
    EXPECT_EQ((ShortcutStory{at(0.6), 3, false}.panel()), 1);
    EXPECT_EQ((ShortcutStory{at(0.6), 3, false}.key(0)), 0);
}

TEST(VolumeStoryTimeline, LevelStepsAndKeyPresses) {
    struct Case {
        double phase;
        int level;
    };
    const Case cases[] = {{0, 24},      {0.3999, 24}, {0.4, 30},  {0.75, 36}, {1.1, 42},
                          {2.3999, 42}, {2.4, 36},    {2.75, 30}, {3.1, 24},  {3.99, 24}};
    // At the clock's own start the phases are exact; a clock of this century lands on them too.
    for (const Case& c : cases)
        EXPECT_EQ((VolumeStory{c.phase, true}.level()), c.level) << c.phase;
    const double base = 4 * 200'000'000.0;
    EXPECT_EQ((VolumeStory{base + 0.41, true}.level()), 30);
    EXPECT_EQ((VolumeStory{base + 3.2, true}.level()), 24);
    EXPECT_EQ((VolumeStory{base + 1.1, false}.level()), 30);
    // A press: down over its first 40 %, up over the rest; the window is half-open.
    const auto key = [&](double phase, bool louder) { return VolumeStory{base + phase, true}.key(louder); };
    EXPECT_NEAR(key(0.4 + 0.072, true), 1, 1e-6);
    EXPECT_NEAR(key(0.4 + 0.036, true), 0.875, 1e-6);
    EXPECT_NEAR(key(0.4 + 0.072 + 0.054, true), 0.125, 1e-6);
    EXPECT_EQ(key(0.4 + 0.18, true), 0);
    EXPECT_EQ(key(0.4 + 0.05, false), 0);
    EXPECT_GT(key(2.4 + 0.05, false), 0);
    EXPECT_EQ((VolumeStory{base + 0.45, false}.key(true)), 0);
    // The fill slides to a new level over 0.12 s, from the moment of the step.
    EXPECT_NEAR((VolumeStory{base + 0.4, true}.shownLevel()), 24, 1e-6);
    EXPECT_GT((VolumeStory{base + 0.46, true}.shownLevel()), 27);
    EXPECT_LT((VolumeStory{base + 0.46, true}.shownLevel()), 30);
    EXPECT_NEAR((VolumeStory{base + 0.53, true}.shownLevel()), 30, 1e-9);
    EXPECT_NEAR((VolumeStory{base + 2.45, true}.shownLevel()), 39, 3);
}

TEST(SourceOrbitTiming, ActiveNotePopAndPulse) {
    const double P = SourceOrbit::period;
    const double k = 1'000'000; // a whole number of periods into the clock
    // The active app takes turns every 2.2 s.
    for (int step = 0; step < 6; ++step)
        EXPECT_EQ((SourceOrbit{P * (k + step) + 0.01, 3, false}.active()), (int(k) + step) % 3);
    EXPECT_EQ((SourceOrbit{P * k + 0.5, 0, false}.active()), 0);
    // A clock before its reference date still names one of the apps (it indexes the list).
    for (const double t : {-0.5, -2.3, -7.0})
        EXPECT_EQ((SourceOrbit{t, 3, false}.active()), (3 - int(std::trunc(-t / P)) % 3) % 3) << t;
    // The note flies for 0.12 < f < 0.5 only, ease-in-out.
    const auto orbit = [&](double f, int count = 3, bool still = false) {
        return SourceOrbit{P * (k + f), count, still};
    };
    EXPECT_FALSE(orbit(0.12).note());
    EXPECT_FALSE(orbit(0.5).note());
    ASSERT_TRUE(orbit(0.31).note());
    EXPECT_NEAR(*orbit(0.31).note(), 0.5, 1e-6);
    EXPECT_GT(*orbit(0.499).note(), 0.99);
    EXPECT_FALSE(orbit(0.3, 0).note());
    EXPECT_FALSE(orbit(0.3, 3, true).note());
    // The active app pops 16 % at f = 0.15 and is back to its depth at f = 0.75.
    const SourceOrbit popped = orbit(0.15);
    const int a = popped.active();
    const double depth = 0.88 + 0.12 * (0.5 + 0.5 * std::sin(popped.angle(a)));
    EXPECT_NEAR(popped.scale(a), depth * 1.16, 1e-6);
    const SourceOrbit settled = orbit(0.76);
    const double settledDepth = 0.88 + 0.12 * (0.5 + 0.5 * std::sin(settled.angle(a)));
    EXPECT_NEAR(settled.scale(a), settledDepth, 1e-9);
    EXPECT_NEAR(popped.scale((a + 1) % 3), 0.88 + 0.12 * (0.5 + 0.5 * std::sin(popped.angle((a + 1) % 3))),
                1e-9);
    // The mark's dot catches the note.
    EXPECT_EQ(orbit(0.5).catchPulse(), 1);
    EXPECT_NEAR(orbit(0.6).catchPulse(), 1 + 0.35 * std::pow(0.8, 3), 1e-6);
    EXPECT_NEAR(orbit(0.52).catchPulse(), 1 + 0.35 * std::pow(0.96, 3) * 0.5, 1e-6);
    // Still: the apps stand at 2πi/n + π/2 and nobody pops.
    const SourceOrbit still = orbit(0.15, 3, true);
    EXPECT_NEAR(still.angle(0), M_PI / 2, 1e-12);
    EXPECT_NEAR(still.angle(1), 2 * M_PI / 3 + M_PI / 2, 1e-12);
    EXPECT_NEAR(still.scale(0), 1.0, 1e-12);
}

TEST(RipplesMath, GrowthFadeAndDots) {
    EXPECT_NEAR(Ripples::progress(0, 0), 0, eps);
    EXPECT_NEAR(Ripples::progress(1, 0), 1.0 / 3, eps);
    EXPECT_NEAR(Ripples::progress(2, 2.1), 2.0 / 3 + 0.5 - 1, eps);
    EXPECT_NEAR(Ripples::side(0, 46), 46, eps);
    EXPECT_NEAR(Ripples::side(0.9999999, 46), 165.6, 1e-4);
    EXPECT_NEAR(Ripples::opacity(0), 0.504, eps);
    EXPECT_NEAR(Ripples::opacity(0.5), 0.126, eps);
    struct Case {
        double side;
        int dots;
    };
    for (const Case& c :
         {Case{46, 36}, Case{165.6, 129}, Case{10, 12}, Case{13, 12}, Case{16.0714, 12}, Case{16.7, 13}})
        EXPECT_EQ(Ripples::dotCount(c.side), c.dots) << c.side;
    // Dots lie on the pillow outline, evenly by length: the first and the middle one mirror
    // each other through the centre.
    const QPointF centre(100, 50);
    const QPointF first = Ripples::pointAt(centre, 46, 0.5 / 36);
    const QPointF opposite = Ripples::pointAt(centre, 46, 18.5 / 36);
    EXPECT_NEAR(first.x() + opposite.x(), 200, 0.05);
    EXPECT_NEAR(first.y() + opposite.y(), 100, 0.05);
    EXPECT_NEAR(Ripples::pointAt(centre, 46, 0).y(), 50 - 0.44 * 46, 0.01);
    QPainterPath dots;
    Ripples::addDots(dots, centre, 46);
    EXPECT_EQ(dots.toFillPolygons().size(), 36);
}

TEST(SpeakerSlotsVisible, AtMostSixWithOverflow) {
    const auto rooms = [](int n) {
        QList<StageRoom> out;
        for (int i = 0; i < n; ++i)
            out.append({QStringLiteral("R%1").arg(i), QStringLiteral("Room %1").arg(i), {}});
        return out;
    };
    EXPECT_TRUE(SpeakerSlots::visible({}).isEmpty());
    const auto six = SpeakerSlots::visible(rooms(6));
    ASSERT_EQ(six.size(), 6);
    EXPECT_EQ(six.last(), (SpeakerSlots::Item{QStringLiteral("R5"), QStringLiteral("Room 5")}));
    struct Case {
        int rooms;
        QString more;
    };
    for (const Case& c :
         {Case{7, QStringLiteral("+2")}, Case{10, QStringLiteral("+5")}, Case{12, QStringLiteral("+7")}}) {
        const auto items = SpeakerSlots::visible(rooms(c.rooms));
        ASSERT_EQ(items.size(), 6);
        EXPECT_EQ(items.at(4).id, QStringLiteral("R4"));
        EXPECT_EQ(items.last(), (SpeakerSlots::Item{SpeakerSlots::more, c.more}));
    }
}

TEST(StageGeometry, MarkChipsAndFill) {
    EXPECT_EQ(OnboardingStage::markCentre(2, QSizeF(320, 150)), QPointF(236, 13));
    EXPECT_EQ(OnboardingStage::markCentre(2, QSizeF(400, 150)), QPointF(296, 13));
    EXPECT_EQ(OnboardingStage::markCentre(0, QSizeF(400, 150)), QPointF(200, 75));
    EXPECT_EQ(OnboardingStage::markSide(2), 13);
    EXPECT_EQ(OnboardingStage::markSide(5), 46);
    EXPECT_NEAR(OnboardingStage::fillWidth(0), 22, eps);
    EXPECT_NEAR(OnboardingStage::fillWidth(30), 92.108, 1e-3);
    EXPECT_NEAR(OnboardingStage::fillWidth(100), 150, eps);
    // Page 3 at level 100: the fill covers the track, centred at w/2 − 37.
    const auto full = OnboardingStage::target(3, QSizeF(360, 150), 100, false, true);
    EXPECT_NEAR(full.markCentre.x(), 180 - 37, eps);
    EXPECT_EQ(full.markSize, QSizeF(150, 22));
    EXPECT_EQ(full.morph, 1);
    // Chips: six slots on an ellipse of radii 92 and 58, the seventh item back on slot 0.
    const QSizeF size(360, 150);
    EXPECT_NEAR(OnboardingStage::chipCentre(0, size, 75).x(), 180 - 92, 1e-9);
    EXPECT_NEAR(OnboardingStage::chipCentre(1, size, 75).x(), 180 + 92, 1e-9);
    EXPECT_NEAR(OnboardingStage::chipCentre(2, size, 75).y(), 75 + 58 * std::sin(-138 * M_PI / 180), 1e-9);
    EXPECT_EQ(OnboardingStage::chipCentre(6, size, 75), OnboardingStage::chipCentre(0, size, 75));
    EXPECT_NEAR(OnboardingStage::chipDelay(0), 0.6, eps);
    EXPECT_NEAR(OnboardingStage::chipDelay(3), 1.95, eps);
    // Which elements each page shows; any page but 0, 1 and 3 gets the hot-key button.
    struct Case {
        int page;
        bool reduce;
        bool empty;
        double ripples, chips, hotKey, orbit, track, pill, source, button;
    };
    const Case cases[] = {
        {0, false, true, 1, 1, 0, 0, 0, 1, 0, 0},  {0, true, false, 0, 1, 0, 0, 0, 0, 0, 0},
        {1, false, true, 0, 0, 0, 1, 0, 0, 1, 0},  {2, false, true, 0, 0, 1, 0, 0, 0, 0, 1},
        {3, false, true, 0, 0, 0, 0, 1, 0, 0, 0},  {7, false, true, 0, 0, 0, 0, 0, 0, 0, 1},
        {-1, false, true, 0, 0, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const auto l = OnboardingStage::target(c.page, size, 30, c.reduce, c.empty);
        EXPECT_EQ((std::array{l.ripples, l.chips, l.hotKey, l.orbit, l.track, l.pill, l.source, l.button}),
                  (std::array{c.ripples, c.chips, c.hotKey, c.orbit, c.track, c.pill, c.source, c.button}))
            << c.page;
    }
}

TEST(ChipSpringProgress, StepResponseOfTheSpring) {
    EXPECT_EQ(ChipSpring::progress(0), 0);
    EXPECT_EQ(ChipSpring::progress(-1), 0);
    EXPECT_NEAR(ChipSpring::progress(0.1), 0.375, 0.002);
    EXPECT_NEAR(ChipSpring::progress(0.2), 0.827, 0.002);
    EXPECT_NEAR(ChipSpring::progress(0.375), 1.054, 0.001);
    EXPECT_GT(ChipSpring::progress(0.3), 1);
    EXPECT_GT(ChipSpring::progress(0.64), 1);
    EXPECT_LT(ChipSpring::progress(0.27), 1);
    EXPECT_LT(ChipSpring::progress(0.66), 1);
    for (double d = 1.0; d < 3; d += 0.05)
        EXPECT_NEAR(ChipSpring::progress(d), 1, 0.001) << d;
    EXPECT_FALSE(ChipSpring::settled(0.3));
    EXPECT_TRUE(ChipSpring::settled(1.0));
}

// Two outlines are the same when their elements (kind and point) are.
void expectSamePath(const QPainterPath& a, const QPainterPath& b, double tolerance = 1e-9) {
    ASSERT_EQ(a.elementCount(), b.elementCount());
    for (int i = 0; i < a.elementCount(); ++i) {
        EXPECT_EQ(a.elementAt(i).type, b.elementAt(i).type) << i;
        EXPECT_NEAR(a.elementAt(i).x, b.elementAt(i).x, tolerance) << i;
        EXPECT_NEAR(a.elementAt(i).y, b.elementAt(i).y, tolerance) << i;
    }
}

TEST(PillowShapes, MorphClampsAndMeetsItsEnds) {
    const QRectF square(0, 0, 100, 100);
    expectSamePath(MorphPillow{-0.5}.path(square), MorphPillow{0}.path(square));
    expectSamePath(MorphPillow{1.7}.path(square), MorphPillow{1}.path(square));
    // At 0 in a square it is the pillow (its straight pieces have no length): the same points
    // along the outline.
    const QPainterPath pillow = Pillow::path(square);
    const QPainterPath morphed = MorphPillow{0}.path(square);
    for (double f = 0; f <= 1; f += 0.05) {
        const QPointF a = pillow.pointAtPercent(std::fmod(f + 0.0, 1.0));
        const QPointF b = morphed.pointAtPercent(f);
        EXPECT_NEAR(a.x(), b.x(), 0.3) << f;
        EXPECT_NEAR(a.y(), b.y(), 0.3) << f;
    }
    EXPECT_EQ(pillow.boundingRect(), QRectF(6, 6, 88, 88));
    // At 1 in 100 × 40: a capsule with straight edges from 20 to 80 and ends of radius 20.
    const QPainterPath capsule = MorphPillow{1}.path(QRectF(0, 0, 100, 40));
    EXPECT_EQ(capsule.elementAt(1).type, QPainterPath::LineToElement);
    EXPECT_NEAR(capsule.elementAt(1).x, 80, eps);
    EXPECT_NEAR(capsule.elementAt(1).y, 0, eps);
    for (double f = 0; f < 1; f += 0.01) {
        const QPointF p = capsule.pointAtPercent(f);
        const double cx = std::clamp(p.x(), 20.0, 80.0);
        EXPECT_NEAR(std::hypot(p.x() - cx, p.y() - 20), 20, 0.05) << f;
    }
}

TEST(MarkPieces, DotFollowsTheTickAndTheMorph) {
    const QRectF frame(0, 0, 100, 60);
    const double s = 60;
    EXPECT_NEAR(Mark::lineWidth(frame), 6, eps);
    const Mark::Dot plain = Mark{1, 0, 0}.dot(frame);
    EXPECT_NEAR(plain.diameter, 0.22 * s, eps);
    EXPECT_EQ(plain.centre, QPointF(50, 30));
    EXPECT_EQ(plain.opacity, 1);
    const Mark::Dot half = Mark{1.2, 0, 0.175}.dot(frame);
    EXPECT_NEAR(half.centre.x(), 50 - 0.085 * s, eps);
    EXPECT_NEAR(half.centre.y(), 30 + 0.01 * s, eps);
    EXPECT_NEAR(half.diameter, 0.22 * s * 0.7 * 1.2, eps);
    EXPECT_NEAR(half.opacity, 0.5, eps);
    EXPECT_EQ((Mark{1, 0, 0.35}.dot(frame).opacity), 0);
    EXPECT_EQ((Mark{1, 0, 0.9}.dot(frame).opacity), 0);
    EXPECT_EQ((Mark{1, 1, 0}.dot(frame).diameter), 0);
    // The tick is trimmed by length from its left end.
    const QPainterPath tick = Pillow::check(QRectF(0, 0, 100, 100));
    EXPECT_TRUE(Pillow::trimmed(tick, 0).isEmpty());
    EXPECT_NEAR(Pillow::trimmed(tick, 0.5).length(), tick.length() / 2, 1e-6);
    EXPECT_EQ(Pillow::trimmed(tick, 1).currentPosition(), QPointF(68, 38));
}

} // namespace
