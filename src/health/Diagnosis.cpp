/*
 * Turns a list of speakers, this computer's network facts and an optional offered update into a
 * list of findings. `issues` runs each finder in a fixed order and appends to one list. It then
 * stable-sorts that list by level, higher first, so findings of equal level keep the order in
 * which they were appended. The helpers `text` and `issue` build each finding's localized strings
 * and its `HealthIssue` value.
 */
#include "health/Diagnosis.h"

#include "core/Texts.h"
#include "health/IPv4.h"

#include <algorithm>

namespace Diagnosis {

namespace {

// Passes the German source text through `L`, then lets `Texts::fill` put the arguments into its
// `%@` placeholders in order.
QString text(const QString& german, const QStringList& arguments = {}) {
    return Texts::fill(L(german), arguments);
}

// The fifth member of the `HealthIssue` starts empty; only the offline finding sets `forgettable`
// afterwards. `quiet` defaults to false.
HealthIssue issue(QString id, HealthLevel level, QString title, QString detail, QStringList speakers = {},
                  bool quiet = false) {
    return HealthIssue{std::move(id),       level, std::move(title), std::move(detail), std::nullopt,
                       std::move(speakers), quiet};
}

// Wraps the name in the low-high quotation marks U+201E and U+201C, for lists of names inside a
// detail text.
QString quoted(const QString& name) {
    return QStringLiteral("\u201E") + name + QStringLiteral("\u201C");
}

// One problem per speaker whose probe got no answer. A speaker the topology lists gets a
// "blocked-" finding. Any other speaker, which is only remembered, gets an "offline-" finding that
// carries its id as `forgettable`.
void unreachable(const QList<HealthSpeaker>& speakers, QList<HealthIssue>& out) {
    for (const HealthSpeaker& s : speakers) {
        if (s.reachable)
            continue;
        if (s.inSystem) {
            out.append(issue(
                QStringLiteral("blocked-") + s.id, HealthLevel::problem,
                text(QStringLiteral("„%@“ ist für diesen Computer nicht erreichbar"), {s.name}),
                text(QStringLiteral("Sonos meldet ihn als verbunden, aber dieser Computer kommt nicht an "
                                    "ihn heran. Oft trennt der Router Geräte voneinander, etwa im "
                                    "Gast-WLAN.")),
                {s.id}));
        } else {
            HealthIssue offline =
                issue(QStringLiteral("offline-") + s.id, HealthLevel::problem,
                      text(QStringLiteral("„%@“ antwortet nicht"), {s.name}),
                      text(QStringLiteral(
                          "Er war schon einmal da, ist jetzt aber nicht im Netz. Ist er am Strom? Nach "
                          "einem Neustart braucht er etwa eine Minute.")),
                      {s.id});
            offline.forgettable = s.id;
            out.append(offline);
        }
    }
}

void subnets(const QList<HealthSpeaker>& speakers, const MacNetwork& mac, QList<HealthIssue>& out) {
    if (!mac.address || !mac.netmask)
        return;
    const auto address = IPv4::parse(*mac.address);
    const auto mask = IPv4::parse(*mac.netmask);
    if (!address || !mask)
        return;
    for (const HealthSpeaker& s : speakers) {
        if (!s.reachable)
            continue;
        const auto host = IPv4::parse(s.host);
        if (!host || (*address & *mask) == (*host & *mask))
            continue;
        out.append(
            issue(QStringLiteral("subnet-") + s.id, HealthLevel::warning,
                  text(QStringLiteral("„%@“ liegt in einem anderen Netz"), {s.name}),
                  text(QStringLiteral("Er hat %@, dieser Computer %@. Meist steckt ein zweiter Router "
                                      "dahinter. Am besten hängen dieser Computer und die Lautsprecher "
                                      "am selben Router."),
                       {s.host, *mac.address}),
                  {s.id}));
    }
}

// At most one "firmware" warning, and only when the speakers with a known version have two or more
// distinct versions. Example: versions A, B, A, C give counts 2, 1, 1. The majority is A, and the
// speakers on B and C are named.
void firmware(const QList<HealthSpeaker>& speakers, QList<HealthIssue>& out) {
    QList<const HealthSpeaker*> versioned;
    QStringList versions; // distinct, in order of first appearance
    QList<int> counts;
    for (const HealthSpeaker& s : speakers) {
        if (!s.version)
            continue;
        versioned.append(&s);
        const qsizetype at = versions.indexOf(*s.version);
        if (at < 0) {
            versions.append(*s.version);
            counts.append(1);
        } else {
            ++counts[at];
        }
    }
    // A single version, or no versioned speaker at all, is no mismatch.
    if (versions.size() < 2)
        return;
    // The highest count wins; among equal counts the version met first in the list, so the
    // same findings always name the same speakers.
    qsizetype best = 0;
    for (qsizetype i = 1; i < versions.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    const QString& majority = versions[best];
    QStringList names;
    QStringList ids;
    // The label is the display version of the first majority speaker in list order, or the raw
    // majority version if that speaker has none.
    std::optional<QString> label;
    for (const HealthSpeaker* s : versioned) {
        if (*s->version == majority) {
            if (!label)
                label = s->displayVersion.value_or(majority);
            continue;
        }
        names.append(quoted(s->name));
        ids.append(s->id);
    }
    out.append(
        issue(QStringLiteral("firmware"), HealthLevel::warning,
              text(QStringLiteral("Unterschiedliche Software-Stände")),
              text(QStringLiteral("%@ läuft nicht auf %@ wie die anderen. Ein Update in der Sonos-App unter "
                                  "Einstellungen › System bringt alle auf denselben Stand."),
                   {names.join(QStringLiteral(", ")), label.value_or(majority)}),
              ids));
}

// All weak-connection warnings come before all repeater warnings. Both need a reachable speaker.
void connections(const QList<HealthSpeaker>& speakers, QList<HealthIssue>& out) {
    for (const HealthSpeaker& s : speakers)
        if (s.reachable && s.latency && *s.latency >= weakLatency)
            out.append(
                issue(QStringLiteral("weak-") + s.id, HealthLevel::warning,
                      text(QStringLiteral("Schwache Verbindung bei „%@“"), {s.name}),
                      text(QStringLiteral("Er antwortet langsam. Näher am Router oder per LAN-Kabel läuft er "
                                          "stabiler.")),
                      {s.id}));
    // A speaker already warned about for latency gets no second warning for its repeater, so each
    // speaker gets at most one of the two.
    for (const HealthSpeaker& s : speakers)
        if (s.reachable && s.behindExtender && (!s.latency || *s.latency < weakLatency))
            out.append(issue(
                QStringLiteral("extender-") + s.id, HealthLevel::warning,
                text(QStringLiteral("„%@“ hängt an einem Repeater"), {s.name}),
                text(QStringLiteral("Das geht, ist aber anfälliger für Aussetzer. Direkt am Router oder "
                                    "per Kabel ist er verlässlicher.")),
                {s.id}));
}

// Reports the offered update only if some listed speaker has a known version different from the
// offered one. The first such speaker in list order supplies the installed version shown. The
// finding is quiet and names no speakers.
void offeredUpdate(const QList<HealthSpeaker>& speakers, const std::optional<HealthUpdate>& update,
                   QList<HealthIssue>& out) {
    if (!update)
        return;
    const auto reference = std::find_if(speakers.cbegin(), speakers.cend(), [&](const HealthSpeaker& s) {
        return s.inSystem && s.version && *s.version != update->version;
    });
    if (reference == speakers.cend())
        return;
    const QString title = update->display
                              ? text(QStringLiteral("Software-Update verfügbar (%@)"), {*update->display})
                              : text(QStringLiteral("Software-Update verfügbar"));
    out.append(issue(QStringLiteral("update"), HealthLevel::warning, title,
                     text(QStringLiteral("Installiert ist %@. Starte das Update in der Sonos-App unter "
                                         "Einstellungen › System › Software-Update."),
                          {reference->displayVersion.value_or(*reference->version)}),
                     {}, true));
}

} // namespace

// An empty speaker list adds a "none" problem. The other finders still run, but only the NAT and
// VPN checks can add anything then.
QList<HealthIssue> issues(const QList<HealthSpeaker>& speakers, const MacNetwork& mac,
                          const std::optional<HealthUpdate>& update) {
    QList<HealthIssue> out;
    if (speakers.isEmpty())
        out.append(issue(
            QStringLiteral("none"), HealthLevel::problem, text(QStringLiteral("Keine Lautsprecher gefunden")),
            text(QStringLiteral("Tamber erreicht keinen Sonos-Lautsprecher. Ist dieser Computer im "
                                "selben WLAN wie dein Sonos-System?"))));
    unreachable(speakers, out);
    subnets(speakers, mac, out);
    firmware(speakers, out);
    connections(speakers, out);
    offeredUpdate(speakers, update, out);
    // An unknown double-NAT state counts as no double NAT.
    if (mac.doubleNAT.value_or(false))
        out.append(issue(
            QStringLiteral("nat"), HealthLevel::warning, text(QStringLiteral("Zwei Router hintereinander")),
            text(QStringLiteral("Hinter deinem Router sitzt noch einer (Double NAT). Solange dieser Computer "
                                "und die Lautsprecher am selben hängen, ist das meist egal. Bei Aussetzern "
                                "einen der beiden in den Bridge-Modus stellen.")),
            {}, true));
    if (mac.vpn)
        out.append(
            issue(QStringLiteral("vpn"), HealthLevel::warning, text(QStringLiteral("VPN aktiv")),
                  text(QStringLiteral("Ein VPN leitet oft auch das Heimnetz um. Fehlen Lautsprecher, trenn "
                                      "das VPN kurz.")),
                  {}, true));
    // A stable sort, so ties stay in append order: problems of the same level keep their finder
    // order.
    std::stable_sort(out.begin(), out.end(),
                     [](const HealthIssue& a, const HealthIssue& b) { return a.level > b.level; });
    return out;
}

} // namespace Diagnosis
