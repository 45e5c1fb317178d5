// Whether the program finds a display before the toolkit is asked: the cases that need none
// and those where none can be reached (nothing here reaches a real display).
#include "platform/GraphicalSession.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using GraphicalSession::Environment;

TEST(GraphicalSession, SaysWhatIsMissingUnlessADisplayOrADisplaylessPlatformIsThere) {
    struct Case {
        Environment environment;
        bool missing;
        const char* what;
    };
    // Each case fills Environment's four fields in order: the chosen platform, the X display, the
    // Wayland display, then the folder the Wayland socket is looked for in. "/nonexistent" there
    // means no socket can be found on this machine either.
    const Case cases[] = {
        {{{}, {}, {}, u"/nonexistent"_s}, true, "nothing set"},
        {{{}, u":4093"_s, {}, {}}, true, "an X display that does not answer"},
        {{u"xcb"_s, {}, u"wayland-0"_s, {}}, true, "X chosen, only Wayland there"},
        {{u"offscreen"_s, {}, {}, {}}, false, "a platform without a display"},
        {{u"xcb;offscreen"_s, {}, {}, {}}, false, "a fallback without a display"},
        {{u"minimal"_s, {}, {}, {}}, false, "the minimal platform"},
        {{{}, {}, u"wayland-0"_s, {}}, false, "a Wayland display, left to the toolkit"},
        {{u"wayland"_s, {}, u"wayland-0"_s, {}}, false, "Wayland chosen and named"},
        {{u"wayland-egl"_s, {}, {}, u"/nonexistent"_s}, true, "Wayland chosen, none named, no socket"},
    };
    // Only whether a message comes back is compared here; its wording is checked in the next test,
    // and `what` names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(GraphicalSession::missing(c.environment).has_value(), c.missing) << c.what;
}

TEST(GraphicalSession, TheMessageNamesTheCauseAndTheWayWithoutADisplay) {
    // With nothing set, the message gives the cause, both variables it looked for, and how to run
    // without a display.
    const auto unset = GraphicalSession::missing({{}, {}, {}, u"/nonexistent"_s});
    ASSERT_TRUE(unset);
    EXPECT_TRUE(unset->contains(u"no graphical session"_s));
    EXPECT_TRUE(unset->contains(u"neither DISPLAY nor WAYLAND_DISPLAY"_s));
    EXPECT_TRUE(unset->contains(u"TAMBER_RENDER=<folder>"_s));
    // An X display that cannot be opened is quoted by name in the message, so the user sees which
    // value was tried.
    const auto unreachable = GraphicalSession::missing({{}, u":4093"_s, {}, {}});
    ASSERT_TRUE(unreachable);
    EXPECT_TRUE(unreachable->contains(u"\":4093\" cannot be opened"_s));
}
