#pragma once

#include "health/HealthReport.h"

#include <QList>
#include <QPair>
#include <QString>

// The six rows of this computer's own network facts in the health window, as label and value:
// connection, address, subnet, router, VPN and a second router.
namespace ComputerRows {

// "Kein Netzwerk" without an interface, else the cable, else Wi-Fi with its name when known.
QString connection(const MacNetwork& mac);
QList<QPair<QString, QString>> rows(const MacNetwork& mac);

} // namespace ComputerRows
