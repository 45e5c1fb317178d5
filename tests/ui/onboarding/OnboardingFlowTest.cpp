// The first-run pages: their rules, the buttons and keys that move them, when the speaker
// search starts, the firewall hint, the settings link and the volume-keys step, what assistive
// tools read, and pictures of every page in both schemes.
#include "ui/onboarding/OnboardingView.h"

#include "core/Texts.h"
#include "household/HouseholdKeys.h"
#include "platform/MotionPreference.h"
#include "support/AccessibleNames.h"
#include "support/HouseholdProbe.h"
#include "support/ManualTime.h"
#include "support/QtPrinters.h"
#include "ui/kit/Hoverable.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/Tile.h"
#include "ui/onboarding/HotKeyButton.h"
#include "ui/onboarding/OnboardingStage.h"
#include "ui/onboarding/OnboardingStart.h"
#include "ui/onboarding/PageDots.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QEasingCurve>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QString searching = u"Tamber sucht in deinem WLAN."_s;
const QString nothingFound = u"Nichts gefunden. Ist lokales Netzwerk erlaubt?"_s;
const QString connected = u"Direkt verbunden, ganz ohne Cloud."_s;

TEST(OnboardingRules, PagesClampAndAnyOtherValueShowsTheLastPage) {
    struct Case {
        int page;
        const char16_t* title;
        bool back;
        bool done;
        int next;
        int previous;
    };
    const Case cases[] = {
        {-3, u"Lautstärketasten", false, false, 0, 0}, {-1, u"Lautstärketasten", false, false, 0, 0},
        {0, u"Speaker finden", false, false, 1, 0},    {1, u"Musik starten", true, false, 2, 0},
        {2, u"Immer zur Hand", true, false, 3, 1},     {3, u"Lautstärketasten", true, true, 3, 2},
        {4, u"Lautstärketasten", true, false, 3, 3},   {9, u"Lautstärketasten", true, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(OnboardingView::title(c.page), L(QString::fromUtf16(c.title)));
        EXPECT_EQ(OnboardingView::backShown(c.page), c.back);
        EXPECT_EQ(OnboardingView::isDone(c.page), c.done);
        EXPECT_EQ(OnboardingView::next(c.page), c.next);
        EXPECT_EQ(OnboardingView::back(c.page), c.previous);
    }
}

TEST(OnboardingRules, FirstSubtitleHintAndLinkFollowRoomsAndTheLongSearch) {
    struct Case {
        bool rooms;
        bool searchedLong;
        std::optional<bool> firewall;
        QString subtitle;
        bool hint;
        bool link;
    };
    const Case cases[] = {
        {false, false, std::nullopt, searching, false, false}, {false, false, false, searching, false, false},
        {false, false, true, searching, true, false},          {false, true, true, nothingFound, false, true},
        {false, true, false, nothingFound, false, true},       {true, false, true, connected, false, false},
        {true, true, true, connected, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rooms << c.searchedLong << c.firewall.value_or(-1));
        EXPECT_EQ(OnboardingView::subtitle(0, c.rooms, c.searchedLong), L(c.subtitle));
        EXPECT_EQ(OnboardingView::hintShown(c.firewall, c.rooms, c.searchedLong), c.hint);
        EXPECT_EQ(OnboardingView::linkShown(c.rooms, c.searchedLong), c.link);
    }
    // The other pages do not care.
    EXPECT_EQ(OnboardingView::subtitle(1, false, true), L(u"Tamber steuert, was gerade läuft."_s));
    EXPECT_EQ(OnboardingView::subtitle(7, true, true),
              L(u"Laut und leise mit der Tastatur,\nsolange Sonos spielt."_s));
}

// The search start on the manual clock.
class Start : public ::testing::Test {
protected:
    test::ManualTime time;
    bool panel = false;
    int starts = 0;
    OnboardingStart start{[this] { return panel; }, [this] { ++starts; }};
};

TEST_F(Start, WaitsForThePanelThenSearchesLongAfterTenSeconds) {
    start.setFirewallOn(false);
    start.begin();
    time.advance(5s);
    EXPECT_EQ(starts, 0) << "the panel is not on screen";
    EXPECT_EQ(start.phase(), OnboardingStart::Phase::waitingForPanel);
    panel = true;
    time.advance(OnboardingStart::poll);
    EXPECT_EQ(starts, 1);
    panel = false; // closing the panel does not stop the search
    time.advance(OnboardingStart::patience - OnboardingStart::poll - 10ms);
    EXPECT_FALSE(start.searchedLong());
    time.advance(OnboardingStart::poll + 10ms);
    EXPECT_TRUE(start.searchedLong());
    start.leave();
    EXPECT_EQ(starts, 1) << "the household is asked once";
}

TEST_F(Start, AFirewallOnOrNotYetKnownDelaysTheStartByTwoSeconds) {
    struct Case {
        std::optional<bool> before;         // the probe's answer when the panel shows
        std::optional<bool> after;          // an answer 0.5 s later
        std::chrono::milliseconds expected; // start after the panel showed
    };
    const Case cases[] = {
        {false, std::nullopt, 0ms},
        {true, std::nullopt, OnboardingStart::firewallDelay},
        {std::nullopt, std::nullopt, OnboardingStart::firewallDelay},
        {std::nullopt, true, OnboardingStart::firewallDelay},
        {std::nullopt, false, 500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.value_or(-1) << " then " << c.after.value_or(-1));
        int count = 0;
        OnboardingStart one([] { return true; }, [&count] { ++count; });
        one.setFirewallOn(c.before);
        one.begin();
        if (c.expected == 0ms) {
            EXPECT_EQ(count, 1);
            continue;
        }
        time.advance(500ms);
        one.setFirewallOn(c.after);
        if (c.expected == 500ms) {
            EXPECT_EQ(count, 1);
            continue;
        }
        time.advance(c.expected - 500ms - 10ms);
        EXPECT_EQ(count, 0);
        time.advance(10ms);
        EXPECT_EQ(count, 1);
    }
}

TEST_F(Start, LeavingStartsTheSearchOnceAndEndsTheWait) {
    start.begin();
    time.advance(3s);
    start.leave();
    EXPECT_EQ(starts, 1) << "left before the panel showed";
    EXPECT_EQ(start.phase(), OnboardingStart::Phase::left);
    panel = true;
    time.advance(15s);
    EXPECT_EQ(starts, 1) << "nothing runs after leaving";
    EXPECT_EQ(Clock::pendingCount(), 0);

    int count = 0;
    OnboardingStart searching([] { return true; }, [&count] { ++count; });
    searching.setFirewallOn(false);
    searching.begin();
    time.advance(4s);
    searching.leave();
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(searching.searchedLong()) << "leaving during the wait ends it";
}

// The view over a household whose rooms the test sets.
class Flow : public ::testing::Test {
protected:
    void SetUp() override {
        household = std::make_unique<Household>(*settings, QList<SpeakerGroup>{}, models);
    }
    void TearDown() override {
        view.reset();
        household.reset();
    }

    OnboardingView& make(Scheme scheme = Scheme::Light) {
        OnboardingEnvironment environment;
        environment.household = household.get();
        environment.focus = &focus;
        environment.store = &*settings;
        environment.panelShown = [this] { return panel; };
        environment.openNetworkSettings = [this] { ++networkSettings; };
        environment.keysAvailable = [this] { return available; };
        environment.volumeKeys = [this] { return stored; };
        environment.keysTrusted = [this] {
            ++trustAsked;
            return keys;
        };
        environment.askForKeys = [this] { ++asked; };
        environment.openKeySettings = [this] { ++keySettings; };
        environment.motion = &motion;
        view = std::make_unique<OnboardingView>(environment);
        view->setPalette(Ink::palette(scheme));
        view->resize(336, view->sizeHint().height());
        view->show();
        time.advance(1s);
        return *view;
    }
    void setRooms(const QStringList& names) {
        QList<SpeakerGroup> groups;
        for (const QString& name : names) {
            SpeakerGroup group;
            group.id = u"G-"_s + name;
            group.coordinatorID = name;
            Room room;
            room.id = name;
            room.name = name;
            group.rooms = {room};
            groups.append(group);
        }
        HouseholdProbe{*household}.setGroups(groups);
    }
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button);
        button->click();
        time.advance(1s);
    }

    test::ManualTime time;
    TempSettings settings;
    QMap<QString, QString> models;
    std::unique_ptr<Household> household;
    KeyboardFocus focus;
    FixedMotionPreference motion;
    std::unique_ptr<OnboardingView> view;
    bool panel = true;
    bool keys = false;
    bool available = true;
    bool stored = true;
    int trustAsked = 0;
    int networkSettings = 0;
    int asked = 0;
    int keySettings = 0;
};

