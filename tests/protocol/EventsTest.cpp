// The GENA client against the loopback speakers: which targets it wants, how it subscribes,
// renews, moves and cancels, and when it counts as healthy.
#include "protocol/Events.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "platform/SystemEvents.h"
#include "support/Await.h"
#include "support/SimGena.h"
#include "support/SimHouseholdFaults.h"
#include "support/SpeakerSimulator.h"
#include "support/TestNet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using sim::GenaGrant;

namespace {

bool logged(const QDateTime& since, const QString& text) {
    for (const Log::Entry& entry : Log::readSince(since))
        if (entry.category.endsWith(QLatin1String(".events")) && entry.message.contains(text))
            return true;
    return false;
}

// How many lines of the events log since `since`, at `level`, contain `text`.
int loggedCount(const QDateTime& since, const QString& level, const QString& text) {
    int count = 0;
    for (const Log::Entry& entry : Log::readSince(since))
        if (entry.category.endsWith(QLatin1String(".events")) && entry.level == level &&
            entry.message.contains(text))
            ++count;
    return count;
}

QStringList methods(const QList<sim::SimRequest>& requests) {
    QStringList list;
    for (const sim::SimRequest& request : requests)
        list.append(QString::fromLatin1(request.method));
    return list;
}

// Each test has speakers on addresses of its own: a request that a previous test left under way
// (the HTTP client resends one whose connection closed) must not reach this test's speakers.
// Repeated runs (--gtest_repeat) take them again from the start once the net is used up.
int nextAddress = 2;
int takeAddress() {
    if (nextAddress > 250)
        nextAddress = 2;
    return nextAddress++;
}

class EventsTest : public ::testing::Test {
protected:
    const QString a = test::loopback(takeAddress());
    const QString b = test::loopback(takeAddress());
    const QString c = test::loopback(takeAddress());

    void SetUp() override {
        Clock::useManual();
        since = QDateTime::currentDateTimeUtc().addSecs(-1);
        simulator = std::make_unique<sim::SpeakerSimulator>(sim::FakeHousehold::solo({a, b, c}));
        events = std::make_unique<Events>();
        events->start();
        ASSERT_TRUE(events->port());
    }

    void TearDown() override {
        // Requests under way, cancellations too, end (at the latest by their time-out) before
        // their owner goes.
        EXPECT_TRUE(
            test::waitUntil([&] { return events->inFlight().isEmpty() && events->cancelling() == 0; }));
        events.reset();
        simulator.reset();
        Clock::useReal();
    }

    sim::SimGena& gena() { return simulator->gena(); }
    QString uuid(const QString& host) const { return simulator->speaker(host).uuid; }
    SpeakerAddress room(const QString& host) const { return {uuid(host), host}; }
    GroupAddresses group(const QList<QString>& hosts) const {
        GroupAddresses group{room(hosts.first()), {}};
        for (const QString& host : hosts)
            group.rooms.append(room(host));
        return group;
    }
    Events::Target target(const QString& host, EventService service) const {
        return {uuid(host), host, service};
    }

    // The SIDs the speaker at `host` holds.
    QSet<QString> sidsAt(const QString& host) {
        QSet<QString> sids;
        for (const auto& subscription : gena().subscriptions(host))
            sids.insert(subscription.sid);
        return sids;
    }

    // The speaker at `host` holds exactly one subscription per service, none of them `old`.
    void expectOneFreshSubscriptionPerService(const QString& host, const QSet<QString>& old) {
        QSet<QString> services;
        for (const auto& subscription : gena().subscriptions(host)) {
            EXPECT_FALSE(old.contains(subscription.sid));
            services.insert(rawValue(subscription.service));
        }
        EXPECT_EQ(gena().subscriptions(host).size(), 4);
        EXPECT_EQ(services.size(), 4);
    }

    // Waits until every wanted target is subscribed and nothing is under way.
    bool settled() {
        return test::waitUntil([&] {
            if (!events->inFlight().isEmpty() || events->cancelling() != 0)
                return false;
            for (const Events::Target& t : events->desired())
                if (!events->active().contains(t))
                    return false;
            return true;
        });
    }
    std::optional<Events::Target> topologyTarget() const {
        for (const Events::Target& t : events->desired())
            if (t.service == EventService::zoneGroupTopology)
                return t;
        return std::nullopt;
    }

