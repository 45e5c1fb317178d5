// The application delegate on the offscreen platform (no tray there): start-up order and
// first launch, opening and closing the panel, its placement timing, and URL hand-overs.
#include "app/AppDelegate.h"
#include "app/AppFooterSettings.h"
#include "app/Panel.h"
#include "app/TrayItem.h"
#include "core/Texts.h"
#include "health/HealthCheck.h"
#include "health/Probe.h"
#include "health/Support.h"
#include "household/HouseholdKeys.h"
#include "platform/LoginRegistration.h"
#include "platform/ToolRunner.h"
#include "support/AccessibleNames.h"
#include "support/Await.h"
#include "support/FakeClickMonitor.h"
#include "support/FakeKeyGrabber.h"
#include "support/HouseholdProbe.h"
#include "support/TestNet.h"
#include "ui/health/HealthWindow.h"
#include "ui/kit/HUDPreview.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/LimitedScroll.h"
#include "ui/kit/ManualAnimationDriver.h"
#include "ui/kit/PanelState.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/SectionReveal.h"
#include "ui/onboarding/HotKeyButton.h"
#include "ui/onboarding/OnboardingStage.h"
#include "ui/onboarding/OnboardingStart.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/PanelView.h"
#include "ui/rooms/FooterRowFrame.h"
#include "ui/rooms/KeyboardFooter.h"
#include "ui/rooms/RoomList.h"
#include "ui/rooms/RoomRow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

struct NoLogin : LoginRegistration {
    bool registered() const override { return false; }
    std::optional<QString> setRegistered(bool) override { return u"not here"_s; }
};

class Delegate : public ::testing::Test {
protected:
    void SetUp() override { Clock::useManual(); }
    void TearDown() override {
        delegate.reset();
        Clock::advance(60s);
        Clock::useReal();
    }

    // A delegate over the stored state; `hosts` are speakers it knows from an earlier run
    // (nothing answers there).
    AppDelegate& make(bool onboarded, const QStringList& hosts = {}) {
        if (onboarded)
            settings->setBool(HouseholdKeys::onboarded, true);
        if (!hosts.isEmpty())
            settings->setTextList(HouseholdKeys::knownHosts, hosts);
        delegate = std::make_unique<AppDelegate>(*settings, login);
        delegate->useClickMonitor(&clicks);
        if (grabber)
            delegate->useKeyGrabber(grabber);
        delegate->start();
        // The health check would probe this machine's network with its tools, which may still
        // be running when a test ends; the delegate's own timing is what these tests look at.
        delegate->checkHealthIfStale = {};
        return *delegate;
    }
    bool panelShown() const { return delegate->panel()->isVisible(); }
    bool onboarded() { return settings->boolValue(HouseholdKeys::onboarded).value_or(false); }

    TempSettings settings;
    NoLogin login;
    test::FakeClickMonitor clicks;
    test::FakeKeyGrabber keys;               // a display whose volume keys are free
    test::FakeKeyGrabber* grabber = nullptr; // none: no display that grabs
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(Delegate, FirstLaunchOpensThePanelByItselfAfterSixTenthsOfASecond) {
    AppDelegate& d = make(false);
    EXPECT_TRUE(d.hasHousehold());
    EXPECT_FALSE(d.household().networkStarted());
    Clock::advance(599ms);
    EXPECT_FALSE(d.isOpen());
    Clock::advance(1ms);
    EXPECT_TRUE(d.isOpen());
    EXPECT_TRUE(panelShown());
    EXPECT_FALSE(onboarded());
}

TEST_F(Delegate, TheOnboardingSearchesOnceThePanelShowsAndFertigLeavesItForTheRooms) {
    AppDelegate& d = make(false);
    auto* root = d.panel()->findChild<PanelView*>();
    auto* pages = d.panel()->findChild<OnboardingView*>();
    ASSERT_TRUE(root && pages);
    Clock::advance(599ms);
    EXPECT_FALSE(d.household().networkStarted()) << "the panel is not on screen yet";
    Clock::advance(1ms);
    ASSERT_TRUE(d.isOpen());
    // At most the firewall's delay (the probe may not have answered yet) and one poll.
    Clock::advance(OnboardingStart::firewallDelay + OnboardingStart::poll);
    EXPECT_TRUE(d.household().networkStarted());
    for (int page = 0; page <= OnboardingView::lastPage; ++page)
        pages->nextButton()->click();
    EXPECT_TRUE(onboarded());
    EXPECT_NE(root->content(), PanelView::Content::Onboarding);
    EXPECT_TRUE(d.isOpen());
    // The problem report states what the media keys say.
    ASSERT_TRUE(d.support().keysHeld);
    EXPECT_EQ(d.support().keysHeld(), std::optional<bool>(d.mediaKeys()->trusted()));
}

// Pixels of the system green that the trusted row is drawn in.
int greenPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.green() > 150 && c.green() - c.red() > 80 && c.green() - c.blue() > 60;
        }
    return count;
}

