// The panel root view and the now-playing tile over a household of simulated speakers: what
// shows when, the actions that reach the speakers, the refresh loop's pace, the content and
// subtitle swaps, and pictures of the panel in its main states.
#include "ui/panel/PanelView.h"
#include "core/Texts.h"
#include "health/HealthCheck.h"
#include "health/Support.h"
#include "household/HouseholdKeys.h"
#include "household/ReferenceDate.h"
#include "platform/MailComposer.h"
#include "support/LiveHousehold.h"
#include "support/ManualTime.h"
#include "support/QtPrinters.h"
#include "ui/kit/BlurFade.h"
#include "ui/kit/EditableName.h"
#include "ui/kit/FrameBeat.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/LimitedScroll.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PanelPresence.h"
#include "ui/kit/ScaleEffect.h"
#include "ui/kit/SoundToggle.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/StepButton.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/Tile.h"
#include "ui/panel/GroupSwitcher.h"
#include "ui/panel/LinkOpener.h"
#include "ui/panel/Marquee.h"
#include "ui/panel/NowPlaying.h"
#include "ui/panel/OpenSource.h"
#include "ui/panel/PresetMenu.h"
#include "ui/panel/RefreshLoop.h"
#include "ui/panel/SleepTimerButton.h"
#include "ui/panel/SourceGlyph.h"
#include "ui/panel/TrackProgress.h"
#include "ui/rooms/CrashBanner.h"
#include "ui/rooms/ErrorBanner.h"
#include "ui/rooms/KeyboardFooter.h"
#include "ui/rooms/RoomRow.h"

#include <QAbstractButton>
#include <QDir>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const test::SpeakerNumbers numbers{u"RINCON_PANEL"_s, 2};

struct FakeLinks : LinkOpener {
    QList<QUrl> opened;
    bool handles(const QString&) const override { return false; }
    void open(const QUrl& url) override { opened.append(url); }
};

// `ground`: the desktop under the panel; by default one like the scheme's, so that the
// translucent surface reads as it does on screen.
QImage render(QWidget& widget, double ratio, std::optional<QColor> ground = std::nullopt) {
    widget.ensurePolished();
    if (widget.layout())
        widget.layout()->activate();
    widget.resize(widget.sizeHint());
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(
        ground.value_or(Ink::scheme(&widget) == Scheme::Dark ? QColor(40, 44, 52) : QColor(200, 205, 214)));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void save(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR) + u"/panel"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + u'/' + name + u".png"_s));
}

struct FakeComposer : MailComposer {
    int composed = 0;
    void compose(const Mail&, QObject*, std::function<void(Delivery)> done) override {
        ++composed;
        done(Delivery::taken);
    }
    void openUrl(const QUrl&) override {}
    void revealFiles(const QStringList&) override {}
};

class Panel : public test::LiveHousehold {
protected:
    void SetUp() override {
        sim::FakeHousehold fake = numbers.household({u"Wohnzimmer"_s, u"Küche"_s}, {}, true);
        simulator = std::make_unique<sim::SpeakerSimulator>(std::move(fake));
        readHousehold({numbers.host(1)});
        settings->setBool(HouseholdKeys::onboarded, true);
    }
    void TearDown() override {
        view.reset();
        support.reset();
        health.reset();
        test::LiveHousehold::TearDown();
    }

    PanelView& makeView() {
        environment.household = household.get();
        environment.focus = &focus;
        environment.presence = &presence;
        environment.store = &*settings;
        environment.links = &links;
        view = std::make_unique<PanelView>(environment);
        view->setPalette(Ink::palette(Scheme::Dark));
        view->show();
        time.advance(1s);
        return *view;
    }

    // The first group, changed by `change`, published as the household's only change.
    SpeakerGroup publish(const std::function<void(SpeakerGroup&)>& change, bool fromStart = false) {
        if (start.isEmpty())
            start = household->groups();
        QList<SpeakerGroup> groups = fromStart ? start : household->groups();
        change(groups[0]);
        probe().setGroups(groups);
        probe().setActive(groups[0].coordinatorID);
        return groups[0];
    }

    // A household of 32 rooms, 30 of them alone, with names of ordinary lengths.
    PanelView& makeViewOf32Rooms() {
        QList<SpeakerGroup> groups = household->groups();
        const QStringList names{u"Living Room"_s,
                                u"Dining Room"_s,
                                u"Dining Room 2"_s,
                                u"Kitchen"_s,
                                u"Children’s Bedroom Upstairs"_s,
                                u"Office"_s,
                                u"Garage Workshop"_s,
                                u"Hall"_s};
        for (int n = 3; n <= 32; ++n) {
            const QString name =
                names[(n - 3) % names.size()] + (n - 3 < names.size() ? QString() : u" %1"_s.arg(n));
            Room room{u"RINCON_MANY%1"_s.arg(n, 2, 10, QChar(u'0')), name, u"127.0.0.250"_s};
            groups.append(SpeakerGroup{room.id, room.id, {room}});
        }
        probe().setGroups(groups);
        return makeView();
    }

    static void playing(SpeakerGroup& group) {
        group.state = u"PLAYING"_s;
        group.title = u"Late Summer"_s;
        group.artist = u"The Quiet Rooms"_s;
        group.hasTrack = true;
        group.duration = 200;
        group.position = 30;
        group.positionAt = Clock::now();
        group.volume = 30;
    }

    // The actions that reached the first speaker, leaving out reads.
    QStringList commands() const {
        QStringList out;
        for (const sim::SimRequest& request : simulator->requests())
            if (request.method == "POST" && !request.action.startsWith(u"Get"_s))
                out.append(request.action);
        return out;
    }
    QString argument(const QString& action, const QString& name) const {
        for (const sim::SimRequest& request : simulator->requests())
            if (request.action == action)
                for (const auto& [key, value] : request.args)
                    if (key == name)
                        return value;
        return {};
    }
    // Moves the clocks on while the speakers answer, until `action` was sent.
    bool sent(const QString& action) {
        return test::waitUntil([&] {
            time.advance(20ms);
            return commands().contains(action);
        });
    }