    QDateTime since;
    std::unique_ptr<sim::SpeakerSimulator> simulator;
    std::unique_ptr<Events> events;
};

} // namespace

TEST_F(EventsTest, TwoRoomGroupWantsFiveTargetsAndSubscribesEach) {
    EXPECT_FALSE(events->healthy()) << "nothing wanted yet";
    events->sync({group({a, b})});
    const QSet<Events::Target> expected{
        target(a, EventService::avTransport), target(a, EventService::groupRenderingControl),
        target(a, EventService::renderingControl), target(b, EventService::renderingControl),
        target(a, EventService::zoneGroupTopology)};
    EXPECT_EQ(events->desired(), expected);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return events->healthy(); }));

    // Each new subscription: one callback URL on this machine's address toward the speaker.
    const QString callbackIP = *Events::localAddress(a);
    const auto requests = gena().requests();
    ASSERT_EQ(requests.size(), 5);
    for (const sim::SimRequest& request : requests) {
        EXPECT_EQ(request.method, "SUBSCRIBE");
        EXPECT_EQ(request.header("NT"), "upnp:event");
        EXPECT_EQ(request.header("TIMEOUT"), "Second-3600");
        EXPECT_FALSE(request.hasHeader("SID"));
        const Events::Target& t =
            *std::find_if(expected.cbegin(), expected.cend(), [&](const Events::Target& t) {
                return t.host == request.host && eventPath(t.service).toUtf8() == request.path;
            });
        EXPECT_EQ(
            QString::fromUtf8(request.header("CALLBACK")),
            QStringLiteral("<http://%1:%2%3>").arg(callbackIP).arg(*events->port()).arg(t.callbackPath()));
        EXPECT_TRUE(logged(since, QStringLiteral("Subscribed %1 on %2 → %3:%4")
                                      .arg(rawValue(t.service), t.host, callbackIP)
                                      .arg(*events->port())));
    }
    for (const auto& subscription : events->active())
        EXPECT_EQ(subscription.expires, Clock::monotonic() + 3600s);

    // A second sync with the same groups changes nothing.
    events->sync({group({a, b})});
    EXPECT_EQ(gena().requests().size(), 5);
}

TEST_F(EventsTest, TopologyTargetRules) {
    // Rooms in the order B, A: the topology target goes to B, the first room.
    events->sync({group({b, a})});
    EXPECT_EQ(topologyTarget(), target(b, EventService::zoneGroupTopology));

    // Once on B it stays there while B keeps its address, whatever the room order.
    events->sync({group({a, b})});
    EXPECT_EQ(topologyTarget(), target(b, EventService::zoneGroupTopology));
    ASSERT_TRUE(settled());

    // B leaves: its subscription is cancelled and A, now the first room, gets it.
    simulator->clearRequests();
    events->sync({group({a})});
    EXPECT_EQ(topologyTarget(), target(a, EventService::zoneGroupTopology));
    ASSERT_TRUE(settled());
    EXPECT_EQ(methods(gena().requests(b)), QStringList({"UNSUBSCRIBE", "UNSUBSCRIBE"}));
    EXPECT_TRUE(gena().subscriptions(b).isEmpty());

    // B comes back as the first room: the target stays on A, which is still there; once A
    // shows at another address, the target goes to the first room.
    events->sync({group({b, a})});
    EXPECT_EQ(topologyTarget(), target(a, EventService::zoneGroupTopology));
    events->sync({GroupAddresses{room(a), {{uuid(a), c}, room(b)}}});
    EXPECT_EQ(topologyTarget(), (Events::Target{uuid(a), c, EventService::zoneGroupTopology}));

    // No rooms: nothing wanted at all, and nothing held any more.
    events->sync({});
    EXPECT_TRUE(events->desired().isEmpty());
    EXPECT_FALSE(events->healthy());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(gena().subscriptions().isEmpty());
}

TEST_F(EventsTest, HealthyOnlyOnceEveryTargetDeliveredAnEvent) {
    gena().setGrant({}, GenaGrant{.initialNotify = false});
    events->sync({group({a})});
    ASSERT_TRUE(settled());
    EXPECT_EQ(events->active().size(), 4);
    EXPECT_FALSE(events->healthy());

    // Events for three of the four services: still not healthy.
    gena().setTransportState(a, QStringLiteral("PLAYING"));
    gena().setVolume(a, 33); // room and group volume
    ASSERT_TRUE(test::waitUntil([&] { return gena().answeredNotifies() == 3; }));
    test::waitUntil([&] { return events->healthy(); }, 200ms);
    EXPECT_FALSE(events->healthy());
    gena().changeTopology([](sim::FakeHousehold&) {});
    EXPECT_TRUE(test::waitUntil([&] { return events->healthy(); }));
}