// With the keys free, the volume-keys page says so from its first picture on: the delegate
// makes the pages only once the volume-key layer knows the keys are held.
TEST_F(Delegate, WithTheKeysFreeTheVolumeKeysPageShowsTheGreenRowFromItsFirstPicture) {
    grabber = &keys;
    ManualAnimationDriver driver;
    driver.settle();
    AppDelegate& d = make(false);
    ASSERT_TRUE(d.mediaKeys()->trusted());
    auto* pages = d.panel()->findChild<OnboardingView*>();
    ASSERT_TRUE(pages);
    pages->setPalette(Ink::palette(Scheme::Light));
    Clock::advance(600ms);
    ASSERT_TRUE(d.isOpen());
    for (int page = 0; page < OnboardingView::lastPage; ++page)
        pages->nextButton()->click();
    const QString allow = L(u"Zugriff erlauben"_s);
    const QString row = L(u"Lautstärketasten steuern Sonos"_s);
    // Through the page's arrival, frame by frame, nothing asks for access.
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(pages->accessButton());
        ASSERT_TRUE(pages->trustedRow());
        EXPECT_FALSE(test::accessibleNames(pages).contains(allow));
        Clock::advance(50ms);
        driver.advance(50ms);
        driver.settle();
    }
    EXPECT_TRUE(test::accessibleNames(pages).contains(row));
    QImage image(pages->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Ink::palette(Scheme::Light).window().color());
    pages->render(&image, {}, {}, QWidget::DrawChildren);
    QDir().mkpath(QStringLiteral(TAMBER_ARTIFACTS_DIR "/onboarding"));
    EXPECT_TRUE(image.save(QStringLiteral(TAMBER_ARTIFACTS_DIR "/onboarding/page-3-keys-free-at-start.png")));
    const QRect text = pages->trustedRow()->rect().translated(pages->trustedRow()->mapTo(pages, QPoint()));
    EXPECT_GT(greenPixels(image.copy(QRect(text.topLeft() * 2, text.size() * 2))), 40)
        << "the row is drawn in green";
}

// Without a display that grabs (a session without X11) the key pages show what the footer shows
// there: on the hot-key page the footer's hot-key text in caps that record nothing, on the
// volume-keys page the stored switch, greyed, and no "Zugriff erlauben" that could never work.
TEST_F(Delegate, WithoutADisplayThatGrabsTheKeyPagesShowWhatTheFooterShows) {
    settings->setBool(u"volumeKeys"_s, false);
    AppDelegate& d = make(false);
    ASSERT_FALSE(d.mediaKeys()->available());
    auto* pages = d.panel()->findChild<OnboardingView*>();
    ASSERT_TRUE(pages);
    Clock::advance(600ms);
    for (int page = 0; page < 2; ++page)
        pages->nextButton()->click();
    Clock::advance(1s);
    HotKeyButton* caps = pages->stage()->hotKeyButton();
    EXPECT_EQ(caps->accessibleName(), d.footerSettings().hotKeyLabel());
    EXPECT_FALSE(caps->isEnabled());
    for (int page = 2; page < OnboardingView::lastPage; ++page)
        pages->nextButton()->click();
    Clock::advance(1s);
    EXPECT_FALSE(pages->accessButton());
    EXPECT_FALSE(test::accessibleNames(pages).contains(L(u"Zugriff erlauben"_s)));
    ASSERT_TRUE(pages->unavailableRow());
    auto* toggle = pages->unavailableRow()->findChild<QAbstractButton*>(u"volumeKeys"_s);
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isChecked()) << "the stored setting";
    EXPECT_FALSE(toggle->isEnabled());
}

TEST_F(Delegate, OpeningWithinTheDelayLeavesTheDelayedShowWithoutEffect) {
    AppDelegate& d = make(false);
    d.toggleFromKeyboard();
    EXPECT_TRUE(d.isOpen());
    QSignalSpy presence(&d.presence(), &PanelPresence::shownChanged);
    Clock::advance(1s);
    EXPECT_TRUE(d.isOpen());
    EXPECT_EQ(presence.count(), 0);
}

TEST_F(Delegate, KnownSpeakersFinishOnboardingAndStartTheNetworkWithoutOpening) {
    AppDelegate& d = make(false, {test::loopback(200)});
    EXPECT_TRUE(onboarded());
    EXPECT_TRUE(d.household().networkStarted());
    Clock::advance(1s);
    EXPECT_FALSE(d.isOpen());
    // The first refresh finds nobody; it ends before the household goes.
    EXPECT_TRUE(test::waitUntil([&] { return HouseholdProbe{d.household()}.failedRefreshes() >= 1; }));
}

TEST_F(Delegate, TheTrayIconFollowsWhetherAnyGroupPlays) {
    AppDelegate& d = make(true);
    QSignalSpy shown(&d, &AppDelegate::playingShown);
    const auto group = [](const QString& id, const QString& state) {
        SpeakerGroup g{.id = id, .coordinatorID = id, .rooms = {Room{.id = id, .name = id, .host = {}}}};
        g.state = state;
        return g;
    };
    HouseholdProbe probe{d.household()};
    const struct {
        QList<SpeakerGroup> groups;
        bool playing;
    } steps[] = {
        {{group(u"A"_s, u"PAUSED_PLAYBACK"_s), group(u"B"_s, u"STOPPED"_s)}, false},
        {{group(u"A"_s, u"TRANSITIONING"_s)}, true},
        {{group(u"A"_s, u"PLAYING"_s), group(u"B"_s, u"STOPPED"_s)}, true},
        {{group(u"A"_s, u"playing"_s)}, false},
        {{}, false},
        {{group(u"B"_s, u"PLAYING"_s)}, true},
    };
    for (const auto& step : steps) {
        probe.setGroups(step.groups);
        EXPECT_EQ(d.tray()->playing(), step.playing);
    }
    // The icon is set only when the state changes: idle at start, then three changes.
    EXPECT_EQ(d.tray()->iconChanges(), 4);
    EXPECT_EQ(shown.count(), 3);
}

