// The scripted clock of render mode's clips and the demo household they start from.
#include "render/ClipScript.h"
#include "core/RenderMode.h"
#include "protocol/SpeakerModel.h"
#include "render/Renderer.h"
#include "ui/kit/KeyboardFocus.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

using namespace ClipScript;

namespace {

// The first frame at or after `from` whose value differs from the frame before it.
int firstChange(const std::function<double(double)>& value, int from, int frames) {
    // The loop starts at frame 1 or later because each frame is compared with the one before it.
    // The comparison is exact, so even a tiny difference counts as a change.
    for (int i = std::max(from, 1); i < frames; ++i)
        if (value(frameTime(i)) != value(frameTime(i - 1)))
            return i;
    // Nothing changed between max(from, 1) and `frames`.
    return -1;
}

// Every frame at which `value` changes.
std::vector<int> changes(const std::function<double(double)>& value, int frames) {
    // Frame 0 has no frame before it, so it is never listed. For that reason a value that starts
    // out different can only show up from frame 1 on.
    std::vector<int> out;
    for (int i = 1; i < frames; ++i)
        if (value(frameTime(i)) != value(frameTime(i - 1)))
            out.push_back(i);
    return out;
}

// An absent value becomes -1, so focus state can pass through the double-valued helpers. An absent
// value and a real -1 would therefore look the same.
double optional(std::optional<int> value) {
    return value ? *value : -1;
}

} // namespace

// Each keyframe holds from its time until the next one, and a nullopt keyframe clears the value.
// Traced: 0.99 is before the first key, so nullopt; 2.9 falls under the nullopt key at 2.0; 100
// keeps the last key's 7.
TEST(ClipScriptTest, BuildingBlocks) {
    static constexpr std::array<Keyframe, 3> frames{{{1.0, 5}, {2.0, std::nullopt}, {3.0, 7}}};
    struct Case {
        double t;
        std::optional<int> value;
    };
    for (const Case& c : {Case{0.99, std::nullopt}, Case{1.0, 5}, Case{1.5, 5}, Case{2.0, std::nullopt},
                          Case{2.9, std::nullopt}, Case{3.0, 7}, Case{100, 7}})
        EXPECT_EQ(keyframeValue(frames, c.t), c.value) << c.t;
    // An empty keyframe list gives nullopt at any time.
    EXPECT_EQ(keyframeValue({}, 1.0), std::nullopt);

    // A mark counts once t reaches it, so the boundary is inclusive: at 1.5 the marks 1.0 and 1.5
    // are reached, giving 2.
    static constexpr std::array marks{1.0, 1.5, 2.0};
    for (const auto& [t, reached] : std::vector<std::pair<double, int>>{
             {0.0, 0}, {0.999, 0}, {1.0, 1}, {1.49, 1}, {1.5, 2}, {2.0, 3}, {9.0, 3}})
        EXPECT_EQ(marksReached(marks, t), reached) << t;

    // The spring is 0 at or below 0. It is about 0.07 one frame in, about 0.92 at frame 8 (8/30
    // s), and settled to 1 by x = 1.
    for (const auto& [x, step, within] :
         std::vector<std::tuple<double, double, double>>{{-1.0, 0, 0},
                                                         {0.0, 0, 0},
                                                         {1.0 / 30, 0.07, 0.01},
                                                         {8.0 / 30, 0.92, 0.01},
                                                         {1.0, 1.0, 1e-4},
                                                         {2.0, 1.0, 1e-6}})
        EXPECT_NEAR(springStep(x), step, within) << x;
    // The overshoot is the spring's highest point.
    double highest = 0;
    // The curve is sampled every millisecond over [0, 2). The same 1.0063 peak appears as
    // loginAmount's value at frame 182 below.
    for (double x = 0; x < 2; x += 0.001)
        highest = std::max(highest, springStep(x));
    EXPECT_NEAR(highest, 1.0063, 1e-4);
}

