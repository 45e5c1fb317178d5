#pragma once

#include "platform/Applications.h"

#include <QIcon>
#include <QList>
#include <QString>

// The rotating source label of the music page: a capsule that names the music sources in turn,
// in step with the source orbit, and the sources it names: the installed music apps with their
// icons, or, while none is installed, a fixed list of three drawn with the program's own icons.
namespace RotatingSource {

// One source: an installed app with its icon, or a fallback entry (a name and one of the
// program's own icons).
struct Source {
    QString name;
    QIcon icon;         // the app's icon; null for a fallback entry
    QString bundleIcon; // the program's icon for a fallback entry ("ci-speaker", …)
};

// The music apps installed here, in a fixed order, as the desktop entries describe them.
QList<Source> lookUp(const Applications& applications);
// lookUp() over the desktop entries, done once per run.
const QList<Source>& installed();
// The three entries named while no music app is installed; built once, at the first call.
const QList<Source>& fallback();
// The position named at `t` (seconds) among `count` sources: the orbit's active app, so that
// label and orbit agree; 0 with reduce motion or without sources.
int index(double t, int count, bool reduceMotion);

} // namespace RotatingSource
