// The panel's key map as one table: a key, the state it meets, and what it does (taken or
// passed on, the operation started, the focus after it); plus the translation of key events
// to physical keys.
#include "app/PanelKeyMap.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>

using Key = PanelKeyMap::Key;
using Action = PanelKeyMap::Action;
using Focus = PanelKeyMap::Focus;
using State = PanelKeyMap::State;
using Press = PanelKeyMap::Press;

namespace {

// An onboarded household with a group of three rooms out of five, volume 50.
State base() {
    // Fields not set here keep State's defaults, and the rows rely on them. Recording and editing
    // start off, and focus.index starts empty, so "down highlights the first room" lands on index
    // 0. keysAvailable must start on, or the footer rows 1 and 2 would do nothing.
    State s;
    s.onboarded = true;
    s.hasGroup = true;
    // Five rooms make index 4 the last one, where down moves into the footer, and index 4 also
    // serves as the room outside the group.
    s.roomCount = 5;
    // From 50, right expects 54 (steps of 4) and shift-equals 51 (steps of 1); the rows near 0 and
    // 100 override it to test the clamping.
    s.groupVolume = 50;
    // With two presets, digit1 applies preset 0 while digit3 finds none and is swallowed with
    // Action::none.
    s.presetCount = 2;
    return s;
}

// Builds a Press from the physical key, the command and shift flags and the layout's character;
// most rows pass no character, and the Ctrl rows pass the letter or sign the shortcut follows.
Press key(Key k, bool command = false, bool shift = false, const char* character = "") {
    return Press{k, command, shift, QString::fromLatin1(character)};
}

// One row of the table: the state change before the press, the press, and the full expected
// outcome.
struct Case {
    const char* name;
    // Edits a fresh base() state; none keeps it as is.
    std::function<void(State&)> given;
    Press press;
    // False means the event passes on to the views or the edited name; true means the panel takes
    // it, even when the action is none.
    bool consumed;
    Action action;
    // The action's argument: skip direction (1 forward, 0 back), the clamped new volume, the
    // member flag (0 leave, 1 join), the group step (1 or -1) or the preset index; 0 where the
    // action takes none.
    int value;
    std::function<void(Focus&)> focusAfter; // from the focus given
};

// A do-nothing lambda that fits both given and focusAfter, since its parameter is auto.
const auto none = [](auto&) {};

// Each row runs on its own fresh state, so the order of rows only groups them for reading. The
// first row sets recording and editing together to show that recording wins.
const Case cases[] = {
    // Recording takes every key; Escape ends it.
    {"recording: escape stops", [](State& s) { s.recording = true; s.editing = true; }, key(Key::escape), true,
     Action::stopRecording, 0, none},
    {"recording: a key is recorded", [](State& s) { s.recording = true; }, key(Key::k, true, false, "k"), true,
     Action::record, 0, none},
    // A name being edited gets everything, Ctrl-Q and Escape included.
    {"editing: escape passes", [](State& s) { s.editing = true; }, key(Key::escape), false, Action::none, 0, none},
    {"editing: ctrl-q passes", [](State& s) { s.editing = true; }, key(Key::other, true, false, "q"), false,
     Action::none, 0, none},
    {"editing: arrows pass", [](State& s) { s.editing = true; }, key(Key::left), false, Action::none, 0, none},
    // Ctrl shortcuts follow the layout's characters.
    {"ctrl-q quits", none, key(Key::other, true, false, "q"), true, Action::quit, 0, none},
    {"ctrl-comma opens the settings", none, key(Key::other, true, false, ","), true, Action::none, 0,
     [](Focus& f) { f.shortcutsOpen = true; f.onFooter = true; }},
    {"ctrl-right skips forward", none, key(Key::right, true), true, Action::skip, 1, none},
    {"ctrl-left skips back", none, key(Key::left, true), true, Action::skip, 0, none},
    {"ctrl-right before onboarding passes", [](State& s) { s.onboarded = false; }, key(Key::right, true), false,
     Action::none, 0, none},
    {"ctrl-right without a group passes", [](State& s) { s.hasGroup = false; }, key(Key::right, true), false,
     Action::none, 0, none},
    {"another ctrl key passes", none, key(Key::a, true, false, "a"), false, Action::none, 0, none},
    // Escape collapses the section first, then closes without the fade.
    {"escape collapses the section",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 3; }, key(Key::escape),
     true, Action::none, 0, [](Focus& f) { f.shortcutsOpen = false; f.footerRow.reset(); }},
    {"escape closes", none, key(Key::escape), true, Action::hideNow, 0, none},
    // Onboarding: the arrows walk the pages, the last one finishes; every key is taken.
    {"onboarding: left on page 0 stays", [](State& s) { s.onboarded = false; }, key(Key::left), true, Action::none, 0,
     none},
    {"onboarding: return goes on", [](State& s) { s.onboarded = false; s.focus.onboardingPage = 1; },
     key(Key::returnKey), true, Action::none, 0, [](Focus& f) { f.onboardingPage = 2; }},
    {"onboarding: right on page 3 finishes", [](State& s) { s.onboarded = false; s.focus.onboardingPage = 3; },
     key(Key::right), true, Action::finishOnboarding, 0, none},
    {"onboarding: other keys are taken", [](State& s) { s.onboarded = false; }, key(Key::a), true, Action::none, 0,
     none},
    // No group yet: unlisted keys reach the views.
    {"no group: keys pass", [](State& s) { s.hasGroup = false; }, key(Key::space), false, Action::none, 0, none},
    // Expanded footer.
    {"footer: down stops at row 4",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 4; }, key(Key::down),
     true, Action::none, 0, none},
    {"footer: down from the header to row 0", [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; },
     key(Key::down), true, Action::none, 0, [](Focus& f) { f.footerRow = 0; }},
    {"footer: up from row 0 to the header",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 0; }, key(Key::up),
     true, Action::none, 0, [](Focus& f) { f.footerRow.reset(); }},
    {"footer: up from the header leaves", [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; },
     key(Key::up), true, Action::none, 0, [](Focus& f) { f.onFooter = false; }},
    {"footer: right on row 0 opens the hints",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 0; }, key(Key::right),
     true, Action::none, 0, [](Focus& f) { f.hintsOpen = true; }},
    {"footer: right on row 2 does nothing",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 2; }, key(Key::right),
     true, Action::none, 0, none},
    {"footer: space on the header collapses", [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; },
     key(Key::space), true, Action::none, 0, [](Focus& f) { f.shortcutsOpen = false; }},
    {"footer: return on row 1 records",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 1; },
     key(Key::returnKey), true, Action::startRecording, 0, none},
    {"footer: enter on row 2 toggles the volume keys",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 2; }, key(Key::enter),
     true, Action::toggleVolumeKeys, 0, none},
    {"footer: without global keys return on row 1 records nothing",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 1; s.keysAvailable = false; },
     key(Key::returnKey), true, Action::none, 0, none},
    {"footer: without global keys enter on row 2 leaves the greyed switch",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 2; s.keysAvailable = false; },
     key(Key::enter), true, Action::none, 0, none},
    {"footer: row 3 toggles login",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 3; }, key(Key::space),
     true, Action::toggleLogin, 0, none},
    {"footer: row 4 opens the health window",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 4; },
     key(Key::returnKey), true, Action::openHealth, 0, none},
    {"footer: a row out of range counts as the header",
     [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; s.focus.footerRow = 9; },
     key(Key::returnKey), true, Action::none, 0, [](Focus& f) { f.shortcutsOpen = false; f.footerRow.reset(); }},
    {"footer: other keys are swallowed", [](State& s) { s.focus.onFooter = true; s.focus.shortcutsOpen = true; },
     key(Key::digit1), true, Action::none, 0, none},
    // Collapsed footer.
    {"collapsed: up leaves", [](State& s) { s.focus.onFooter = true; }, key(Key::up), true, Action::none, 0,
     [](Focus& f) { f.onFooter = false; }},
    {"collapsed: return expands", [](State& s) { s.focus.onFooter = true; }, key(Key::returnKey), true, Action::none,
     0, [](Focus& f) { f.shortcutsOpen = true; }},
    {"collapsed: k expands with the hints", [](State& s) { s.focus.onFooter = true; }, key(Key::k), true,
     Action::none, 0, [](Focus& f) { f.shortcutsOpen = true; f.hintsOpen = true; }},
    {"collapsed: space plays", [](State& s) { s.focus.onFooter = true; }, key(Key::space), true, Action::togglePlay, 0,
     none},
    {"collapsed: a gathers", [](State& s) { s.focus.onFooter = true; }, key(Key::a), true, Action::joinAll, 0, none},
    // Room list.
    {"rooms: down on the last room enters the footer", [](State& s) { s.focus.index = 4; }, key(Key::down), true,
     Action::none, 0, [](Focus& f) { f.onFooter = true; }},
    {"rooms: down in an empty list enters the footer", [](State& s) { s.roomCount = 0; }, key(Key::down), true,
     Action::none, 0, [](Focus& f) { f.onFooter = true; }},
    {"rooms: down highlights the first room", none, key(Key::down), true, Action::none, 0,
     [](Focus& f) { f.index = 0; }},
    {"rooms: up from the first room clears", [](State& s) { s.focus.index = 0; }, key(Key::up), true, Action::none, 0,
     [](Focus& f) { f.index.reset(); }},
    {"rooms: right raises the group by 4", none, key(Key::right), true, Action::groupVolume, 54, none},
    {"rooms: shift-equals raises by 1", none, key(Key::equals, false, true), true, Action::groupVolume, 51, none},
    {"rooms: never above 100", [](State& s) { s.groupVolume = 98; }, key(Key::right), true, Action::groupVolume, 100,
     none},
    {"rooms: minus never below 0", [](State& s) { s.groupVolume = 2; }, key(Key::minus), true, Action::groupVolume, 0,
     none},
    {"rooms: a focused member's own volume",
     [](State& s) { s.focus.index = 1; s.focusedIsMember = true; s.focusedRoomVolume = 20; }, key(Key::left), true,
     Action::roomVolume, 16, none},
    {"rooms: a focused room of another group: nothing", [](State& s) { s.focus.index = 4; s.focusedIsMember = false; },
     key(Key::right), true, Action::none, 0, none},
    {"rooms: return makes a member leave", [](State& s) { s.focus.index = 1; s.focusedIsMember = true; },
     key(Key::returnKey), true, Action::setMember, 0, none},
    {"rooms: enter lets another room join", [](State& s) { s.focus.index = 4; s.focusedIsMember = false; },
     key(Key::enter), true, Action::setMember, 1, none},
    {"rooms: return without a room does nothing", none, key(Key::returnKey), true, Action::none, 0, none},
    {"rooms: tab selects the next group", none, key(Key::tab), true, Action::selectGroup, 1, none},
    {"rooms: shift-tab the previous", none, key(Key::tab, false, true), true, Action::selectGroup, -1, none},
    {"rooms: digit 1 applies the first preset", none, key(Key::digit1), true, Action::applyPreset, 0, none},
    {"rooms: digit 3 with two presets does nothing", none, key(Key::digit3), true, Action::none, 0, none},
    {"rooms: unlisted keys are swallowed", none, key(Key::k), true, Action::none, 0, none},
};

} // namespace

