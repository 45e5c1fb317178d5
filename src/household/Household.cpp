/*
 * Keeps the household model: it builds its speaker access, restores what the settings store holds,
 * reacts to discovered hosts and moved speakers, and publishes group edits. The normal constructor
 * fills empty access entries with the real SOAP call and interface list, then wraps the call so
 * that a 403 drops the subscriptions of that host's rooms. It wires discovery and events back
 * through QPointer guards, because their callbacks may outlive the household. Group edits go
 * through changeGroup or changeRoom and then setGroups, which always emits groupsChanged and emits
 * groupsUpdated only when something changed.
 */
#include "household/Household.h"

#include "core/Delays.h"
#include "core/Log.h"
#include "core/RenderMode.h"
#include "core/Tasks.h"
#include "household/HouseholdKeys.h"
#include "platform/SettingsStore.h"
#include "protocol/SonosError.h"

#include <QPointer>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace Keys = HouseholdKeys;

namespace {

// The handler of the senders' failures: the household's error text, while it lives.
VolumeSender::ErrorHandler showsFailures(Household* household) {
    // The captured QPointer turns a sender failure that arrives after the household is destroyed
    // into a no-op.
    return [self = QPointer<Household>(household)](std::exception_ptr failure) {
        if (self)
            self->setError(self->failureText(failure));
    };
}

} // namespace

Household::Household(SettingsStore& settings, SpeakerAccess access, QObject* parent)
    : QObject(parent), settings_(settings), senders_(showsFailures(this)), errorTimeout_(this),
      events_(std::make_unique<Events>()), access_(std::move(access)) {
    // The defaults are filled in before the wrapping below, so the wrapper always holds a
    // callable.
    if (!access_.call)
        access_.call = &SOAP::call;
    if (!access_.interfaces)
        access_.interfaces = &Network::systemInterfaces;
    QPointer<Household> self(this);
    // Every operation's request now passes through callWatched, including the real SOAP::call
    // installed just above.
    access_.call = [call = std::move(access_.call), self](QString host, Service service, QString action,
                                                          SOAP::Arguments args) {
        return callWatched(call, self, std::move(host), service, std::move(action), std::move(args));
    };
    // Restoring first lets found() compare new hosts against the stored ones.
    restore();
    discovery_ = std::make_unique<Discovery>(
        [self](QString host) {
            // Discovery's callback may run outside the normal event flow, so found() is queued
            // onto the household's thread with self as its context.
            if (self)
                QMetaObject::invokeMethod(
                    self, [self, host] { self->found(host); }, Qt::QueuedConnection);
        },
        access_.browser);
    // The onEvent handler holds a QPointer instead of a raw this, because Events owns it.
    events_->onEvent = [self](const Events::Target& target, const Fields& fields) {
        if (self)
            self->handle(target, fields);
    };
    connect(events_.get(), &Events::subscriptionsChanged, this, &Household::updateSubscriptionsHealthy);
    connect(events_.get(), &Events::speakerMoved, this, &Household::followMove);
    // A household that has not finished onboarding stays offline until startNetwork() is called
    // elsewhere.
    if (settings_.boolValue(Keys::onboarded).value_or(false))
        startNetwork();
}

// No discovery is made here and demo_ is set, so startNetwork() returns at once and the stub call
// below answers every request with empty fields.
Household::Household(SettingsStore& settings, const QList<SpeakerGroup>& demo,
                     const QMap<QString, QString>& models, QObject* parent)
    : QObject(parent), settings_(settings), senders_(showsFailures(this)), errorTimeout_(this),
      events_(std::make_unique<Events>()), demo_(true) {
    access_.call = [](QString, Service, QString, SOAP::Arguments) -> QCoro::Task<Fields> {
        co_return Fields();
    };
    access_.interfaces = [] { return std::optional<QList<Network::InterfaceAddress>>(); };
    models_ = models;
    // The room order is the demo's own order, group by group; two groups [A,B] and [C] give A, B,
    // C.
    QStringList order;
    for (const SpeakerGroup& group : demo)
        for (const Room& room : group.rooms)
            order.append(room.id);
    roomOrder_ = RoomOrder(order);
    groups_.replace(demo);
    // With an empty demo list, activeCoordinator_ stays unset and activeGroup() returns nothing.
    if (!demo.isEmpty())
        activeCoordinator_ = demo.first().coordinatorID;
}

Household::~Household() = default;