// The frame count is seconds × 30, truncated. For example, 8.4 s gives 252, 8.6 s gives 258 and
// 13.5 s gives 405. 1/31 s is under one frame and gives 0, and zero, negative and NaN durations
// all give 0.
TEST(ClipScriptTest, FrameCountsTruncate) {
    struct Case {
        double seconds;
        int frames;
    };
    for (const Case& c : {Case{8.0, 240}, Case{9.2, 276}, Case{8.4, 252}, Case{8.6, 258}, Case{13.5, 405},
                          Case{1.0 / 31, 0}, Case{0, 0}, Case{-1, 0}, Case{NAN, 0}})
        EXPECT_EQ(frameCount(c.seconds), c.frames) << c.seconds;
    // Exact equality: frame i lies at i/30 seconds with no rounding.
    EXPECT_EQ(frameTime(257), 257 / 30.0);
}

TEST(ClipScriptTest, LoginSwitchAtItsSampleFrames) {
    EXPECT_EQ(loginAmount(frameTime(0)), 1.0);
    EXPECT_EQ(loginAmount(frameTime(102)), 1.0);
    EXPECT_NEAR(loginAmount(frameTime(103)), 0.93, 0.01);
    EXPECT_NEAR(loginAmount(frameTime(110)), 0.08, 0.01);
    EXPECT_NEAR(loginAmount(frameTime(116)), -0.0063, 1e-4);
    for (int i = 127; i <= 168; ++i)
        EXPECT_NEAR(loginAmount(frameTime(i)), 0, 1e-4) << i;
    EXPECT_NEAR(loginAmount(frameTime(169)), 0.07, 0.01);
    EXPECT_NEAR(loginAmount(frameTime(182)), 1.0063, 1e-4);
    for (int i = 200; i < 258; ++i)
        EXPECT_NEAR(loginAmount(frameTime(i)), 1, 2.1e-5) << i;
    // The lowest and the highest frame are where the clip says.
    double lowest = 2;
    // The starting bounds lie outside every value this test expects, so the first frame always
    // replaces them.
    double highest = -2;
    int lowAt = -1;
    int highAt = -1;
    for (int i = 0; i < 258; ++i) {
        const double amount = loginAmount(frameTime(i));
        // A strict comparison keeps the earliest frame when two frames tie.
        if (amount < lowest)
            std::tie(lowest, lowAt) = std::pair(amount, i);
        // Only frames after 150 are searched, so the peak found belongs to the rise back up rather
        // than the opening plateau at 1.
        if (i > 150 && amount > highest)
            std::tie(highest, highAt) = std::pair(amount, i);
    }
    EXPECT_EQ(lowAt, 116);
    EXPECT_EQ(highAt, 182);
}

// The first frames at which each clip's scripted values change.
TEST(ClipScriptTest, FirstChangeFrames) {
    struct Case {
        const char* what;
        std::function<double(double)> value;
        int frames;
        std::vector<int> changes;
    };
    // Each call builds a fresh KeyboardFocus, so a frame's focus depends only on its time and
    // never on frames evaluated earlier.
    const auto focusIndex = [](void (*script)(KeyboardFocus&, double)) {
        return [script](double t) {
            KeyboardFocus focus;
            script(focus, t);
            return optional(focus.index());
        };
    };
    // Each case lists every frame at which its value changes. For example, the start volume moves
    // at frames 36, 44, 52 and 60, eight frames apart, and again over frames 186–210.
    const std::vector<Case> cases{
        {"start volume",
         [](double t) { return double(startGroups(t)[0].volume); },
         252,
         {36, 44, 52, 60, 186, 194, 202, 210}},
        {"start room volume",
         [](double t) { return double(startGroups(t)[0].rooms[0].volume); },
         252,
         {36, 44, 52, 60, 186, 194, 202, 210}},
        {"start index", focusIndex(startFocus), 252, {90, 104, 147, 162}},
        {"settings row",
         [](double t) {
             KeyboardFocus focus;
             settingsFocus(focus, t);
             return optional(focus.footerRow());
         },
         258,
         {42, 60, 75, 90, 192, 204, 216, 228}},
        {"dark room volume",
         [](double t) { return double(darkGroups(t)[0].rooms[1].volume); },
         240,
         {66, 74, 82, 150, 158, 166}},
        {"dark index", focusIndex(darkFocus), 240, {48, 198}},
        {"panel volume",
         [](double t) { return double(panelGroups(t)[0].volume); },
         405,
         {45, 52, 58, 284, 290}},
        {"panel kitchen",
         [](double t) { return double(panelGroups(t)[0].rooms[1].volume); },
         405,
         {104, 110, 117}},
        {"panel rooms", [](double t) { return double(panelGroups(t)[0].rooms.size()); }, 405, {158}},
        {"panel joined volume",
         [](double t) {
             // The third room exists only after the bathroom joins. Before that the value reads 0,
             // so frame 158 shows up here as well as in the room count.
             const auto rooms = panelGroups(t)[0].rooms;
             return rooms.size() > 2 ? double(rooms[2].volume) : 0.0;
         },
         405,
         {158, 185, 191}},
        {"panel sleep",
         [](double t) { return double(panelGroups(t)[0].sleepRemaining.value_or(0)); },
         405,
         {343}},
        {"panel index", focusIndex(panelFocus), 405, {77, 88, 135, 216, 228, 239, 248, 257, 266, 275}},
        {"hud volume",
         [](double t) { return double(hudVolume(t)); },
         180,
         {30, 39, 48, 57, 120, 129, 138, 147}},
    };
    // The whole lists are compared, so an extra change or a missing one fails as well as a shifted
    // one.
    for (const Case& c : cases)
        EXPECT_EQ(changes(c.value, c.frames), c.changes) << c.what;
    // Counting from frame 0 gives the hud clip's first listed change, 30.
    EXPECT_EQ(firstChange([](double t) { return double(hudVolume(t)); }, 0, 180), 30);

    // The login amount is shared state in RenderMode. It is put back to 1.0 so later tests do not
    // depend on the order they run in.
    RenderMode::setLogin(1.0);
}

