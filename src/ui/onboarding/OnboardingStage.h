#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// One room as the stage shows it; `model` is the speaker model's name, "" when unknown.
struct StageRoom {
    QString id;
    QString name;
    QString model;
};

// The illustration above the texts of every onboarding page. For now it holds its place and
// draws nothing.
class OnboardingStage : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingStage(QWidget* parent = nullptr);
    void setPage(int page);
    void setRooms(const QList<StageRoom>& rooms);
    void setReduceMotion(bool reduce);
    // The hot key's label as HotKey::Shortcut::label() gives it, and whether it is being recorded.
    void setShortcut(const QString& label, bool recording);

    QSize sizeHint() const override { return {0, 150}; }

signals:
    // The hot-key button was clicked: start or stop recording a new shortcut.
    void recordRequested();
};
