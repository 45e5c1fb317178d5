// The volume keys end to end inside the program, over a fake display: a grabbed key press
// through the media-key service to the active group's volume, what reaches the speaker and
// what the volume display shows; the keys the program leaves to the desktop; and the panel's
// keys reaching the household and the hot key.
#include "app/AppDelegate.h"
#include "app/AppFooterSettings.h"
#include "app/HotKey.h"
#include "app/VolumeHUD.h"
#include "household/HouseholdKeys.h"
#include "platform/LoginRegistration.h"
#include "support/FakeKeyGrabber.h"
#include "support/HouseholdProbe.h"
#include "ui/kit/HUDView.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using test::FakeKeyGrabber;

namespace {

// A login registration that always reports itself unregistered and answers every change with a
// message rather than nullopt.
struct NoLogin : LoginRegistration {
    bool registered() const override { return false; }
    std::optional<QString> setRegistered(bool) override { return u"not here"_s; }
};

// One recorded speaker call: the host it went to, the action and its arguments, kept in the order
// the delegate issued them.
struct Sent {
    QString host;
    QString action;
    SOAP::Arguments args;
};

class VolumeKeys : public ::testing::Test {
protected:
    // Manual time is switched on before the delegate exists, so its timers run only when a test
    // advances the clock. The onboarded flag is set first, so the delegate starts as it would
    // after onboarding.
    void SetUp() override {
        Clock::useManual();
        settings->setBool(HouseholdKeys::onboarded, true);
        Household::SpeakerAccess access;
        // Every speaker call is recorded in `sent` and answered at once with empty fields, so no
        // network is involved.
        access.call = [this](QString host, Service, QString action,
                             SOAP::Arguments args) -> QCoro::Task<Fields> {
            sent.push_back({host, action, args});
            co_return Fields{};
        };
        delegate = std::make_unique<AppDelegate>(*settings, login, access);
        // The fake grabber is handed over before start(), so whatever start() grabs is grabbed on
        // it.
        delegate->useKeyGrabber(&grabber);
        delegate->start();
        // The display's announce hook is replaced with a no-op, so showing the display announces
        // nothing during a test.
        delegate->hud()->announce = [](const QString&, VolumeHUD::Priority) {};
    }
    // The delegate goes first. A minute of manual time then lets any calls still due run out
    // before the real clock returns.
    void TearDown() override {
        delegate.reset();
        Clock::advance(60s);
        Clock::useReal();
    }

    // The active group: two rooms at the given volume, in the given state.
    void group(const QString& state, int volume, bool muted = false) {
        SpeakerGroup g{.id = u"G"_s,
                       .coordinatorID = u"A"_s,
                       .rooms = {Room{.id = u"A"_s, .name = u"Küche"_s, .host = u"10.0.0.1"_s},
                                 Room{.id = u"B"_s, .name = u"Bad"_s, .host = u"10.0.0.2"_s}}};
        g.state = state;
        g.volume = volume;
        g.muted = muted;
        // The probe replaces the household's groups with this single one, and the key tests then
        // act on it as the active group.
        HouseholdProbe{delegate->household()}.setGroups({g});
    }
    // Reads the household's model, which a key changes at once, before anything is sent to a
    // speaker.
    int volume() { return delegate->household().activeGroup()->volume; }
    // The action names of every recorded call, oldest first, so a test can count or search them.
    QStringList actions() const {
        QStringList out;
        for (const Sent& s : sent)
            out << s.action;
        return out;
    }

    TempSettings settings;
    NoLogin login;
    FakeKeyGrabber grabber;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<Sent> sent;
};

} // namespace