TEST_F(Delegate, OpeningResetsTheRoomAndFooterFocusOnly) {
    AppDelegate& d = make(true);
    KeyboardFocus& focus = d.focus();
    focus.setIndex(2);
    focus.setOnFooter(true);
    focus.setShortcutsOpen(true);
    focus.setFooterRow(3);
    focus.setHintsOpen(true);
    focus.setOnboardingPage(2);
    d.show();
    EXPECT_EQ(focus.index(), std::nullopt);
    EXPECT_FALSE(focus.onFooter());
    EXPECT_FALSE(focus.shortcutsOpen());
    EXPECT_EQ(focus.footerRow(), std::nullopt);
    EXPECT_TRUE(focus.hintsOpen());
    EXPECT_EQ(focus.onboardingPage(), 2);
    EXPECT_TRUE(d.household().visible());
    EXPECT_TRUE(d.presence().shown());
}

TEST_F(Delegate, AFadingPanelGoesAfterItsFadeUnlessReopened) {
    AppDelegate& d = make(true);
    QSignalSpy presence(&d.presence(), &PanelPresence::shownChanged);
    int closedBy = 0;
    d.endHotKeyRecording = [&] { ++closedBy; };
    d.show();
    d.toggle(); // the tray item closes with the fade
    EXPECT_FALSE(d.isOpen());
    EXPECT_FALSE(d.household().visible());
    EXPECT_EQ(closedBy, 1);
    ASSERT_EQ(presence.count(), 2);
    EXPECT_EQ(presence.at(1), (QVariantList{false, true}));
    Clock::advance(219ms);
    EXPECT_TRUE(panelShown());
    Clock::advance(1ms);
    EXPECT_FALSE(panelShown());

    d.show();
    d.hide(true);
    Clock::advance(100ms);
    d.show();
    Clock::advance(1s);
    EXPECT_TRUE(d.isOpen());
    EXPECT_TRUE(panelShown());

    d.hide(false);
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(presence.last(), (QVariantList{false, false}));
}

TEST_F(Delegate, AnOpenPanelShrinksLateAndGrowsAtOnce) {
    AppDelegate& d = make(true);
    d.show();
    Panel* panel = d.panel();
    d.fit({360, 600}); // a grow, beyond what the view itself asks for: at once
    ASSERT_EQ(panel->height(), 600);

    d.fit({360, 120});
    EXPECT_EQ(d.contentSize(), QSize(360, 120));
    Clock::advance(249ms);
    EXPECT_EQ(panel->height(), 600);
    Clock::advance(1ms);
    EXPECT_EQ(panel->height(), 120);

    // A grow within the wait is applied at once and drops the pending shrink.
    d.fit({360, 80});
    d.fit({360, 300});
    EXPECT_EQ(panel->height(), 300);
    Clock::advance(1s);
    EXPECT_EQ(panel->height(), 300);

    // A shrink by one point is not worth waiting for; nor is any size while closed.
    d.fit({360, 299});
    EXPECT_EQ(panel->height(), 299);
    d.hide(false);
    d.fit({360, 100});
    EXPECT_EQ(panel->height(), 100);
    // No height: the size is kept, the window stays.
    d.fit({360, 0});
    EXPECT_EQ(d.contentSize(), QSize(360, 0));
    EXPECT_EQ(panel->height(), 100);
}