// Builds the expected Outcome from the row and compares it field by field with what decide
// returns. The row name is streamed into each check, so a failure names the row rather than just
// the loop.
TEST(PanelKeyMap, EachKeyInItsStateDoesWhatTheMapSays) {
    for (const Case& c : cases) {
        State state = base();
        c.given(state);
        // The expected focus starts as the given state's focus, so a row whose focusAfter is none
        // expects decide to leave the focus exactly as it found it.
        Focus focus = state.focus;
        c.focusAfter(focus);
        // The animated flag is not compared here; the next test covers it.
        const PanelKeyMap::Outcome expected{c.consumed, c.action, c.value, focus};
        const PanelKeyMap::Outcome got = PanelKeyMap::decide(c.press, state);
        EXPECT_EQ(got.consumed, expected.consumed) << c.name;
        // The action is compared as an int so that a mismatch prints as a number.
        EXPECT_EQ(int(got.action), int(expected.action)) << c.name;
        EXPECT_EQ(got.value, expected.value) << c.name;
        // Focus is compared with == inside EXPECT_TRUE, so a mismatch reports the row name but not
        // which focus field differs.
        EXPECT_TRUE(got.focus == expected.focus) << c.name;
    }
}

// Checks only the animated flag. Ctrl-comma and an onboarding page turn are expected to move the
// focus without animation, while collapsing the footer, expanding it and stepping through the
// rooms are expected to animate.
TEST(PanelKeyMap, CtrlCommaAndOnboardingPagesChangeTheFocusWithoutAnimation) {
    struct Animated {
        const char* name;
        std::function<void(State&)> given;
        Press press;
        bool animated;
    };
    // This local table shadows the file-level cases for this test only.
    const Animated cases[] = {
        {"ctrl-comma", none, key(Key::other, true, false, ","), false},
        {"onboarding page", [](State& s) { s.onboarded = false; }, key(Key::right), false},
        {"escape collapses", [](State& s) { s.focus.shortcutsOpen = s.focus.onFooter = true; },
         key(Key::escape), true},
        {"return expands", [](State& s) { s.focus.onFooter = true; }, key(Key::returnKey), true},
        {"down in the rooms", none, key(Key::down), true},
    };
    // Each row again starts from a fresh base(), so no state leaks between rows.
    for (const Animated& c : cases) {
        State state = base();
        c.given(state);
        EXPECT_EQ(PanelKeyMap::decide(c.press, state).animated, c.animated) << c.name;
    }
}

