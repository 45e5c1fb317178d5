/*
 * Builds fixed HealthReport values for the health window's tests. speaker() and issue() fill one
 * entry with defaults, and each scenario then overrides them field by field. troubled() sets up a
 * household with problems and calm() a quiet one. largest() starts from troubled(), swaps in a
 * full speaker list and pads the issues. The tests pick speakers and issues by position, so the
 * stored order is part of what they depend on.
 */
#pragma once

#include "health/HealthReport.h"

#include <QDateTime>

// Reports for the health window's tests and pictures.
namespace health_samples {

// Every sample speaker starts as a reachable Wi-Fi speaker at 5180 MHz with 23 ms response time.
// The host's last octet comes from the id's last character: for "RINCON_A", 'A' is 65, 65 % 50 =
// 15, so the host is 192.168.1.45. The id must not be empty, because back() reads its last
// character, and ids ending in the same character share a host.
inline HealthSpeaker speaker(const QString& id, const QString& name) {
    HealthSpeaker s;
    s.id = id;
    s.name = name;
    s.model = QStringLiteral("Era 100");
    s.host = QStringLiteral("192.168.1.") + QString::number(30 + id.back().unicode() % 50);
    s.version = QStringLiteral("85.0-64200");
    s.displayVersion = QStringLiteral("16.1");
    s.link = HealthLink::wifi;
    s.channelMHz = 5180;
    s.reachable = true;
    s.latency = 0.023;
    return s;
}

// Only the four core fields are set; speakers, forgettable and quiet keep their defaults, so
// callers add them afterwards.
inline HealthIssue issue(const QString& id, HealthLevel level, const QString& title, const QString& detail) {
    HealthIssue i;
    i.id = id;
    i.level = level;
    i.title = title;
    i.detail = detail;
    return i;
}

// Problems, warnings and a quiet issue; six speakers: one unreachable, one remembered and gone,
// one behind a repeater, one weak; this computer on Wi-Fi.
inline HealthReport troubled() {
    HealthReport report;
    HealthSpeaker kitchen = speaker(QStringLiteral("RINCON_A"), QStringLiteral("Küche"));
    HealthSpeaker living = speaker(QStringLiteral("RINCON_B"), QStringLiteral("Wohnzimmer"));
    living.model = QStringLiteral("Arc");
    living.link = HealthLink::ethernet;
    living.channelMHz.reset();
    living.latency = 0.0118;
    HealthSpeaker bath = speaker(QStringLiteral("RINCON_C"), QStringLiteral("Bad"));
    bath.behindExtender = true;
    bath.channelMHz = 2412;
    bath.latency = 0.05;
    HealthSpeaker office = speaker(QStringLiteral("RINCON_D"), QStringLiteral("Büro"));
    office.reachable = false;
    office.latency.reset();
    HealthSpeaker cellar = speaker(QStringLiteral("RINCON_E"), QStringLiteral("Keller"));
    cellar.model = QStringLiteral("Sub");
    // Being out of the system and unreachable makes it offline, and with no version or display
    // version its software row shows the dash.
    cellar.inSystem = false;
    cellar.reachable = false;
    cellar.latency.reset();
    cellar.link = HealthLink::unknown;
    cellar.channelMHz.reset();
    cellar.version.reset();
    cellar.displayVersion.reset();
    HealthSpeaker bedroom = speaker(QStringLiteral("RINCON_F"), QStringLiteral("Schlafzimmer"));
    bedroom.channelMHz = 5955;
    bedroom.latency = 0.31;
    // This version equals the update's build below, so this speaker's fact rows get no update
    // line, while the speakers on 85.0-64200 do.
    bedroom.version = QStringLiteral("86.1-65010");
    // Stored out of name order on purpose: the tests read bath at index 0, cellar at 2, kitchen at
    // 3 and bedroom at 4. Office and cellar being unreachable gives 4 of 6 reachable.
    report.speakers = {bath, office, cellar, kitchen, bedroom, living};

    HealthIssue unreachable =
        issue(QStringLiteral("unreachable-RINCON_D"), HealthLevel::problem,
              QStringLiteral("„Büro“ ist für diesen Computer nicht erreichbar"),
              QStringLiteral(
                  "Sonos meldet ihn als verbunden, aber dieser Computer kommt nicht an ihn heran. Oft trennt "
                  "der Router Geräte voneinander, etwa im Gast-WLAN."));
    unreachable.speakers = {office.id};
    HealthIssue offline = issue(
        QStringLiteral("offline-RINCON_E"), HealthLevel::problem, QStringLiteral("„Keller“ antwortet nicht"),
        QStringLiteral("Er war schon einmal da, ist jetzt aber nicht im Netz. Ist er am Strom? "
                       "Nach einem Neustart braucht er etwa eine Minute."));
    // Only this issue carries forgettable, so its row alone gets the forget link, which emits the
    // cellar's id.
    offline.forgettable = cellar.id;
    offline.speakers = {cellar.id};
    HealthIssue weak =
        issue(QStringLiteral("weak-RINCON_F"), HealthLevel::warning,
              QStringLiteral("Schwache Verbindung bei „Schlafzimmer“"),
              QStringLiteral("Er antwortet langsam. Näher am Router oder per LAN-Kabel läuft er stabiler."));
    weak.speakers = {bedroom.id};
    HealthIssue repeater =
        issue(QStringLiteral("extender-RINCON_C"), HealthLevel::warning,
              QStringLiteral("„Bad“ hängt an einem Repeater"),
              QStringLiteral("Das geht, ist aber anfälliger für Aussetzer. Direkt am Router oder per "
                             "Kabel ist er verlässlicher."));
    repeater.speakers = {bath.id};
    HealthIssue update = issue(
        QStringLiteral("update"), HealthLevel::warning, QStringLiteral("Software-Update verfügbar (16.2)"),
        QStringLiteral("Installiert ist 16.1. Starte das Update in der Sonos-App unter "
                       "Einstellungen › System › Software-Update."));
    update.quiet = true;
    // The two problem-level issues make the headline count 2. The tests take index 1 as the
    // offline issue and index 2 as the weak one, and the quiet update still gets a row.
    report.issues = {unreachable, offline, weak, repeater, update};

    report.mac.interface = QStringLiteral("wlan0");
    report.mac.wifi = true;
    report.mac.ssid = QStringLiteral("Zuhause");
    report.mac.address = QStringLiteral("192.168.1.20");
    report.mac.netmask = QStringLiteral("255.255.255.0");
    report.mac.gateway = QStringLiteral("192.168.1.1");
    report.update = HealthUpdate{QStringLiteral("86.1-65010"), QStringLiteral("16.2")};
    // A fixed time in UTC, so the checked-at text does not follow the clock.
    report.checkedAt = QDateTime(QDate(2026, 5, 9), QTime(8, 41), Qt::UTC);
    report.household = QStringLiteral("Sonos_H");
    return report;
}

// Everything fine: two speakers, no issue, this computer on a cable.
inline HealthReport calm() {
    HealthReport report;
    // Both speakers keep the reachable defaults and there are no issues, so the headline reads all
    // good.
    report.speakers = {speaker(QStringLiteral("RINCON_A"), QStringLiteral("Küche")),
                       speaker(QStringLiteral("RINCON_B"), QStringLiteral("Wohnzimmer"))};
    // Only interface and address are set; netmask and gateway stay empty and show the dash.
    report.mac.interface = QStringLiteral("eth0");
    report.mac.address = QStringLiteral("192.168.1.20");
    report.checkedAt = QDateTime(QDate(2026, 5, 9), QTime(8, 41), Qt::UTC);
    return report;
}

// The largest household: 32 speakers and 10 issues.
inline HealthReport largest() {
    HealthReport report = troubled();
    report.speakers.clear();
    // Ids are zero-padded to two digits, RINCON_L00 to RINCON_L31, names run Raum 1 to Raum 32,
    // and latency climbs by 10 ms from 0.01 s to 0.32 s.
    for (int n = 0; n < 32; ++n) {
        HealthSpeaker s = speaker(QStringLiteral("RINCON_L%1").arg(n, 2, 10, QLatin1Char('0')),
                                  QStringLiteral("Raum %1").arg(n + 1));
        s.latency = 0.01 + 0.01 * n;
        report.speakers.append(s);
    }
    // Pads troubled()'s five issues with copies of the weak-connection issue at index 2, with ids
    // weak-5 to weak-9, until there are ten. The copies keep its title, level and bedroom speaker
    // id, and the report keeps troubled()'s computer and update data.
    while (report.issues.size() < 10) {
        HealthIssue extra = report.issues[2];
        extra.id = QStringLiteral("weak-%1").arg(report.issues.size());
        report.issues.append(extra);
    }
    return report;
}

} // namespace health_samples
