// The household's rules where speakers misbehave or answers overtake each other: failed and
// hung reads, refreshes and re-polls that overlap, changes that arrive while a poll is on its
// way, speakers that restart or fall silent, and households beyond the topology limit.
#include "household/HouseholdTexts.h"
#include "household/SimulatedHousehold.h"
#include "protocol/QtPrinters.h"
#include "support/SimHouseholdFaults.h"

using namespace Qt::StringLiterals;
using namespace simulated;

namespace {

class HouseholdFaults : public SimulatedHousehold {
protected:
    HouseholdProbe probe() { return HouseholdProbe{*household}; }
    const Room& roomOf(int n) const {
        for (const SpeakerGroup& g : household->groups())
            for (const Room& r : g.rooms)
                if (r.id == uuid(n))
                    return r;
        throw std::runtime_error("no such room");
    }
    // Where each room is shown: "<room n>@<coordinator n>", in room order.
    QStringList membership() const {
        QStringList out;
        for (const SpeakerGroup& g : household->groups())
            for (const Room& r : g.rooms)
                out.append(r.id.mid(10) + u'@' + g.coordinatorID.mid(10));
        out.sort();
        return out;
    }
    // Waits for `condition` while the clock moves on: an event reaches the household some time
    // after the speaker has its answer, and the waits it starts must still run out.
    template <typename F> bool waitAsTimePasses(F condition) {
        return test::waitUntil([&] {
            Clock::advance(100ms);
            return condition();
        });
    }
    // The room of speaker n is shown at `address`.
    bool shownAt(int n, const QString& address) const {
        const auto room = test::roomWithID(*household, uuid(n));
        return room && room->host == address;
    }
    // Nothing under way, `held` subscriptions at `address`, and every one has had its event.
    bool settledAt(const QString& address, qsizetype held) const {
        return household->events().inFlight().isEmpty() && household->events().cancelling() == 0 &&
               simulator->gena().subscriptions(address).size() == held && household->events().healthy();
    }
    // The SIDs cancelled at `address`, in order.
    QList<QByteArray> cancelledAt(const QString& address) const {
        QList<QByteArray> cancelled;
        for (const sim::SimRequest& request : simulator->gena().requests(address))
            if (request.method == "UNSUBSCRIBE")
                cancelled.append(request.header("SID"));
        return cancelled;
    }
    // Speaker `n` leaves its group into one of its own; the speakers' topology only, no event.
    void leave(int n) {
        simulator->update([n](sim::FakeHousehold& fake) {
            for (sim::FakeGroup& g : fake.groups)
                g.members.removeAll(uuid(n));
            fake.groups.append({uuid(n) + u":solo"_s, uuid(n), {uuid(n)}});
        });
    }
};

// A read that fails keeps the value last known: the group starts from what is shown.
TEST_F(HouseholdFaults, AFailedReadKeepsTheLastKnownValue) {
    sim::FakeHousehold fake = simulated::household({u"Bad"_s, u"Flur"_s}, {{1, 2}});
    fake.speakers[0].room.volume = 18;
    fake.speakers[1].room.volume = 30;
    fake.speakers[0].transport.state = u"PLAYING"_s;
    start(fake);
    const struct {
        const char* action;
        std::function<void()> check;
    } cases[] = {
        {"GetMute", [&] { EXPECT_FALSE(roomOf(1).muted); }},
        {"GetVolume", [&] { EXPECT_EQ(roomOf(1).volume, 18); }},
        {"GetTransportInfo", [&] { EXPECT_EQ(groupOf(uuid(1)).state, u"PLAYING"_s); }},
        {"GetGroupVolume", [&] { EXPECT_EQ(groupOf(uuid(1)).volume, 24); }},
    };
    simulator->update([](sim::FakeHousehold& f) { f.speakers[0].room.mute = true; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        simulator->setFault(host(1), QString::fromLatin1(c.action), sim::Fault::httpStatus(500));
        test::run(household->refresh());
        c.check();
        EXPECT_EQ(roomOf(2).volume, 30); // read as usual
        simulator->clearFaults();
    }
}

// A hung speaker costs one time-out per poll, not one per read.
TEST_F(HouseholdFaults, AHostThatGaveNoAnswerIsNotAskedAgainInTheSamePoll) {
    sim::FakeHousehold fake = simulated::household({u"Bad"_s, u"Flur"_s}, {{1, 2}});
    fake.speakers[1].room.volume = 30;
    start(fake);
    sim::setHung(*simulator, host(2), true);
    test::run(household->refresh());
    EXPECT_EQ(simulator->requests(host(2), u"GetVolume"_s).size(), 1);
    EXPECT_EQ(simulator->requests(host(2), u"GetMute"_s).size(), 0);
    EXPECT_EQ(roomOf(2).volume, 30);
    EXPECT_FALSE(simulator->requests(host(1), u"GetMute"_s).isEmpty()); // the others as usual
}

// A refresh that started first and ends last does not publish its older topology.
TEST_F(HouseholdFaults, AnOlderRefreshNeverOverwritesANewerOne) {
    start(simulated::household({u"Bad"_s, u"Flur"_s, u"Küche"_s}, {{1, 2}, {3}}));
    simulator->setFault(host(1), u"GetZoneGroupState"_s, sim::Fault::delayed(300ms).once());
    QCoro::Task<void> older = household->refresh();
    ASSERT_TRUE(test::waitUntil([&] { return refreshes() == 1; }));
    leave(2);
    test::run(household->refresh());
    EXPECT_EQ(membership(), (QStringList{u"1@1"_s, u"2@2"_s, u"3@3"_s}));
    test::run(std::move(older));
    EXPECT_EQ(refreshes(), 2);
    EXPECT_EQ(membership(), (QStringList{u"1@1"_s, u"2@2"_s, u"3@3"_s}));
    const auto stored = SpeakerGroup::decodeList(*settings->data(HouseholdKeys::lastGroups));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 3);
}

// A re-poll of one group that a refresh overtook does not put its older membership back.
TEST_F(HouseholdFaults, AReloadDoesNotUndoARefreshThatAppliedMeanwhile) {
    start(simulated::household({u"Bad"_s, u"Flur"_s, u"Küche"_s}, {{1, 2}, {3}}));
    simulator->setFault(host(1), u"GetTransportInfo"_s, sim::Fault::delayed(300ms).once());
    probe().reload(uuid(1));
    Clock::advance(300ms);
    ASSERT_TRUE(
        test::waitUntil([&] { return !simulator->requests(host(1), u"GetTransportInfo"_s).isEmpty(); }));
    simulator->update([](sim::FakeHousehold& fake) {
        fake.groups[0].members = {uuid(1)};
        fake.groups[1].members = {uuid(3), uuid(2)};
    });
    test::run(household->refresh());
    EXPECT_EQ(membership(), (QStringList{u"1@1"_s, u"2@3"_s, u"3@3"_s}));
    // The re-poll ends: four reads of a group of one after the one that was held.
    ASSERT_TRUE(test::waitUntil([&] { return simulator->requests(host(1), u"GetMute"_s).size() >= 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return simulator->requests(host(2), u"GetMute"_s).size() >= 2; }));
    settle();
    EXPECT_EQ(membership(), (QStringList{u"1@1"_s, u"2@3"_s, u"3@3"_s}));
}

// A value that changed, here or by an event, while a poll was on its way stays: the poll's
// reading is older.
TEST_F(HouseholdFaults, APollNeverRevertsANewerChange) {
    const struct {
        const char* name;
        std::function<void(Household&)> change;
    } cases[] = {
        {"event",
         [](Household& h) {
             HouseholdProbe{h}.handle({uuid(1), host(1), EventService::groupRenderingControl},
                                      {{u"GroupVolume"_s, u"35"_s}});
         }},
        {"local change, polled back after the 2 s protection",
         [](Household& h) {
             h.setVolume(SpeakerGroup(h.groups().first()), 35);
             Clock::advance(2500ms);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(simulated::household({u"Bad"_s}, {{1}}));
        simulator->update([](sim::FakeHousehold& fake) { fake.speakers[0].room.volume = 20; });
        simulator->setFault(host(1), u"GetGroupVolume"_s, sim::Fault::delayed(300ms).once());
        QCoro::Task<void> polling = household->refresh();
        // The speaker has read its answer (20) and holds it back.
        ASSERT_TRUE(
            test::waitUntil([&] { return !simulator->requests(host(1), u"GetGroupVolume"_s).isEmpty(); }));
        c.change(*household);
        EXPECT_EQ(household->groups().first().volume, 35);
        test::run(std::move(polling));
        EXPECT_EQ(household->groups().first().volume, 35);
        settle();
        household.reset();
        simulator.reset();
    }
}

// Discovery reports many hosts at a first start: one refresh runs, and at most one follows.
TEST_F(HouseholdFaults, HostsFoundDuringARefreshLeadToOneMoreRefreshAtMost) {
    const struct {
        const char* name;
        bool firstFails;
        int reads;
    } cases[] = {{"the running refresh succeeds", false, 1}, {"the running refresh fails", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator = std::make_unique<sim::SpeakerSimulator>(
            simulated::household({u"Bad"_s, u"Flur"_s, u"Küche"_s, u"Diele"_s}, {{1, 2}, {3}, {4}}));
        household = std::make_unique<Household>(*settings);
        simulator->setFault(host(1), u"GetZoneGroupState"_s,
                            c.firstFails ? sim::Fault{sim::Fault::Kind::status, 500, u"402"_s, 200ms, 1}
                                         : sim::Fault::delayed(200ms).once());
        for (int n = 1; n <= 4; ++n)
            probe().found(host(n));
        ASSERT_TRUE(test::waitUntil([&] { return household->live() && probe().refreshesRunning() == 0; }));
        EXPECT_EQ(refreshes(), c.reads);
        EXPECT_EQ(household->groups().size(), 3);
        settle();
        household.reset();
        simulator.reset();
        settings->setTextList(HouseholdKeys::knownHosts, {});
    }
}

// A speaker that restarted, fell silent or forbade every request for a while holds no
// subscription any more; the refresh that sees it back subscribes its targets again.
TEST_F(HouseholdFaults, SpeakersThatForgotTheirSubscriptionsAreSubscribedAgain) {
    const struct {
        const char* name;
        std::function<void()> lose;
    } cases[] = {
        {"restart", [this] { sim::reboot(*simulator, host(2)); }},
        {"silent for a while",
         [this] {
             sim::setHung(*simulator, host(2), true);
             simulator->gena().forgetAll(host(2));
             test::run(household->refresh());
             sim::setHung(*simulator, host(2), false);
         }},
        // It answered, but only with 403: no better than no answer.
        {"forbidding for a while",
         [this] {
             sim::setForbidding(*simulator, host(2), true);
             test::run(household->refresh());
             sim::setForbidding(*simulator, host(2), false);
         }},
        // Restarting, it refuses subscriptions for a while: each refresh tries again.
        {"restart, then subscriptions refused for a while",
         [this] {
             sim::reboot(*simulator, host(2));
             sim::setRefusingSubscriptions(*simulator, host(2), true);
             test::run(household->refresh());
             ASSERT_TRUE(test::waitUntil([&] { return household->events().inFlight().isEmpty(); }));
             EXPECT_FALSE(household->events().healthy());
             sim::setRefusingSubscriptions(*simulator, host(2), false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(simulated::household({u"Bad"_s, u"Flur"_s}, {{1, 2}}), {}, true);
        const qsizetype held = simulator->gena().subscriptions(host(2)).size();
        ASSERT_EQ(held, 1);
        const bool told = household->events().healthy();
        c.lose();
        EXPECT_TRUE(simulator->gena().subscriptions(host(2)).isEmpty());
        // Only a quick restart goes unnoticed: a speaker that did not serve, or refused a
        // subscription, leaves the subscriptions unhealthy.
        EXPECT_EQ(household->events().healthy(), told && QByteArray(c.name) == "restart");
        test::run(household->refresh());
        EXPECT_TRUE(test::waitUntil([&] { return simulator->gena().subscriptions(host(2)).size() == held; }));
        EXPECT_TRUE(test::waitUntil([&] { return household->events().healthy(); }));
        EXPECT_EQ(simulator->gena().subscriptions(host(1)).size(), 4); // untouched
        settle();
        household.reset();
        simulator.reset();
    }
}

// A speaker that took another address keeps its subscriptions. The household follows it on
// the topology event, ends the old subscription where the speaker now holds it and leaves it
// with one per service.
TEST_F(HouseholdFaults, ASpeakerAtANewAddressEndsWithOneSubscriptionPerService) {
    start(simulated::household({u"Bad"_s, u"Flur"_s}, {{1, 2}}), {}, true);
    sim::SimGena& gena = simulator->gena();
    ASSERT_EQ(gena.subscriptions(host(2)).size(), 1);
    const QString oldSid = gena.subscriptions(host(2)).first().sid;
    const QString moved = numbers.host(9);
    simulator->moveSpeaker(host(2), moved);
    gena.changeTopology([](sim::FakeHousehold&) {}); // the speakers tell of the new address
    ASSERT_TRUE(waitAsTimePasses([&] {
        return shownAt(2, moved) && household->events().inFlight().isEmpty() &&
               household->events().cancelling() == 0;
    }));
    const auto held = gena.subscriptions(moved);
    ASSERT_EQ(held.size(), 1);
    EXPECT_NE(held.first().sid, oldSid);
    EXPECT_EQ(cancelledAt(moved), QList<QByteArray>{oldSid.toUtf8()});
    EXPECT_TRUE(test::waitUntil([&] { return household->events().healthy(); }));
}

// Speakers whose local control is switched off for a while answer every request with 403 and
// drop their subscriptions. The refreshes of that time fail at every known host; the first one
// after it subscribes every speaker again, and their events come as before. Speakers that give
// no answer at all for a while are no different. So are the speakers whose address the
// household never learnt, as on a network that lets little multicast through: only they can
// tell whether they still serve. Speakers that kept their subscriptions while this machine was
// off the network end the old ones once the new ones are made, and send each event once.
TEST_F(HouseholdFaults, AHouseholdThatServedNothingForAWhileSendsItsEventsAgain) {
    const struct {
        const char* name;
        std::function<void(bool)> outage;
        QString shown; // the text of the third failed refresh
    } outages[] = {
        {"forbidding", [this](bool on) { sim::setForbidding(*simulator, {}, on); },
         u"GetZoneGroupState failed (UPnP ?)"_s},
        {"unreachable",
         [this](bool on) {
             for (int n = 1; n <= 3; ++n)
                 simulator->setOffline(host(n), on);
             if (on)
                 simulator->gena().forgetAll();
         },
         HouseholdTexts::unreachable()},
        {"unreachable, subscriptions kept",
         [this](bool on) {
             for (int n = 1; n <= 3; ++n)
                 simulator->setOffline(host(n), on);
         },
         HouseholdTexts::unreachable()},
    };
    for (const auto& c : outages)
        for (const bool everyFound : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(everyFound ? "discovery reported every speaker" : "discovery reported one");
            start(simulated::household({u"Bad"_s, u"Flur"_s, u"Küche"_s}, {{1, 2}, {3}}), {}, true);
            for (int n = 2; everyFound && n <= 3; ++n)
                probe().found(host(n));
            c.outage(true);
            for (int i = 0; i < 3; ++i)
                test::run(household->refresh());
            EXPECT_EQ(household->error(), c.shown);
            EXPECT_FALSE(household->events().healthy());

            c.outage(false);
            test::run(household->refresh());
            EXPECT_TRUE(test::waitUntil([&] {
                return household->events().healthy() && household->events().inFlight().isEmpty() &&
                       household->events().cancelling() == 0;
            }));
            // One subscription of each speaker and service, no more.
            QSet<QPair<QString, QString>> kinds;
            for (const sim::GenaSubscription& s : simulator->gena().subscriptions())
                kinds.insert({s.uuid, rawValue(s.service)});
            EXPECT_EQ(kinds.size(), 8);
            EXPECT_EQ(simulator->gena().subscriptions().size(), 8);
            simulator->gena().setVolume(host(3), 33);
            EXPECT_TRUE(
                test::waitUntil([&] { return test::roomWithID(*household, uuid(3))->volume == 33; }, 3s));
            settle();
            household.reset();
            simulator.reset();
            settings->setTextList(HouseholdKeys::knownHosts, {});
        }
}

// A 403 to any one request counts its host as not serving: the subscriptions of its speakers
// no longer count, and they are made again once it answers.
TEST_F(HouseholdFaults, A403ToAnyRequestCountsItsHostAsNotServing) {
    const struct {
        const char* name;
        std::function<void()> ask;
    } cases[] = {
        {"an operation",
         [this] {
             test::run(household->togglePlay(groupOf(uuid(1))));
             EXPECT_EQ(household->error(), u"Play failed (UPnP ?)"_s);
         }},
        {"a group re-read after a new track",
         [this] {
             probe().handle({uuid(1), host(1), EventService::avTransport},
                            {{u"CurrentTrackURI"_s, u"x-new"_s}});
             Clock::advance(300ms);
             ASSERT_TRUE(test::waitUntil([&] {
                 return !simulator->requests(host(1), u"GetTransportInfo"_s).isEmpty() &&
                        probe().rereading() == 0;
             }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(simulated::household({u"Bad"_s, u"Flur"_s}, {{1, 2}}), {}, true);
        sim::setForbidding(*simulator, host(1), true);
        c.ask();
        EXPECT_FALSE(household->events().healthy());
        sim::setForbidding(*simulator, host(1), false);
        Clock::advance(1s); // the first try again
        EXPECT_TRUE(test::waitUntil([&] {
            return simulator->gena().subscriptions(host(1)).size() == 4 && household->events().healthy();
        }));
        settle();
        household.reset();
        simulator.reset();
    }
}

// The speaker the household reads the topology from takes another address and keeps its
// subscriptions. Its events come from there under the SIDs the household knows, the topology
// event with its new location among them: the household follows it there on its own.
TEST_F(HouseholdFaults, TheHouseholdFollowsASpeakerThatTookANewAddress) {
    start(simulated::household({u"Bad"_s, u"Flur"_s}, {{1, 2}}), {}, true);
    sim::SimGena& gena = simulator->gena();
    const QString moved = numbers.host(9);
    simulator->moveSpeaker(host(1), moved);
    gena.changeTopology([](sim::FakeHousehold&) {});
    ASSERT_TRUE(waitAsTimePasses([&] { return shownAt(1, moved); }));
    household->setVolume(*test::roomWithID(*household, uuid(1)), 27);
    EXPECT_TRUE(test::waitUntil([&] { return simulator->speaker(moved).room.volume == 27; }));
    EXPECT_TRUE(test::waitUntil([&] { return settledAt(moved, 4); }));
}

// A refresh runs after the speaker took another address and before its first event from
// there: nothing answers at the address the household knows. The household still finds the
// speaker, from the other speakers the last topology listed or, where there are none, from
// the events the speaker goes on sending under the subscriptions given up at the old address.
TEST_F(HouseholdFaults, ARefreshBetweenAMoveAndItsFirstEventDoesNotLoseTheSpeaker) {
    const struct {
        const char* name;
        QStringList rooms;
        QList<QList<int>> groups;
        bool foundByTheRefresh;
    } cases[] = {
        {"the only speaker", {u"Bad"_s}, {{1}}, false},
        {"one of two, the other not known", {u"Bad"_s, u"Flur"_s}, {{1, 2}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(simulated::household(c.rooms, c.groups), {}, true);
        sim::SimGena& gena = simulator->gena();
        const QString moved = numbers.host(9);
        simulator->moveSpeaker(host(1), moved);
        test::run(household->refresh());
        EXPECT_EQ(shownAt(1, moved), c.foundByTheRefresh);
        if (!c.foundByTheRefresh) {
            EXPECT_FALSE(household->events().healthy());
            EXPECT_EQ(gena.subscriptions(moved).size(), 4); // the cancellations went nowhere
            gena.setVolume(moved, 31);
            EXPECT_TRUE(waitAsTimePasses([&] { return shownAt(1, moved); }));
        }
        household->setVolume(*test::roomWithID(*household, uuid(1)), 27);
        EXPECT_TRUE(test::waitUntil([&] { return simulator->speaker(moved).room.volume == 27; }));
        EXPECT_TRUE(waitAsTimePasses([&] { return settledAt(moved, 4); }));
        settle();
        household.reset();
        simulator.reset();
        settings->setTextList(HouseholdKeys::knownHosts, {});
    }
}

// The first refresh after a move fails where the speaker is now. The speaker's later events
// from there ask again, until the household shows it there.
TEST_F(HouseholdFaults, EventsFromANewAddressAskAgainUntilTheHouseholdFollows) {
    start(simulated::household({u"Bad"_s, u"Flur"_s}, {{1, 2}}), {}, true);
    sim::SimGena& gena = simulator->gena();
    const QString moved = numbers.host(9);
    simulator->moveSpeaker(host(1), moved);
    simulator->setFault(moved, u"GetZoneGroupState"_s, sim::Fault::httpStatus(500).once());
    gena.changeTopology([](sim::FakeHousehold&) {});
    ASSERT_TRUE(waitAsTimePasses([&] {
        return !simulator->requests(moved, u"GetZoneGroupState"_s).isEmpty() &&
               probe().failedRefreshes() == 1 && probe().refreshesRunning() == 0;
    }));
    EXPECT_TRUE(shownAt(1, host(1)));
    gena.setVolume(moved, 31);
    EXPECT_TRUE(waitAsTimePasses([&] { return shownAt(1, moved); }));
    EXPECT_TRUE(waitAsTimePasses([&] { return settledAt(moved, 4); }));
}

// A speaker that forbids an operation (403) holds its subscriptions given up: each drop keeps
// the one it gave up of each of its subscriptions in mind for a move, the newest one, until the
// speaker confirms its cancellation, there or once it is subscribed again. Followed to a new
// address after many drops, it gets only the cancellations it may still need.
TEST_F(HouseholdFaults, AMovedSpeakerGetsTheCancellationsItNeedsAfterManyDrops) {
    const QString eventPaths[] = {u"/MediaRenderer/AVTransport/Event"_s,
                                  u"/MediaRenderer/GroupRenderingControl/Event"_s,
                                  u"/MediaRenderer/RenderingControl/Event"_s, u"/ZoneGroupTopology/Event"_s};
    const struct {
        const char* name;
        int cancellationsLost; // of each subscription given up: at the drop, then after the new one
        qsizetype cancelledAtTheNewAddress; // the held ones, and the newest given up of each
        qsizetype heldInTheEnd;             // the speaker keeps what it was never told to end
    } cases[] = {{"cancellations confirmed where it was", 0, 4, 4},
                 {"the first cancellation lost, the one after the new subscription confirmed", 1, 4, 4},
                 {"cancellations lost", 2, 8, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(simulated::household({u"Bad"_s, u"Flur"_s}, {{1, 2}}), {}, true);
        sim::SimGena& gena = simulator->gena();
        simulator->setFault(host(1), u"Play"_s, sim::Fault::httpStatus(403));
        for (int press = 0; press < 10; ++press) {
            // Each path gets the cancellation at the drop, the new subscription, then the
            // cancellation of the one given up.
            for (const QString& path : eventPaths) {
                if (c.cancellationsLost > 0)
                    simulator->setFault(host(1), path, sim::Fault::httpStatus(500).once());
                if (c.cancellationsLost > 1) {
                    simulator->addFault(host(1), path, sim::Fault{}.once());
                    simulator->addFault(host(1), path, sim::Fault::httpStatus(500).once());
                }
            }
            test::run(household->togglePlay(groupOf(uuid(1))));
            ASSERT_FALSE(household->events().healthy());
            // Subscribed again after 1 s; lost cancellations leave the speaker holding the old ones.
            const qsizetype holds = c.cancellationsLost > 1 ? 4 * (press + 2) : 4;
            ASSERT_TRUE(waitAsTimePasses([&] { return settledAt(host(1), holds); }));
        }
        QSet<QByteArray> held;
        for (const auto& [target, subscription] : household->events().active().asKeyValueRange())
            if (target.uuid == uuid(1))
                held.insert(subscription.sid.toUtf8());
        const QString moved = numbers.host(9);
        simulator->moveSpeaker(host(1), moved);
        gena.changeTopology([](sim::FakeHousehold&) {});
        ASSERT_TRUE(waitAsTimePasses([&] { return shownAt(1, moved) && settledAt(moved, c.heldInTheEnd); }));
        const QList<QByteArray> cancelled = cancelledAt(moved);
        const QSet<QByteArray> distinct(cancelled.cbegin(), cancelled.cend());
        EXPECT_EQ(cancelled.size(), c.cancelledAtTheNewAddress);
        EXPECT_EQ(distinct.size(), cancelled.size());
        EXPECT_TRUE(distinct.contains(held));
        settle();
        household.reset();
        simulator.reset();
    }
}

// Beyond a household size the speakers refuse the topology as a control reply; the first
// event of a topology subscription carries the same document.
TEST_F(HouseholdFaults, AHouseholdBeyondTheTopologyLimitIsReadFromTheTopologyEvent) {
    simulator = std::make_unique<sim::SpeakerSimulator>(
        simulated::household({u"Bad"_s, u"Flur"_s, u"Küche"_s}, {{1, 2}, {3}}));
    sim::limitTopologyReply(*simulator, 2);
    settings->setTextList(HouseholdKeys::knownHosts, {host(3), host(1)});
    household = std::make_unique<Household>(*settings);
    household->events().start();
    test::run(household->refresh());
    EXPECT_TRUE(household->live());
    EXPECT_EQ(membership(), (QStringList{u"1@1"_s, u"2@1"_s, u"3@3"_s}));
    EXPECT_EQ(refreshes(), 2); // each host once, then the topology read
    // The read's own subscription is cancelled; the household's usual ones remain.
    EXPECT_TRUE(test::waitUntil([&] {
        for (const sim::GenaSubscription& s : simulator->gena().subscriptions())
            if (s.callbackPath.contains("topology-read"))
                return false;
        return household->events().healthy();
    }));
}

} // namespace