TEST_F(Flow, ButtonsAndKeysMoveOnePageAndDoneStoresOnboarded) {
    OnboardingView& v = make();
    QSignalSpy finished(&v, &OnboardingView::finished);
    EXPECT_TRUE(v.backButton()->isHidden()) << "no way back from the first page";
    EXPECT_EQ(v.titleLabel()->text(), L(u"Speaker finden"_s));
    for (int page = 1; page <= 3; ++page) {
        click(v.nextButton());
        EXPECT_EQ(focus.onboardingPage(), page);
        EXPECT_EQ(v.page(), page);
        EXPECT_EQ(v.titleLabel()->text(), OnboardingView::title(page));
        EXPECT_EQ(v.dots()->current(), page);
        EXPECT_FALSE(v.backButton()->isHidden());
    }
    EXPECT_EQ(v.nextButton()->accessibleName(), L(u"Fertig"_s));
    click(v.nextButton());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(settings->boolValue(HouseholdKeys::onboarded), true);
    EXPECT_EQ(focus.onboardingPage(), 3) << "done never makes a page 4";

    // The panel's keys write the same page.
    focus.setOnboardingPage(1);
    time.advance(1s);
    EXPECT_EQ(v.titleLabel()->text(), L(u"Musik starten"_s));
    EXPECT_EQ(v.nextButton()->accessibleName(), L(u"Weiter"_s));
    click(v.backButton());
    EXPECT_EQ(focus.onboardingPage(), 0);
    EXPECT_TRUE(v.backButton()->isHidden()) << "faded out on the first page";
}