TEST_F(EventsTest, NotifyBeforeTheSubscribeReplyCounts) {
    gena().setGrant({}, GenaGrant{.notifyBeforeReply = true});
    int received = 0;
    events->onEvent = [&](const Events::Target&, const Fields&) { ++received; };
    events->sync({group({a})});
    ASSERT_TRUE(settled());
    // Every initial NOTIFY was answered before its SUBSCRIBE reply left the speaker.
    EXPECT_EQ(gena().answeredNotifies(), 4);
    EXPECT_EQ(received, 4);
    EXPECT_TRUE(test::waitUntil([&] { return events->healthy(); }));
}

TEST_F(EventsTest, WhatTheSpeakerGrants) {
    struct Case {
        const char* name;
        GenaGrant grant;
        qint64 seconds;
        bool emptySid;
    };
    const Case cases[] = {
        {"no TIMEOUT", GenaGrant{.timeout = std::nullopt}, 3600, false},
        {"Second-1800", GenaGrant{.timeout = "Second-1800"}, 1800, false},
        {"not a number", GenaGrant{.timeout = "Second-infinite"}, 3600, false},
        {"beyond any clock", GenaGrant{.timeout = "Second-1e300"}, 86400, false},
        {"negative", GenaGrant{.timeout = "Second--7200"}, 3600, false},
        {"garbage", GenaGrant{.timeout = "Second-12abc"}, 3600, false},
        {"no SID", GenaGrant{.sendSid = false}, 3600, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        events->sync({});
        ASSERT_TRUE(test::waitUntil([&] { return gena().subscriptions().isEmpty(); }));
        gena().setGrant({}, item.grant);
        events->sync({group({a})});
        ASSERT_TRUE(settled());
        const auto subscription = events->active().value(target(a, EventService::avTransport));
        EXPECT_EQ(subscription.expires, Clock::monotonic() + std::chrono::seconds(item.seconds));
        EXPECT_EQ(subscription.sid.isEmpty(), item.emptySid);
        // Nothing is due at the next maintenance pass.
        Clock::advance(30s);
        EXPECT_TRUE(events->inFlight().isEmpty());
        ASSERT_TRUE(test::waitUntil([&] { return gena().answeredNotifies() == gena().notifies().size(); }));
        test::waitUntil([&] { return events->healthy(); }, item.emptySid ? 200ms : 10s);
        EXPECT_EQ(events->healthy(), !item.emptySid) << "an empty SID never matches an event's SID";
    }
    EXPECT_EQ(Events::grantedSeconds(QByteArray("Second-nan")), 3600);
    EXPECT_EQ(Events::grantedSeconds(QByteArray("Second--5")), 3600);
    EXPECT_EQ(Events::grantedSeconds(QByteArray("Second-90.5")), 90.5);
    EXPECT_EQ(Events::grantedSeconds(QByteArray("Second-1e308")), 86400);
    EXPECT_EQ(Events::grantedSeconds(QByteArray("Second-86401")), 86400);
}

TEST_F(EventsTest, RefusedSubscribeIsLoggedAndTriedAgainLater) {
    gena().setGrant(a, GenaGrant{.status = 412});
    events->sync({group({a})});
    ASSERT_TRUE(
        test::waitUntil([&] { return gena().requests(a).size() == 4 && events->inFlight().isEmpty(); }));
    EXPECT_TRUE(events->active().isEmpty());
    EXPECT_TRUE(logged(
        since,
        QStringLiteral("Subscribe MediaRenderer/AVTransport on %1 failed: SUBSCRIBE HTTP 412").arg(a)));

    // The next maintenance pass tries again.
    gena().setGrant(a, GenaGrant{});
    Clock::advance(30s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(events->active().size(), 4);
}

// A speaker that answers a SUBSCRIBE, new or a renewal, with 403 serves nothing and may hold
// no subscription: none of its others counts any more, and all of them are made again once it
// answers. In each case a holds the room target of a group led by b, then leads its own.
TEST_F(EventsTest, ASpeakerThatForbidsOneSubscriptionKeepsNoneOfItsOthers) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> forbid;
    } cases[] = {
        {"a new subscription",
         [&] {
             events->sync({group({b, a})});
             ASSERT_TRUE(settled());
         },
         [&] {
             sim::setForbidding(*simulator, a, true);
             events->sync({group({a}), group({b})});
         }},
        // The speaker forbids the renewal alone, dropping what it held as a forbidding speaker
        // does, and grants the new SUBSCRIBE that follows: what becomes of the others is the
        // renewal's doing.
        {"a renewal",
         [&] {
             gena().setGrant(a, GenaGrant{.timeout = "Second-1000"});
             events->sync({group({b, a})});
             ASSERT_TRUE(settled());
             gena().setGrant(a, GenaGrant{});
             events->sync({group({a}), group({b})});
             ASSERT_TRUE(settled());
         },
         [&] {
             simulator->setFault(a, eventPath(EventService::renderingControl),
                                 sim::Fault::httpStatus(403).once());
             gena().forgetAll(a);
             Clock::advance(120s); // the room target's renewal is due, the others' not
         }},
    };
    const auto heldAtA = [&] {
        QSet<QString> held;
        for (auto it = events->active().cbegin(); it != events->active().cend(); ++it)
            if (it.key().host == a)
                held.insert(it->sid);
        return held;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events->sync({});
        ASSERT_TRUE(settled());
        sim::setForbidding(*simulator, a, false);
        c.prepare();
        const QSet<QString> before = heldAtA();
        c.forbid();
        ASSERT_TRUE(
            test::waitUntil([&] { return events->inFlight().isEmpty() && events->cancelling() == 0; }));
        EXPECT_FALSE(heldAtA().intersects(before)) << "a subscription from before the 403 still counts";
        EXPECT_FALSE(events->healthy());

        sim::setForbidding(*simulator, a, false);
        Clock::advance(1s);
        ASSERT_TRUE(settled());
        EXPECT_EQ(heldAtA().size(), 3);
        EXPECT_EQ(sidsAt(a), heldAtA());
        EXPECT_TRUE(test::waitUntil([&] { return events->healthy(); }));
    }
}

