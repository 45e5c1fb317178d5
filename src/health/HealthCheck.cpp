/*
 * Runs the network health check as a coroutine. It gathers hosts from the rooms, the stored known
 * hosts and the remembered speakers, asks the system probe for the topology, and probes every
 * speaker host. It then merges the answers, remembers the listed speakers in the settings, and
 * publishes one `HealthReport` whose issues come from `Diagnosis::issues`. Only one check runs at
 * a time, guarded by `checking_`. `forget` may be called while a check runs; it records the id in
 * `forgottenDuringCheck_` so that check neither stores nor reports that speaker. The probes can be
 * injected; empty ones fall back to the real `Probe` functions.
 */
#include "health/HealthCheck.h"

#include "core/Clock.h"
#include "core/RenderMode.h"
#include "core/Tasks.h"
#include "health/Diagnosis.h"
#include "household/Household.h"
#include "household/HouseholdKeys.h"
#include "platform/SettingsStore.h"

#include <QCollator>

#include <algorithm>
#include <vector>

namespace {

// Settings key under which the `Memory` of remembered speakers is stored.
const QString memoryKey = QStringLiteral("healthKnownSpeakers");

} // namespace

// Each empty probe entry is replaced here, so the rest of the class calls `probes_` without
// checking for empty functions.
HealthCheck::HealthCheck(Household* household, SettingsStore& settings, Probes probes, QObject* parent)
    : QObject(parent), household_(household), settings_(settings), probes_(std::move(probes)) {
    if (!probes_.system)
        probes_.system = [](QStringList hosts) { return Probe::system(std::move(hosts)); };
    if (!probes_.speaker)
        probes_.speaker = [](QString host) { return Probe::speaker(std::move(host)); };
    if (!probes_.update)
        probes_.update = [](QString host) { return Probe::update(std::move(host)); };
    if (!probes_.mac)
        probes_.mac = [](bool deep) { return Probe::mac(deep); };
    // A stored value of any other shape is an empty memory, which the next check overwrites.
    known_ = settings_.textMaps(memoryKey).value_or(Memory{});
}

// A report without speakers is never treated as fresh. A negative age (clock set back) or an age
// of 600 s or more also starts a check.
void HealthCheck::checkIfStale() {
    if (RenderMode::active())
        return;
    if (!settings_.boolValue(HouseholdKeys::onboarded).value_or(false))
        return;
    if (checking_)
        return;
    // A report from "the future" (the wall clock was set back) is not fresh.
    if (report_ && !report_->speakers.isEmpty()) {
        const qint64 age = report_->checkedAt.secsTo(Clock::now());
        if (age >= 0 && age < freshSeconds)
            return;
    }
    // The quick check runs detached; nothing waits for it here.
    Tasks::detach(check(false), "health check when stale");
}

// Example: rooms [a, b], known hosts [b, c] and remembered hosts c and d give [a, b, c, d]. A
// known or remembered host is added only if it is not yet in the list.
QStringList HealthCheck::hostsToAsk(const QStringList& roomHosts, const QStringList& knownHosts,
                                    const Memory& memory) {
    QStringList hosts = roomHosts;
    for (const QString& host : knownHosts)
        if (!hosts.contains(host))
            hosts.append(host);
    for (const auto& fields : memory) {
        const auto host = fields.constFind(QStringLiteral("host"));
        if (host != fields.cend() && !hosts.contains(*host))
            hosts.append(*host);
    }
    return hosts;
}

// Skips ids the topology lists, entries with no fields, and entries without a "household" field or
// with another household. Because `Memory` is a `QMap`, the result comes in ascending id order.
QList<QPair<QString, QMap<QString, QString>>>
HealthCheck::missing(const Memory& memory, const QString& household, const QSet<QString>& listed) {
    QList<QPair<QString, QMap<QString, QString>>> out;
    for (auto it = memory.cbegin(); it != memory.cend(); ++it) {
        if (listed.contains(it.key()) || it->isEmpty())
            continue;
        const auto stored = it->constFind(QStringLiteral("household"));
        if (stored == it->cend() || *stored != household)
            continue;
        out.append({it.key(), *it});
    }
    return out;
}

