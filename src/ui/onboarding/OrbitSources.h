#pragma once

#include "platform/Applications.h"

#include <QIcon>
#include <QList>
#include <QString>

// A music source of the music page: an installed app with its icon, or one of the fallback
// entries shown when none is installed (a name and one of the program's own icons).
struct OrbitSource {
    QString name;
    QIcon icon;         // the app's icon; null for a fallback entry
    QString bundleIcon; // the program's icon for a fallback entry ("ci-speaker", …)
};

namespace OrbitSources {

// The music apps installed here, in a fixed order, as the desktop entries describe them.
QList<OrbitSource> lookUp(const Applications& applications);
// lookUp() over the desktop entries, done once per run.
const QList<OrbitSource>& installed();
// The three entries named while no music app is installed; built once, at the first call.
const QList<OrbitSource>& fallback();

} // namespace OrbitSources
