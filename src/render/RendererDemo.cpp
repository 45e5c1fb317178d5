/*
 * Builds the demo household the renderer draws: six fixed rooms, their model names, and three sets
 * of speaker groups. The sets are all rooms stopped, one group playing with the rest stopped, and
 * that group playing from the TV. Groups take their dates from Clock::now() and
 * RenderMode::epoch(), which in render mode are the same fixed instant, so every picture shows the
 * same moment.
 */
#include "core/Clock.h"
#include "core/RenderMode.h"
#include "render/Renderer.h"

namespace {

// A room without a host, never muted.
Room demoRoom(const char16_t* id, const char16_t* name, int volume) {
    return Room{.id = QString::fromUtf16(id),
                .name = QString::fromUtf16(name),
                .host = {},
                .volume = volume,
                .muted = false};
}

SpeakerGroup stopped(const Room& room, int volume) {
    const QDateTime now = Clock::now();
    SpeakerGroup group;
    // Each stopped group is named after its room, e.g. "G-R3". That room alone is its coordinator
    // and member, and the group has no track.
    group.id = QStringLiteral("G-") + room.id;
    group.coordinatorID = room.id;
    group.rooms = {room};
    group.state = QStringLiteral("STOPPED");
    group.canSkip = true;
    group.hasTrack = false;
    group.volume = volume;
    group.position = 0;
    group.positionAt = now;
    group.sleepAt = now;
    return group;
}

} // namespace

const QList<Room>& Renderer::rooms() {
    // Built once on the first call and shared by every later call.
    static const QList<Room> all{
        demoRoom(u"R1", u"Living Room", 32), demoRoom(u"R2", u"Kitchen", 24),
        demoRoom(u"R3", u"Bathroom", 18),    demoRoom(u"R4", u"Bedroom", 12),
        demoRoom(u"R5", u"Study", 20),       demoRoom(u"R6", u"Terrace", 28),
    };
    return all;
}

// Maps each room id to the model name the household shows for it.
const QMap<QString, QString>& Renderer::models() {
    static const QMap<QString, QString> all{
        {QStringLiteral("R1"), QStringLiteral("Arc")},    {QStringLiteral("R2"), QStringLiteral("Era 100")},
        {QStringLiteral("R3"), QStringLiteral("One SL")}, {QStringLiteral("R4"), QStringLiteral("Era 100")},
        {QStringLiteral("R5"), QStringLiteral("Five")},   {QStringLiteral("R6"), QStringLiteral("Move")},
    };
    return all;
}

QList<SpeakerGroup> Renderer::idle() {
    QList<SpeakerGroup> groups;
    // One stopped group per room, at the room's own volume.
    for (const Room& room : rooms())
        groups.append(stopped(room, room.volume));
    return groups;
}

QList<SpeakerGroup> Renderer::playing(double duration) {
    const QList<Room>& all = rooms();
    SpeakerGroup group;
    group.id = QStringLiteral("G1");
    group.coordinatorID = QStringLiteral("R1");
    // The first two rooms play together in group G1 at volume 28, 71 s into the track as of the
    // epoch. The other four rooms stay as stopped groups at volume 0, so there are five groups in
    // all.
    group.rooms = {all[0], all[1]};
    group.state = QStringLiteral("PLAYING");
    group.title = QStringLiteral("Late Summer");
    group.artist = QStringLiteral("The Quiet Rooms");
    group.artURL = QUrl(QStringLiteral("tamber-demo://art"));
    group.canSkip = true;
    group.hasTrack = true;
    group.volume = 28;
    group.position = 71.0;
    group.positionAt = RenderMode::epoch();
    group.duration = duration;
    group.sleepAt = Clock::now();
    QList<SpeakerGroup> groups{group};
    for (qsizetype i = 2; i < all.size(); ++i)
        groups.append(stopped(all[i], 0));
    return groups;
}

QList<SpeakerGroup> Renderer::tv() {
    QList<SpeakerGroup> groups = playing(214.0);
    SpeakerGroup& group = groups[0];
    // TV playback has no skip, duration or art; the second room of the playing group is muted.
    group.viaTV = true;
    group.canSkip = false;
    group.duration.reset();
    group.artURL.reset();
    group.tvFormat = 33554434;
    group.nightMode = true;
    group.speechBoost = false;
    group.rooms[1].muted = true;
    return groups;
}
