#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A music app the program offers to start: the name shown and the desktop file ids that install
// it, tried in order. The panel's shortcut pills and the onboarding's orbit of apps both look
// for these.
struct MusicAppCandidate {
    QString name;
    QStringList ids; // empty: no Linux app to look for

    // Every candidate, in the order of the panel's pills; the names pass through L() at the
    // first call.
    static const QList<MusicAppCandidate>& all();
};