TEST_F(Flow, TheStageFollowsTheDesktopsWishForLessMotion) {
    motion.setReduced(true);
    OnboardingView& v = make();
    auto* stage = v.findChild<OnboardingStage*>();
    ASSERT_TRUE(stage);
    EXPECT_TRUE(stage->reduceMotion()) << "asked for before the pages were shown";
    motion.setReduced(false);
    EXPECT_FALSE(stage->reduceMotion()) << "changed while they are shown";
}

TEST_F(Flow, PagesOutsideTheRangeShowTheLastTextsAndClampOnTheNextPress) {
    struct Case {
        int page;
        bool back;
        int afterNext;
        int afterBack; // -100: no back button
    };
    const Case cases[] = {{5, true, 3, 3}, {-2, false, 0, -100}};
    OnboardingView& v = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        focus.setOnboardingPage(c.page);
        time.advance(1s);
        EXPECT_EQ(v.titleLabel()->text(), L(u"Lautstärketasten"_s));
        EXPECT_EQ(!v.backButton()->isHidden(), c.back);
        EXPECT_EQ(v.nextButton()->accessibleName(), L(u"Weiter"_s)) << "done needs exactly the last page";
        EXPECT_TRUE(v.dots()->accessibleName().isEmpty());
        click(v.nextButton());
        EXPECT_EQ(focus.onboardingPage(), c.afterNext);
        EXPECT_FALSE(settings->boolValue(HouseholdKeys::onboarded).value_or(false));
        if (c.afterBack == -100)
            continue;
        focus.setOnboardingPage(c.page);
        time.advance(1s);
        click(v.backButton());
        EXPECT_EQ(focus.onboardingPage(), c.afterBack);
    }
}

TEST_F(Flow, TheTextAreaKeepsItsHeightSoTheBarNeverMoves) {
    OnboardingView& v = make();
    keys = true;
    std::optional<QPoint> next;
    for (int page : {0, 1, 2, 3, 2, 0}) {
        focus.setOnboardingPage(page);
        time.advance(1s);
        v.layout()->activate();
        const QPoint at = v.nextButton()->mapTo(&v, QPoint());
        if (next) {
            EXPECT_EQ(at, *next) << "page " << page;
        }
        next = at;
    }
    // A page full of long text is cut, not grown.
    setRooms({});
    v.setFirewallOn(true);
    focus.setOnboardingPage(0);
    time.advance(1s);
    v.layout()->activate();
    EXPECT_EQ(v.nextButton()->mapTo(&v, QPoint()), *next);
}

TEST_F(Flow, SearchLongSwapsHintForLinkAndARoomHidesBoth) {
    panel = false;
    OnboardingView& v = make();
    v.setFirewallOn(true);
    time.advance(1s);
    EXPECT_EQ(v.subtitleLabel()->text(), L(searching));
    EXPECT_DOUBLE_EQ(v.hintOpacity(), 1) << "a firewall is on and nothing was found";
    EXPECT_DOUBLE_EQ(v.linkOpacity(), 0);
    EXPECT_FALSE(v.starter()->started()) << "the panel is not on screen yet";

    panel = true;
    time.advance(OnboardingStart::firewallDelay + OnboardingStart::patience + 1s);
    EXPECT_TRUE(v.searchedLong());
    EXPECT_EQ(v.subtitleLabel()->text(), L(nothingFound));
    EXPECT_DOUBLE_EQ(v.hintOpacity(), 0);
    EXPECT_DOUBLE_EQ(v.linkOpacity(), 1);
    click(v.settingsLink());
    EXPECT_EQ(networkSettings, 1);

    setRooms({u"Küche"_s});
    time.advance(1s);
    EXPECT_EQ(v.subtitleLabel()->text(), L(connected));
    EXPECT_DOUBLE_EQ(v.linkOpacity(), 0);
    ASSERT_TRUE(v.settingsLink());
    EXPECT_TRUE(v.settingsLink()->isHidden() || !v.settingsLink()->isEnabled())
        << "a hidden link takes no click";
    v.settingsLink()->click();
    EXPECT_EQ(networkSettings, 1);
}

