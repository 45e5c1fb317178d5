#include "platform/MusicAppCandidate.h"

#include "core/Texts.h"

const QList<MusicAppCandidate>& MusicAppCandidate::all() {
    // Only Spotify has a Linux app; the other two have no desktop entry to look for and stay in
    // the table so that the order of the pills keeps its meaning.
    static const QList<MusicAppCandidate> table{
        {QStringLiteral("Sonos"), {}},
        {QStringLiteral("Spotify"),
         {QStringLiteral("spotify.desktop"), QStringLiteral("com.spotify.Client.desktop")}},
        {L(QStringLiteral("Musik")), {}},
    };
    return table;
}