TEST_F(EventsTest, RefusedCancellationIsIgnored) {
    events->sync({group({a})});
    ASSERT_TRUE(settled());
    gena().forgetAll(a);
    events->sync({});
    ASSERT_TRUE(test::waitUntil([&] { return gena().requests(a).size() == 8; }));
    EXPECT_EQ(methods(gena().requests(a)).count(QStringLiteral("UNSUBSCRIBE")), 4);
    EXPECT_TRUE(events->active().isEmpty());
    EXPECT_FALSE(events->healthy());
}

TEST_F(EventsTest, HostNameRoomIsWantedButNeverSubscribed) {
    events->sync({GroupAddresses{
        room(a), {room(a), {QStringLiteral("RINCON_NAMED01400"), QStringLiteral("kitchen.local")}}}});
    EXPECT_TRUE(
        events->desired().contains({QStringLiteral("RINCON_NAMED01400"), QStringLiteral("kitchen.local"),
                                    EventService::renderingControl}));
    ASSERT_TRUE(
        test::waitUntil([&] { return events->active().size() == 4 && events->inFlight().isEmpty(); }));
    Clock::advance(30s);
    ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty(); }));
    EXPECT_EQ(events->active().size(), 4);
    EXPECT_FALSE(events->healthy());
}

TEST_F(EventsTest, AddressChangeMovesEverySubscriptionWithinOnePass) {
    QString local = QStringLiteral("127.0.0.1");
    events->setAddressLookup([&](const QString&) { return std::optional<QString>(local); });
    events->sync({group({a, b})});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return events->healthy(); }));
    QSet<QString> oldSids;
    for (const auto& subscription : events->active())
        oldSids.insert(subscription.sid);
    simulator->clearRequests();

    // This machine now has another address on the route (the event server listens on all).
    local = test::loopback(1);
    Clock::advance(29s);
    EXPECT_TRUE(gena().requests().isEmpty()) << "not before the maintenance pass";
    Clock::advance(1s);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return gena().requests().size() == 10; }));
    QSet<QString> cancelled;
    for (const sim::SimRequest& request : gena().requests()) {
        if (request.method == "UNSUBSCRIBE")
            cancelled.insert(QString::fromUtf8(request.header("SID")));
        else
            EXPECT_TRUE(request.header("CALLBACK").startsWith("<http://" + local.toUtf8() + ':'));
    }
    EXPECT_EQ(cancelled, oldSids);
    for (const auto& subscription : events->active())
        EXPECT_EQ(subscription.callbackIP, local);
    EXPECT_TRUE(test::waitUntil([&] { return events->healthy(); }));

    // No address at all: cancelled, and subscribed again once there is one.
    events->setAddressLookup([&](const QString&) { return std::optional<QString>(); });
    Clock::advance(30s);
    EXPECT_TRUE(events->active().isEmpty());
    EXPECT_FALSE(events->healthy());
}

