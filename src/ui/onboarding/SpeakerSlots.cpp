/*
 * Chooses which rooms take the discovery page's six slots, putting an overflow item in place of
 * the rest.
 */
#include "ui/onboarding/SpeakerSlots.h"

namespace SpeakerSlots {

QList<Item> visible(const QList<StageRoom>& rooms) {
    QList<Item> out;
    const bool overflow = rooms.size() > 6;
    // With seven rooms, five are listed and "+2" takes the sixth slot.
    const qsizetype shown = overflow ? 5 : rooms.size();
    out.reserve(shown + 1);
    for (qsizetype i = 0; i < shown; ++i)
        out.append(Item{rooms.at(i).id, rooms.at(i).name});
    if (overflow)
        out.append(Item{more, QStringLiteral("+%1").arg(rooms.size() - 5)});
    return out;
}

} // namespace SpeakerSlots