// A new subtitle takes the old one's place over 0.3 s on the panel curve: the old text fades out
// as the new one fades in, both drawn at once in between.
TEST_F(Flow, ASubtitleChangeFadesTheOldTextOutAsTheNewOneFadesIn) {
    panel = false; // the search does not start, so only the room changes the text
    OnboardingView& v = make();
    ASSERT_EQ(v.subtitleLabel()->text(), L(searching));
    const QColor ground = v.palette().window().color();
    const QRect area =
        QRect(v.subtitleLabel()->mapTo(&v, QPoint()), v.subtitleLabel()->size()).adjusted(-4, -4, 4, 4);
    // The darkening of each pixel of the subtitle's place, row by row, drawn at the view's own
    // pixel ratio as on screen.
    const auto draw = [&] {
        QImage image(v.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        v.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QList<int> dark;
        for (int y = area.top(); y < area.bottom(); ++y)
            for (int x = area.left(); x < area.right(); ++x)
                dark.append(qGray(ground.rgb()) - qGray(image.pixel(x, y)));
        return dark;
    };
    const QList<int> old = draw();
    setRooms({u"Küche"_s});
    time.settle();
    QList<QList<int>> frames;
    for (const auto step : {30ms, 45ms}) {
        time.advance(step);
        frames.append(draw());
    }
    time.advance(1s);
    ASSERT_EQ(v.subtitleLabel()->text(), L(connected));
    const QList<int> fresh = draw();
    // How strongly a frame shows each text, measured where only that text has ink.
    const auto share = [&](const QList<int>& frame, const QList<int>& text, const QList<int>& other) {
        double shown = 0, full = 0;
        for (qsizetype i = 0; i < frame.size(); ++i)
            if (text[i] > 40 && std::abs(other[i]) < 3) {
                shown += frame[i];
                full += text[i];
            }
        return full > 0 ? shown / full : -1;
    };
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
    const double at[] = {0.1, 0.25};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "at " << at[i] * 300 << " ms");
        const double p = curve.valueForProgress(at[i]);
        EXPECT_NEAR(share(frames[i], old, fresh), 1 - p, 0.1) << "the old text, fading out";
        EXPECT_NEAR(share(frames[i], fresh, old), p, 0.1) << "the new text, fading in";
    }
    EXPECT_GT(share(frames[0], old, fresh), 0.4) << "the old text is still there at first";
}

// Taken down with the panel while the search is still young: leaving ends the wait, and the
// view being taken down draws nothing of it (its parents are half gone by then).
TEST_F(Flow, TakenDownWithThePanelWhileSearching) {
    class Holder : public QWidget {
    public:
        using QWidget::QWidget;
    };
    auto holder = std::make_unique<Holder>();
    holder->resize(336, 400);
    OnboardingEnvironment environment;
    environment.household = household.get();
    environment.focus = &focus;
    environment.store = &*settings;
    environment.panelShown = [] { return true; };
    environment.motion = &motion;
    auto* v = new OnboardingView(environment, holder.get());
    v->setFirewallOn(false);
    holder->show();
    time.advance(1s);
    ASSERT_TRUE(v->starter()->started());
    ASSERT_FALSE(v->searchedLong());
    // Whatever the subtitle is asked to draw while the panel is taken down.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    v->subtitleLabel()->installEventFilter(&paints);
    holder.reset();
    EXPECT_EQ(paints.count, 0);
}

TEST_F(Flow, AccessAsksFirstThenOpensTheSettingsAndTheRowFollowsWithinASecond) {
    focus.setOnboardingPage(3);
    OnboardingView& v = make();
    ASSERT_TRUE(v.accessButton());
    EXPECT_FALSE(v.trustedRow());
    EXPECT_EQ(v.accessButton()->accessibleName(), L(u"Zugriff erlauben"_s));
    click(v.accessButton());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(keySettings, 0);
    EXPECT_TRUE(v.askedForAccess());
    click(v.accessButton());
    click(v.accessButton());
    EXPECT_EQ(asked, 1) << "later presses open the settings";
    EXPECT_EQ(keySettings, 2);

    // Leaving page 3 stops the poll; the keys come free meanwhile.
    focus.setOnboardingPage(2);
    time.advance(1s);
    keys = true;
    time.advance(3s);
    EXPECT_FALSE(v.trusted()) << "nothing asks while page 3 is not shown";
    focus.setOnboardingPage(3);
    time.advance(500ms);
    EXPECT_TRUE(v.accessButton()) << "the button shows until the next poll";
    time.advance(600ms);
    EXPECT_TRUE(v.trusted());
    EXPECT_FALSE(v.accessButton());
    ASSERT_TRUE(v.trustedRow());
    EXPECT_EQ(v.trustedRow()->accessibleName(), L(u"Lautstärketasten steuern Sonos"_s));
    keys = false;
    time.advance(3s);
    EXPECT_TRUE(v.trustedRow()) << "once held, the row stays";
}