// The physical key comes from the native scan code when the event has one, and from Qt's key only
// when it does not. The table pins each listed code to its key, with codes 19 and 39 expected to
// give Key::other.
TEST(PanelKeyMap, KeysAreReadByPositionAndByQtKeyWithoutOne) {
    // The evdev key codes of the X11 display, checked against the evdev keycodes file.
    const std::pair<quint32, Key> codes[] = {
        {9, Key::escape}, {36, Key::returnKey}, {104, Key::enter}, {65, Key::space},  {23, Key::tab},
        {113, Key::left}, {114, Key::right},    {116, Key::down},  {111, Key::up},    {38, Key::a},
        {45, Key::k},     {21, Key::equals},    {20, Key::minus},  {10, Key::digit1}, {18, Key::digit9},
        {19, Key::other}, {39, Key::other}};
    // The code is streamed on failure so the failing entry is named.
    for (const auto& [code, expected] : codes)
        EXPECT_EQ(int(PanelKeyMap::fromKeyCode(code)), int(expected)) << code;

    // A layout that puts "q" elsewhere still quits: Ctrl-Q follows the character.
    const QKeyEvent quit(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, 24, 0, 0, QStringLiteral("\x11"));
    // The event's own text is not "q", yet the press carries "q" as its character, which is what
    // the Ctrl-Q row of the table matches.
    EXPECT_EQ(PanelKeyMap::pressOf(quit).character, QStringLiteral("q"));
    // Command is expected from the Control modifier.
    EXPECT_TRUE(PanelKeyMap::pressOf(quit).command);
    // A French layout types Q on the key where a US layout has A: the position decides.
    const QKeyEvent onA(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, 38, 0, 0);
    // Native code 38 is the code the table maps to Key::a, and it wins over the event's Qt::Key_Q.
    EXPECT_EQ(int(PanelKeyMap::pressOf(onA).key), int(Key::a));
    // Without a native code (offscreen, Wayland) Qt's key decides; Backtab is Shift-Tab.
    const QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    // With no native code, Qt::Key_Backtab maps to tab with shift set, the press the table turns
    // into selectGroup -1.
    EXPECT_EQ(int(PanelKeyMap::pressOf(backtab).key), int(Key::tab));
    EXPECT_TRUE(PanelKeyMap::pressOf(backtab).shift);
    const QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier);
    // Qt::Key_7 with no native code is expected to give digit7.
    EXPECT_EQ(int(PanelKeyMap::pressOf(seven).key), int(Key::digit7));
}
