// Volume and mute of a group and of a single room. Volumes travel through one coalescing
// sender per key; mute toggles go out directly.
#include "core/Tasks.h"
#include "household/GroupStateRules.h"
#include "household/Household.h"
#include "protocol/Soap.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Both calls are awaited in order, and an exception from either propagates to the caller, so
// SetGroupVolume is never sent after a failed snapshot.
QCoro::Task<void> groupVolume(Household::Caller call, QString host, int volume) {
    // The snapshot tells the speaker how the members stand to each other, so that the new
    // group volume scales them all alike. No snapshot, no volume.
    // Arguments are made before each co_await: g++ 12 mishandles braced lists inside it.
    const SOAP::Arguments snapshot{{u"InstanceID"_s, u"0"_s}};
    co_await call(host, Service::groupRenderingControl, u"SnapshotGroupVolume"_s, snapshot);
    const SOAP::Arguments set{{u"InstanceID"_s, u"0"_s}, {u"DesiredVolume"_s, QString::number(volume)}};
    co_await call(host, Service::groupRenderingControl, u"SetGroupVolume"_s, set);
}

// Sets the Master channel of one speaker's own rendering control, leaving the other members
// untouched.
QCoro::Task<void> roomVolume(Household::Caller call, QString host, int volume) {
    const SOAP::Arguments args{{u"InstanceID"_s, u"0"_s},
                               {u"Channel"_s, u"Master"_s},
                               {u"DesiredVolume"_s, QString::number(volume)}};
    co_await call(std::move(host), Service::renderingControl, u"SetVolume"_s, args);
}

// One request whose reply is not read.
QCoro::Task<void> send(Household::Caller call, QString host, Service service, QString action,
                       SOAP::Arguments args) {
    co_await call(std::move(host), service, std::move(action), std::move(args));
}

// DesiredMute is sent as "1" or "0".
QString flag(bool on) {
    return on ? u"1"_s : u"0"_s;
}

// The mean of the rooms' volumes, rounded half away from zero (40 and 31 give 36).
int meanVolume(const QList<Room>& rooms) {
    // An empty list gives 0 instead of dividing by zero.
    if (rooms.isEmpty())
        return 0;
    // Summing in 64 bits keeps a long list of rooms from overflowing.
    qint64 sum = 0;
    for (const Room& room : rooms)
        sum += room.volume;
    return int(std::lround(double(sum) / double(rooms.size())));
}

} // namespace

// The shown volume changes at once, and the value then goes to the group's own sender. The refusal
// callback re-reads the speaker when the last value sent failed and nothing newer waits.
void Household::setVolume(const SpeakerGroup& group, int volume) {
    changeGroup(
        group.id, [volume](SpeakerGroup& entry) { entry.volume = volume; }, ChangedValue::volume);
    // The coordinator's host is captured once, so every value this sender sends goes to the
    // coordinator as it stood at this call.
    const QString host = group.coordinator().host;
    // The guard lets the refusal callback notice a Household that has gone while a request was
    // still running.
    QPointer<Household> self(this);
    sender({SentValue::groupVolume, group.id})
        ->send(
            volume, [call = access_.call, host](int value) { return groupVolume(call, host, value); },
            [self, id = group.id, host] {
                if (self)
                    Tasks::detach(self->showSpeakerVolume(SentValue::groupVolume, id, host),
                                  "group volume after a refusal");
            });
}

// The room's shown volume is set, and the group's volume is then recomputed as the mean of
// entry.rooms. For example, if the rooms hold 40 and 31 after the change, the group shows 36.
void Household::setVolume(const Room& room, int volume) {
    changeRoom(
        room.id,
        [volume](SpeakerGroup& entry, Room& shown) {
            shown.volume = volume;
            entry.volume = meanVolume(entry.rooms);
        },
        ChangedValue::volume);
    // The room's volume key is stamped, so a showSpeakerVolume reading that started before this
    // call counts as outdated and is dropped.
    changes_.stamp({ChangedValue::roomVolume, room.id});
    QPointer<Household> self(this);
    sender({SentValue::roomVolume, room.id})
        ->send(
            volume,
            [call = access_.call, host = room.host](int value) { return roomVolume(call, host, value); },
            [self, id = room.id, host = room.host] {
                if (self)
                    Tasks::detach(self->showSpeakerVolume(SentValue::roomVolume, id, host),
                                  "room volume after a refusal");
            });
}