TEST(ClickElsewhere, KeepsThePanelOpenOnlyForItsOwnReasons) {
    using Scene = AppDelegate::ClickScene;
    const QRect icon(1200, 0, 24, 24);
    struct Case {
        Scene scene;
        bool keeps;
        const char* what;
    };
    const Case cases[] = {
        {{false, false, false, icon, {100, 400}}, false, "a click on another program"},
        {{true, false, false, icon, {100, 400}}, true, "the route menu is open"},
        {{false, true, false, icon, {100, 400}}, true, "onboarding waits for its first speaker"},
        {{false, false, true, icon, {100, 400}}, true, "a click on a window of ours"},
        {{false, false, false, icon, {1210, 10}}, true, "a click on the tray icon: its own toggle decides"},
        {{false, false, false, icon, {1199, 10}}, false, "just beside the icon"},
        {{false, false, false, {}, {1210, 10}}, false, "the icon's place is unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::keepsPanelOpen(c.scene), c.keeps) << c.what;
}

TEST_F(Delegate, ClicksAreWatchedOnlyWhileThePanelIsOpenAndLosingTheFocusClosesNothing) {
    AppDelegate& d = make(true);
    EXPECT_FALSE(clicks.watching());
    d.show();
    EXPECT_TRUE(clicks.watching());

    // Another window takes the keyboard focus (Alt-Tab): the panel stays.
    emit d.panel()->deactivated();
    EXPECT_TRUE(d.isOpen());

    // The route button's menu is open: clicks elsewhere leave the panel.
    QCursor::setPos(5, 500);
    PanelState::setPickerOpen(true);
    clicks.press();
    PanelState::setPickerOpen(false);
    EXPECT_TRUE(d.isOpen());

    // A click elsewhere closes with the fade and ends the watch.
    clicks.press();
    EXPECT_FALSE(d.isOpen());
    EXPECT_FALSE(d.presence().shown());
    EXPECT_FALSE(clicks.watching());
    Clock::advance(220ms);
    EXPECT_FALSE(panelShown());

    // Opened again (the hot key, a URL: the window manager may never activate it), a click
    // elsewhere still closes it.
    d.toggleFromKeyboard();
    EXPECT_TRUE(clicks.watching());
    clicks.press();
    EXPECT_FALSE(d.isOpen());
}

TEST_F(Delegate, OnboardingWaitingForItsFirstSpeakerKeepsThePanelOpen) {
    AppDelegate& d = make(false);
    d.show();
    QCursor::setPos(5, 500);
    clicks.press();
    EXPECT_TRUE(d.isOpen());
}

// Where the tray does not say where the icon is, a click on it reaches the program twice: as
// a click elsewhere, then as the icon's own click. It toggles once.
TEST_F(Delegate, AClickOnAnIconOfUnknownPlaceTogglesOnce) {
    AppDelegate& d = make(true);
    ASSERT_TRUE(d.tray()->geometry().isEmpty());
    d.show();
    QCursor::setPos(5, 500);
    clicks.press();
    d.toggle();
    EXPECT_FALSE(d.isOpen());
    // A later click on the icon opens it.
    Clock::advance(1s);
    d.toggle();
    EXPECT_TRUE(d.isOpen());
}

TEST_F(Delegate, ReopenOpensOnlyAClosedPanel) {
    AppDelegate& d = make(true);
    d.reopen();
    EXPECT_TRUE(d.isOpen());
    QSignalSpy presence(&d.presence(), &PanelPresence::shownChanged);
    d.reopen();
    EXPECT_EQ(presence.count(), 0);
}

TEST_F(Delegate, UrlsWaitForOnboarding) {
    AppDelegate& d = make(false);
    d.open({u"tamber://open"_s});
    EXPECT_FALSE(d.isOpen());
}

TEST_F(Delegate, OnlyExactTamberUrlsAreHandledEachInTurn) {
    AppDelegate& d = make(true);
    d.open({u"TAMBER://open"_s, u"tamber://OPEN"_s, u"file:///etc/passwd"_s});
    EXPECT_FALSE(d.isOpen());
    d.open({u"Tamber://health"_s, u"tamber://open"_s});
    EXPECT_TRUE(d.isOpen());

    int healthWindows = 0;
    d.openHealthWindow = [&] {
        EXPECT_FALSE(d.isOpen()); // the panel closed before the window opens
        ++healthWindows;
    };
    QSignalSpy presence(&d.presence(), &PanelPresence::shownChanged);
    d.open({u"tamber://health"_s, u"tamber://open"_s});
    EXPECT_EQ(healthWindows, 1);
    EXPECT_TRUE(d.isOpen());
    // The health window's close was without fade.
    ASSERT_GE(presence.count(), 1);
    EXPECT_EQ(presence.at(0), (QVariantList{false, false}));
    // "open" on an open panel changes nothing.
    d.open({u"tamber://open"_s});
    EXPECT_EQ(presence.count(), 2);
}

// The health check's probes of this computer stay inside the process: no tool starts and no
// interface is read.
struct NoTools : ToolRunner {
    void run(const QString&, const QStringList&, std::chrono::milliseconds, QObject*, Done done) override {
        done(std::nullopt);
    }
};

TEST_F(Delegate, EveryOpenerShowsTheOneHealthWindowWithThePanelClosed) {
    static NoTools tools; // outlives the delegate, which the fixture ends after the test
    struct Restore {
        ~Restore() { Probe::environment() = Probe::Environment{}; }
    } restore;
    Probe::environment().tools = &tools;
    Probe::environment().interfaces = [] { return std::optional<QList<Probe::InterfaceEntry>>{}; };
    Probe::environment().vpn = [] { return false; };
    AppDelegate& d = make(true);
    EXPECT_FALSE(d.healthWindow());

    // The panel header's status button.
    d.show();
    auto* root = d.panel()->findChild<PanelView*>();
    ASSERT_TRUE(root);
    QTest::mouseClick(root->statusButton(), Qt::LeftButton);
    ASSERT_TRUE(d.healthWindow() && d.healthWindow()->window());
    QWidget* window = d.healthWindow()->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), L(u"Systemzustand"_s));
    EXPECT_FALSE(d.isOpen());
    ASSERT_TRUE(test::waitUntil([&] { return !d.health().checking(); }));
    EXPECT_TRUE(d.health().report().has_value()); // a check ran for the window

    // The footer's system-health row, then the URL command.
    const std::function<void()> openers[] = {[&] { d.footerSettings().openHealthWindow(); },
                                             [&] { d.open({u"tamber://health"_s}); }};
    for (const auto& opener : openers) {
        window->close();
        d.show();
        opener();
        EXPECT_EQ(d.healthWindow()->window(), window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(d.isOpen());
        ASSERT_TRUE(test::waitUntil([&] { return !d.health().checking(); }));
    }
}

TEST_F(Delegate, AClickInThePanelOutsideTheTextBeingEditedEndsTheEditing) {
    AppDelegate& d = make(true);
    d.show();
    auto* editor = new QLineEdit(d.panel()->content());
    editor->setGeometry(10, 10, 100, 20);
    auto* other = new QWidget(d.panel()->content());
    other->setGeometry(10, 100, 100, 20);
    editor->show();
    other->show();
    QApplication::setActiveWindow(d.panel());
    editor->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); }));

    QTest::mouseClick(editor, Qt::LeftButton, {}, {5, 5});
    EXPECT_TRUE(editor->hasFocus());
    QTest::mouseClick(other, Qt::LeftButton, {}, {5, 5});
    EXPECT_FALSE(editor->hasFocus());
}

