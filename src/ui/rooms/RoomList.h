#pragma once

#include "household/SpeakerGroup.h"
#include "ui/rooms/RoomsEnvironment.h"

#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

class PressableButton;
class QVBoxLayout;
class RoomRow;

// The rooms of the household with membership, volume and sound controls for the active group,
// keyed by room id: rows survive reordering and updates in place. Its header row holds the
// room-preset menu of the list's group, made by `presetMenu` (the panel owns that menu).
class RoomList : public QWidget {
    Q_OBJECT
public:
    using PresetMenuFactory = std::function<QWidget*(const SpeakerGroup& group, QWidget* parent)>;

    // The rows' capsules reach 5 points beyond the list's column on both sides and "Alle"'s
    // hover capsule 8 on the right: the list widget takes that room around its column (place it
    // with this outset, e.g. through OutsetItem).
    static constexpr QMargins outset{5, 0, 8, 0};
    static constexpr QMargins rowOutset{5, 0, 5, 0};
    static constexpr QMargins joinAllOutset{0, 0, 8, 0};

    RoomList(const SpeakerGroup& group, const RoomsEnvironment& environment, PresetMenuFactory presetMenu,
             QWidget* parent = nullptr);
    ~RoomList() override;

    // The active group changed (another group, or new values of the same one).
    void setGroup(const SpeakerGroup& group);
    const SpeakerGroup& group() const { return group_; }

    // The rows in list order, and the row of a room id (null when not listed).
    QList<RoomRow*> rows() const;
    RoomRow* row(const QString& roomID) const { return rows_.value(roomID); }
    // "Alle" is offered only while some room is outside the group.
    bool joinAllEnabled() const;
    // The row the keyboard highlights; null while no row is.
    RoomRow* highlightedRow() const;

signals:
    // The keyboard highlight came to another row, or left the rows (null): whatever shows part
    // of the list keeps that row in view.
    void highlightMoved(RoomRow* row);

private:
    void reconcile();

    SpeakerGroup group_;
    RoomsEnvironment environment_;
    PresetMenuFactory presetMenu_;
    QWidget* menu_ = nullptr;
    PressableButton* joinAll_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QHash<QString, RoomRow*> rows_;
    int roomCount_ = 0;
    QPointer<RoomRow> highlighted_;
};