void Household::restore() {
    hosts_ = settings_.textList(Keys::knownHosts).value_or(QStringList());
    groupNames_ = settings_.textMap(Keys::groupNames).value_or(QMap<QString, QString>());
    models_ = settings_.textMap(Keys::roomModels).value_or(QMap<QString, QString>());
    roomOrder_ = RoomOrder(settings_.textList(Keys::roomOrder).value_or(QStringList()));
    // An unreadable preset blob gives an empty preset list; missing data leaves presets_ as it
    // was.
    if (const auto data = settings_.data(Keys::roomPresets))
        presets_ = PresetList(RoomPreset::decodeList(*data).value_or(QList<RoomPreset>()));
    // Render mode keeps the stored groups out of view; the names, models, order and presets above
    // still load.
    if (RenderMode::active())
        return;
    const auto data = settings_.data(Keys::lastGroups);
    if (!data)
        return;
    auto stored = SpeakerGroup::decodeList(*data);
    if (!stored) {
        qCInfo(logHousehold) << "stored groups are unreadable; starting without them";
        return;
    }
    // The last known household shows at once, stopped, until the first refresh replaces it.
    const QDateTime now = Clock::now();
    // Each restored group shows STOPPED with its position stamped now, so nothing appears to be
    // playing or advancing before a refresh.
    for (SpeakerGroup& group : *stored) {
        group.state = u"STOPPED"_s;
        group.positionAt = now;
    }
    groups_.replace(*std::move(stored));
}

// Publishing.

void Household::setGroups(QList<SpeakerGroup> groups) {
    // groupsChanged fires even for an identical list; only groupsUpdated depends on there being a
    // change.
    const GroupChanges changes = groups_.replace(std::move(groups));
    emit groupsChanged();
    if (!changes.isEmpty())
        emit groupsUpdated(changes);
}

void Household::changeGroup(const QString& id, const std::function<void(SpeakerGroup&)>& edit,
                            std::optional<ChangedValue> stamped) {
    // with() edits a copy and returns nothing when no group has this id; in that case nothing is
    // stamped or emitted.
    std::optional<QList<SpeakerGroup>> changed = groups_.with(id, edit);
    if (!changed)
        return;
    // The stamp is recorded before publishing, under the group's id, so a later poll merge keeps
    // this local value.
    if (stamped)
        changes_.stamp({*stamped, id});
    setGroups(*std::move(changed));
}

void Household::changeRoom(const QString& roomID, const std::function<void(SpeakerGroup&, Room&)>& edit,
                           std::optional<ChangedValue> stamped) {
    // roomIndex gives the position of the group and of the room inside it; both index the copy
    // below.
    const auto at = groups_.roomIndex(roomID);
    if (!at)
        return;
    QList<SpeakerGroup> changed = groups_.list();
    SpeakerGroup& entry = changed[at->first];
    edit(entry, entry.rooms[at->second]);
    if (stamped)
        changes_.stamp({*stamped, entry.id});
    setGroups(std::move(changed));
}

void Household::showFailure(std::exception_ptr failure) {
    // A null failure clears the text instead of producing one.
    setError(failure ? std::optional<QString>(failureText(failure)) : std::nullopt);
}

void Household::setLive(bool live) {
    if (live_ == live)
        return;
    live_ = live;
    emit liveChanged();
}

void Household::setApplyingPreset(bool applying) {
    if (applyingPreset_ == applying)
        return;
    applyingPreset_ = applying;
    emit applyingPresetChanged();
}

void Household::setVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    emit visibleChanged();
}

void Household::updateSubscriptionsHealthy() {
    const bool healthy = events_->healthy();
    if (subscriptionsHealthy_ == healthy)
        return;
    subscriptionsHealthy_ = healthy;
    emit subscriptionsHealthyChanged();
}

void Household::setActiveCoordinator(std::optional<QString> coordinator) {
    activeCoordinator_ = std::move(coordinator);
    emit activeCoordinatorChanged();
}

void Household::setModels(QMap<QString, QString> models) {
    models_ = std::move(models);
    emit modelsChanged();
}

void Household::setError(const std::optional<QString>& text) {
    // Every assignment through here marks the text as not coming from the refresh; refresh code
    // that sets the flag must do so after this call.
    errorFromRefresh_ = false;
    error_ = text;
    // Stopping first makes a repeated text restart the clear delay instead of keeping the earlier
    // deadline.
    errorTimeout_.stop();
    if (error_) {
        QPointer<Household> self(this);
        errorTimeout_.start(Delays::errorClear, [self] {
            if (self)
                self->setError(std::nullopt);
        });
    }
    emit errorChanged();
}

// Start-up and discovery.

void Household::startNetwork() {
    // Makes repeated calls harmless; the demo household never reaches the network.
    if (networkStarted_ || demo_)
        return;
    networkStarted_ = true;
    qCInfo(logHousehold) << "Starting the network side: discovery, event server, first refresh";
    if (discovery_)
        discovery_->start();
    events_->start();
    // The refresh runs detached; its own code handles failures, since it never throws.
    Tasks::detach(refresh(), "first refresh");
}