// Without a display that grabs, Return on the footer's hot key row records nothing and Return on
// the volume keys row leaves the greyed switch as stored: the rows show a dash and the switch.
TEST_F(Delegate, WithoutADisplayThatGrabsReturnOnTheFootersKeyRowsChangesNothing) {
    AppDelegate& d = make(true);
    ASSERT_FALSE(d.mediaKeys()->available());
    const Room room{u"RINCON_NOGRAB01"_s, u"Küche"_s, u"127.0.0.250"_s};
    HouseholdProbe probe{d.household()};
    probe.setGroups({SpeakerGroup{room.id, room.id, {room}}});
    probe.setActive(room.id);
    d.show();
    Clock::advance(1s);
    const bool volumeKeys = d.footerSettings().volumeKeys();
    QTest::keyClick(d.panel(), Qt::Key_Comma, Qt::ControlModifier);
    for (int row = 0; row <= 1; ++row)
        QTest::keyClick(d.panel(), Qt::Key_Down);
    ASSERT_EQ(d.focus().footerRow(), 1);
    QTest::keyClick(d.panel(), Qt::Key_Return);
    EXPECT_FALSE(d.footerSettings().recording());
    auto* cap = d.panel()->findChild<QAbstractButton*>(u"hotKeyCap"_s);
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->text(), u"–"_s);
    QTest::keyClick(d.panel(), Qt::Key_Down);
    ASSERT_EQ(d.focus().footerRow(), 2);
    QTest::keyClick(d.panel(), Qt::Key_Return);
    EXPECT_EQ(d.footerSettings().volumeKeys(), volumeKeys);
}

// A household of 32 rooms, each a group of its own with the first one active: a panel taller
// than the screen allows, whose room list scrolls. Time moves for the clock and the animations
// together.
class LongRoomList : public Delegate {
protected:
    void pass(std::chrono::milliseconds by) {
        for (; by.count() > 0; by -= 10ms) {
            Clock::advance(10ms);
            driver.advance(10ms);
        }
        driver.settle();
    }

    // Opens the panel over the rooms, on a screen of that usable area when one is given, and
    // waits until the window holds what the view asks for.
    AppDelegate& open(std::optional<QRect> screenArea = std::nullopt) {
        AppDelegate& d = make(true);
        d.useScreenArea(screenArea);
        for (int n = 1; n <= 32; ++n) {
            const Room room{u"RINCON_KEYS%1"_s.arg(n, 2, 10, QChar(u'0')), u"Room %1"_s.arg(n),
                            u"127.0.0.250"_s};
            groups.append(SpeakerGroup{room.id, room.id, {room}});
        }
        HouseholdProbe probe{d.household()};
        probe.setGroups(groups);
        probe.setActive(groups[0].coordinatorID);
        d.show();
        root = qobject_cast<PanelView*>(d.panel()->content());
        // No speaker answers here: the refreshes would keep showing the search for them in the
        // error banner. Without them the panel shows what each test puts there.
        d.household().setVisible(false);
        d.household().setError(std::nullopt);
        pass(1s);
        settle();
        return d;
    }
    // Lets every change run its course until the window holds what the view reports.
    bool settle() {
        return test::waitUntil([&] {
            pass(50ms);
            return root && root->roomScroll() && root->roomScroll()->cut() &&
                   delegate->panel()->height() == root->reportedSize().height();
        });
    }

    // Opens the footer with a click and its key hints, and waits until the window has followed.
    // Null where the panel has no footer that scrolls.
    KeyboardFooter* openFooterWithHints() {
        auto* footer = root ? root->findChild<KeyboardFooter*>() : nullptr;
        if (!footer || !root->footerScroll())
            return nullptr;
        QTest::mouseClick(footer, Qt::LeftButton);
        pass(1s);
        delegate->focus().setHintsOpen(true);
        const bool open = test::waitUntil([&] {
            pass(50ms);
            return footer->hintsShown() && !footer->hintsReveal().running();
        });
        pass(1s); // a shrinking window follows late
        return open ? footer : nullptr;
    }

    // Whether `part` lies whole within what `scroll` shows, and that within the window.
    bool inSight(QWidget* part, LimitedScroll* scroll) const {
        QWidget* viewport = scroll->viewport();
        const QRect area(part->mapTo(viewport, QPoint(0, 0)), part->size());
        return viewport->rect().contains(area) &&
               viewport->mapTo(delegate->panel(), QPoint(0, viewport->height())).y() <=
                   delegate->panel()->height();
    }
    // The highlighted room row is whole in sight and carries the keyboard's capsule.
    bool rowInSight(int index) const {
        RoomRow* row = root->roomList()->rows()[index];
        return row->shownHighlight() == 0.08 && inSight(row, root->roomScroll());
    }

