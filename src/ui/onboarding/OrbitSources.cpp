#include "ui/onboarding/OrbitSources.h"

#include "core/Texts.h"
#include "platform/DesktopEntries.h"

#include <QDir>

namespace OrbitSources {

QList<OrbitSource> lookUp(const Applications& applications) {
    // The music apps with a Linux desktop entry; the same ids the panel's app shortcuts ask for.
    struct Candidate {
        QString name;
        QStringList ids;
    };
    static const QList<Candidate> candidates{
        {QStringLiteral("Spotify"),
         {QStringLiteral("spotify.desktop"), QStringLiteral("com.spotify.Client.desktop")}},
    };
    QList<OrbitSource> out;
    for (const Candidate& candidate : candidates) {
        const std::optional<DesktopApp> app = applications.find(candidate.ids);
        if (!app)
            continue;
        QIcon icon;
        if (!app->icon.isEmpty())
            icon = QDir::isAbsolutePath(app->icon) ? QIcon(app->icon) : QIcon::fromTheme(app->icon);
        out.append(OrbitSource{candidate.name, icon, {}});
    }
    return out;
}

const QList<OrbitSource>& installed() {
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