// Reads back the speaker's own volume after a refusal and shows it, unless a newer value was set
// or reported while the request was in flight.
QCoro::Task<void> Household::showSpeakerVolume(SentValue kind, QString id, QString host) {
    QPointer<Household> self(this);
    const bool room = kind == SentValue::roomVolume;
    const ChangeKey key{room ? ChangedValue::roomVolume : ChangedValue::volume, id};
    // The change counter is taken before the request, so changedSince can later tell whether
    // anything touched this key while the call was in flight.
    const quint64 changesBefore = changes_.changes();
    const SOAP::Arguments args = room
                                     ? SOAP::Arguments{{u"InstanceID"_s, u"0"_s}, {u"Channel"_s, u"Master"_s}}
                                     : SOAP::Arguments{{u"InstanceID"_s, u"0"_s}};
    std::optional<int> volume;
    try {
        const Fields reply =
            co_await access_.call(host, room ? Service::renderingControl : Service::groupRenderingControl,
                                  room ? u"GetVolume"_s : u"GetGroupVolume"_s, args);
        // A missing or non-decimal CurrentVolume leaves volume empty, and nothing is shown.
        volume = GroupStateRules::decimalInteger(reply.value(u"CurrentVolume"_s));
    } catch (const std::exception&) {
        // Unreadable now: the next refresh shows the speaker's value.
    }
    // A value set or reported meanwhile is newer than this reading.
    if (!self || !volume || changes_.changedSince(key, changesBefore))
        co_return;
    changes_.count(key);
    if (room)
        changeRoom(
            id,
            [value = *volume](SpeakerGroup& entry, Room& shown) {
                shown.volume = value;
                entry.volume = meanVolume(entry.rooms);
            },
            std::nullopt);
    else
        changeGroup(
            id, [value = *volume](SpeakerGroup& entry) { entry.volume = value; }, std::nullopt);
}

// The new state is the inverse of the group's shown flag, and it is applied to the group and to
// every room in it. One SetGroupMute then goes to the coordinator, without coalescing and without
// a read-back on failure.
void Household::toggleMute(const SpeakerGroup& group) {
    const bool mute = !group.muted;
    changeGroup(
        group.id,
        [mute](SpeakerGroup& entry) {
            entry.muted = mute;
            for (Room& room : entry.rooms)
                room.muted = mute;
        },
        ChangedValue::mute);
    // Each room's mute key is stamped from the caller's copy of the group, so earlier reports of
    // those rooms count as outdated.
    for (const Room& room : group.rooms)
        changes_.stamp({ChangedValue::roomMute, room.id});
    Tasks::detach(run([call = access_.call, host = group.coordinator().host, mute]() {
                      return send(call, host, Service::groupRenderingControl, u"SetGroupMute"_s,
                                  {{u"InstanceID"_s, u"0"_s}, {u"DesiredMute"_s, flag(mute)}});
                  }),
                  "group mute");
}

// Only this room's speaker is told, through its own rendering control.
void Household::toggleMute(const Room& room) {
    const bool mute = !room.muted;
    // The group's own flag stays: it follows when the speakers report it.
    changeRoom(
        room.id, [mute](SpeakerGroup&, Room& shown) { shown.muted = mute; }, std::nullopt);
    changes_.stamp({ChangedValue::roomMute, room.id});
    Tasks::detach(run([call = access_.call, host = room.host, mute]() {
                      return send(call, host, Service::renderingControl, u"SetMute"_s,
                                  {{u"InstanceID"_s, u"0"_s},
                                   {u"Channel"_s, u"Master"_s},
                                   {u"DesiredMute"_s, flag(mute)}});
                  }),
                  "room mute");
}
