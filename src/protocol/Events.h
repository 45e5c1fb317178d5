#pragma once

#include "core/Clock.h"
#include "protocol/LeafParser.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class EventServer;

// The four evented services of a speaker.
enum class EventService { avTransport, groupRenderingControl, renderingControl, zoneGroupTopology };

QString rawValue(EventService service);                           // "MediaRenderer/AVTransport", ...
std::optional<EventService> eventServiceFrom(const QString& raw); // exact match only
QString eventPath(EventService service);                          // "/" + raw value + "/Event"

// What the subscriber needs to know of the household's groups: who coordinates, who plays.
struct SpeakerAddress {
    QString id;   // the speaker's UUID
    QString host; // its address
};
struct GroupAddresses {
    SpeakerAddress coordinator;
    QList<SpeakerAddress> rooms; // in the household's room order
};

// Keeps the speakers' GENA event subscriptions alive and hands every accepted NOTIFY, as
// flattened fields, to `onEvent` on the main thread.
//
// From the household's groups it derives the (speaker, service) pairs to watch (`sync`),
// subscribes each with a callback URL on its own event server, renews a subscription when fewer
// than 15 minutes are left, subscribes anew when this machine's address on the route to a speaker
// changed (checked every 30 s on the clock) and after a wake from sleep, and cancels what is no
// longer wanted. A subscription that failed is tried again after 1 s, then 2, 4 … s, at most
// after the 30 s of the maintenance. A speaker that moved to another address keeps the
// subscriptions it holds: its events are taken from the new address when they carry a SID of
// ours, and when the wanted targets move with it, the old subscriptions are cancelled at both
// addresses, also those given up at the old address before the household learnt of the move.
// One given up while its speaker may have kept it is cancelled where the target is subscribed
// anew, so that the speaker does not send every event twice.
// A target that keeps failing is logged as a warning once, and again once it is subscribed;
// every try goes to the log file. A speaker that answers a SUBSCRIBE with 403 serves nothing:
// none of its subscriptions counts any more, and each is tried again like a failed one.
// Everything here runs on the main thread; requests run in coroutines that resume there.
class Events : public QObject {
    Q_OBJECT
public:
    struct Target {
        QString uuid;
        QString host;
        EventService service;
        QString callbackPath() const; // "/" + uuid + "/" + raw service
        bool operator==(const Target&) const = default;
    };

    // One subscription a speaker granted.
    struct Subscription {
        QString sid;            // as the speaker gave it; empty when it gave none
        Clock::Instant expires; // monotonic time of the reply plus the granted seconds
        QString callbackIP;     // the address the subscription's callback URL carries
    };

    // What a successful SUBSCRIBE gave: the SID (empty when absent) and the granted seconds.
    struct Grant {
        QString sid;
        double seconds = 3600;
    };

    // This machine's IPv4 address on the route to a speaker, or nothing.
    using AddressLookup = std::function<std::optional<QString>(const QString& host)>;

    explicit Events(QObject* parent = nullptr);
    ~Events() override;

    std::function<void(const Target&, const Fields&)> onEvent;

    // Brings up the event server, the 30 s maintenance on the clock and the wake observation.
    // Does nothing while a server exists.
    void start();
    // Makes the wanted targets match `groups` and starts the subscriptions and cancellations
    // that follow; returns at once.
    void sync(const QList<GroupAddresses>& groups);
    // Ends maintenance and cancels every subscription, waiting at most 1.0 s for the speakers'
    // answers. The cancellations need nothing from the calling thread.
    void stop();
    // Every wanted target is subscribed and has delivered an event, and the server listens.
    bool healthy() const;
    // The speaker `uuid` may hold none of its subscriptions any more (it restarted, or it did
    // not answer for a while): cancels what is known of them and subscribes its wanted targets
    // afresh.
    void resubscribe(const QString& uuid);
    // The speaker `uuid` stopped answering (or refused what it used to grant): what it held may
    // be gone, so none of its subscriptions counts any more. Cancels what is known of them;
    // its targets are tried again after 1, 2, 4 … s, by the maintenance, or at once by
    // `resubscribe` when it is back.
    void dropSubscriptions(const QString& uuid);
    // The topology document as the speaker at `host` sends it with the first event of a
    // subscription of its own, made for this read and cancelled after it. Nothing when the
    // server does not listen, the speaker refuses or no event comes within the time-out. For
    // households whose topology the speakers no longer give as a control reply.
    QCoro::Task<std::optional<QString>> readTopology(QString host);

    // Event intake: a NOTIFY as the event server received it.
    void received(const QString& path, const QString& remote, const std::optional<QString>& sid,
                  const QByteArray& body);
    // Takes a NOTIFY that answers a pending topology read of `uuid`; false when none is pending.
    bool receivedTopologyRead(const QString& uuid, const QString& remote, const QByteArray& body);

signals:
    // A topology read of `readTopology` got its event (under its own path piece `token`).
    void topologyArrived(const QString& token);
    // The speaker `uuid` sent an event from `host`, not from the address it is wanted at, under
    // the SID of a subscription it holds, or of one given up while it kept it: it answers at
    // `host` now.
    void speakerMoved(const QString& uuid, const QString& host);

public:
    // Seam: the local address lookup (the real one is `localAddress`).
    void setAddressLookup(AddressLookup lookup) { lookup_ = std::move(lookup); }