    // A health check whose every run finds a VPN (a quiet warning) and, with `healthLatency`, one
    // speaker answering in that time (else none), counting its runs; nothing is probed.
    HealthCheck& giveHealth() {
        HealthCheck::Probes probes;
        probes.mac = [this](bool) -> QCoro::Task<MacNetwork> {
            ++healthChecks;
            MacNetwork mac;
            mac.vpn = true;
            co_return mac;
        };
        probes.system = [this](QStringList) -> QCoro::Task<std::optional<Probe::System>> {
            if (!healthLatency)
                co_return std::nullopt;
            Probe::System system;
            system.host = u"127.0.0.1"_s;
            system.household = u"H"_s;
            system.topology.devices.append({u"RINCON_HEALTH"_s,
                                            {{u"UUID"_s, u"RINCON_HEALTH"_s},
                                             {u"ZoneName"_s, u"Küche"_s},
                                             {u"Location"_s, u"http://127.0.0.1:1400/x.xml"_s}}});
            co_return system;
        };
        probes.speaker = [this](QString) -> QCoro::Task<std::optional<Probe::Answer>> {
            if (!healthLatency)
                co_return std::nullopt;
            Probe::Answer answer;
            answer.latency = *healthLatency;
            co_return answer;
        };
        probes.update = [](QString) -> QCoro::Task<std::optional<HealthUpdate>> { co_return std::nullopt; };
        health = std::make_unique<HealthCheck>(household.get(), *settings, probes);
        environment.health = health.get();
        return *health;
    }
    // A report service with one crash not seen yet; reports are composed by a fake.
    Support& giveSupport() {
        const QDateTime seen = QDateTime::currentDateTimeUtc().addDays(-1);
        settings->setNumber(u"lastCrashSeen"_s, *ReferenceDate::toSeconds(seen));
        Support::Environment env;
        env.composer = &composer;
        env.reportFolder = reports.path();
        env.listing = [seen] {
            return QList<Support::CrashFile>{
                {u"Tamber-1.crash"_s, u"/crashes/Tamber-1.crash"_s, seen.addSecs(60)}};
        };
        env.facts = [] { return Support::SystemFacts{}; };
        env.log = [] { return QString(); };
        env.gather = [](const std::function<void()>& work) { work(); };
        support = std::make_unique<Support>(*settings, env);
        environment.support = support.get();
        return *support;
    }
    bool statusShown() const { return view->statusButton()->isVisibleTo(view.get()); }

    QTemporaryDir reports;
    FakeComposer composer;
    int healthChecks = 0;
    std::optional<double> healthLatency;
    std::unique_ptr<HealthCheck> health;
    std::unique_ptr<Support> support;
    QList<SpeakerGroup> start; // the groups as the speakers first told them
    test::ManualTime time;
    KeyboardFocus focus;
    PanelPresence presence;
    FakeLinks links;
    PanelEnvironment environment;
    std::unique_ptr<PanelView> view;
};

TEST_F(Panel, BeforeOnboardingOnlyTheOnboardingTileShows) {
    settings->setBool(HouseholdKeys::onboarded, false);
    household->setError(u"Keine Verbindung"_s);
    // A report that asks for attention and a crash not seen yet: neither shows before onboarding.
    test::run(giveHealth().check(false));
    ASSERT_TRUE(health->report());
    ASSERT_NE(health->report()->panelLevel(), HealthLevel::ok);
    ASSERT_TRUE(giveSupport().pendingCrash());
    healthChecks = 0;
    QPointer<QWidget> pages;
    environment.onboarding = [&pages](QWidget* parent) { return (pages = new QWidget(parent)).data(); };
    PanelView& v = makeView();
    EXPECT_EQ(v.content(), PanelView::Content::Onboarding);
    EXPECT_FALSE(v.errorBanner());
    EXPECT_FALSE(v.crashBanner());
    EXPECT_FALSE(statusShown());

    // The key map finishes onboarding; the view picks it up with the next focus change. The
    // onboarding tile blurs out in 0.14 s while the content blurs in after it.
    ASSERT_TRUE(pages);
    QPointer<QWidget> leaving = pages->parentWidget();
    settings->setBool(HouseholdKeys::onboarded, true);
    focus.setOnboardingPage(0);
    focus.setIndex(0);
    EXPECT_EQ(v.content(), PanelView::Content::Group);
    ASSERT_TRUE(leaving);
    EXPECT_TRUE(qobject_cast<BlurFade*>(leaving->graphicsEffect()));
    QWidget* entering = v.groupColumn();
    while (entering && entering->parentWidget() && !qobject_cast<BlurFade*>(entering->graphicsEffect()))
        entering = entering->parentWidget();
    EXPECT_TRUE(entering && qobject_cast<BlurFade*>(entering->graphicsEffect()));
    time.advance(200ms);
    EXPECT_FALSE(leaving);
    time.advance(300ms);
    EXPECT_FALSE(v.groupColumn()->graphicsEffect());

    // Back to onboarding: the tile is there at once, the content gone without a transition.
    settings->setBool(HouseholdKeys::onboarded, false);
    focus.setIndex(1);
    EXPECT_EQ(v.content(), PanelView::Content::Onboarding);
    EXPECT_FALSE(v.groupColumn());
    settings->setBool(HouseholdKeys::onboarded, true);
    focus.setIndex(0);
    EXPECT_EQ(v.content(), PanelView::Content::Group);
    ASSERT_TRUE(v.errorBanner());
    EXPECT_TRUE(v.crashBanner());
    EXPECT_TRUE(statusShown());
    household->setError(std::nullopt);
    EXPECT_FALSE(v.errorBanner());
}

