/*
 * Builds the room list: a header with a caption, an optional preset menu and the "Alle" button,
 * above a column of RoomRow widgets kept in a hash by room id. reconcile() brings the rows in line
 * with the household's rooms, or with the group's own rooms when there is no household. It reuses
 * rows by id, moves a row in the layout only when its place changed, and deletes rows whose rooms
 * are gone. It then updates "Alle" and emits highlightMoved when the highlighted row changes. It
 * runs at construction, on setGroup, and whenever the household's groups or the keyboard focus
 * change.
 */
#include "ui/rooms/RoomList.h"

#include "core/Tasks.h"
#include "core/Texts.h"
#include "household/Household.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/OutsetItem.h"
#include "ui/kit/TextStyle.h"
#include "ui/rooms/InkLabel.h"
#include "ui/rooms/RoomRow.h"
#include "ui/rooms/TextButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

RoomList::RoomList(const SpeakerGroup& group, const RoomsEnvironment& environment,
                   PresetMenuFactory presetMenu, QWidget* parent)
    : QWidget(parent), group_(group), environment_(environment), presetMenu_(std::move(presetMenu)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(outset);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(new InkLabel(L(QStringLiteral("Speaker")), TextStyle::Caption, InkLevel::Secondary,
                                   this, QFont::Medium));
    header->addStretch(1);
    // The factory may be empty or may return null; either way the header carries no menu.
    if (presetMenu_) {
        menu_ = presetMenu_(group_, this);
        if (menu_)
            header->addWidget(menu_);
    }
    joinAll_ = new TextButton(L(QStringLiteral("Alle")), TextStyle::Caption, this);
    joinAll_->setObjectName(QStringLiteral("joinAll"));
    connect(joinAll_, &QAbstractButton::clicked, this, [this] {
        if (environment_.household)
            Tasks::detach(environment_.household->joinAll(), "join all rooms");
    });
    OutsetItem::add(header, joinAll_, joinAllOutset);
    column->addLayout(header);

    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(4);
    column->addLayout(rowsLayout_);
    column->addStretch(1);

    // Group changes can alter membership and the rows' values, and focus moves can change which
    // row is highlighted, so both redo the whole list.
    if (environment_.household)
        connect(environment_.household, &Household::groupsChanged, this, &RoomList::reconcile);
    if (environment_.focus)
        connect(environment_.focus, &KeyboardFocus::changed, this, &RoomList::reconcile);
    reconcile();
}

void RoomList::setGroup(const SpeakerGroup& group) {
    group_ = group;
    reconcile();
}

// Walks the layout rather than the hash, so the rows come back in list order; items without a
// RoomRow widget are skipped.
QList<RoomRow*> RoomList::rows() const {
    QList<RoomRow*> out;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* rowWidget = qobject_cast<RoomRow*>(rowsLayout_->itemAt(i)->widget()))
            out.append(rowWidget);
    return out;
}

RoomRow* RoomList::highlightedRow() const {
    return highlighted_;
}

// With four rooms in the household and three in the group, 4 ≠ 3 and "Alle" is enabled; once all
// four play, it is disabled.
bool RoomList::joinAllEnabled() const {
    // Only the counts are compared: every listed room already plays in the group.
    return roomCount_ != group_.rooms.size();
}

RoomList::~RoomList() {
    // The rows go after this list's own parts: they must not call back into it.
    if (environment_.focus)
        disconnect(environment_.focus, nullptr, this, nullptr);
    // The rows are deleted by hand while they are still children, and the hash is emptied so no
    // deleted pointer stays reachable.
    qDeleteAll(rows_);
    rows_.clear();
}

void RoomList::reconcile() {
    // Without a household, only the group's own rooms are listed.
    const QList<Room> rooms = environment_.household ? environment_.household->allRooms() : group_.rooms;
    roomCount_ = int(rooms.size());
    const bool onFooter = environment_.focus && environment_.focus->onFooter();
    // A row counts as focused only while the focus is off the footer and its index equals the
    // row's offset: index 2 highlights the third room.
    const std::optional<int> index = environment_.focus ? environment_.focus->index() : std::nullopt;

    QHash<QString, RoomRow*> kept;
    RoomRow* highlighted = nullptr;
    for (int offset = 0; offset < rooms.size(); ++offset) {
        Room room = rooms[offset];
        // A room of the group shows the group's copy of its volume and mute state.
        for (const Room& member : group_.rooms)
            if (member.id == room.id)
                room = member;
        const bool focused = !onFooter && index == offset;
        // Taking the row out of the old hash leaves only the rows of rooms no longer listed
        // behind.
        RoomRow* rowWidget = rows_.take(room.id);
        if (rowWidget)
            rowWidget->show(room, group_, focused);
        else
            rowWidget = new RoomRow(room, group_, focused, environment_, this);
        kept.insert(room.id, rowWidget);
        if (focused)
            highlighted = rowWidget;
        // Moves an existing row only when its place changed.
        if (rowsLayout_->indexOf(rowWidget) != offset) {
            rowsLayout_->removeWidget(rowWidget);
            // A row that is new has no index yet (-1), so it always takes this path. Each row is
            // wrapped in an OutsetItem so its capsule can reach past the column.
            rowsLayout_->insertItem(offset, new OutsetItem(rowWidget, rowOutset));
        }
    }
    // The rows are told before the gone ones go: a row going may change the keyboard focus,
    // which reconciles again.
    rows_.swap(kept);
    // After the swap, kept holds the leftovers of the old hash, which are the rows whose rooms are
    // gone.
    for (RoomRow* gone : std::as_const(kept))
        delete gone;

    // While disabled, "Alle" rests in tertiary ink and its hover is turned off.
    const bool enabled = joinAllEnabled();
    joinAll_->setEnabled(enabled);
    joinAll_->setHover({.tooltip = std::nullopt,
                        .alignment = Qt::AlignHCenter,
                        .padding = 6,
                        .shape = HoverShape::Capsule,
                        .rest = enabled ? InkLevel::Primary : InkLevel::Tertiary,
                        .chrome = true,
                        .enabled = enabled,
                        .above = false});

    // Told once the rows stand in their final places.
    if (highlighted != highlighted_) {
        highlighted_ = highlighted;
        emit highlightMoved(highlighted);
    }
}