TEST_F(EventsTest, WakeRenewsEverySubscription) {
    events->sync({group({a})});
    ASSERT_TRUE(settled());
    const auto before = events->active();
    simulator->clearRequests();
    SystemEvents::instance().reportWake();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return gena().requests().size() == 8; }));
    EXPECT_EQ(methods(gena().requests()).count(QStringLiteral("UNSUBSCRIBE")), 4);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_NE(events->active().value(it.key()).sid, it->sid);
    EXPECT_TRUE(test::waitUntil([&] { return events->healthy(); }));
}

TEST_F(EventsTest, RenewsBeforeExpiryAndStartsOverWhenTheSpeakerForgot) {
    events->sync({group({a})});
    ASSERT_TRUE(settled());
    // Every first event is in: from here on, healthy() answers for the renewals alone.
    ASSERT_TRUE(test::waitUntil([&] { return events->healthy(); }));
    const auto first = events->active();
    simulator->clearRequests();

    // 2700 s on, fewer than 900 s are left at the next pass: renewed with the SID only. The
    // wall clock set back an hour meanwhile changes nothing: the expiry is monotonic.
    Clock::setWallClock(Clock::now().addSecs(-3600));
    Clock::advance(2700s);
    EXPECT_TRUE(gena().requests().isEmpty());
    Clock::advance(30s);
    ASSERT_TRUE(
        test::waitUntil([&] { return gena().requests().size() == 4 && events->inFlight().isEmpty(); }));
    for (const sim::SimRequest& request : gena().requests()) {
        EXPECT_EQ(request.method, "SUBSCRIBE");
        EXPECT_TRUE(request.hasHeader("SID"));
        EXPECT_FALSE(request.hasHeader("CALLBACK"));
        EXPECT_FALSE(request.hasHeader("NT"));
        EXPECT_EQ(request.header("TIMEOUT"), "Second-3600");
    }
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        EXPECT_EQ(events->active().value(it.key()).sid, it->sid);
        EXPECT_EQ(events->active().value(it.key()).expires, Clock::monotonic() + 3600s);
    }
    EXPECT_TRUE(events->healthy());

    // The speaker restarted: the renewal gets 412, and the target is subscribed anew at once.
    gena().forgetAll();
    simulator->clearRequests();
    Clock::advance(2730s);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return gena().subscriptions(a).size() == 4; }));
    EXPECT_EQ(methods(gena().requests()).count(QStringLiteral("UNSUBSCRIBE")), 0);
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        EXPECT_NE(events->active().value(it.key()).sid, it->sid);
    EXPECT_TRUE(test::waitUntil([&] { return events->healthy(); }));
}

TEST_F(EventsTest, TargetDroppedWhileSubscribingIsCancelledWithTheReplysSid) {
    for (EventService service : {EventService::avTransport, EventService::groupRenderingControl,
                                 EventService::renderingControl, EventService::zoneGroupTopology})
        simulator->setFault(a, eventPath(service), sim::Fault::delayed(300ms).once());
    // The log stamps whole milliseconds: lines of the test before may share this one.
    const QDateTime start = QDateTime::currentDateTimeUtc().addMSecs(1);
    events->sync({group({a})});
    ASSERT_EQ(events->inFlight().size(), 4);
    events->sync({});
    ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty(); }));
    EXPECT_TRUE(events->active().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return gena().subscriptions(a).isEmpty(); }));
    EXPECT_EQ(methods(gena().requests(a)).count(QStringLiteral("UNSUBSCRIBE")), 4);
    EXPECT_FALSE(logged(start, QStringLiteral("Subscribed ")));
}

