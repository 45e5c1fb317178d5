/*
 * Checks Diagnosis::issues, which turns a list of speakers, the computer's network facts and an
 * optional offered update into an ordered list of issues. Small builders make a default speaker
 * that is reachable, fast and on the same /24 as homeMac. with() and macWith() then change one
 * field per case, so each case shows only what it tests. Most checks compare just the issue ids in
 * order. The others compare titles and details against shown(), so the texts and the values filled
 * into their placeholders are checked too.
 */
#include "health/Diagnosis.h"

#include "core/Texts.h"

#include "protocol/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

HealthSpeaker reachable(const QString& id, std::optional<double> latency = 0.02) {
    HealthSpeaker s;
    s.id = id;
    s.name = QStringLiteral("Room ") + id;
    s.host = QStringLiteral("192.168.1.") + QString::number(id.size() + 10);
    s.reachable = true;
    s.latency = latency;
    return s;
}

// Takes the speaker by value and returns the changed copy, so cases can stack changes inline, as
// with(with(...)) does below.
HealthSpeaker with(HealthSpeaker s, const std::function<void(HealthSpeaker&)>& change) {
    change(s);
    return s;
}

// The text as the user sees it: looked up, then filled.
QString shown(const char* german, const QStringList& arguments = {}) {
    return Texts::fill(L(QString::fromUtf8(german)), arguments);
}

// Keeps the issues' order, so comparing id lists also checks the order in which the rules report.
QStringList ids(const QList<HealthIssue>& issues) {
    QStringList out;
    for (const HealthIssue& issue : issues)
        out.append(issue.id);
    return out;
}

// One row of the table test: name labels a failing row, and expected holds the issue ids in their
// expected order.
struct Case {
    const char* name;
    QList<HealthSpeaker> speakers;
    MacNetwork mac;
    std::optional<HealthUpdate> update;
    QStringList expected;
};

MacNetwork macWith(const std::function<void(MacNetwork&)>& change) {
    MacNetwork mac;
    change(mac);
    return mac;
}

// The computer's address with a /24 mask: hosts 192.168.1.x count as the same network, anything
// else as another one.
const MacNetwork homeMac = macWith([](MacNetwork& m) {
    m.address = QStringLiteral("192.168.1.20");
    m.netmask = QStringLiteral("255.255.255.0");
});