// Where the program cannot take the volume keys at all (no X11), the last page shows what the
// footer shows: the volume-keys row with its switch greyed at the stored value, drawn faint, and
// no button, since none could make the keys work; nothing asks for the keys meanwhile.
TEST_F(Flow, WithoutKeysToTakeTheLastPageShowsTheGreyedSwitchAndNoButton) {
    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR) + u"/onboarding"_s;
    QDir().mkpath(folder);
    available = false;
    focus.setOnboardingPage(3);
    struct Case {
        Scheme scheme;
        bool stored;
    };
    for (const Case c : {Case{Scheme::Dark, true}, Case{Scheme::Light, false}}) {
        SCOPED_TRACE(c.stored ? "stored on" : "stored off");
        stored = c.stored;
        OnboardingView& v = make(c.scheme);
        EXPECT_FALSE(v.accessButton());
        QStringList pressable;
        for (QAbstractButton* button : v.findChildren<QAbstractButton*>())
            if (button->isVisibleTo(&v) && button->isEnabled())
                pressable << button->accessibleName();
        EXPECT_EQ(pressable, (QStringList{L(u"Zurück"_s), L(u"Fertig"_s)}));
        ASSERT_TRUE(v.unavailableRow());
        auto* toggle = v.unavailableRow()->findChild<QAbstractButton*>(u"volumeKeys"_s);
        ASSERT_TRUE(toggle);
        EXPECT_EQ(toggle->accessibleName(), L(u"Lautstärketasten steuern Sonos"_s));
        EXPECT_EQ(toggle->isChecked(), c.stored);
        EXPECT_FALSE(toggle->isEnabled());

        // Drawn: the track's accent only faintly where it stands for "on", none for "off".
        const QColor ground = v.palette().window().color();
        QImage image(v.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(ground);
        v.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(image.save(folder + u"/page-3-no-keys"_s +
                               (c.scheme == Scheme::Dark ? u"-dark"_s : u""_s) + u".png"_s));
        const QPoint track = (toggle->mapTo(&v, QPoint(0, 0)) + QPoint(4, 7)) * 2;
        const QColor drawn = image.pixelColor(track);
        const int blueness = (drawn.blue() - drawn.red()) - (ground.blue() - ground.red());
        if (c.stored) {
            EXPECT_GT(blueness, 40) << "on, in the accent";
            EXPECT_LT(blueness, 150) << "but faint";
        } else {
            EXPECT_LT(blueness, 10) << "off: no accent";
        }

        const int asked = trustAsked;
        keys = true;
        time.advance(5s);
        EXPECT_EQ(trustAsked, asked) << "no poll for keys that cannot come";
        EXPECT_FALSE(v.trustedRow());
        EXPECT_TRUE(v.unavailableRow());
        keys = false;
    }
}

// A widget drawn alone at ratio 2 on a transparent ground.
QImage picture(QWidget* widget) {
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// How far the darkest pixel of `area` (points) lies below the light ground, by its brightest
// channel: grey and black ink count, the green of the trusted row hardly does.
int darkness(const QImage& image, const QRect& area, const QColor& ground) {
    int darkest = 255;
    const QRect pixels = QRect(area.topLeft() * 2, area.size() * 2).intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            darkest = std::min(darkest, std::max({c.red(), c.green(), c.blue()}));
        }
    const QColor g = ground;
    return std::max(0, std::max({g.red(), g.green(), g.blue()}) - darkest);
}

// Pixels of the system green that the trusted row is drawn in.
int greenPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect pixels = QRect(area.topLeft() * 2, area.size() * 2).intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.green() > 150 && c.green() - c.red() > 80 && c.green() - c.blue() > 60;
        }
    return count;
}