// The status button shows only for a report that is not all well, its dot in the report's level
// (yellow for a warning, red for a problem), and opens the health window; an all-well report
// takes it away.
TEST_F(Panel, TheStatusButtonFollowsTheReportsLevel) {
    giveHealth();
    int opened = 0;
    health->onOpenWindow = [&opened] { ++opened; };
    PanelView& v = makeView();
    presence.setShown(true, false);
    EXPECT_FALSE(statusShown()); // no report yet
    struct Case {
        std::optional<double> latency; // of the one speaker found; none: no speaker found
        std::optional<StatusLevel> shown;
    } cases[] = {
        {std::nullopt, StatusLevel::Problem},
        {0.3, StatusLevel::Warning}, // a weak connection
        {0.02, std::nullopt},        // all well (the VPN is quiet)
        {std::nullopt, StatusLevel::Problem},
    };
    for (const Case& c : cases) {
        healthLatency = c.latency;
        test::run(health->check(false));
        time.advance(Motion::column + 20ms);
        ASSERT_EQ(statusShown(), c.shown.has_value()) << c.latency.value_or(-1);
        if (!c.shown)
            continue;
        // The dot as drawn, at the button's centre.
        const QImage image = render(v, 2);
        const QPoint centre = v.statusButton()->mapTo(&v, v.statusButton()->rect().center());
        const QColor seen = image.pixelColor(centre * 2);
        const int want = StatusDot::color(*c.shown).hsvHue();
        const int apart = std::abs(seen.hsvHue() - want);
        EXPECT_GT(seen.hsvSaturation(), 120) << seen.name().toStdString();
        EXPECT_LT(std::min(apart, 360 - apart), 25) << seen.name().toStdString();
    }
    QTest::mouseClick(v.statusButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// The status button arrives growing from 0.6 of its size about its centre as it fades in, and
// leaves the same way back, on the panel curve over 0.22 s; at rest nothing stays over it.
// Measured on the drawn dot (7 points across): its width along the row through the button's
// centre, and how far its centre stands out from the header beside it.
TEST_F(Panel, TheStatusButtonScalesAndFadesInAndOut) {
    giveHealth();
    PanelView& v = makeView();
    presence.setShown(true, false);
    ASSERT_FALSE(statusShown());
    constexpr auto midway = 20ms;
    constexpr double ratio = 4;
    const double p = Motion::panelCurve().valueForProgress(20.0 / 220.0);
    const auto effect = [&v] { return v.statusButton()->graphicsEffect(); };
    struct Drawn {
        double width = 0;    // points
        double strength = 0; // the centre's distance from the ground, summed over the channels
    };
    const auto drawn = [&] {
        const QImage image = render(v, ratio);
        QWidget* button = v.statusButton();
        const QPointF centre =
            QPointF(button->mapTo(&v, QPoint(0, 0))) + QPointF(button->width(), button->height()) / 2;
        const int y = int(centre.y() * ratio);
        const int left = int(button->mapTo(&v, QPoint(0, 0)).x() * ratio);
        const int right = left + int(button->width() * ratio) - 1;
        const QColor ground = image.pixelColor(left + 1, y);
        const auto distance = [&](const QColor& c) {
            return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                   std::abs(c.blue() - ground.blue());
        };
        int first = -1;
        int last = -1;
        for (int x = left; x <= right; ++x)
            if (distance(image.pixelColor(x, y)) > 24) {
                first = first < 0 ? x : first;
                last = x;
            }
        Drawn out;
        out.width = first < 0 ? 0 : (last - first + 1) / ratio;
        out.strength = distance(image.pixelColor(int(centre.x() * ratio), y));
        return out;
    };

    test::run(health->check(false)); // no speaker found: a problem
    time.advance(midway);
    ASSERT_TRUE(statusShown());
    ASSERT_TRUE(effect());
    const Drawn arriving = drawn();
    time.advance(220ms);
    EXPECT_FALSE(effect());
    ASSERT_TRUE(statusShown());
    const Drawn rest = drawn();
    EXPECT_NEAR(rest.width, 7, 0.5);
    EXPECT_NEAR(arriving.width, 7 * (0.6 + 0.4 * p), 0.5) << "rest " << rest.width;
    EXPECT_NEAR(arriving.strength / rest.strength, p, 0.08);

    healthLatency = 0.02; // all well
    test::run(health->check(false));
    time.advance(midway);
    ASSERT_TRUE(statusShown()); // on its way out
    const Drawn leaving = drawn();
    EXPECT_NEAR(leaving.width, 7 * (0.6 + 0.4 * (1 - p)), 0.5) << "rest " << rest.width;
    EXPECT_NEAR(leaving.strength / rest.strength, 1 - p, 0.08);
    time.advance(220ms);
    EXPECT_FALSE(effect());
    EXPECT_FALSE(statusShown());
}

// Onboarding done with rooms known asks the health check for a fresh report once; later
// changes that keep the condition true ask nothing more.
TEST_F(Panel, OnboardingDoneNudgesAStaleHealthCheckOnce) {
    settings->setBool(HouseholdKeys::onboarded, false);
    giveHealth();
    makeView();
    EXPECT_EQ(healthChecks, 0);
    settings->setBool(HouseholdKeys::onboarded, true);
    focus.setIndex(0);
    ASSERT_TRUE(test::waitUntil([&] { return !health->checking() && healthChecks == 1; }));
    focus.setIndex(1);
    publish(playing);
    time.advance(1s);
    EXPECT_EQ(healthChecks, 1);
}

// A pending crash shows its banner; sending composes one report and takes the banner away,
// and so does dismissing the next one.
TEST_F(Panel, TheCrashBannerSendsOrDismissesThePendingCrash) {
    giveSupport();
    PanelView& v = makeView();
    ASSERT_TRUE(v.crashBanner());
    v.crashBanner()->findChild<QAbstractButton*>(u"send"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return composer.composed == 1; }));
    EXPECT_FALSE(support->pendingCrash());
    EXPECT_FALSE(v.crashBanner());

    view.reset();
    giveSupport();
    PanelView& again = makeView();
    ASSERT_TRUE(again.crashBanner());
    QPointer<CrashBanner> banner = again.crashBanner();
    banner->findChild<QAbstractButton*>(u"dismiss"_s)->click();
    EXPECT_FALSE(support->pendingCrash());
    EXPECT_FALSE(again.crashBanner());
    time.advance(1s); // it leaves with its transition
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(banner.isNull());
    EXPECT_EQ(composer.composed, 1);
}

TEST_F(Panel, TheOnboardingPagesSitInATileWhoseWavesPlayOnTheMusicPage) {
    settings->setBool(HouseholdKeys::onboarded, false);
    QPointer<QWidget> made;
    QWidget* madeParent = nullptr;
    environment.onboarding = [&](QWidget* parent) {
        madeParent = parent;
        made = new QLabel(u"pages"_s, parent);
        return made.data();
    };
    presence.setShown(true);
    PanelView& v = makeView();
    ASSERT_TRUE(made);
    EXPECT_TRUE(qobject_cast<Tile*>(madeParent)) << "the pages sit in the panel's tile";
    ASSERT_TRUE(v.onboardingWaves());
    for (const auto& [page, playing] : {std::pair{0, false}, {1, true}, {2, false}, {1, true}, {3, false}}) {
        focus.setOnboardingPage(page);
        EXPECT_EQ(v.onboardingWaves()->playing(), playing) << page;
    }
    settings->setBool(HouseholdKeys::onboarded, true);
    v.updateOnboarded();
    time.advance(1s);
    EXPECT_FALSE(made) << "leaving the onboarding lets its pages go";
    EXPECT_FALSE(v.onboardingWaves());
}

TEST_F(Panel, TheCrashBannerComesWithTheEndOfOnboardingAndLeavesWhenDismissed) {
    // A crash newer than the one seen last: the first service marks what it finds as seen.
    const QDateTime seen = Clock::now();
    const auto listing = [](QDateTime when) {
        Support::Environment env;
        env.listing = [when] {
            return QList<Support::CrashFile>{{u"Tamber-1.crash"_s, u"/crashes/Tamber-1.crash"_s, when}};
        };
        return env;
    };
    { const Support first(*settings, listing(seen)); }
    Support support(*settings, listing(seen.addSecs(60)));
    ASSERT_TRUE(support.pendingCrash());
    environment.support = &support;
    settings->setBool(HouseholdKeys::onboarded, false);
    PanelView& v = makeView();
    EXPECT_FALSE(v.crashBanner());

    settings->setBool(HouseholdKeys::onboarded, true);
    focus.setIndex(0);
    ASSERT_TRUE(v.crashBanner());
    EXPECT_TRUE(qobject_cast<BlurFade*>(v.crashBanner()->graphicsEffect())); // moving in
    time.advance(300ms);
    ASSERT_TRUE(v.crashBanner());
    EXPECT_FALSE(v.crashBanner()->graphicsEffect());

    QPointer<QWidget> banner = v.crashBanner();
    banner->findChild<QAbstractButton*>(u"dismiss"_s)->click();
    EXPECT_FALSE(v.crashBanner());
    ASSERT_TRUE(banner); // still moving out
    EXPECT_TRUE(qobject_cast<BlurFade*>(banner->graphicsEffect()));
    time.advance(300ms);
    EXPECT_FALSE(banner);
}