TEST(Diagnosis, RulesFireInTheirOrder) {
    // Returns a change for with() that sets the version; the version rows built with it show that
    // a speaker without a version does not make the others look mismatched.
    const auto v = [](const char* version) {
        return [version](HealthSpeaker& s) { s.version = QString::fromLatin1(version); };
    };
    const auto host = [](const char* text) {
        return [text](HealthSpeaker& s) { s.host = QString::fromLatin1(text); };
    };
    // Latency row: 0.25 already counts as weak and 0.2499 does not. A weak speaker behind an
    // extender (V) gets only weak. One without a latency gets extender if it is behind one (Y) and
    // nothing otherwise (Z). All weak issues come before all extender issues, whatever the list
    // order.
    const Case cases[] = {
        {"no speakers", {}, {}, std::nullopt, {"none"}},
        {"no speakers, NAT and VPN",
         {},
         macWith([](MacNetwork& m) {
             // With no speakers, only none comes from the speaker rules; the network rules still
             // add nat and vpn after it. The next row shows that a doubleNAT left unknown
             // (nullopt) raises nothing.
             m.doubleNAT = true;
             m.vpn = true;
         }),
         std::nullopt,
         {"none", "nat", "vpn"}},
        {"absent double NAT is silent",
         {reachable("A")},
         macWith([](MacNetwork& m) { m.doubleNAT = std::nullopt; }),
         std::nullopt,
         {}},
        {"unreachable in system and remembered, interleaved",
         {with(reachable("A"), [](HealthSpeaker& s) { s.reachable = false; }),
          with(reachable("B"),
               [](HealthSpeaker& s) {
                   // B is unreachable and out of the system, so it is reported as offline rather
                   // than blocked. Being behind an extender adds no extender issue for an
                   // unreachable speaker. The ids keep the list order A, B, C rather than being
                   // grouped by kind.
                   s.reachable = false;
                   s.inSystem = false;
                   s.behindExtender = true;
               }),
          with(reachable("C"), [](HealthSpeaker& s) { s.reachable = false; })},
         homeMac,
         std::nullopt,
         {"blocked-A", "offline-B", "blocked-C"}},
        {"subnet fires for another network only",
         {with(reachable("A"), host("192.168.2.5")), with(reachable("B"), host("192.168.1.77")),
          with(reachable("C"), host("speaker.local"))},
         homeMac,
         std::nullopt,
         {"subnet-A"}},
        {"subnet silent without the mask",
         {with(reachable("A"), host("192.168.2.5"))},
         macWith([](MacNetwork& m) { m.address = QStringLiteral("192.168.1.20"); }),
         std::nullopt,
         {}},
        {"latency and repeater",
         {reachable("W", 0.25),
          with(reachable("X", 0.2499), [](HealthSpeaker& s) { s.behindExtender = true; }),
          with(reachable("Y", std::nullopt), [](HealthSpeaker& s) { s.behindExtender = true; }),
          reachable("Z", std::nullopt),
          with(reachable("V", 0.3), [](HealthSpeaker& s) { s.behindExtender = true; })},
         homeMac,
         std::nullopt,
         {"weak-W", "weak-V", "extender-X", "extender-Y"}},
        {"one version everywhere",
         {with(reachable("A"), v("1")), with(reachable("B"), v("1")), reachable("C")},
         homeMac,
         std::nullopt,
         {}},
        {"update ignores remembered speakers",
         {with(with(reachable("A"), v("1")), [](HealthSpeaker& s) { s.inSystem = false; }),
          with(reachable("B"), v("2"))},
         homeMac,
         HealthUpdate{QStringLiteral("2"), std::nullopt},
         {"firmware"}},
        {"problems before warnings, warnings in rule order",
         {with(reachable("A", 0.3), host("10.0.0.1")),
          with(reachable("B"), [](HealthSpeaker& s) { s.reachable = false; })},
         macWith([&](MacNetwork& m) {
             // Copies homeMac so this row differs only in the VPN. B's unreachable problem comes
             // first although A is listed first; A's warnings follow in rule order, subnet then
             // weak, and the network-wide vpn comes last.
             m = homeMac;
             m.vpn = true;
         }),
         std::nullopt,
         {"blocked-B", "subnet-A", "weak-A", "vpn"}},
    };
    // Every row runs, and c.name tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(ids(Diagnosis::issues(c.speakers, c.mac, c.update)), c.expected) << c.name;
}

TEST(Diagnosis, UnreachableSpeakersAndForgetting) {
    const auto issues = Diagnosis::issues(
        {with(reachable("A"), [](HealthSpeaker& s) { s.reachable = false; }), with(reachable("B"),
                                                                                   [](HealthSpeaker& s) {
                                                                                       s.reachable = false;
                                                                                       s.inSystem = false;
                                                                                   })},
        homeMac, std::nullopt);
    // Stops here if the count is wrong, so the indexing below stays in range.
    ASSERT_EQ(issues.size(), 2);
    // Only the remembered speaker B can be forgotten; the in-system A has no forgettable id. B's
    // issue is a problem, and its title uses the speaker's name, Room B from reachable(), not its
    // id.
    EXPECT_EQ(issues[0].forgettable, std::nullopt);
    EXPECT_EQ(issues[1].forgettable, std::optional<QString>(QStringLiteral("B")));
    EXPECT_EQ(issues[1].speakers, QStringList{QStringLiteral("B")});
    EXPECT_EQ(issues[1].level, HealthLevel::problem);
    EXPECT_EQ(issues[1].title, shown("„%@“ antwortet nicht", {QStringLiteral("Room B")}));
}

