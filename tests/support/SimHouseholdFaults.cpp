/*
 * Whole-speaker faults built only from the simulator's public calls. A reboot drops the host's
 * GENA subscriptions and then raises its BootSeq. A hang installs silence faults under each key in
 * `everyRequest`, and forbidding installs a 403 under the host's `anyRequest` key. Refusing
 * subscriptions changes only the host's GENA grant. The topology limit wraps whatever
 * GetZoneGroupState handler is installed when it is called. Every change stays in force until the
 * matching call turns it off.
 */
#include "SimHouseholdFaults.h"

#include "SimGena.h"

namespace sim {

namespace {

// Every request a speaker may get: the control actions (by name) and the event paths.
const QStringList everyRequest = {
    QStringLiteral("GetZoneGroupState"),
    QStringLiteral("GetTransportInfo"),
    QStringLiteral("GetPositionInfo"),
    QStringLiteral("GetRemainingSleepTimerDuration"),
    QStringLiteral("GetZoneInfo"),
    QStringLiteral("GetEQ"),
    QStringLiteral("GetGroupVolume"),
    QStringLiteral("GetGroupMute"),
    QStringLiteral("GetVolume"),
    QStringLiteral("GetMute"),
    QStringLiteral("/xml/device_description.xml"),
    QStringLiteral("/MediaRenderer/AVTransport/Event"),
    QStringLiteral("/MediaRenderer/GroupRenderingControl/Event"),
    QStringLiteral("/MediaRenderer/RenderingControl/Event"),
    QStringLiteral("/ZoneGroupTopology/Event"),
};

} // namespace

void reboot(SpeakerSimulator& simulator, const QString& host) {
    // Subscriptions are forgotten even when the household has no speaker at `host`; only the
    // BootSeq raise depends on finding it.
    simulator.gena().forgetAll(host);
    simulator.update([&](FakeHousehold& household) {
        if (FakeSpeaker* speaker = household.speakerByHost(host))
            ++speaker->bootSeq;
    });
}

void setHung(SpeakerSimulator& simulator, const QString& host, bool hung) {
    // Turning the hang off stores a default `Fault` under each key rather than removing it, and
    // `setFault` also drops any faults queued under that key.
    for (const QString& request : everyRequest)
        simulator.setFault(host, request, hung ? Fault::silence() : Fault{});
}

void setForbidding(SpeakerSimulator& simulator, const QString& host, bool forbidding) {
    // `takeFault` tries the host's action-specific key before `anyRequest`, so a fault already set
    // on one action of this host outranks this 403.
    simulator.setFault(host, anyRequest, forbidding ? Fault::httpStatus(403) : Fault{});
    if (forbidding)
        simulator.gena().forgetAll(host);
}

void setRefusingSubscriptions(SpeakerSimulator& simulator, const QString& host, bool refusing) {
    // When not refusing, a default grant replaces any earlier grant of this host, so its other
    // fields return to their defaults too.
    GenaGrant grant;
    if (refusing)
        grant.status = 403;
    simulator.gena().setGrant(host, grant);
}

void limitTopologyReply(SpeakerSimulator& simulator, int largest) {
    // Calling this again wraps the previous wrapper, so the reply fails as soon as any installed
    // limit is exceeded.
    const ActionHandler before =
        simulator.handler(Service::zoneGroupTopology, QStringLiteral("GetZoneGroupState"));
    simulator.setHandler(Service::zoneGroupTopology, QStringLiteral("GetZoneGroupState"),
                         [before, largest](ActionContext& context) {
                             // The count is of the whole household, not the asking speaker: with
                             // `largest` 3 and four speakers, every speaker answers with the 501
                             // fault.
                             if (context.household.speakers.size() > largest)
                                 return SoapReply::fault(QStringLiteral("501"));
                             return before(context);
                         });
}

} // namespace sim