    // The panel as the user sees it, laid on the plain ground of its scheme.
    QImage picture(const QString& name = {}) const {
        const QImage drawn = delegate->panel()->grab().toImage();
        QImage flat(drawn.size(), QImage::Format_RGB32);
        flat.setDevicePixelRatio(drawn.devicePixelRatio());
        flat.fill(Ink::scheme(delegate->panel()) == Scheme::Dark ? Qt::black : Qt::white);
        QPainter(&flat).drawImage(QPoint(0, 0), drawn);
        if (!name.isEmpty()) {
            const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR) + u"/panel-faults"_s;
            QDir().mkpath(folder);
            EXPECT_TRUE(flat.save(folder + u"/"_s + name + u".png"_s));
        }
        return flat;
    }
    // How strongly the picture marks `row` as the keyboard's capsule does, against `bare`, a row
    // neither highlighted nor hovered: the capsule's ink makes the row's trailing end darker in
    // the light scheme and lighter in the dark one. About 0 where no capsule is drawn.
    int capsuleMark(const QImage& flat, QWidget* row, QWidget* bare) const {
        const auto grey = [&](QWidget* at) {
            const QPoint spot = at->mapTo(delegate->panel(), QPoint(at->width() - 20, at->height() / 2));
            return qGray(flat.pixel(spot * flat.devicePixelRatio()));
        };
        const int darker = grey(bare) - grey(row);
        return Ink::scheme(delegate->panel()) == Scheme::Dark ? -darker : darker;
    }
    // The picture shows the capsule on the row at `index`, and none on the row above it.
    void expectCapsuleDrawnOn(int index, const QImage& flat) const {
        const QList<RoomRow*> rows = root->roomList()->rows();
        ASSERT_GE(index, 2);
        EXPECT_GE(capsuleMark(flat, rows[index], rows[index - 2]), 8) << "no capsule on row " << index;
        EXPECT_LE(std::abs(capsuleMark(flat, rows[index - 1], rows[index - 2])), 2)
            << "a capsule on the row above " << index;
    }

    ManualAnimationDriver driver;
    QList<SpeakerGroup> groups;
    PanelView* root = nullptr;
};

// The arrow keys move the highlight over 32 rooms in a panel the screen cuts short: the room
// list scrolls with each step, so the highlighted row stays in sight all the way down to the
// last room and back up to the first. The panel with the last room highlighted is drawn.
TEST_F(LongRoomList, ArrowKeysKeepTheHighlightedRoomInSightOfAListThatScrolls) {
    AppDelegate& d = open();
    ASSERT_TRUE(root && root->roomScroll() && root->roomScroll()->cut());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(screen.contains(d.panel()->geometry()));
    LimitedScroll* scroll = root->roomScroll();
    ASSERT_EQ(root->roomList()->rows().size(), 32);

    for (int index = 0; index < 32; ++index) {
        QTest::keyClick(d.panel(), Qt::Key_Down);
        ASSERT_EQ(d.focus().index(), index);
        EXPECT_TRUE(rowInSight(index)) << "down to " << index;
    }
    EXPECT_GT(scroll->verticalScrollBar()->value(), 500);

    pass(1s);
    expectCapsuleDrawnOn(31, picture(u"keys-last-room"_s));

    // Into the footer and back: the list scrolled away meanwhile brings the last room back.
    QTest::keyClick(d.panel(), Qt::Key_Down);
    ASSERT_TRUE(d.focus().onFooter());
    scroll->verticalScrollBar()->setValue(0);
    QTest::keyClick(d.panel(), Qt::Key_Up);
    ASSERT_FALSE(d.focus().onFooter());
    EXPECT_TRUE(rowInSight(31)) << "back from the footer";

    for (int index = 30; index >= 0; --index) {
        QTest::keyClick(d.panel(), Qt::Key_Up);
        ASSERT_EQ(d.focus().index(), index);
        EXPECT_TRUE(rowInSight(index)) << "up to " << index;
    }
}

// The highlighted room stays in sight whenever something else makes the list's view shorter:
// the footer opened by a click, its key hints, an error banner, the list made anew after the
// searching tile. Only a change of the view's height moves the list: the keys acting on the
// highlighted room leave a list scrolled by hand where it is.
TEST_F(LongRoomList, TheHighlightedRoomStaysInSightWhenTheListsViewGetsShorter) {
    AppDelegate& d = open();
    ASSERT_TRUE(root && root->roomScroll());
    LimitedScroll* scroll = root->roomScroll();
    QScrollBar* bar = scroll->verticalScrollBar();
    const QList<RoomRow*> rows = root->roomList()->rows();
    // Down while the next room still lies whole in the view: the highlight on its lowest row.
    int index = -1;
    while (index + 1 < rows.size() && inSight(rows[index + 1], scroll)) {
        QTest::keyClick(d.panel(), Qt::Key_Down);
        ++index;
    }
    ASSERT_GE(index, 4);
    ASSERT_EQ(d.focus().index(), index);
    ASSERT_EQ(bar->value(), 0);
    ASSERT_TRUE(rowInSight(index));
    auto* footer = root->findChild<KeyboardFooter*>();
    ASSERT_TRUE(footer);

    struct Change {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const Change changes[] = {
        {"the footer opened by a click", [&] { QTest::mouseClick(footer, Qt::LeftButton); },
         [&] { d.focus().setShortcutsOpen(false); }},
        {"the footer's key hints",
         [&] {
             QTest::mouseClick(footer, Qt::LeftButton);
             pass(1s);
             QTest::mouseClick(footer->rowFrame(FooterRow::hints), Qt::LeftButton);
         },
         [&] {
             d.focus().setHintsOpen(false);
             d.focus().setShortcutsOpen(false);
         }},
        {"an error banner", [&] { d.household().setError(u"Lautstärke nicht gesetzt."_s); },
         [&] { d.household().setError(std::nullopt); }},
    };
    for (const Change& change : changes) {
        pass(1s);
        ASSERT_EQ(bar->value(), 0) << change.what;
        ASSERT_TRUE(rowInSight(index)) << change.what;
        const int tallest = scroll->viewport()->height();
        change.make();
        pass(1s);
        EXPECT_LT(scroll->viewport()->height(), tallest - 20) << change.what;
        EXPECT_TRUE(rowInSight(index)) << change.what;
        // The room the volume keys act on is the one the picture marks.
        expectCapsuleDrawnOn(index, picture());
        change.undo();
        pass(1s);
        bar->setValue(0);
    }

    // The footer open by a click, drawn with the highlighted room in sight.
    QTest::mouseClick(footer, Qt::LeftButton);
    pass(1s);
    ASSERT_TRUE(rowInSight(index));
    expectCapsuleDrawnOn(index, picture(u"highlight-after-footer-click"_s));

    // Scrolled away by hand: the volume keys act on the room and the household changes its row;
    // the list stays. (Looked at before the speakers' answers come in: an error they bring is a
    // banner, a change of height.)
    bar->setValue(0);
    ASSERT_FALSE(inSight(rows[index], scroll));
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left})
        QTest::keyClick(d.panel(), key);
    QList<SpeakerGroup> louder = groups;
    louder[index].rooms[0].volume = 60;
    HouseholdProbe{d.household()}.setGroups(louder);
    EXPECT_EQ(bar->value(), 0);
    // A change of height brings the highlighted room back.
    d.household().setError(u"Lautstärke nicht gesetzt."_s);
    pass(1s);
    EXPECT_TRUE(rowInSight(index)) << "after a hand scroll";
    d.household().setError(std::nullopt);
    pass(1s);

    // No group for a while: the list made anew shows the highlighted room.
    HouseholdProbe{d.household()}.setGroups({});
    pass(1s);
    ASSERT_EQ(root->content(), PanelView::Content::Searching);
    HouseholdProbe probe{d.household()};
    probe.setGroups(groups);
    probe.setActive(groups[0].coordinatorID);
    ASSERT_TRUE(settle());
    ASSERT_EQ(d.focus().index(), index);
    EXPECT_TRUE(rowInSight(index)) << "in the list made anew";
}