// Where the program cannot take global keys at all (no X11), no hot key can open the panel and
// none can be recorded: page 2 shows what the footer's hot-key row shows then, a dash, in caps
// that cannot be pressed and offer no change, whatever shortcut is stored or being recorded.
TEST_F(Flow, WithoutKeysToTakeTheHotKeyPageShowsTheDashAndNoRecordButton) {
    motion.setReduced(true); // the caps stand still, unpressed
    focus.setOnboardingPage(2);
    const auto caps = [&](bool keysFree, const QString& label, bool recording) {
        available = keysFree;
        OnboardingView& v = make();
        v.setShortcut(label, recording);
        time.advance(1s);
        return picture(v.stage()->hotKeyButton());
    };
    const QImage dash = caps(true, u"–"_s, false);
    ASSERT_NE(caps(true, u"⌃⌥S"_s, false), dash);
    ASSERT_TRUE(view->stage()->hotKeyButton()->isEnabled()) << "where keys work, the caps record";

    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "while recording" : "not recording");
        EXPECT_EQ(caps(false, u"⌃⌥S"_s, recording), dash) << "the dash is drawn, in one cap";
        OnboardingView& v = *view;
        QStringList pressable;
        for (QAbstractButton* button : v.findChildren<QAbstractButton*>())
            if (button->isVisibleTo(&v) && button->isEnabled())
                pressable << button->accessibleName();
        EXPECT_EQ(pressable, (QStringList{L(u"Zurück"_s), L(u"Weiter"_s)}));
        const QStringList names = test::accessibleNames(&v);
        EXPECT_TRUE(names.contains(u"–"_s)) << names.join(u" | "_s).toStdString();
        EXPECT_FALSE(names.contains(L(u"Taste drücken …"_s)));

        HotKeyButton* button = v.stage()->hotKeyButton();
        EXPECT_FALSE(button->hover()->options().tooltip) << "no \"Klicken zum Ändern\"";
        QSignalSpy record(&v, &OnboardingView::recordRequested);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(record.count(), 0);
    }
}

// When the keys come free on page 3, the button blurs away while the green row blurs in where
// it stood, and assistive tools name whichever of the two the picture shows more of.
TEST_F(Flow, TheButtonBlursIntoTheRowAndToolsNameWhatIsDrawn) {
    focus.setOnboardingPage(3);
    OnboardingView& v = make();
    const QColor ground = v.palette().window().color();
    const auto draw = [&] {
        QImage image(v.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(ground);
        v.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QPointer<QAbstractButton> button = v.accessButton();
    ASSERT_TRUE(button);
    const QRect pill(button->mapTo(&v, QPoint()), button->size());
    // The pill's round left end, clear of its text.
    const QRect end(pill.left() + 4, pill.center().y() - 2, 4, 4);
    const int full = darkness(draw(), end, ground);
    ASSERT_GT(full, 150);
    const QString allow = L(u"Zugriff erlauben"_s);
    const QString row = L(u"Lautstärketasten steuern Sonos"_s);
    EXPECT_TRUE(test::accessibleNames(&v).contains(allow));

    keys = true;
    for (int waited = 0; !v.trusted() && waited < 1200; waited += 5)
        time.advance(5ms);
    ASSERT_TRUE(v.trusted());
    ASSERT_TRUE(button) << "the button leaves with its blur-fade";
    bool both = false;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        const QImage image = draw();
        const double shown = double(darkness(image, end, ground)) / full;
        const QStringList names = test::accessibleNames(&v);
        both = both || (shown > 0.2 && shown < 0.8 && greenPixels(image, pill.adjusted(-40, -4, 40, 4)) > 0);
        if (shown > 0.6) {
            EXPECT_TRUE(names.contains(allow));
            EXPECT_FALSE(names.contains(row));
        } else if (shown < 0.4) {
            EXPECT_TRUE(names.contains(row));
            EXPECT_FALSE(names.contains(allow));
        }
        time.advance(10ms);
    }
    EXPECT_TRUE(both) << "midway both are drawn, one fading into the other";
    EXPECT_FALSE(button) << "gone once its fade ended";
    const QImage image = draw();
    EXPECT_LT(darkness(image, end, ground), full / 4);
    EXPECT_GT(greenPixels(image, pill.adjusted(-40, -4, 40, 4)), 40);
}

// From page 2 to 3 the next button's arrow blurs and shrinks into the checkmark, done when the
// bottom bar's change is.
TEST_F(Flow, TheNextArrowBlursIntoTheCheckmarkWithTheBar) {
    const auto light = [](const QImage& image, bool outsideIcon) {
        // Icon ink (the light text-background colour) on the dark circle, outside the icon's
        // 14-point box (where only a blur spreads it, faintly) or in it.
        int count = 0;
        const QRect box(QPoint(8, 8) * 2, QSize(14, 14) * 2);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (box.contains(x, y) != outsideIcon)
                    count += image.pixelColor(x, y).lightness() > (outsideIcon ? 4 : 40);
        return count;
    };
    focus.setOnboardingPage(2);
    OnboardingView& v = make();
    const QImage arrow = picture(v.nextButton());
    ASSERT_EQ(v.nextButton()->size(), QSize(30, 30));
    EXPECT_EQ(light(arrow, true), 0);
    EXPECT_GT(light(arrow, false), 20);
    focus.setOnboardingPage(3);
    time.advance(35ms);
    const QImage midway = picture(v.nextButton());
    EXPECT_NE(midway, arrow);
    EXPECT_GT(light(midway, true), 10) << "blurred, the icons' ink spreads beyond their box";
    time.advance(290ms);
    const QImage end = picture(v.nextButton());
    EXPECT_EQ(end, picture(make().nextButton())) << "the checkmark at rest after 0.3 s";
    EXPECT_NE(end, arrow);
    EXPECT_NE(end, midway);
    EXPECT_EQ(light(end, true), 0);
}

TEST_F(Flow, AssistiveToolsReadTitlesTextsDotsAndButtons) {
    OnboardingView& v = make();
    EXPECT_EQ(v.titleLabel()->accessibleName(), L(u"Speaker finden"_s));
    EXPECT_EQ(v.subtitleLabel()->accessibleName(), L(searching));
    EXPECT_EQ(v.dots()->accessibleName(), Texts::fill(L(u"Seite %@ von %@"_s), {u"1"_s, u"4"_s}));
    EXPECT_EQ(v.nextButton()->accessibleName(), L(u"Weiter"_s));
    EXPECT_EQ(v.backButton()->accessibleName(), L(u"Zurück"_s));
    const std::pair<QWidget*, QAccessible::Role> roles[] = {
        {v.titleLabel(), QAccessible::StaticText}, {v.subtitleLabel(), QAccessible::StaticText},
        {v.dots(), QAccessible::StaticText},       {v.nextButton(), QAccessible::Button},
        {v.backButton(), QAccessible::Button},
    };
    for (const auto& [widget, role] : roles) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(element) << widget->accessibleName().toStdString();
        EXPECT_EQ(element->role(), role) << widget->accessibleName().toStdString();
        EXPECT_EQ(element->text(QAccessible::Name), widget->accessibleName());
    }
    focus.setOnboardingPage(2);
    time.advance(1s);
    EXPECT_EQ(v.dots()->accessibleName(), Texts::fill(L(u"Seite %@ von %@"_s), {u"3"_s, u"4"_s}));
    EXPECT_EQ(v.subtitleLabel()->accessibleName(), L(u"Öffnet Tamber von überall."_s));
}

