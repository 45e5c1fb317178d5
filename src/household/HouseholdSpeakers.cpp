/*
 * Reads the real speakers and turns their answers into the household's types: the topology reply
 * is fetched by SOAP, parsed and made into speaker groups, while group state, equalizer values and
 * models come from their own helpers. Failures travel as exception pointers, and the helpers here
 * rethrow them to sort them by type. That sorting gives the text the user sees, and tells apart a
 * host that gave no answer, one that answered forbidden, and a speaker error code such as "501".
 */
#include "household/GroupStateRules.h"
#include "household/Household.h"
#include "household/HouseholdTexts.h"
#include "protocol/Network.h"
#include "protocol/Service.h"
#include "protocol/Soap.h"
#include "protocol/SonosError.h"
#include "protocol/SpeakerModel.h"
#include "protocol/TopologyParser.h"
#include "protocol/TransportError.h"

#include <functional>
#include <type_traits>

using namespace Qt::StringLiterals;

// The household's reads from the real speakers.

QCoro::Task<std::optional<QString>> Household::zoneGroupState(QString host) {
    const Fields reply = co_await SOAP::call(host, Service::zoneGroupTopology, u"GetZoneGroupState"_s, {});
    const auto state = reply.constFind(u"ZoneGroupState"_s);
    // A reply without the field gives no value rather than an empty document, so callers can tell
    // a missing topology from an empty one.
    co_return state == reply.cend() ? std::nullopt : std::optional<QString>(*state);
}

QCoro::Task<QList<SpeakerGroup>> Household::readTopology(QString host) {
    const std::optional<QString> state = co_await zoneGroupState(std::move(host));
    co_return state ? groupsOf(*state) : QList<SpeakerGroup>();
}

QList<SpeakerGroup> Household::groupsOf(const QString& topology) {
    return groupsOf(TopologyParser::parse(topology));
}

QList<SpeakerGroup> Household::groupsOf(const QList<TopologyParser::Group>& topology) {
    QList<SpeakerGroup> groups;
    for (const TopologyParser::Group& raw : topology) {
        // A group with no members is dropped, so every returned group has at least one room.
        if (raw.members.isEmpty())
            continue;
        // Volume and mute start at zero and unmuted here; only a later poll fills them in.
        SpeakerGroup group{.id = raw.id, .coordinatorID = raw.coordinator, .rooms = {}};
        for (const TopologyParser::Member& member : raw.members)
            group.rooms.append(Room{
                .id = member.uuid, .name = member.name, .host = member.host, .volume = 0, .muted = false});
        groups.append(std::move(group));
    }
    return groups;
}

QCoro::Task<SpeakerGroup> Household::loadState(SpeakerGroup group) {
    co_return co_await GroupStatePoll::load(std::move(group), std::make_shared<PollHosts>());
}

QCoro::Task<std::optional<bool>> Household::eq(QString host, QString type) {
    co_return co_await GroupStatePoll::eq(nullptr, std::move(host), std::move(type));
}

std::optional<double> Household::seconds(const std::optional<QString>& text) {
    return GroupStateRules::seconds(text);
}

QString Household::failureText(std::exception_ptr failure) const {
    try {
        // With no failure nothing is rethrown and the plain unreachable text is returned, as it is
        // for an exception of any unlisted type.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const TransportError&) {
        // The VPN variant is chosen only when an interface list is available and reports a VPN as
        // active.
        const auto interfaces = access_.interfaces();
        return interfaces && Network::vpnActiveIn(*interfaces) ? HouseholdTexts::unreachableVpn()
                                                               : HouseholdTexts::unreachable();
    } catch (const SonosError& error) {
        // A speaker error that carries no description gives an empty text.
        return error.errorDescription.value_or(QString());
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return HouseholdTexts::unreachable();
}

namespace {
// What `read` makes of `failure` where it is an `Error`; nothing for any other failure, or none.
template <typename Error, typename Read>
auto readFailure(const std::exception_ptr& failure, Read read)
    -> std::optional<std::decay_t<std::invoke_result_t<Read, const Error&>>> {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const Error& error) {
        return std::invoke(read, error);
    } catch (...) {
    }
    return std::nullopt;
}
} // namespace

std::optional<QString> Household::speakerErrorCode(const std::exception_ptr& failure) {
    // The read yields the optional code wrapped in a second optional, and value_or(nullopt)
    // flattens the two, so a failure that is not a SonosError also gives no code.
    return readFailure<SonosError>(failure, &SonosError::code).value_or(std::nullopt);
}

bool Household::servesNothing(const std::exception_ptr& failure) {
    // A forbidden answer counts as serving nothing just as no answer does.
    return gaveNoAnswer(failure) || readFailure<SonosError>(failure, &SonosError::forbidden).value_or(false);
}

bool Household::gaveNoAnswer(const std::exception_ptr& failure) {
    // Only the type matters: any TransportError counts as no answer, whatever its code.
    return readFailure<TransportError>(failure, [](const TransportError&) { return true; }).has_value();
}

std::exception_ptr Household::unusableReply(const QString& host) {
    // Because this is a TransportError, failureText shows it as the unreachable text.
    return std::make_exception_ptr(
        TransportError(QNetworkReply::UnknownContentError, u"no usable topology from "_s + host));
}

QCoro::Task<std::optional<QString>> Household::modelOf(QString host) {
    co_return co_await SpeakerModel::fetch(host);
}