namespace {

// The speakers a check reports on: those of the topology (the first per id, in document
// order), then the remembered speakers of the same household that the topology no longer
// lists. Vanished devices rename speakers already listed; they never add one.
QList<HealthSpeaker> listedSpeakers(const std::optional<Probe::System>& system,
                                    const std::optional<QString>& household,
                                    const HealthCheck::Memory& known) {
    QList<HealthSpeaker> speakers;
    QHash<QString, qsizetype> index;
    if (system) {
        for (const HealthTopologyParser::Device& device : system->topology.devices) {
            // A uuid listed twice keeps its first device.
            if (index.contains(device.uuid))
                continue;
            index.insert(device.uuid, speakers.size());
            speakers.append(Health::speakerFromTopology(device.attributes, device.uuid));
        }
    }
    if (household) {
        const QSet<QString> listed(index.keyBegin(), index.keyEnd());
        for (const auto& [id, fields] : HealthCheck::missing(known, *household, listed)) {
            HealthSpeaker speaker;
            speaker.id = id;
            // A remembered speaker without a stored name is shown by its id.
            speaker.name = fields.value(QStringLiteral("name"), id);
            if (fields.contains(QStringLiteral("model")))
                speaker.model = fields.value(QStringLiteral("model"));
            speaker.host = fields.value(QStringLiteral("host"));
            speaker.link = HealthLink::unknown;
            speaker.inSystem = false;
            speaker.reachable = false;
            // Indexed too, so a vanished device can rename a remembered speaker as well as a
            // topology one.
            index.insert(id, speakers.size());
            speakers.append(speaker);
        }
    }
    // Without a topology there are no vanished devices to apply.
    if (!system)
        return speakers;
    for (const HealthTopologyParser::Device& device : system->topology.vanished) {
        const auto at = index.constFind(device.uuid);
        const auto name = device.attributes.constFind(QStringLiteral("ZoneName"));
        if (at != index.cend() && name != device.attributes.cend())
            speakers[*at].name = *name;
    }
    return speakers;
}

// Takes the probe answers (by position in `speakers`) into the speakers; a model the answer
// lacks comes from the household's models.
void mergeAnswers(QList<HealthSpeaker>& speakers, const QHash<qsizetype, Probe::Answer>& answers,
                  const QMap<QString, QString>& models) {
    // Answers are keyed by position, so this must run before `sortSpeakers` reorders the list.
    for (qsizetype i = 0; i < speakers.size(); ++i) {
        HealthSpeaker& speaker = speakers[i];
        if (const auto answer = answers.constFind(i); answer != answers.cend()) {
            // A speaker without an answer keeps the reachable state it came with.
            speaker.reachable = true;
            speaker.latency = answer->latency;
            speaker.displayVersion = answer->displayVersion;
            // A version the topology already gave is kept. The display version and latency always
            // come from the answer.
            if (!speaker.version)
                speaker.version = answer->version;
            if (answer->model)
                speaker.model = answer->model;
        }
        if (!speaker.model && models.contains(speaker.id))
            speaker.model = models.value(speaker.id);
    }
}

// Where a run of digits (or of other characters) starting at `from` ends.
qsizetype runEnd(const QString& text, qsizetype from, bool digits) {
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // Stops at the end of the text, or at the first character whose kind differs from `digits`.
    while (from < text.size() && isDigit(text[from]) == digits)
        ++from;
    return from;
}

// Two runs of digits by their value: without leading zeros the longer run is the larger number.
int compareNumbers(QStringView a, QStringView b) {
    const auto withoutZeros = [](QStringView run) {
        qsizetype zeros = 0;
        // Keeps at least one digit, so "000" becomes "0". Example: "007" against "10" compares "7"
        // with "10"; 1 < 2 digits gives -1. Runs of equal length compare as text, which matches
        // their numeric order. "01" and "1" compare equal.
        while (zeros + 1 < run.size() && run[zeros] == QLatin1Char('0'))
            ++zeros;
        return run.sliced(zeros);
    };
    const QStringView va = withoutZeros(a);
    const QStringView vb = withoutZeros(b);
    return va.size() != vb.size() ? (va.size() < vb.size() ? -1 : 1) : va.compare(vb);
}

} // namespace