TEST_F(Panel, SearchingTileAndGroupColumnSwapBothWays) {
    const QList<SpeakerGroup> groups = household->groups();
    probe().setGroups({});
    PanelView& v = makeView();
    presence.setShown(true, false);
    EXPECT_EQ(v.content(), PanelView::Content::Searching);
    EXPECT_FALSE(v.nowPlaying());

    probe().setGroups(groups);
    EXPECT_EQ(v.content(), PanelView::Content::Group);
    ASSERT_TRUE(v.nowPlaying());
    // Frames of the swap: the group column blurs in 0.1 s after the searching tile starts to go.
    QImage sheet;
    QList<QImage> frames;
    for (int step = 0; step < 5; ++step) {
        frames.append(render(v, 2));
        time.advance(100ms);
    }
    const QImage& first = frames.first();
    sheet = QImage(first.width() * frames.size(), first.height(), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    {
        QPainter painter(&sheet);
        for (int i = 0; i < frames.size(); ++i)
            painter.drawImage(first.width() * i, 0, frames[i]);
    }
    save(sheet, u"content-swap"_s);
    EXPECT_NE(frames.first(), frames.last());
    EXPECT_FALSE(v.groupColumn()->graphicsEffect()); // the effect is gone once the swap ended

    probe().setGroups({});
    EXPECT_EQ(v.content(), PanelView::Content::Searching);
    time.advance(1s);
    EXPECT_FALSE(v.groupColumn());
}

TEST_F(Panel, ErrorBannerSlidesInKeepsItsPlaceForANewTextAndSlidesOut) {
    PanelView& v = makeView();
    household->setError(u"Keine Verbindung"_s);
    QPointer<ErrorBanner> banner = v.errorBanner();
    ASSERT_TRUE(banner);
    // Arrives from above, faded, without blur.
    auto* effect = qobject_cast<BlurFade*>(banner->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->blur(), 0);
    EXPECT_LT(effect->offset(), -banner->sizeHint().height());
    EXPECT_LT(effect->progress(), 1);
    time.advance(300ms);
    EXPECT_FALSE(banner->graphicsEffect());

    // A new text is the same banner, in place, with no transition.
    household->setError(u"Zeitüberschreitung"_s);
    EXPECT_EQ(v.errorBanner(), banner);
    EXPECT_EQ(banner->text(), u"Zeitüberschreitung"_s);
    EXPECT_FALSE(banner->graphicsEffect());

    // Cleared: the view no longer offers it, while it still fades out upwards for 0.22 s.
    household->setError(std::nullopt);
    EXPECT_FALSE(v.errorBanner());
    ASSERT_TRUE(banner);
    EXPECT_TRUE(qobject_cast<BlurFade*>(banner->graphicsEffect()));
    EXPECT_TRUE(banner->testAttribute(Qt::WA_TransparentForMouseEvents));
    time.advance(100ms);
    EXPECT_TRUE(banner);
    time.advance(200ms);
    EXPECT_FALSE(banner);

    // A text that returns while the old banner still leaves gets a banner of its own.
    household->setError(u"Keine Verbindung"_s);
    QPointer<ErrorBanner> first = v.errorBanner();
    household->setError(std::nullopt);
    household->setError(u"Keine Verbindung"_s);
    ASSERT_TRUE(v.errorBanner());
    EXPECT_NE(v.errorBanner(), first);
    time.advance(1s);
    EXPECT_FALSE(first);
    EXPECT_TRUE(v.errorBanner());
}

// Picking the other group in the switcher moves the tile, the switcher and the room list's
// preset menu to that group together.
TEST_F(Panel, TheSwitchersPickMovesTheTileAndThePresetMenuToThatGroup) {
    PanelView& v = makeView();
    ASSERT_EQ(household->groups().size(), 2);
    const SpeakerGroup first = *household->activeGroup();
    auto* switcher = v.findChild<GroupSwitcher*>();
    ASSERT_TRUE(switcher);
    EXPECT_TRUE(switcher->isVisibleTo(&v));
    ASSERT_TRUE(v.findChild<PresetMenu*>());
    EXPECT_EQ(v.findChild<PresetMenu*>()->group().id, first.id);

    std::unique_ptr<QMenu> menu(switcher->makeMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    QAction* other = menu->actions()[0]->isChecked() ? menu->actions()[1] : menu->actions()[0];
    other->trigger();
    time.advance(1s);
    const SpeakerGroup second = *household->activeGroup();
    EXPECT_NE(second.id, first.id);
    EXPECT_TRUE(household->pickedByUser());
    EXPECT_EQ(v.findChild<NowPlaying*>()->group().id, second.id);
    EXPECT_EQ(v.findChild<GroupSwitcher*>()->active().id, second.id);
    EXPECT_EQ(v.findChild<PresetMenu*>()->group().id, second.id);
}

TEST_F(Panel, ARefreshKeepsTheGroupColumnInPlace) {
    PanelView& v = makeView();
    QWidget* column = v.groupColumn();
    ASSERT_TRUE(column);
    household->setVisible(true);
    test::run(household->refresh());
    time.advance(1s);
    EXPECT_EQ(v.groupColumn(), column);
    EXPECT_FALSE(column->graphicsEffect());
}

TEST_F(Panel, PopoverBlocksTheColumnPresenceFadesAndTheSizeIsReported) {
    PanelView& v = makeView();
    ASSERT_TRUE(v.groupColumn());
    focus.holdPopover();
    EXPECT_TRUE(v.groupColumn()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(v.header()->testAttribute(Qt::WA_TransparentForMouseEvents));
    focus.releasePopover();
    EXPECT_FALSE(v.groupColumn()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Never shown yet: transparent, yet laid out at full size.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(v.graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->opacity(), 0);
    presence.setShown(true, false);
    EXPECT_FALSE(v.graphicsEffect());
    presence.setShown(false, true);
    time.advance(100ms);
    fade = qobject_cast<QGraphicsOpacityEffect*>(v.graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_GT(fade->opacity(), 0);
    EXPECT_LT(fade->opacity(), 1);
    time.advance(200ms);
    EXPECT_EQ(fade->opacity(), 0);

    v.report();
    EXPECT_EQ(v.reportedSize().width(), PanelView::width);
    EXPECT_EQ(v.reportedSize(), v.sizeHint());
    EXPECT_GT(v.reportedSize().height(), 100);
}

TEST_F(Panel, TransportVolumeSeekAndSleepReachTheSpeakers) {
    publish(playing);
    PanelView& v = makeView();
    NowPlaying* tile = v.nowPlaying();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->playButton()->symbol(), u"pause.fill"_s);
    simulator->clearRequests();

    QTest::mouseClick(tile->playButton(), Qt::LeftButton);
    EXPECT_EQ(tile->playButton()->symbol(), u"play.fill"_s); // at once, before the speaker answers
    EXPECT_TRUE(sent(u"Pause"_s));
    QTest::mouseClick(tile->skipButton(true), Qt::LeftButton);
    EXPECT_TRUE(sent(u"Next"_s));

    QTest::mouseClick(tile->stepButton(true), Qt::LeftButton);
    EXPECT_TRUE(sent(u"SetGroupVolume"_s));
    EXPECT_EQ(argument(u"SetGroupVolume"_s, u"DesiredVolume"_s), u"34"_s);

    TrackProgress* progress = tile->progress();
    ASSERT_TRUE(progress->isVisible());
    const QRectF bar = progress->barRect();
    const QPoint quarter(static_cast<int>(bar.left() + bar.width() / 4), 6);
    const QPoint beyond(progress->width() + 40, 6);
    QTest::mousePress(progress, Qt::LeftButton, {}, quarter);
    ASSERT_TRUE(progress->dragging());
    EXPECT_NEAR(*progress->dragging(), 50, 1);
    QTest::mouseMove(progress, beyond);
    EXPECT_EQ(progress->elapsedText(), u"3:20"_s); // clamped to the length
    EXPECT_FALSE(commands().contains(u"Seek"_s));  // nothing while dragging
    QTest::mouseRelease(progress, Qt::LeftButton, {}, beyond);
    EXPECT_TRUE(sent(u"Seek"_s));
    EXPECT_EQ(argument(u"Seek"_s, u"Target"_s), u"00:03:20"_s);
    EXPECT_EQ(commands().count(u"Seek"_s), 1);

    std::unique_ptr<QMenu> menu(tile->sleepTimer()->makeMenu(nullptr));
    menu->actions().at(3)->trigger(); // 30 minutes
    EXPECT_TRUE(sent(u"ConfigureSleepTimer"_s));
    EXPECT_EQ(argument(u"ConfigureSleepTimer"_s, u"NewSleepTimerDuration"_s), u"00:30:00"_s);
    EXPECT_EQ(tile->sleepTimer()->label(), u"30 min"_s);
    time.advance(1s);
    EXPECT_EQ(tile->sleepTimer()->label(), u"30 min"_s);
}

// Another room starting to play switches the shown group; a name being typed and a drag on the
// progress bar still belong to the group they started on.
TEST_F(Panel, ARenameAndASeekStayWithTheGroupTheyStartedOn) {
    const SpeakerGroup first = publish(playing);
    PanelView& v = makeView();
    NowPlaying* tile = v.nowPlaying();
    const QString started = first.coordinator().host;
    const QString other = started == numbers.host(1) ? numbers.host(2) : numbers.host(1);
    const auto switchToSecond = [&] {
        QList<SpeakerGroup> groups = household->groups();
        playing(groups[1]);
        probe().setGroups(groups);
        probe().setActive(groups[1].coordinatorID);
        ASSERT_NE(tile->group().id, first.id);
    };
    simulator->clearRequests();

    // What was typed is compared with the name of the group being edited, not with the name the
    // tile shows by the time Return is pressed: the other group's name renames the first group,
    // its own name unchanged renames nothing. A room's new name goes to its speaker; a group of
    // two keeps its name in the household.
    enum class Typed { newName, otherGroupsName, unchanged };
    struct Case {
        bool pair;
        Typed typed;
    };
    const Room extra{u"RINCON_PANEL_EXTRA"_s, u"Bad"_s, u"127.0.0.250"_s};
    EditableName* name = tile->name();
    for (const Case c : {Case{false, Typed::newName}, Case{false, Typed::otherGroupsName},
                         Case{true, Typed::unchanged}, Case{true, Typed::otherGroupsName}}) {
        QList<SpeakerGroup> groups = household->groups();
        for (SpeakerGroup& group : groups)
            if (group.id == first.id)
                group.rooms =
                    c.pair ? QList<Room>{group.coordinator(), extra} : QList<Room>{group.coordinator()};
        probe().setGroups(groups);
        probe().setActive(first.coordinatorID);
        const SpeakerGroup edited = tile->group();
        ASSERT_EQ(edited.id, first.id);
        ASSERT_EQ(edited.rooms.size(), c.pair ? 2 : 1);
        name->beginEditing();
        const QString before = name->field()->text();
        switchToSecond();
        const QString otherName = household->displayName(tile->group());
        const QString text = c.typed == Typed::newName           ? u"Salon"_s
                             : c.typed == Typed::otherGroupsName ? otherName
                                                                 : before;
        name->field()->setText(text);
        QTest::keyClick(name->field(), Qt::Key_Return);
        if (c.pair) {
            EXPECT_EQ(household->groupNames().value(edited.memberKey()),
                      c.typed == Typed::unchanged ? QString() : text);
        } else {
            EXPECT_TRUE(sent(u"SetZoneAttributes"_s)) << text.toStdString();
            const auto renames = simulator->requests(started, u"SetZoneAttributes"_s);
            ASSERT_EQ(renames.size(), 1) << text.toStdString();
            EXPECT_EQ(renames.first().arg(u"DesiredZoneName"_s), text);
            EXPECT_TRUE(simulator->requests(other, u"SetZoneAttributes"_s).isEmpty());
        }
        EXPECT_EQ(name->name(), otherName); // the tile shows the group it shows now
        simulator->clearRequests();
    }

    probe().setActive(first.coordinatorID);
    TrackProgress* progress = tile->progress();
    const QRectF bar = progress->barRect();
    const QPoint quarter(static_cast<int>(bar.left() + bar.width() / 4), 6);
    QTest::mousePress(progress, Qt::LeftButton, {}, quarter);
    ASSERT_TRUE(progress->dragging());
    switchToSecond();
    QTest::mouseRelease(progress, Qt::LeftButton, {}, quarter);
    EXPECT_TRUE(sent(u"Seek"_s));
    EXPECT_EQ(simulator->requests(started, u"Seek"_s).size(), 1);
    EXPECT_TRUE(simulator->requests(other, u"Seek"_s).isEmpty());
}

// A closed panel costs nothing: a long title that scrolls while the panel shows, and the
// playing waves, stand still and keep no beat or timer while it is hidden, and start again
// from rest when it shows.
TEST_F(Panel, NothingMovesOrTicksWhileThePanelIsHidden) {
    publish([](SpeakerGroup& group) {
        playing(group);
        group.title = u"An Exceedingly Long Title Of A Track That Cannot Fit In The Tile"_s;
    });
    PanelView& v = makeView();
    presence.setShown(true, false);
    Marquee* line = v.nowPlaying()->marquee();
    ASSERT_TRUE(line->plan().scrolls);
    time.advance(3s);
    EXPECT_LT(line->offset(), 0);
    EXPECT_GT(FrameBeat::listeners(), 0);

    struct TimerCount : QObject {
        QWidget* root = nullptr;
        int fired = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Timer)
                for (QObject* object = watched; object; object = object->parent())
                    if (object == root)
                        ++fired;
            return false;
        }
    } timers;
    timers.root = &v;
    presence.setShown(false, false);
    v.hide();
    qApp->installEventFilter(&timers);
    for (int step = 0; step < 200; ++step) {
        time.advance(100ms);
        QCoreApplication::processEvents();
        ASSERT_EQ(FrameBeat::listeners(), 0) << step;
        ASSERT_EQ(line->offset(), 0) << step;
    }
    qApp->removeEventFilter(&timers);
    EXPECT_EQ(timers.fired, 0);

    v.show();
    presence.setShown(true, false);
    EXPECT_EQ(line->offset(), 0);
    time.advance(3s);
    EXPECT_LT(line->offset(), 0);
}

// The group's name takes the width it needs beside the sleep timer and the transport; it is cut
// only when the row has no more room, and then the switcher after it reaches the controls.
TEST_F(Panel, TheGroupNameKeepsItsWidthBesideTheSleepTimer) {
    const QString fits = u"Küche"_s;
    const QString tooLong = u"Children’s Bedroom Upstairs"_s;
    for (const QString& name : {fits, u"Wohnzimmer"_s, u"Dining Room 2"_s, tooLong}) {
        publish([&name](SpeakerGroup& group) {
            playing(group);
            group.rooms[0].name = name;
            group.sleepRemaining = 1500;
            group.sleepAt = Clock::now();
        });
        if (!view)
            makeView();
        time.advance(1s);
        view->resize(view->sizeHint());
        view->layout()->activate();
        NowPlaying* tile = view->nowPlaying();
        ASSERT_TRUE(tile->sleepTimer()->isVisibleTo(tile));
        EditableName* shown = tile->name();
        ASSERT_EQ(shown->name(), name);
        const bool cut = shown->width() < shown->sizeHint().width();
        if (name == fits || name == tooLong) {
            EXPECT_EQ(cut, name == tooLong) << name.toStdString();
        }
        if (cut) {
            auto* switcher = tile->findChild<GroupSwitcher*>();
            const int end = switcher->mapTo(tile, QPoint(switcher->width(), 0)).x();
            const int controls = tile->sleepTimer()->mapTo(tile, QPoint(0, 0)).x();
            EXPECT_EQ(end + 10, controls) << name.toStdString(); // the head row's spacing, no more
        }
    }
}

TEST_F(Panel, TileFollowsTheGroup) {
    const SpeakerGroup shown = publish([](SpeakerGroup& group) {
        playing(group);
        group.canSkip = false;
        group.volume = 2;
        group.state = u"TRANSITIONING"_s;
    });
    PanelView& v = makeView();
    NowPlaying* tile = v.nowPlaying();
    EXPECT_FALSE(tile->skipButton(true)->isVisibleTo(tile));
    EXPECT_FALSE(tile->skipButton(false)->isVisibleTo(tile));
    EXPECT_EQ(tile->playButton()->symbol(), u"pause.fill"_s);
    EXPECT_EQ(tile->name()->name(), shown.coordinator().name);
    EXPECT_EQ(tile->name()->name(), household->displayName(shown));
    simulator->clearRequests();
    QTest::mouseClick(tile->stepButton(false), Qt::LeftButton);
    EXPECT_TRUE(sent(u"SetGroupVolume"_s));
    EXPECT_EQ(argument(u"SetGroupVolume"_s, u"DesiredVolume"_s), u"0"_s);

    // The volume row's capsule follows the keyboard.
    EXPECT_TRUE(tile->volumeHasKeyboard());
    focus.setIndex(1);
    EXPECT_FALSE(tile->volumeHasKeyboard());
    focus.setIndex(std::nullopt);
    focus.setOnFooter(true);
    EXPECT_FALSE(tile->volumeHasKeyboard());

    // Idle: the shortcuts replace the timer and the transport.
    publish([](SpeakerGroup& group) {
        group.state = u"STOPPED"_s;
        group.hasTrack = false;
        group.title.clear();
        group.duration.reset();
    });
    EXPECT_TRUE(tile->idleSection()->isVisibleTo(tile));
    EXPECT_FALSE(tile->sleepTimer()->isVisibleTo(tile));
    EXPECT_FALSE(tile->progress()->isVisibleTo(tile));
    EXPECT_TRUE(tile->favoritesKey().startsWith(u"true true "_s));

    // A TV with night mode: one value changes, the other stays absent.
    publish([](SpeakerGroup& group) {
        group.viaTV = true;
        group.tvFormat = 61;
        group.nightMode = false;
        group.speechBoost.reset();
        group.tvHost = group.coordinator().host;
        group.state = u"PLAYING"_s;
    });
    EXPECT_TRUE(tile->tvRow()->isVisibleTo(tile));
    EXPECT_FALSE(tile->speechToggle()->isVisibleTo(tile));
    EXPECT_EQ(tile->marquee()->text(), L(u"Fernseher · Dolby Atmos"_s));
    EXPECT_FALSE(tile->cover()->link()); // a TV without links is no link
    simulator->clearRequests();
    QTest::mouseClick(tile->nightToggle(), Qt::LeftButton);
    EXPECT_TRUE(sent(u"SetEQ"_s));
    EXPECT_EQ(argument(u"SetEQ"_s, u"EQType"_s), u"NightMode"_s);
    EXPECT_EQ(argument(u"SetEQ"_s, u"DesiredValue"_s), u"1"_s);
}

TEST_F(Panel, AGroupsNewOrClearedNameShowsInTheTileAtOnce) {
    const Room other = household->groups()[1].rooms.first();
    const SpeakerGroup both = publish([&](SpeakerGroup& group) {
        playing(group);
        group.rooms.append(other);
    });
    PanelView& v = makeView();
    EditableName* name = v.nowPlaying()->name();
    const QString automatic = household->displayName(both);
    EXPECT_EQ(name->name(), automatic);

    // Typed into the tile: nothing else about the group changes, yet the new name shows.
    name->beginEditing();
    name->field()->setText(u"Erdgeschoss"_s);
    QTest::keyClick(name->field(), Qt::Key_Return);
    time.advance(100ms);
    EXPECT_EQ(name->name(), u"Erdgeschoss"_s);

    // Cleared: the tile falls back to the automatic name.
    name->beginEditing();
    name->field()->clear();
    QTest::keyClick(name->field(), Qt::Key_Return);
    time.advance(100ms);
    EXPECT_EQ(name->name(), automatic);
}

TEST_F(Panel, LessMotionStillsTheWavesAndTheLongTitleAndFollowsTheDesktop) {
    publish([](SpeakerGroup& group) {
        playing(group);
        group.title = u"A title far too long to fit into the tile's subtitle line at once"_s;
    });
    FixedMotionPreference motion(true);
    environment.motion = &motion;
    PanelView& v = makeView();
    presence.setShown(true, false);
    time.advance(1s);
    ASSERT_TRUE(v.waves());
    EXPECT_FALSE(v.waves()->running());
    EXPECT_FALSE(v.nowPlaying()->marquee()->plan().scrolls);
    motion.setReduced(false);
    time.advance(100ms);
    EXPECT_TRUE(v.waves()->running());
    EXPECT_TRUE(v.nowPlaying()->marquee()->plan().scrolls);
    motion.setReduced(true);
    EXPECT_FALSE(v.waves()->running());
    EXPECT_FALSE(v.nowPlaying()->marquee()->plan().scrolls);
}

TEST_F(Panel, LessMotionStillsTheOnboardingWavesToo) {
    settings->setBool(HouseholdKeys::onboarded, false);
    environment.onboarding = [](QWidget* parent) { return new QLabel(u"pages"_s, parent); };
    FixedMotionPreference motion(true);
    environment.motion = &motion;
    presence.setShown(true, false);
    PanelView& v = makeView();
    focus.setOnboardingPage(1);
    time.advance(1s);
    ASSERT_TRUE(v.onboardingWaves());
    EXPECT_FALSE(v.onboardingWaves()->running());
    motion.setReduced(false);
    time.advance(100ms);
    EXPECT_TRUE(v.onboardingWaves()->running());
    motion.setReduced(true);
    EXPECT_FALSE(v.onboardingWaves()->running());
}

TEST_F(Panel, SubtitleSwapsWithABlurAndTheLinkOpensOnce) {
    publish(playing);
    PanelView& v = makeView();
    presence.setShown(true, false);
    NowPlaying* tile = v.nowPlaying();
    ASSERT_TRUE(tile->subtitleLink()->link());
    QTest::mouseClick(tile->subtitleLink(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.first().host(), u"music.apple.com"_s);

    QList<QImage> frames;
    publish([](SpeakerGroup& group) { group.title = u"Northern Lights"_s; });
    EXPECT_EQ(tile->marquee()->text(), u"Northern Lights \u2013 The Quiet Rooms"_s);
    for (int step = 0; step < 5; ++step) {
        QImage frame = render(*tile, 2).copy(0, 0, tile->width() * 2, 64 * 2);
        frame.setDevicePixelRatio(1);
        frames.append(frame);
        time.advance(75ms);
    }
    QImage sheet(frames.first().width(), frames.first().height() * frames.size(),
                 QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&sheet);
        for (int i = 0; i < frames.size(); ++i)
            painter.drawImage(0, frames.first().height() * i, frames[i]);
    }
    save(sheet, u"subtitle-swap"_s);
    EXPECT_NE(frames.first(), frames.last());
    time.advance(1s);
    EXPECT_EQ(tile->findChildren<Marquee*>().size(), 1); // the old line is gone
}

// The source badge keeps the source line's ink in both schemes; hovering the subtitle's link
// lights the subtitle only.
TEST_F(Panel, TheSourceBadgeKeepsTheSourceLinesInkWhileTheSubtitleIsHovered) {
    publish([](SpeakerGroup& group) {
        playing(group);
        group.spotifyURL = QUrl(u"spotify:track:1"_s);
    });
    PanelView& v = makeView();
    presence.setShown(true, false);
    NowPlaying* tile = v.nowPlaying();
    ASSERT_EQ(tile->glyph()->kind(), SourceGlyph::Kind::Spotify);
    OpenSource* link = tile->subtitleLink();
    ASSERT_TRUE(link->link());
    for (Scheme scheme : {Scheme::Dark, Scheme::Light}) {
        v.setPalette(Ink::palette(scheme));
        const QColor line = Ink::color(InkLevel::Primary, scheme);
        EXPECT_EQ(tile->glyph()->color(), line);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(link, &enter);
        time.advance(400ms);
        ASSERT_EQ(link->hoverProgress(), 1.0);
        EXPECT_EQ(link->labelInk(), Ink::color(InkLevel::Primary, scheme));
        EXPECT_EQ(tile->glyph()->color(), line);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(link, &leave);
        time.advance(400ms);
        EXPECT_EQ(link->labelInk(), Ink::color(InkLevel::Secondary, scheme));
        EXPECT_EQ(tile->glyph()->color(), line);
    }
}

TEST(CoverLink, GrowsWhileHoveredOnlyWithALink) {
    test::ManualTime time;
    FakeLinks links;
    OpenSource cover(OpenSource::Style::Artwork, &links);
    auto* label = new QWidget;
    label->setFixedSize(38, 38);
    cover.setLabel(label);
    cover.show();
    const auto scale = [&] {
        auto* effect = qobject_cast<ScaleEffect*>(label->graphicsEffect());
        return effect ? effect->scale() : 1.0;
    };
    const auto hover = [&](bool inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&cover, inside ? static_cast<QEvent*>(&enter) : &leave);
        time.advance(400ms);
    };

    hover(true); // no link: nothing reacts
    EXPECT_EQ(scale(), 1.0);
    hover(false);

    cover.setLink(SourceLink{QUrl(u"https://music.apple.com/album/1"_s), u"Open"_s});
    hover(true);
    EXPECT_DOUBLE_EQ(scale(), OpenSource::hoveredScale);
    hover(false);
    EXPECT_FALSE(label->graphicsEffect()); // at rest the cover paints directly again
}

TEST(SourceLinks, BothStylesShrinkWhilePressedOnlyWithALink) {
    test::ManualTime time;
    FakeLinks links;
    for (const OpenSource::Style style : {OpenSource::Style::Artwork, OpenSource::Style::Inline}) {
        OpenSource source(style, &links);
        auto* label = new QWidget;
        label->setFixedSize(38, 20);
        source.setLabel(label);
        source.show();
        const auto scale = [&] {
            auto* effect = qobject_cast<ScaleEffect*>(label->graphicsEffect());
            return effect ? effect->scale() : 1.0;
        };
        // The cover's growth under the pointer, which the press multiplies.
        const auto hovered = [&] {
            return style == OpenSource::Style::Artwork
                       ? 1 + (OpenSource::hoveredScale - 1) * source.hoverProgress()
                       : 1.0;
        };
        QTest::mousePress(&source, Qt::LeftButton, {}, QPoint(4, 4));
        time.advance(200ms);
        EXPECT_EQ(scale(), 1.0); // no link: a plain label
        QTest::mouseRelease(&source, Qt::LeftButton, {}, QPoint(4, 4));

        source.setLink(SourceLink{QUrl(u"https://music.apple.com/album/1"_s), u"Open"_s});
        QTest::mousePress(&source, Qt::LeftButton, {}, QPoint(4, 4));
        time.advance(200ms);
        EXPECT_NEAR(scale(), hovered() * Motion::pressScale, 1e-9);
        QTest::mouseRelease(&source, Qt::LeftButton, {}, QPoint(4, 4));
        time.advance(200ms);
        EXPECT_NEAR(scale(), hovered(), 1e-9);
    }
    EXPECT_EQ(links.opened.size(), 2);
}

TEST_F(Panel, RefreshLoopPollsOnlyWhileOpenEveryThreeSecondsWithoutEvents) {
    ASSERT_FALSE(household->subscriptionsHealthy());
    RefreshLoop loop(household.get());
    const auto topologyReads = [&] {
        int n = 0;
        for (const sim::SimRequest& request : simulator->requests())
            n += request.action == u"GetZoneGroupState"_s;
        return n;
    };
    time.advance(30s);
    EXPECT_EQ(loop.refreshes(), 0); // closed: never refreshes
    EXPECT_GE(loop.passes(), 10);   // but wakes every 3 s
    EXPECT_EQ(topologyReads(), 0);

    household->setVisible(true);
    const int passes = loop.passes();
    ASSERT_TRUE(test::waitUntil([&] {
        time.advance(100ms);
        return loop.refreshes() >= 1;
    }));
    ASSERT_TRUE(test::waitUntil([&] { return topologyReads() >= 1; }));
    const int first = loop.refreshes();
    // The next refresh comes 3 s after the previous one ended.
    ASSERT_TRUE(test::waitUntil([&] {
        time.advance(100ms);
        return loop.refreshes() > first;
    }));
    EXPECT_GT(loop.passes(), passes);

    household->setVisible(false);
    ASSERT_TRUE(test::waitUntil([&] {
        time.advance(100ms);
        return probe().refreshesRunning() == 0;
    }));
    const int stopped = loop.refreshes();
    time.advance(30s);
    EXPECT_EQ(loop.refreshes(), stopped);
}

// A household of 32 rooms asks for a panel taller than the screen: given the room the screen
// leaves, the room list gives up the difference and scrolls, and the footer stays in the panel.
// Pictures in both schemes go to the artefacts.
TEST_F(Panel, ALongRoomListScrollsInsideAPanelKeptWithinItsHeight) {
    PanelView& v = makeViewOf32Rooms();
    presence.setShown(true, false);
    v.report();
    const int natural = v.reportedSize().height();
    ASSERT_GT(natural, 1000);
    EXPECT_FALSE(v.roomScroll()->cut());

    constexpr int limit = 700;
    v.setHeightLimit(limit);
    v.report();
    EXPECT_LE(v.reportedSize().height(), limit);
    EXPECT_GT(v.reportedSize().height(), limit - 40); // the list takes what there is
    EXPECT_TRUE(v.roomScroll()->cut());
    v.resize(v.reportedSize());
    v.layout()->activate();
    // Settled: fitting the list does not ask for layouts again and again.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::LayoutRequest ? 1 : 0;
            return false;
        }
    } requests;
    v.installEventFilter(&requests);
    for (int pass = 0; pass < 20; ++pass)
        QCoreApplication::processEvents();
    v.removeEventFilter(&requests);
    EXPECT_LE(requests.count, 2);
    auto* footer = v.findChild<KeyboardFooter*>();
    ASSERT_TRUE(footer);
    EXPECT_LE(footer->mapTo(&v, QPoint(0, footer->height())).y(), v.height());

    // The last room can be scrolled to.
    RoomRow* last = v.roomList()->rows().constLast();
    v.roomScroll()->ensureWidgetVisible(last);
    const QPoint lastBottom = last->mapTo(v.roomScroll()->viewport(), QPoint(0, last->height()));
    EXPECT_LE(lastBottom.y(), v.roomScroll()->viewport()->height());

    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR) + u"/panel-faults"_s;
    QDir().mkpath(folder);
    for (Scheme scheme : {Scheme::Dark, Scheme::Light}) {
        view->setPalette(Ink::palette(scheme));
        time.advance(1s);
        v.roomScroll()->verticalScrollBar()->setValue(0);
        const QImage image = render(*view, 2);
        EXPECT_LE(image.height(), limit * 2);
        EXPECT_TRUE(image.save(folder + u"/rooms-32-"_s + (scheme == Scheme::Dark ? u"dark"_s : u"light"_s) +
                               u".png"_s));
    }

    v.setHeightLimit(std::nullopt);
    v.report();
    EXPECT_EQ(v.reportedSize().height(), natural);
    EXPECT_FALSE(v.roomScroll()->cut());
}