TEST_F(EventsTest, StopCancelsEverySubscription) {
    // Nothing active: nothing sent.
    events->stop();
    EXPECT_TRUE(gena().requests().isEmpty());

    auto other = std::make_unique<Events>();
    other->start();
    other->sync({group({b})});
    events->sync({group({a})});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return other->active().size() == 4 && other->inFlight().isEmpty(); }));

    // Answering speakers: all cancelled.
    other->stop();
    EXPECT_TRUE(other->active().isEmpty());
    EXPECT_TRUE(gena().subscriptions(b).isEmpty()) << "the answers came back within the wait";

    // Speakers that never answer: stop() returns all the same, the requests reached them.
    for (EventService service : {EventService::avTransport, EventService::groupRenderingControl,
                                 EventService::renderingControl, EventService::zoneGroupTopology})
        simulator->setFault(a, eventPath(service), sim::Fault::silence());
    const auto sids = events->active();
    // stop() blocks on real time, so this is measured on it: it gives up after its 1.0 s, well
    // before the 3 s after which the unanswered requests would end by themselves.
    const auto before = std::chrono::steady_clock::now();
    events->stop();
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, 990ms);
    EXPECT_LT(waited, 2500ms);
    EXPECT_TRUE(events->active().isEmpty());
    ASSERT_TRUE(test::waitUntil(
        [&] { return methods(gena().requests(a)).count(QStringLiteral("UNSUBSCRIBE")) == 4; }));
    for (const sim::SimRequest& request : gena().requests(a)) {
        if (request.method == "UNSUBSCRIBE") {
            EXPECT_TRUE(std::any_of(sids.cbegin(), sids.cend(), [&](const Events::Subscription& s) {
                return s.sid.toUtf8() == request.header("SID");
            }));
        }
    }
    // Maintenance has ended: time passing sends nothing more.
    simulator->clearRequests();
    Clock::advance(60s);
    EXPECT_TRUE(gena().requests().isEmpty());
}

// A speaker down for a while: what failed meanwhile is tried again after 1 s, then 2, 4 … s,
// not only at the next maintenance pass.
TEST_F(EventsTest, AFailedSubscriptionIsTriedAgainWithAShortBackOff) {
    events->sync({group({a})});
    ASSERT_TRUE(settled());
    simulator->setOffline(a, true);
    gena().forgetAll(a);
    events->resubscribe(uuid(a));
    ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty() && events->cancelling() == 0; }));
    EXPECT_TRUE(events->active().isEmpty());

    // Each pass that finds the speaker still down doubles the wait.
    for (const auto wait : {1s, 2s}) {
        Clock::advance(wait - 1ms);
        EXPECT_TRUE(events->inFlight().isEmpty()) << "not before " << wait.count() << " s";
        Clock::advance(1ms);
        EXPECT_EQ(events->inFlight().size(), 4) << "after " << wait.count() << " s";
        ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty(); }));
    }
    simulator->setOffline(a, false);
    Clock::advance(4s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(gena().subscriptions(a).size(), 4);
    EXPECT_TRUE(test::waitUntil([&] { return events->healthy(); }));

    // The waits never pass the maintenance interval, and start over after a success.
    simulator->setOffline(a, true);
    gena().forgetAll(a);
    events->resubscribe(uuid(a));
    ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty() && events->cancelling() == 0; }));
    for (const auto wait : {1s, 2s, 4s, 8s, 16s, 30s, 30s}) {
        Clock::advance(wait);
        EXPECT_EQ(events->inFlight().size(), 4) << "after " << wait.count() << " s";
        ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty(); }));
    }
    // Nothing is left to retry once the speaker is no longer wanted.
    events->sync({});
    simulator->setOffline(a, false);
    Clock::advance(60s);
    EXPECT_TRUE(events->inFlight().isEmpty());
    EXPECT_TRUE(gena().subscriptions(a).isEmpty());
}