// The hud volume climbs by 4 every 9 frames, from 28 through 32, 36 and 40 to 44 at frame 57. It
// holds until frame 119, then steps back down at frames 120, 129, 138 and 147.
TEST(ClipScriptTest, ScriptedValues) {
    struct Case {
        int frame;
        int volume;
    };
    for (const Case& c :
         {Case{0, 28}, Case{29, 28}, Case{30, 32}, Case{39, 36}, Case{48, 40}, Case{57, 44}, Case{119, 44},
          Case{120, 40}, Case{129, 36}, Case{138, 32}, Case{147, 28}, Case{179, 28}})
        EXPECT_EQ(hudVolume(frameTime(c.frame)), c.volume) << c.frame;

    // The bathroom joins the playing group and its own group goes; the others keep their order.
    const QList<SpeakerGroup> joined = panelGroups(frameTime(191));
    QStringList ids;
    for (const SpeakerGroup& group : joined)
        ids.append(group.id);
    EXPECT_EQ(ids, (QStringList{u"G1"_qs, u"G-R4"_qs, u"G-R5"_qs, u"G-R6"_qs}));
    ASSERT_EQ(joined[0].rooms.size(), 3);
    EXPECT_EQ(joined[0].rooms[2].name, u"Bathroom"_qs);
    EXPECT_EQ(joined[0].rooms[2].volume, 26);
    // sleepAt is measured from RenderMode's epoch, not from the wall clock.
    const SpeakerGroup timed = panelGroups(frameTime(343))[0];
    EXPECT_EQ(timed.sleepRemaining, 1800);
    EXPECT_EQ(RenderMode::epoch().msecsTo(timed.sleepAt), 11'430);

    // At t = 0 the settings clip sits on the footer with shortcuts and hints open and no row
    // chosen.
    KeyboardFocus focus;
    settingsFocus(focus, 0);
    EXPECT_TRUE(focus.onFooter());
    EXPECT_TRUE(focus.shortcutsOpen());
    EXPECT_TRUE(focus.hintsOpen());
    EXPECT_EQ(focus.footerRow(), std::nullopt);
    // Both scripts run on the same focus object, so each must set its onboarding page itself
    // rather than relying on what it starts from.
    searchFocus(focus, 1);
    EXPECT_EQ(focus.onboardingPage(), 0);
    shortcutFocus(focus, 1);
    EXPECT_EQ(focus.onboardingPage(), 2);
    RenderMode::setLogin(1.0);
}

// The idle household has six stopped, single-room groups, G-R1 to G-R6. Each is coordinated by R1
// to R6, with a volume taken in order from `volumes`.
TEST(ClipScriptTest, DemoHousehold) {
    const QList<SpeakerGroup> idle = Renderer::idle();
    ASSERT_EQ(idle.size(), 6);
    const std::array volumes{32, 24, 18, 12, 20, 28};
    for (qsizetype i = 0; i < idle.size(); ++i) {
        const SpeakerGroup& group = idle[i];
        EXPECT_EQ(group.id, u"G-R%1"_qs.arg(i + 1));
        EXPECT_EQ(group.coordinatorID, u"R%1"_qs.arg(i + 1));
        ASSERT_EQ(group.rooms.size(), 1);
        EXPECT_EQ(group.rooms[0], Renderer::rooms()[i]);
        EXPECT_EQ(group.state, u"STOPPED"_qs);
        EXPECT_EQ(group.volume, volumes[static_cast<size_t>(i)]);
        EXPECT_FALSE(group.hasTrack);
        EXPECT_TRUE(group.canSkip);
        EXPECT_TRUE(group.title.isEmpty() && group.artist.isEmpty());
        EXPECT_FALSE(group.artURL || group.duration || group.sleepRemaining);
    }

    // The argument, 214, becomes the first group's duration. Rooms 0 and 1 form G1, which leaves
    // five groups.
    const QList<SpeakerGroup> playing = Renderer::playing(214);
    ASSERT_EQ(playing.size(), 5);
    const SpeakerGroup& first = playing[0];
    EXPECT_EQ(first.id, u"G1"_qs);
    EXPECT_EQ(first.coordinatorID, u"R1"_qs);
    EXPECT_EQ(first.rooms, (QList<Room>{Renderer::rooms()[0], Renderer::rooms()[1]}));
    EXPECT_EQ(first.state, u"PLAYING"_qs);
    EXPECT_EQ(first.title, u"Late Summer"_qs);
    EXPECT_EQ(first.artist, u"The Quiet Rooms"_qs);
    EXPECT_EQ(first.artURL, QUrl(u"tamber-demo://art"_qs));
    EXPECT_EQ(first.volume, 28);
    EXPECT_EQ(first.position, 71);
    EXPECT_EQ(first.positionAt, RenderMode::epoch());
    EXPECT_EQ(first.duration, 214);
    EXPECT_TRUE(first.hasTrack && first.canSkip);
    EXPECT_FALSE(first.sleepRemaining);
    // Group i holds room i + 1 and is named G-R(i + 2). The group's volume is 0, while its room
    // keeps the idle volume volumes[i + 1].
    for (qsizetype i = 1; i < playing.size(); ++i) {
        EXPECT_EQ(playing[i].id, u"G-R%1"_qs.arg(i + 2));
        EXPECT_EQ(playing[i].volume, 0);
        EXPECT_EQ(playing[i].rooms[0].volume, volumes[static_cast<size_t>(i + 1)]);
    }
    // Its progress advances with the scripted clock: 81 s at 10 s.
    EXPECT_EQ(first.position + first.positionAt.msecsTo(RenderMode::epoch().addSecs(10)) / 1000.0, 81);

    // Of the TV group's first two rooms, only the second is muted.
    const SpeakerGroup tv = Renderer::tv()[0];
    EXPECT_TRUE(tv.viaTV);
    EXPECT_FALSE(tv.canSkip || tv.duration || tv.artURL);
    EXPECT_EQ(tv.tvFormat, 33554434);
    EXPECT_EQ(tv.nightMode, true);
    EXPECT_EQ(tv.speechBoost, false);
    EXPECT_FALSE(tv.rooms[0].muted);
    EXPECT_TRUE(tv.rooms[1].muted);

    // The room rows take their symbol from the model map: a soundbar for the living room, a
    // large speaker for the study.
    EXPECT_EQ(Renderer::models().size(), 6);
    // The symbol comes from the model stored under the room's ID.
    EXPECT_EQ(SpeakerModel::symbol(Renderer::models().value(u"R1"_qs)), u"tv.and.hifispeaker.fill"_qs);
    EXPECT_EQ(SpeakerModel::symbol(Renderer::models().value(u"R5"_qs)), u"hifispeaker.2"_qs);
}