// Both PLAYING and TRANSITIONING hold the keys, and PAUSED_PLAYBACK releases them. The footer
// switch also releases and grabs them again, and it is stored under "volumeKeys".
TEST_F(VolumeKeys, AreGrabbedOnlyWhileTheActiveGroupPlaysAndTheSwitchIsOn) {
    EXPECT_FALSE(grabber.holdsMediaKeys());
    group(u"PLAYING"_s, 40);
    EXPECT_TRUE(grabber.holdsMediaKeys());
    group(u"PAUSED_PLAYBACK"_s, 40);
    EXPECT_FALSE(grabber.holdsMediaKeys());
    group(u"TRANSITIONING"_s, 40);
    EXPECT_TRUE(grabber.holdsMediaKeys());
    delegate->footerSettings().setVolumeKeys(false);
    EXPECT_FALSE(grabber.holdsMediaKeys());
    EXPECT_EQ(settings->boolValue(u"volumeKeys"_s), false);
    delegate->footerSettings().setVolumeKeys(true);
    EXPECT_TRUE(grabber.holdsMediaKeys());
    EXPECT_TRUE(delegate->footerSettings().globalKeysAvailable());
    EXPECT_TRUE(delegate->footerSettings().keysTrusted());
}

// Built without a key grabber or speaker access under an offscreen platform, there are no global
// keys. The footer then shows a dash, the media keys are untrusted, and the hot key still keeps
// its Ctrl+Alt+S default.
TEST(GlobalKeysUnavailable, TheFooterShowsADashForTheHotKey) {
    Clock::useManual();
    {
        TempSettings settings;
        NoLogin login;
        AppDelegate delegate(*settings, login); // offscreen: no X11 display
        delegate.start();
        EXPECT_FALSE(delegate.footerSettings().globalKeysAvailable());
        EXPECT_EQ(delegate.footerSettings().hotKeyLabel(), u"–"_s);
        EXPECT_FALSE(delegate.mediaKeys()->trusted());
        EXPECT_EQ(delegate.hotKey()->shortcut().label(), u"Ctrl+Alt+S"_s);
    }
    // The delegate is gone by here; a minute of manual time lets leftover calls run out before the
    // real clock returns.
    Clock::advance(60s);
    Clock::useReal();
}

// A raise press steps 40 to 44, and the model and the display show 44 at once. SetGroupVolume goes
// out only once time has moved, and it goes to the coordinator's host.
TEST_F(VolumeKeys, APressChangesTheGroupSendsItAndShowsTheDisplay) {
    group(u"PLAYING"_s, 40);
    ASSERT_TRUE(grabber.press(FakeKeyGrabber::raiseCode));
    EXPECT_EQ(volume(), 44);
    EXPECT_TRUE(delegate->hud()->isVisible());
    EXPECT_EQ(delegate->hud()->view().volume(), 44);
    // The send is held back, so without this advance `sent` would still be empty.
    Clock::advance(1s);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().action, u"SetGroupVolume"_s);
    EXPECT_EQ(sent.back().host, u"10.0.0.1"_s);
}

// Worked cases: 98+4 clamps to 100, 100 stays at 100, 2−4 clamps to 0, and the fine step moves 50
// by exactly 1 either way.
TEST_F(VolumeKeys, StepsClampAndTheFineStep) {
    const struct {
        int from;
        MediaKeys::Key key;
        bool fine;
        int to;
    } cases[] = {
        {98, MediaKeys::Key::up, false, 100}, {100, MediaKeys::Key::up, false, 100},
        {2, MediaKeys::Key::down, false, 0},  {50, MediaKeys::Key::up, true, 51},
        {50, MediaKeys::Key::down, true, 49},
    };
    for (const auto& c : cases) {
        group(u"PLAYING"_s, c.from);
        EXPECT_TRUE(delegate->volumeKey(c.key, c.fine));
        EXPECT_EQ(volume(), c.to) << c.from;
        EXPECT_EQ(delegate->hud()->view().volume(), c.to) << c.from;
        // Two seconds between cases let each case's held-back send go out before the next group
        // replaces the current one.
        Clock::advance(2s);
    }
    // 100 + 4 is sent as 100 again.
    EXPECT_EQ(actions().count(u"SetGroupVolume"_s), 5);
}

