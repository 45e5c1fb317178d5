#pragma once

#include "ui/onboarding/OnboardingStage.h"

#include <QList>
#include <QString>

#include <array>

// The speakers of the discovery page: at most six labels, placed on six slots of an ellipse
// around the mark.
namespace SpeakerSlots {

struct Item {
    QString id;
    QString label;
    bool operator==(const Item&) const = default;
};

// The id of the item that stands for the rooms left out.
inline const QString more = QStringLiteral("more");

// Degrees from the positive x axis, y downward: left, right, upper left, upper right, lower
// left, lower right.
inline constexpr std::array<double, 6> angles{180, 0, -138, -42, 138, 42};

// Every room (id, name) when there are six or fewer; else the first five and "+N" for the rest.
QList<Item> visible(const QList<StageRoom>& rooms);

} // namespace SpeakerSlots