// A room's name takes the width it needs: beside the invisible slider of a room outside the group
// it is shown whole, and a name field being typed in grows with its text.
TEST_F(Panel, RoomNamesAndTheirRenameFieldTakeTheWidthTheyNeed) {
    PanelView& v = makeViewOf32Rooms();
    v.resize(v.sizeHint());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList whole;
    for (RoomRow* row : v.roomList()->rows()) {
        auto* name = row->findChild<EditableName*>(u"name"_s);
        if (!row->isMember() && name->width() >= name->sizeHint().width())
            whole.append(row->room().name);
    }
    for (const QString& name :
         {u"Dining Room 2"_s, u"Children’s Bedroom Upstairs"_s, u"Garage Workshop 17"_s})
        EXPECT_TRUE(whole.contains(name)) << name.toStdString();

    RoomRow* row = v.roomList()->rows().at(5);
    ASSERT_FALSE(row->isMember());
    auto* name = row->findChild<EditableName*>(u"name"_s);
    name->beginEditing();
    const QFontMetricsF metrics(name->field()->font());
    for (const QString& typed : {u"Den"_s, u"Children’s Bedroom"_s, u"Children’s Bedroom Upstairs"_s}) {
        name->field()->setText(typed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_GE(name->field()->width(), metrics.horizontalAdvance(typed)) << typed.toStdString();
    }
    QTest::keyClick(name->field(), Qt::Key_Escape);
}

// The searching tile in both schemes, on the surface a closed-in desktop without a compositor
// gets (opaque) and on the translucent one: the opaque one hides whatever lies under the panel,
// the translucent one lets it through, and the tile's text stands out in the scheme's ink.
TEST_F(Panel, PicturesOfTheSearchingTile) {
    probe().setGroups({});
    PanelView& v = makeView();
    presence.setShown(true, false);
    ASSERT_EQ(v.content(), PanelView::Content::Searching);
    auto* text = v.findChild<QLabel*>(u"text"_s);
    ASSERT_TRUE(text);
    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR) + u"/panel-faults"_s;
    QDir().mkpath(folder);
    for (const bool composited : {true, false}) {
        v.setComposited(composited);
        EXPECT_EQ(v.opaqueSurface(), !composited);
        for (Scheme scheme : {Scheme::Dark, Scheme::Light}) {
            SCOPED_TRACE((composited ? "translucent " : "opaque ") +
                         std::string(scheme == Scheme::Dark ? "dark" : "light"));
            v.setPalette(Ink::palette(scheme));
            time.advance(1s);
            const QImage image = render(v, 2);
            EXPECT_TRUE(image.save(folder + u"/searching-"_s +
                                   (scheme == Scheme::Dark ? u"dark"_s : u"light"_s) +
                                   (composited ? u""_s : u"-opaque"_s) + u".png"_s));

            // The panel's surface above its tiles, over two very different desktops.
            const QPoint surface(PanelView::width, 8); // the middle, at ratio 2
            const QColor overRed = render(v, 2, QColor(255, 0, 0)).pixelColor(surface);
            const QColor overBlue = render(v, 2, QColor(0, 0, 255)).pixelColor(surface);
            if (composited)
                EXPECT_GT(std::abs(overRed.red() - overBlue.red()), 20);
            else
                EXPECT_EQ(overRed, overBlue);

            // The text against the tile beside it: lighter in the dark scheme, darker in the light.
            const QRect box(text->mapTo(&v, QPoint(0, 0)) * 2, text->size() * 2);
            const int tile = image.pixelColor(box.topLeft() + QPoint(2, 2)).lightness();
            int stands = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const int lightness = image.pixelColor(x, y).lightness();
                    stands = std::max(stands, scheme == Scheme::Dark ? lightness - tile : tile - lightness);
                }
            EXPECT_GT(stands, 70);
        }
    }
}

