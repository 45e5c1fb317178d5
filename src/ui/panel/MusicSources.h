#pragma once

#include "platform/Applications.h"
#include "platform/MusicAppCandidate.h"

#include <QIcon>
#include <QList>
#include <QWidget>

class QAbstractButton;

// One installed music app: its name as the panel shows it, its desktop entry and its icon.
struct MusicApp {
    QString name;
    DesktopApp entry;
    QIcon icon;
};

// The row of pills that open the installed music apps while nothing is loaded: one pill per app,
// sharing the row's width. The list of installed apps is looked up once per run (the onboarding
// pages show the same icons).
class MusicSources : public QWidget {
    Q_OBJECT
public:
    // The apps of the desktop entries, looked up on first use and kept until the program ends.
    explicit MusicSources(QWidget* parent = nullptr);
    // These apps, started through `launcher` (which outlives the view).
    MusicSources(QList<MusicApp> apps, Applications* launcher, QWidget* parent = nullptr);

    // The installed apps among `candidates`, in their order, with their icons.
    static QList<MusicApp> lookUp(const Applications& applications,
                                  const QList<MusicAppCandidate>& candidates);
    // lookUp() over the desktop entries, done once per run.
    static const QList<MusicApp>& installed();
    // The icon of a desktop entry: an absolute path is a file, anything else an icon theme name.
    // In render mode it is drawn once into 72 × 72 pixels shown at 18 × 18 points.
    static QIcon iconOf(const DesktopApp& entry);

    const QList<MusicApp>& apps() const { return apps_; }
    QList<QAbstractButton*> pills() const;

private:
    void build();

    QList<MusicApp> apps_;
    Applications* launcher_;
};