void Household::found(const QString& host) {
    // Known hosts are ignored, so a host that discovery reports again is neither stored nor
    // refreshed a second time.
    if (hosts_.contains(host))
        return;
    // A new host goes first, so the next topology read asks it before the stored ones.
    hosts_.prepend(host);
    settings_.setTextList(Keys::knownHosts, hosts_);
    // Once groups are shown and a refresh has read the speakers, a new host only joins the list.
    if (!groups_.isEmpty() && live_)
        return;
    // Discovery reports many hosts at once at a first start: while a refresh runs, they all
    // lead to one more refresh after it, not to one each.
    if (!schedule_.ask())
        return;
    Tasks::detach(refresh(), "refresh after a new host");
}

void Household::followMove(const QString& uuid, const QString& host) {
    // Every event of the speaker tells of the move until the household shows it there.
    const auto at = groups_.roomIndex(uuid);
    // A speaker that is unknown, or already shown at this host, needs nothing; this ends the
    // repeated refreshes.
    if (!at || groups_.list().at(at->first).rooms.at(at->second).host == host)
        return;
    // When the host is already first, the list is neither reordered nor written again.
    if (hosts_.value(0) != host) {
        qCInfo(logHousehold) << "speaker" << uuid << "answers at" << host << "now";
        hosts_.removeAll(host);
        hosts_.prepend(host);
        settings_.setTextList(Keys::knownHosts, hosts_);
    }
    refreshSoon();
}

QCoro::Task<Fields> Household::callWatched(Caller call, QPointer<Household> self, QString host,
                                           Service service, QString action, SOAP::Arguments args) {
    try {
        // The await sits inside the try so that failures thrown by the coroutine are caught here.
        Fields reply = co_await call(host, service, std::move(action), std::move(args));
        co_return reply;
    } catch (const SonosError& error) {
        if (error.forbidden() && self)
            self->notServing(host);
        // The failure is rethrown so the operation that sent the request still sees and reports
        // it.
        throw;
    }
}

void Household::notServing(const QString& host) {
    // Every room at that host loses its subscriptions, whichever group holds it.
    for (const SpeakerGroup& group : groups_.list())
        for (const Room& room : group.rooms)
            if (room.host == host)
                events_->dropSubscriptions(room.id);
}

// Derived values.

bool Household::isPlaying(const QString& state) {
    return state == "PLAYING"_L1 || state == "TRANSITIONING"_L1;
}

QList<Room> Household::allRooms() const {
    QList<Room> rooms;
    for (const SpeakerGroup& group : groups_.list())
        rooms.append(group.rooms);
    // Rooms are gathered group by group and then sorted by the stored room order.
    roomOrder_.sortRooms(rooms);
    return rooms;
}

std::optional<SpeakerGroup> Household::activeGroup() const {
    if (groups_.isEmpty())
        return std::nullopt;
    // An active coordinator that no longer leads a group falls back to the first group.
    if (activeCoordinator_)
        if (auto group = groups_.ledBy(*activeCoordinator_))
            return group;
    return groups_.list().first();
}

bool Household::anyPlaying() const {
    return std::any_of(groups_.list().cbegin(), groups_.list().cend(),
                       [](const SpeakerGroup& group) { return isPlaying(group.state); });
}

QString Household::displayName(const SpeakerGroup& group) const {
    // With no custom name, a three-room group led by "Kitchen" shows as "Kitchen + 2".
    if (group.rooms.size() == 1)
        return group.rooms.first().name;
    const auto custom = groupNames_.constFind(group.memberKey());
    if (custom != groupNames_.cend())
        return *custom;
    return group.coordinator().name + " + "_L1 + QString::number(group.rooms.size() - 1);
}

void Household::selectGroup(const SpeakerGroup& group) {
    setActiveCoordinator(group.coordinatorID);
    // The flag records that a user picked the group; activeCoordinatorChanged has already fired.
    pickedByUser_ = true;
}

// What the event subscriber needs of the groups.
QList<GroupAddresses> Household::addresses() const {
    QList<GroupAddresses> out;
    out.reserve(groups_.list().size());
    for (const SpeakerGroup& group : groups_.list()) {
        // The coordinator also appears in rooms when group.rooms holds it.
        const Room coordinator = group.coordinator();
        GroupAddresses entry{.coordinator = {coordinator.id, coordinator.host}, .rooms = {}};
        for (const Room& room : group.rooms)
            entry.rooms.append({room.id, room.host});
        out.append(entry);
    }
    return out;
}

void Household::storeGroups() {
    // A group that cannot be written (a time that is not a finite number) leaves the last
    // good snapshot in place.
    if (const auto data = SpeakerGroup::encodeList(groups_.list()))
        settings_.setData(Keys::lastGroups, *data);
    else
        qCWarning(logHousehold) << "groups not stored: a value cannot be written";
}
