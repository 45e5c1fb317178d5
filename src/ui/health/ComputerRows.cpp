/*
 * Turns this computer's network facts into localised label and value pairs, with a dash for any
 * fact that is not known.
 */
#include "ui/health/ComputerRows.h"

#include "core/Texts.h"

namespace ComputerRows {

namespace {
const QString dash = QStringLiteral("\u2013");
}

QString connection(const MacNetwork& mac) {
    // The checks go from no interface, to cable, to Wi-Fi, so a Wi-Fi link without a known name
    // shows just "WLAN".
    if (!mac.interface)
        return L(QStringLiteral("Kein Netzwerk"));
    if (!mac.wifi)
        return L(QStringLiteral("LAN-Kabel"));
    if (!mac.ssid)
        return L(QStringLiteral("WLAN"));
    return Texts::fill(L(QStringLiteral("WLAN „%@“")), {*mac.ssid});
}

QList<QPair<QString, QString>> rows(const MacNetwork& mac) {
    // doubleNAT has three states: unknown, yes or no.
    const QString secondRouter = !mac.doubleNAT   ? L(QStringLiteral("Nicht feststellbar"))
                                 : *mac.doubleNAT ? L(QStringLiteral("Ja"))
                                                  : L(QStringLiteral("Nein"));
    return {
        {L(QStringLiteral("Verbindung")), connection(mac)},
        {L(QStringLiteral("IP-Adresse")), mac.address.value_or(dash)},
        {L(QStringLiteral("Netz")), mac.subnet().value_or(dash)},
        {L(QStringLiteral("Router")), mac.gateway.value_or(dash)},
        {L(QStringLiteral("VPN")), mac.vpn ? L(QStringLiteral("Aktiv")) : L(QStringLiteral("Aus"))},
        {L(QStringLiteral("Zweiter Router")), secondRouter},
    };
}

} // namespace ComputerRows