// A raise on a muted group unmutes it and steps 30 to 34; the mute key then mutes again. Each of
// the two changes sends one SetGroupMute.
TEST_F(VolumeKeys, AMutedGroupIsUnmutedByAVolumeKeyAndTheMuteKeyToggles) {
    group(u"PLAYING"_s, 30, true);
    EXPECT_TRUE(delegate->volumeKey(MediaKeys::Key::up, false));
    EXPECT_FALSE(delegate->household().activeGroup()->muted);
    EXPECT_EQ(volume(), 34);
    EXPECT_FALSE(delegate->hud()->view().muted());
    EXPECT_TRUE(delegate->volumeKey(MediaKeys::Key::mute, false));
    EXPECT_TRUE(delegate->household().activeGroup()->muted);
    EXPECT_TRUE(delegate->hud()->view().muted());
    Clock::advance(1s);
    EXPECT_EQ(actions().count(u"SetGroupMute"_s), 2);
}

// With no group, with a paused or stopped group, or with the switch off, volumeKey returns false
// so the desktop keeps the key. Nothing is changed, sent or shown.
TEST_F(VolumeKeys, AreLeftToTheDesktopWhenOffWithoutAGroupOrWhenNothingPlays) {
    EXPECT_FALSE(delegate->volumeKey(MediaKeys::Key::up, false));
    for (const char* state : {"PAUSED_PLAYBACK", "STOPPED"}) {
        group(QString::fromLatin1(state), 40);
        EXPECT_FALSE(delegate->volumeKey(MediaKeys::Key::mute, false)) << state;
        EXPECT_FALSE(delegate->volumeKey(MediaKeys::Key::up, false)) << state;
    }
    group(u"PLAYING"_s, 40);
    // The setting is written directly rather than through the footer, and the key still reads it
    // as off.
    settings->setBool(u"volumeKeys"_s, false);
    EXPECT_FALSE(delegate->volumeKey(MediaKeys::Key::up, false));
    Clock::advance(1s);
    EXPECT_EQ(volume(), 40);
    EXPECT_FALSE(actions().contains(u"SetGroupVolume"_s)) << actions().join(u' ').toStdString();
    EXPECT_FALSE(actions().contains(u"SetGroupMute"_s));
    EXPECT_FALSE(delegate->hud()->isVisible());
}

// Right arrow in the shown panel steps the group like a raise key. The footer then records a new
// hot key, which the grabber ends up holding.
TEST_F(VolumeKeys, ThePanelsKeysReachTheGroupAndTheHotKeyRecording) {
    group(u"PLAYING"_s, 40);
    delegate->show();
    const QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    EXPECT_TRUE(delegate->handleKey(right));
    EXPECT_EQ(volume(), 44);

    // Footer row 1 starts a recording; the next key becomes the hot key, and the footer says so.
    delegate->focus().setOnFooter(true);
    delegate->focus().setShortcutsOpen(true);
    delegate->focus().setFooterRow(1);
    EXPECT_TRUE(delegate->handleKey(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier)));
    EXPECT_TRUE(delegate->footerSettings().recording());
    // The native scan code 46 travels with the event, and it is what the grabber must hold
    // together with the control mask.
    EXPECT_TRUE(delegate->handleKey(QKeyEvent(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier, 46, 0, 0)));
    EXPECT_FALSE(delegate->footerSettings().recording());
    EXPECT_EQ(delegate->footerSettings().hotKeyLabel(), u"Ctrl+L"_s);
    EXPECT_TRUE(grabber.holds(46, KeyGrabber::controlMask));

    // The hot key closes the open panel at once.
    ASSERT_TRUE(grabber.press(46, KeyGrabber::controlMask));
    // Pressing the recorded hot key while the panel is open closes it.
    EXPECT_FALSE(delegate->isOpen());
    // Closing ends a recording in progress.
    delegate->show();
    // A recording started while the panel is shown is ended when the panel is hidden.
    delegate->hotKey()->setRecording(true);
    delegate->hide(false);
    EXPECT_FALSE(delegate->hotKey()->recording());
}