TEST_F(Panel, PicturesOfTheMainStates) {
    struct Scene {
        QString name;
        std::function<void(SpeakerGroup&)> change;
    };
    const Scene scenes[] = {
        {u"playing"_s,
         [](SpeakerGroup& group) {
             playing(group);
             group.spotifyURL = QUrl(u"spotify:track:1"_s);
             group.sleepRemaining = 1500;
             group.sleepAt = Clock::now();
         }},
        {u"tv"_s,
         [](SpeakerGroup& group) {
             group.state = u"PLAYING"_s;
             group.viaTV = true;
             group.tvFormat = 61;
             group.nightMode = true;
             group.speechBoost = false;
             group.canSkip = false;
             group.volume = 45;
         }},
        {u"radio"_s,
         [](SpeakerGroup& group) {
             group.state = u"PLAYING"_s;
             group.title = u"Morning Show on Radio Nord with a long name"_s;
             group.hasTrack = true;
             group.canSkip = false;
             group.viaAirPlay = true;
             group.volume = 18;
         }},
        {u"idle"_s, [](SpeakerGroup& group) { group.volume = 25; }},
    };
    for (const Scene& scene : scenes) {
        publish(scene.change, true);
        if (!view)
            makeView();
        presence.setShown(true, false);
        for (Scheme scheme : {Scheme::Dark, Scheme::Light}) {
            view->setPalette(Ink::palette(scheme));
            time.advance(2s);
            const QImage image = render(*view, 2);
            EXPECT_EQ(image.width(), PanelView::width * 2);
            save(image, scene.name + (scheme == Scheme::Dark ? u"-dark"_s : u"-light"_s));
        }
    }
}

} // namespace
