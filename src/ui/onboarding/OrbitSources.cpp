/*
 * Builds the music page's source list: each known music-app candidate that has ids and is found
 * among the given applications becomes an entry with its name and icon, while fixed fallback
 * entries carry one of the program's icon names instead.
 */
#include "ui/onboarding/OrbitSources.h"

#include "core/Texts.h"
#include "platform/DesktopEntries.h"
#include "platform/MusicAppCandidate.h"

#include <QDir>

namespace OrbitSources {

QList<OrbitSource> lookUp(const Applications& applications) {
    QList<OrbitSource> out;
    // The result keeps the order of MusicAppCandidate::all(), and candidates with no ids are
    // skipped.
    for (const MusicAppCandidate& candidate : MusicAppCandidate::all()) {
        if (candidate.ids.isEmpty())
            continue;
        const std::optional<DesktopApp> app = applications.find(candidate.ids);
        if (!app)
            continue;
        QIcon icon;
        // An absolute path is loaded as an icon file, any other name is looked up in the icon
        // theme, and an empty one leaves a null icon.
        if (!app->icon.isEmpty())
            icon = QDir::isAbsolutePath(app->icon) ? QIcon(app->icon) : QIcon::fromTheme(app->icon);
        out.append(OrbitSource{candidate.name, icon, {}});
    }
    return out;
}

const QList<OrbitSource>& installed() {
    // The function-local static runs the desktop-entry lookup only at the first call.
    static const QList<OrbitSource> sources = lookUp(DesktopEntries());
    return sources;
}

const QList<OrbitSource>& fallback() {
    static const QList<OrbitSource> entries{
        {L(QStringLiteral("Sonos-App")), {}, QStringLiteral("ci-speaker")},
        {QStringLiteral("Spotify"), {}, QStringLiteral("ci-play")},
        {QStringLiteral("AirPlay"), {}, QStringLiteral("ci-airplay-audio")},
    };
    return entries;
}

} // namespace OrbitSources