// A panel of 32 rooms with the footer and its key hints open on a 1024 × 600 screen: the room
// list gives up what it can, and the part of the footer that still does not fit scrolls instead
// of being squeezed. Every hint and settings row keeps its natural height, no key cap lies over
// another, every text is whole; scrolling reaches both ends of the footer, and the keys bring each
// footer row into sight.
TEST_F(LongRoomList, OnASmallScreenTheFooterScrollsInsteadOfBeingSqueezed) {
    const QRect screen(0, 0, 1024, 600);
    AppDelegate& d = open(screen);
    KeyboardFooter* footer = openFooterWithHints();
    ASSERT_TRUE(footer);

    EXPECT_TRUE(screen.contains(d.panel()->geometry()));
    EXPECT_EQ(d.panel()->height(), root->reportedSize().height());
    LimitedScroll* scroll = root->footerScroll();
    EXPECT_TRUE(scroll->cut());
    QWidget* viewport = scroll->viewport();
    EXPECT_LE(viewport->mapTo(d.panel(), QPoint(0, viewport->height())).y(), d.panel()->height());

    // Everything the footer draws at its natural size, nothing over anything else.
    QList<QWidget*> caps;
    for (KeyCap* cap : footer->findChildren<KeyCap*>())
        if (cap->isVisibleTo(footer)) {
            EXPECT_EQ(cap->height(), cap->sizeHint().height());
            EXPECT_EQ(cap->width(), cap->sizeHint().width());
            caps.append(cap);
        }
    auto* hotKey = footer->findChild<QAbstractButton*>(u"hotKeyCap"_s);
    ASSERT_TRUE(hotKey && hotKey->isVisibleTo(footer));
    EXPECT_EQ(hotKey->size(), hotKey->sizeHint());
    caps.append(hotKey);
    ASSERT_GE(caps.size(), 10); // nine hints and the hot key
    auto* hints = footer->findChild<QWidget*>(u"hints"_s);
    ASSERT_TRUE(hints);
    QList<QWidget*> hintRows = hints->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(hintRows.size(), 9);
    for (QWidget* entry : hintRows)
        EXPECT_GE(entry->height(), entry->sizeHint().height());
    QList<QWidget*> rows;
    for (int raw = 0; raw < 5; ++raw) {
        FooterRowFrame* row = footer->rowFrame(FooterRow(raw));
        EXPECT_GE(row->height(), row->sizeHint().height()) << "row " << raw;
        rows.append(row);
    }
    for (QLabel* label : footer->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(footer))
            continue;
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    const auto noneOverlap = [footer](const QList<QWidget*>& parts, const char* what) {
        for (int a = 0; a < parts.size(); ++a)
            for (int b = a + 1; b < parts.size(); ++b) {
                const QRect first(parts[a]->mapTo(footer, QPoint(0, 0)), parts[a]->size());
                const QRect second(parts[b]->mapTo(footer, QPoint(0, 0)), parts[b]->size());
                EXPECT_FALSE(first.intersects(second)) << what << " " << a << " and " << b;
            }
    };
    noneOverlap(caps, "key caps");
    noneOverlap(hintRows + rows, "footer rows");
    picture(u"small-screen-footer-top"_s);

    // Both ends of the footer are reached by scrolling.
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_TRUE(inSight(footer->rowFrame(FooterRow::health), scroll));
    picture(u"small-screen-footer-end"_s);
    bar->setValue(0);
    EXPECT_TRUE(inSight(footer->closeButton(), scroll));

    // Walked with the keys, each footer row comes into sight, and the close button again.
    d.focus().setOnFooter(true);
    for (int raw = 0; raw < 5; ++raw) {
        QTest::keyClick(d.panel(), Qt::Key_Down);
        ASSERT_EQ(d.focus().footerRow(), raw);
        EXPECT_TRUE(inSight(footer->rowFrame(FooterRow(raw)), scroll)) << "down to row " << raw;
    }
    for (int raw = 3; raw >= 0; --raw)
        QTest::keyClick(d.panel(), Qt::Key_Up);
    QTest::keyClick(d.panel(), Qt::Key_Up);
    ASSERT_FALSE(d.focus().footerRow());
    EXPECT_TRUE(inSight(footer->closeButton(), scroll)) << "back to the close button";
}