TEST_F(Flow, TextsTakeTheInksOfASchemeSetAfterTheViewWasMade) {
    OnboardingView& v = make(Scheme::Light);
    v.setPalette(Ink::palette(Scheme::Dark));
    const QColor title = v.titleLabel()->palette().color(QPalette::WindowText);
    EXPECT_EQ(title, Ink::color(InkLevel::Primary, Scheme::Dark)) << title.name().toStdString();
    EXPECT_GT(v.subtitleLabel()->palette().color(QPalette::WindowText).lightness(), 128);
}

TEST_F(Flow, DotsSlideToTheCurrentPage) {
    OnboardingView& v = make();
    focus.setOnboardingPage(1);
    time.advance(200ms);
    const double between = v.dots()->emphasis(1);
    EXPECT_GT(between, 0);
    EXPECT_LT(between, 1);
    time.advance(1s);
    EXPECT_DOUBLE_EQ(v.dots()->emphasis(1), 1);
    EXPECT_DOUBLE_EQ(v.dots()->emphasis(0), 0);
}

// The dots and buttons keep their pictures between repaints: after a walk to the last page and
// a change of scheme they look as a view made in that state draws them.
TEST_F(Flow, TheBarKeptBetweenRepaintsLooksAsItsStateIsDrawnAfresh) {
    const auto bar = [](OnboardingView& v) {
        QList<QImage> pictures;
        for (QWidget* part : {static_cast<QWidget*>(v.dots()), static_cast<QWidget*>(v.backButton()),
                              static_cast<QWidget*>(v.nextButton())}) {
            QImage image(part->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            part->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            pictures.append(image);
        }
        return pictures;
    };
    // Drawn on every page of the walk, then compared with views made on the last page.
    make(Scheme::Light);
    const QList<QImage> first = bar(*view);
    for (int page = 1; page <= 3; ++page) {
        focus.setOnboardingPage(page);
        time.advance(1s);
        bar(*view);
    }
    const QList<QImage> walked = bar(*view);
    EXPECT_NE(walked, first);
    view->setPalette(Ink::palette(Scheme::Dark));
    const QList<QImage> darkened = bar(*view);
    EXPECT_EQ(bar(make(Scheme::Light)), walked);
    EXPECT_EQ(bar(make(Scheme::Dark)), darkened);
}

// The strongest ink in `area` (points) of a picture at ratio 2: its lightest pixel in the dark
// scheme, its darkest in the light one, as a lightness 0 … 255.
int strongestInk(const QImage& image, const QRect& area, Scheme scheme) {
    int best = scheme == Scheme::Dark ? 0 : 255;
    const QRect pixels = QRect(area.topLeft() * 2, area.size() * 2).intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const int l = image.pixelColor(x, y).lightness();
            best = scheme == Scheme::Dark ? std::max(best, l) : std::min(best, l);
        }
    return best;
}

