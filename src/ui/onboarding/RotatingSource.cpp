/*
 * Finds which known music apps are installed and which icon each shows, and keeps that list and a
 * fixed fallback list for the whole run. It also picks the source that the label names at a given
 * clock by asking the source orbit, so that label and orbit stay in step.
 */
#include "ui/onboarding/RotatingSource.h"

#include "core/Texts.h"
#include "platform/DesktopEntries.h"
#include "platform/MusicAppCandidate.h"
#include "ui/onboarding/SourceOrbit.h"

#include <QDir>

namespace RotatingSource {

QList<Source> lookUp(const Applications& applications) {
    QList<Source> out;
    for (const MusicAppCandidate& candidate : MusicAppCandidate::all()) {
        // A candidate without ids could match nothing, so it is skipped before the lookup.
        if (candidate.ids.isEmpty())
            continue;
        const std::optional<DesktopApp> app = applications.find(candidate.ids);
        if (!app)
            continue;
        QIcon icon;
        // An absolute icon entry is loaded as a file and a bare name is resolved through the icon
        // theme; an empty entry leaves the icon null.
        if (!app->icon.isEmpty())
            icon = QDir::isAbsolutePath(app->icon) ? QIcon(app->icon) : QIcon::fromTheme(app->icon);
        out.append(Source{candidate.name, icon, {}});
    }
    return out;
}

const QList<Source>& installed() {
    // A static local, so the desktop entries are scanned only at the first call and an app
    // installed later is not listed during this run.
    static const QList<Source> sources = lookUp(DesktopEntries());
    return sources;
}

const QList<Source>& fallback() {
    static const QList<Source> entries{
        {L(QStringLiteral("Sonos-App")), {}, QStringLiteral("ci-speaker")},
        {QStringLiteral("Spotify"), {}, QStringLiteral("ci-play")},
        {QStringLiteral("AirPlay"), {}, QStringLiteral("ci-airplay-audio")},
    };
    return entries;
}

int index(double t, int count, bool reduceMotion) {
    // When count is 0, active() returns 0, which gives the 0 for an empty source list.
    return reduceMotion ? 0 : SourceOrbit{t, count, false}.active();
}

} // namespace RotatingSource