// A speaker that is down fails every try. The terminal (warnings and errors) hears of each target
// once per outage and once when it is subscribed again; the log file keeps every try.
TEST_F(EventsTest, AFailingTargetReachesTheTerminalOncePerOutage) {
    const QString failed = QStringLiteral(" on %1 failed: ").arg(a);
    const QString again = QStringLiteral(" on %1 again → ").arg(a);
    simulator->setOffline(a, true);
    events->sync({group({a})});
    ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty(); }));
    for (const auto wait : {1s, 2s, 4s}) {
        Clock::advance(wait);
        ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty(); }));
    }
    // Four targets, four tries each.
    EXPECT_EQ(loggedCount(since, QStringLiteral("warning"), failed), 4);
    EXPECT_EQ(loggedCount(since, QStringLiteral("info"), failed), 12);
    EXPECT_EQ(loggedCount(since, QStringLiteral("critical"), failed), 0);

    simulator->setOffline(a, false);
    Clock::advance(8s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(loggedCount(since, QStringLiteral("warning"), again), 4);

    // A second outage is told again, once.
    simulator->setOffline(a, true);
    gena().forgetAll(a);
    events->resubscribe(uuid(a));
    ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty() && events->cancelling() == 0; }));
    Clock::advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return events->inFlight().isEmpty(); }));
    EXPECT_EQ(loggedCount(since, QStringLiteral("warning"), failed), 8);
    EXPECT_EQ(loggedCount(since, QStringLiteral("info"), failed), 16);
    EXPECT_EQ(loggedCount(since, QStringLiteral("warning"), again), 4);
}

// A speaker that moved to another address keeps its subscriptions: its events still count, and
// once the household follows it there, it holds exactly one subscription per service again.
TEST_F(EventsTest, ASpeakerThatMovedKeepsOneSubscriptionPerService) {
    const QString id = uuid(a); // the speaker at `a` is found there only until it moves
    int received = 0;
    events->onEvent = [&](const Events::Target& t, const Fields&) { received += t.uuid == id ? 1 : 0; };
    events->sync({group({a, b})});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return events->healthy(); }));
    const QSet<QString> oldSids = sidsAt(a);
    ASSERT_EQ(oldSids.size(), 4);

    const QString moved = test::loopback(takeAddress());
    simulator->moveSpeaker(a, moved);
    received = 0;
    gena().setVolume(moved, 21); // room and group volume, from the new address
    EXPECT_TRUE(test::waitUntil([&] { return received == 2; })) << "events from the new address are taken";

    // A stranger's NOTIFY from another address with a made-up SID is not.
    gena().sendRaw(c, QStringLiteral("127.0.0.1"), *events->port(),
                   Events::Target{id, a, EventService::renderingControl}.callbackPath().toUtf8(),
                   QByteArray("uuid:forged"), gena().body(id, EventService::renderingControl));
    ASSERT_TRUE(test::waitUntil([&] { return gena().answeredNotifies() == gena().notifies().size(); }));
    EXPECT_EQ(received, 2);

    simulator->clearRequests();
    events->sync({GroupAddresses{{id, moved}, {{id, moved}, room(b)}}});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil(
        [&] { return methods(gena().requests(moved)).count(QStringLiteral("UNSUBSCRIBE")) == 4; }));
    expectOneFreshSubscriptionPerService(moved, oldSids);
    EXPECT_TRUE(test::waitUntil([&] { return events->healthy(); }));
}

// A speaker that moved before its renewals were due: they fail at the old address before the
// household knows where it went, while the speaker still holds them at the new one. Once the
// household follows it, they are cancelled there, and it holds one subscription per service.
TEST_F(EventsTest, SubscriptionsGivenUpBeforeTheHouseholdFollowedAreCancelledWhereTheSpeakerWent) {
    const QString id = uuid(a);
    events->sync({group({a, b})});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return events->healthy(); }));
    const QSet<QString> oldSids = sidsAt(a);
    ASSERT_EQ(oldSids.size(), 4);

    const QString moved = test::loopback(takeAddress());
    simulator->moveSpeaker(a, moved);
    simulator->clearRequests();
    Clock::advance(2730s); // the renewals are due
    ASSERT_TRUE(test::waitUntil([&] {
        if (!events->inFlight().isEmpty())
            return false;
        for (auto it = events->active().cbegin(); it != events->active().cend(); ++it)
            if (it.key().host == a)
                return false;
        return true;
    }));
    ASSERT_EQ(gena().subscriptions(moved).size(), 4) << "the speaker still holds them";

    events->sync({GroupAddresses{{id, moved}, {{id, moved}, room(b)}}});
    ASSERT_TRUE(settled());
    QSet<QString> cancelled;
    for (const sim::SimRequest& request : gena().requests(moved))
        if (request.method == "UNSUBSCRIBE")
            cancelled.insert(QString::fromUtf8(request.header("SID")));
    EXPECT_EQ(cancelled, oldSids);
    expectOneFreshSubscriptionPerService(moved, oldSids);
    EXPECT_TRUE(test::waitUntil([&] { return events->healthy(); }));
}