// Every page in both schemes inside the panel's tile, on a desktop-like ground: the texts in the
// scheme's ink (light on the dark pages), the mark where the page puts it, and on the last page
// the button, then the green row.
TEST_F(Flow, DrawsEveryPageInBothSchemes) {
    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR) + u"/onboarding"_s;
    QDir().mkpath(folder);
    for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
        const bool dark = scheme == Scheme::Dark;
        for (int page = 0; page <= 3; ++page) {
            SCOPED_TRACE(testing::Message() << "page " << page << (dark ? " dark" : " light"));
            focus.setOnboardingPage(page);
            keys = false;
            household = std::make_unique<Household>(*settings, QList<SpeakerGroup>{}, models);
            OnboardingEnvironment environment;
            environment.household = household.get();
            environment.focus = &focus;
            environment.store = &*settings;
            environment.panelShown = [] { return true; };
            environment.openNetworkSettings = [] {};
            environment.keysTrusted = [this] { return keys; };
            Tile tile;
            tile.setPalette(Ink::palette(scheme));
            auto* onboarding = new OnboardingView(environment, &tile);
            tile.column()->addWidget(onboarding);
            onboarding->setFirewallOn(true);
            onboarding->setShortcut(u"Ctrl+Alt+S"_s, false);
            tile.setFixedWidth(344);
            tile.show();
            time.advance(1s);
            const auto in = [&](QWidget* part) { return QRect(part->mapTo(&tile, QPoint()), part->size()); };
            const auto draw = [&](const QString& name) {
                tile.layout()->activate();
                tile.resize(344, tile.sizeHint().height());
                const double ratio = 2;
                QImage image(tile.size() * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(dark ? QColor(40, 44, 52) : QColor(236, 238, 242));
                tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                EXPECT_TRUE(image.save(folder + u'/' + name + (dark ? u"-dark"_s : u""_s) + u".png"_s));
                // The title and the subtitle stand out from the tile: light on dark, dark on light.
                const int title = strongestInk(image, in(onboarding->titleLabel()), scheme);
                const int subtitle = strongestInk(image, in(onboarding->subtitleLabel()), scheme);
                EXPECT_TRUE(dark ? title > 200 : title < 60) << title;
                EXPECT_TRUE(dark ? subtitle > 160 : subtitle < 100) << subtitle;
                // The mark in the page's ink where the page puts it (its fill on the last page),
                // clear of its light middle dot.
                OnboardingStage* stage = onboarding->stage();
                const QSizeF size(stage->size());
                const QPointF origin(stage->mapTo(&tile, QPoint()));
                const QPointF mark = page == 3 ? QPointF(size.width() / 2 - 112 + 6, size.height() / 2)
                                               : OnboardingStage::markCentre(page, size) +
                                                     QPointF(0, OnboardingStage::markSide(page) * 0.3);
                const int ink =
                    strongestInk(image, QRect((origin + mark).toPoint() - QPoint(1, 1), QSize(2, 2)), scheme);
                EXPECT_TRUE(dark ? ink > 190 : ink < 70) << "mark " << ink;
                return image;
            };
            const QImage first = draw(u"page-%1"_s.arg(page));
            if (page == 0) {
                time.advance(OnboardingStart::firewallDelay + OnboardingStart::patience);
                draw(u"page-0-nothing-found"_s);
            }
            if (page == 1 || page == 2) {
                // Later in the page's story: the note further round the orbit, the caps pressed.
                time.advance(1500ms);
                draw(u"page-%1-later"_s.arg(page));
            }
            if (page == 3) {
                ASSERT_TRUE(onboarding->accessButton());
                const QRect pill = in(onboarding->accessButton());
                const int face =
                    strongestInk(first, QRect(pill.left() + 4, pill.center().y() - 1, 3, 2), scheme);
                EXPECT_TRUE(dark ? face > 190 : face < 60) << "the pill in the primary ink " << face;
                keys = true;
                time.advance(1500ms);
                const QImage held = draw(u"page-3-keys-held"_s);
                ASSERT_TRUE(onboarding->trustedRow());
                EXPECT_GT(greenPixels(held, in(onboarding->trustedRow())), 40);
                EXPECT_EQ(greenPixels(first, in(onboarding->trustedRow()).united(pill)), 0);
            }
            delete onboarding;
        }
    }
}

} // namespace