TEST(Diagnosis, FirmwareNamesTheMinorityAndTheMajorityLabel) {
    // Sets the internal version and an optional display label.
    const auto v = [](HealthSpeaker s, const char* version, std::optional<QString> display = std::nullopt) {
        s.version = QString::fromLatin1(version);
        s.displayVersion = display;
        return s;
    };
    HealthSpeaker kitchen = v(reachable("K"), "84.1");
    kitchen.name = QStringLiteral("Küche");
    // Three speakers run 85.0, K runs 84.1 and D reports none, so K alone is the minority. The
    // detail names K by its quoted name and the majority as 16.1. That is the label of A, the
    // first majority speaker, although B's label reads 16.1b and C has none.
    const auto issues = Diagnosis::issues({v(reachable("A"), "85.0", QStringLiteral("16.1")), kitchen,
                                           v(reachable("B"), "85.0", QStringLiteral("16.1b")),
                                           v(reachable("C"), "85.0"), reachable("D")},
                                          homeMac, std::nullopt);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].id, QStringLiteral("firmware"));
    EXPECT_EQ(issues[0].speakers, QStringList{QStringLiteral("K")});
    EXPECT_EQ(issues[0].detail,
              shown("%@ läuft nicht auf %@ wie die anderen. Ein Update in der Sonos-App unter "
                    "Einstellungen › System bringt alle auf denselben Stand.",
                    {QStringLiteral("„Küche“"), QStringLiteral("16.1")}));
}

TEST(Diagnosis, FirmwareTieGoesToTheFirstVersionInListOrder) {
    // Two versions with two speakers each: whichever comes first in the list is the majority,
    // every time (a hash order would make the answer change between runs).
    const auto v = [](const char* id, const char* version) {
        HealthSpeaker s = reachable(QString::fromLatin1(id));
        s.version = QString::fromLatin1(version);
        return s;
    };
    // Version 2 wins the 2-to-2 tie because A, listed first, runs it. So B and C are named in list
    // order, each quoted and joined by a comma.
    for (int round = 0; round < 20; ++round) {
        const auto issues =
            Diagnosis::issues({v("A", "2"), v("B", "1"), v("C", "1"), v("D", "2")}, homeMac, std::nullopt);
        ASSERT_EQ(issues.size(), 1);
        EXPECT_EQ(issues[0].speakers, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
        EXPECT_EQ(issues[0].detail,
                  shown("%@ läuft nicht auf %@ wie die anderen. Ein Update in der Sonos-App unter "
                        "Einstellungen › System bringt alle auf denselben Stand.",
                        {QStringLiteral("„Room B“, „Room C“"), QStringLiteral("2")}));
    }
}

TEST(Diagnosis, UpdateTitleAndReference) {
    HealthSpeaker a = reachable("A");
    a.version = QStringLiteral("85.0");
    a.displayVersion = QStringLiteral("16.1");
    auto issues =
        Diagnosis::issues({a}, homeMac, HealthUpdate{QStringLiteral("86.0"), QStringLiteral("16.2")});
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].title, shown("Software-Update verfügbar (%@)", {QStringLiteral("16.2")}));
    EXPECT_TRUE(issues[0].quiet);
    EXPECT_EQ(issues[0].detail,
              shown("Installiert ist %@. Starte das Update in der Sonos-App unter Einstellungen › "
                    "System › Software-Update.",
                    {QStringLiteral("16.1")}));
    // Without a label for the offer the title has no placeholder; an offer equal to the installed
    // 85.0 raises no issue at all.
    issues = Diagnosis::issues({a}, homeMac, HealthUpdate{QStringLiteral("86.0"), std::nullopt});
    EXPECT_EQ(issues[0].title, shown("Software-Update verfügbar"));
    EXPECT_TRUE(
        Diagnosis::issues({a}, homeMac, HealthUpdate{QStringLiteral("85.0"), std::nullopt}).isEmpty());
}

TEST(Diagnosis, SubnetDetailNamesBothAddresses) {
    HealthSpeaker a = reachable("A");
    a.host = QStringLiteral("192.168.2.5");
    const auto issues = Diagnosis::issues({a}, homeMac, std::nullopt);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].detail,
              shown("Er hat %@, dieser Computer %@. Meist steckt ein zweiter Router dahinter. Am "
                    "besten hängen dieser Computer und die Lautsprecher am selben Router.",
                    {QStringLiteral("192.168.2.5"), QStringLiteral("192.168.1.20")}));
    // The checks above compare against shown(), which goes through the same lookup, so they would
    // still pass if nothing were translated. This one fails when L returns the key unchanged.
    EXPECT_NE(L(QStringLiteral("„%@“ liegt in einem anderen Netz")),
              QStringLiteral("„%@“ liegt in einem anderen Netz"))
        << "the English table holds the health texts";
}

} // namespace