// Counts the times the pointer leaves the widget it watches.
class LeaveCount : public QObject {
public:
    explicit LeaveCount(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Leave)
            ++count;
        return false;
    }
};

// The same small screen: the pointer rests on the volume keys row at the foot of the footer's
// view, and the preview that opens under the row comes whole into the view with the row. The
// block moves under the resting pointer without the pointer leaving it, so the preview stays.
// Nothing moves while the preview has yet to open, nor once it is open and the user scrolls.
TEST_F(LongRoomList, OnASmallScreenTheVolumePreviewOpensIntoTheFootersView) {
    AppDelegate& d = open(QRect(0, 0, 1024, 600));
    KeyboardFooter* footer = openFooterWithHints();
    ASSERT_TRUE(footer);
    LimitedScroll* scroll = root->footerScroll();
    QScrollBar* bar = scroll->verticalScrollBar();
    QWidget* viewport = scroll->viewport();
    QWidget* block = footer->volumeKeysBlock();
    FooterRowFrame* row = footer->rowFrame(FooterRow::volumeKeys);
    auto* preview = block->findChild<HUDPreview*>();
    QWindow* window = d.panel()->windowHandle();
    ASSERT_TRUE(preview && window);

    // The footer scrolled by the user just far enough that the row shows, at the view's foot.
    const int rowFoot = row->mapTo(footer, QPoint(0, row->height())).y();
    const int scrolled = std::max(rowFoot - viewport->height(), 0);
    bar->setValue(scrolled);
    ASSERT_TRUE(inSight(row, scroll));
    ASSERT_GT(row->mapTo(viewport, QPoint(0, row->height())).y(), viewport->height() - 40)
        << "the row lies at the view's foot";
    LeaveCount leaves(block);

    // Onto the row's centre through the window system, from the panel's corner: each move finds
    // the widgets the pointer leaves and enters.
    const QPoint pointer = row->mapTo(d.panel(), row->rect().center());
    QTest::mouseMove(window, QPoint(2, 2));
    QTest::mouseMove(window, pointer);
    pass(300ms);
    ASSERT_TRUE(block->underMouse());
    ASSERT_FALSE(footer->volumePreview());
    EXPECT_EQ(bar->value(), scrolled) << "moved while the preview waits";

    ASSERT_TRUE(test::waitUntil([&] {
        pass(50ms);
        return footer->volumePreview() && footer->previewReveal().progress() == 1 &&
               !footer->previewReveal().running();
    }));
    pass(1s);
    ASSERT_EQ(preview->height(), preview->sizeHint().height()) << "the preview at its full height";
    EXPECT_TRUE(inSight(block, scroll)) << "the row and its preview whole in view";
    EXPECT_TRUE(inSight(preview, scroll));
    EXPECT_GT(bar->value(), scrolled);
    // The pointer never left the block that moved under it, and the preview stays.
    EXPECT_TRUE(block->rect().contains(block->mapFrom(d.panel(), pointer)));
    EXPECT_TRUE(block->underMouse());
    EXPECT_EQ(leaves.count, 0);
    EXPECT_TRUE(footer->volumePreview());
    EXPECT_TRUE(preview->isVisible());

    // As drawn: the preview within what the footer shows, its screen at its top line and its
    // key caps at its foot set off from the ground beside it.
    const QImage flat = picture(u"small-screen-footer-preview"_s);
    const QRect drawnPreview(preview->mapTo(d.panel(), QPoint(0, 0)), preview->size());
    const QRect shown(viewport->mapTo(d.panel(), QPoint(0, 0)), viewport->size());
    EXPECT_TRUE(shown.contains(drawnPreview));
    ASSERT_TRUE(QRect(QPoint(0, 0), flat.deviceIndependentSize().toSize()).contains(drawnPreview));
    const double ratio = flat.devicePixelRatio();
    const int ground = qGray(flat.pixel(QPoint(drawnPreview.left() - 8, drawnPreview.center().y()) * ratio));
    const auto drawnAcross = [&](int y) {
        for (int x = drawnPreview.left(); x <= drawnPreview.right(); ++x)
            if (std::abs(qGray(flat.pixel(QPoint(x, y) * ratio)) - ground) > 40)
                return true;
        return false;
    };
    EXPECT_TRUE(drawnAcross(drawnPreview.top() + 4)) << "the preview's top";
    EXPECT_TRUE(drawnAcross(drawnPreview.bottom() - 6)) << "the preview's foot";

    // The user's own scroll while the preview shows stays where it was put.
    bar->setValue(bar->value() - 6);
    const int byHand = bar->value();
    pass(1s);
    EXPECT_EQ(bar->value(), byHand);
    EXPECT_TRUE(footer->volumePreview());
}
} // namespace