// Example: "Bad 2" against "Bad 10": the runs "Bad " are equal, then "2" against "10" gives -1. A
// name that is a leading part of the other, run by run, comes first. The collator is built once
// per thread, from the default locale at first use.
int HealthCheck::compareNames(const QString& a, const QString& b) {
    // Runs of digits compare by their value, the text between them by the locale's order
    // without regard to case: "Bad 2" before "Bad 10", as in a file list. Done by hand, since
    // the collator's numeric mode depends on how Qt was built.
    static thread_local QCollator collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitsA = isDigit(a[i]);
        const bool digitsB = isDigit(b[j]);
        const qsizetype endA = runEnd(a, i, digitsA);
        const qsizetype endB = runEnd(b, j, digitsB);
        const QStringView runA = QStringView(a).sliced(i, endA - i);
        const QStringView runB = QStringView(b).sliced(j, endB - j);
        // The same text is the same in every order: the collator, which takes far longer, is
        // asked only about runs that differ.
        const int order = digitsA && digitsB ? compareNumbers(runA, runB)
                          : runA == runB     ? 0
                                             : collator.compare(runA, runB);
        if (order != 0)
            return order < 0 ? -1 : 1;
        i = endA;
        j = endB;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// Names that compare equal, such as "Bad 01" and "Bad 1", are ordered by model. A missing model
// counts as empty, so it comes first.
void HealthCheck::sortSpeakers(QList<HealthSpeaker>& speakers) {
    std::stable_sort(speakers.begin(), speakers.end(), [&](const HealthSpeaker& a, const HealthSpeaker& b) {
        const int byName = compareNames(a.name, b.name);
        if (byName != 0)
            return byName < 0;
        return a.model.value_or(QString()) < b.model.value_or(QString());
    });
}

QCoro::Task<void> HealthCheck::check(bool deep) {
    // A request made while a check runs returns at once without a result of its own.
    if (checking_)
        co_return;
    deep_ = deep;
    setChecking(true);
    forgottenDuringCheck_.clear();
    // After every `co_await` the object may have been destroyed. `self` turns null then, and the
    // coroutine returns without touching any member.
    QPointer<HealthCheck> self(this);

    QList<Room> rooms;
    QMap<QString, QString> models;
    if (household_) {
        rooms = household_->allRooms();
        models = household_->models();
    }
    QStringList roomHosts;
    for (const Room& room : rooms)
        roomHosts.append(room.host);
    const QStringList hosts =
        hostsToAsk(roomHosts, settings_.textList(HouseholdKeys::knownHosts).value_or(QStringList{}), known_);
    // A quick check reuses the last report's double-NAT value in place of whatever its own mac
    // probe reports.
    const std::optional<bool> keptNAT = report_ ? report_->mac.doubleNAT : std::nullopt;
    const std::optional<HealthReport> previous = report_;

    // The mac probe is created before the system probe is awaited and is awaited only later, so
    // its work can overlap with the other probes.
    QCoro::Task<MacNetwork> macProbe = probes_.mac(deep);
    const std::optional<Probe::System> system = co_await probes_.system(hosts);
    if (!self)
        co_return;

    const std::optional<QString> household = system ? system->household : std::nullopt;
    std::optional<HealthUpdate> previousUpdate;
    // The previous update is carried over only when both checks saw the same household.
    if (previous && previous->household && household && *previous->household == *household)
        previousUpdate = previous->update;
    // The update is asked for only in a deep check that found a topology, at the host the system
    // answer names.
    const bool ask = deep && system.has_value();
    std::optional<QCoro::Task<std::optional<HealthUpdate>>> updateProbe;
    if (ask)
        updateProbe.emplace(probes_.update(system->host));

    QList<HealthSpeaker> speakers = listedSpeakers(system, household, known_);

    // Every speaker with a host at once.
    std::vector<std::pair<qsizetype, QCoro::Task<std::optional<Probe::Answer>>>> probes;
    // Speakers without a host are not probed and stay unanswered.
    for (qsizetype i = 0; i < speakers.size(); ++i)
        if (!speakers[i].host.isEmpty())
            probes.emplace_back(i, probes_.speaker(speakers[i].host));
    QHash<qsizetype, Probe::Answer> answers;
    // All tasks exist before the first await. They are awaited in list order, and answers are
    // keyed by position in `speakers`.
    for (auto& [i, task] : probes)
        if (std::optional<Probe::Answer> answer = co_await std::move(task))
            answers.insert(i, *answer);
    if (!self)
        co_return;

    mergeAnswers(speakers, answers, models);

    // Stored before the remaining awaits, so the memory is updated even if the object goes away
    // later.
    remember(speakers, household);

    MacNetwork mac = co_await std::move(macProbe);
    if (!self)
        co_return;
    if (!deep)
        mac.doubleNAT = keptNAT;

    sortSpeakers(speakers);

    // Without an update probe, the report keeps the same household's previous update, or none.
    std::optional<HealthUpdate> update = previousUpdate;
    if (updateProbe) {
        update = co_await std::move(*updateProbe);
        if (!self)
            co_return;
    }

    // A speaker forgotten while this check ran stays out of its report.
    speakers.removeIf([&](const HealthSpeaker& s) { return forgottenDuringCheck_.contains(s.id); });
    forgottenDuringCheck_.clear();

    HealthReport report;
    // The issues are computed before `speakers` is moved into the report.
    report.issues = Diagnosis::issues(speakers, mac, update);
    report.speakers = std::move(speakers);
    report.mac = mac;
    report.update = update;
    report.checkedAt = Clock::now();
    report.household = household;
    publish(std::move(report));
    // `checking_` is reset only on this path; a coroutine that returns early after its object is
    // destroyed never reaches it.
    setChecking(false);
}

// Only speakers the topology lists are written, never those forgotten during the running check.
// Remembered-only speakers keep their stored fields untouched.
void HealthCheck::remember(const QList<HealthSpeaker>& speakers, const std::optional<QString>& household) {
    bool changed = false;
    for (const HealthSpeaker& speaker : speakers) {
        if (!speaker.inSystem || forgottenDuringCheck_.contains(speaker.id))
            continue;
        QMap<QString, QString> fields;
        const auto put = [&](const QString& key, const QString& value) {
            if (!value.isEmpty())
                fields.insert(key, value);
        };
        put(QStringLiteral("name"), speaker.name);
        put(QStringLiteral("host"), speaker.host);
        put(QStringLiteral("model"), speaker.model.value_or(QString()));
        put(QStringLiteral("household"), household.value_or(QString()));
        // Whole: a field now empty is gone.
        if (const auto kept = known_.constFind(speaker.id); kept == known_.cend() || *kept != fields) {
            known_.insert(speaker.id, fields);
            changed = true;
        }
    }
    // Most checks find the speakers as they were: the memory is written out only when it changed.
    if (changed)
        storeMemory();
}

// Removes and stores at once, even for an id that was not remembered. The rebuilt report keeps its
// `checkedAt`, network facts and update; only the speakers and issues change.
void HealthCheck::forget(const QString& id) {
    known_.remove(id);
    storeMemory();
    if (checking_)
        forgottenDuringCheck_.insert(id);
    // With no report yet, nothing is published.
    if (!report_)
        return;
    HealthReport changed = *report_;
    changed.speakers.removeIf([&](const HealthSpeaker& s) { return s.id == id; });
    changed.issues = Diagnosis::issues(changed.speakers, changed.mac, changed.update);
    publish(std::move(changed));
}

void HealthCheck::storeMemory() {
    settings_.setTextMaps(memoryKey, known_);
}

// Emits the signal on every call, even when the value did not change.
void HealthCheck::setChecking(bool on) {
    checking_ = on;
    emit checkingChanged();
}

// Replaces the whole report and emits `reportChanged` every time.
void HealthCheck::publish(HealthReport report) {
    report_ = std::move(report);
    emit reportChanged();
}