    // Read-only views of the working state.
    const QSet<Target>& desired() const { return desired_; }
    const QHash<Target, Subscription>& active() const { return active_; }
    const QSet<Target>& inFlight() const { return inFlight_; }
    // Cancellations sent and not yet answered (nor given up).
    int cancelling() const { return cancelling_; }
    std::optional<quint16> port() const;

    // The local IPv4 address on the route to `host` (a dotted IPv4 address), found through a
    // datagram socket connected toward it; nothing leaves the machine. Nothing for any other
    // host text or when there is no route.
    static std::optional<QString> localAddress(const QString& host);
    // The fields of a NOTIFY body: its leaf elements, then the LastChange variables that the top
    // level lacks.
    static Fields flatten(const QByteArray& body);
    // The granted seconds of a TIMEOUT header value ("Second-1800"); 3600 when absent or when
    // the rest is not a finite, non-negative number; at most one day (86,400).
    static double grantedSeconds(const std::optional<QByteArray>& timeout);
    // One GENA request to the target's event URL with a 3.0 s time-out. Status 200 gives the
    // grant; another status throws SonosError ("<METHOD> HTTP <status>"); no answer throws
    // TransportError.
    static QCoro::Task<Grant> send(QByteArray method, Target target,
                                   QList<QPair<QByteArray, QByteArray>> headers);

signals:
    // The wanted targets, the subscriptions or their first events changed: healthy() may
    // answer otherwise now.
    void subscriptionsChanged();

private:
    void subscribe(const Target& target);
    void renew(const Target& target, const Subscription& subscription);
    void unsubscribe(const Target& target);
    void maintain();
    void resubscribeAll();
    void scheduleMaintenance();
    void retryLater(const Target& target);
    void dropRetry(const Target& target);
    std::optional<QString> lookup(const QString& host) const;
    QCoro::Task<> runSubscribe(Target target, QString callbackIP, quint16 port);
    QCoro::Task<> runRenew(Target target, Subscription subscription);
    // Sends the cancellation; the HTTP status of the answer, none where no answer came.
    static QCoro::Task<std::optional<int>> cancel(Target target, QString sid);
    // A cancellation nobody waits for, counted in `cancelling()` until it ends. A subscription
    // given up that the speaker ends is forgotten; with `heldHere` (sent where the target is
    // subscribed now), also one the speaker answers it does not know (412).
    void cancelLater(const Target& target, const QString& sid, const char* what, bool heldHere = false);
    QCoro::Task<> runCancel(Target target, QString sid, bool heldHere);
    void subscribed(const Target& target, const Grant& grant, const QString& callbackIP, quint16 port);
    void subscribeFailed(const Target& target, const QString& failure);
    // Cancels a subscription given up at `target` also where its speaker now is, or keeps it
    // in `leftBehind_` while the household knows of no other address.
    void cancelMoved(const Target& target, const Subscription& subscription, bool unknownThere = false);
    // Cancels `sid` at every other address where the household wants the target's speaker and
    // service; false when there is none.
    bool cancelAtNewAddress(const Target& target, const QString& sid);
    // Cancels, where `target` was just subscribed as `sid`, what was given up of the target's
    // speaker and service and is still kept in mind.
    void cancelGivenUpHere(const Target& target, const QString& sid);
    // The same for the subscription the target's speaker and service holds now, if any.
    void cancelGivenUpWhereHeld(const Target& target);
    // Cancels what was left behind at a speaker's new address once it is wanted there, and
    // forgets what has expired meanwhile.
    void cancelLeftBehind();
    // The subscription `sid` of the target's speaker and service was given up and is still
    // kept in mind: the speaker may hold it where it went.
    bool leftBehindWith(const Target& target, const QString& sid) const;
    // The target's subscription is `sid`.
    bool holds(const Target& target, const QString& sid) const;

    std::unique_ptr<EventServer> server_;
    QSet<Target> desired_;
    QHash<Target, Subscription> active_;
    QSet<Target> inFlight_;
    QSet<QString> seen_;
    int cancelling_ = 0;
    // Targets whose subscription failed: the pending retry and the wait before the one after.
    struct Retry {
        Clock::Id call = 0;
        std::chrono::milliseconds wait{0};
    };
    QHash<Target, Retry> retries_;
    // Subscriptions given up at an address where the speaker may no longer be (its renewal
    // failed, or it stopped answering) before the household learnt of another: the speaker
    // holds them where it went until they expire. The newest one of each target, until the
    // speaker confirms its cancellation where it was.
    struct LeftBehind {
        Target target;
        QString sid;
        Clock::Instant expires;
        bool unknownThere = false; // the speaker where it was given up answered it did not know it
    };
    QList<LeftBehind> leftBehind_;
    // The SIDs whose cancellations are under way, each with their number.
    QHash<QString, int> cancellingSids_;
    Clock::Id maintenance_ = 0;
    AddressLookup lookup_;
    // Topology reads under way: path piece -> (speaker host, the document once it came).
    struct TopologyRead {
        QString host;
        std::optional<QString> document;
    };
    QHash<QString, TopologyRead> topologyReads_;
    quint64 nextTopologyRead_ = 0;
};

size_t qHash(const Events::Target& target, size_t seed = 0);
