#pragma once

#include "ui/rooms/RoomsEnvironment.h"

class LinkOpener;
class QWidget;
class SettingsStore;

// What the panel's views take from their surroundings: what the room views take, and the
// panel's own. Every pointer outlives the views it is given to. `health` and `support` may be
// null (render mode); `links` null means the desktop's own opener; `settings` may be null where
// no footer is shown; `onboarding` may be empty (an empty tile then).
struct PanelEnvironment : RoomsEnvironment {
    SettingsStore* store = nullptr; // the "onboarded" switch
    LinkOpener* links = nullptr;
    // Makes the first-run pages shown while "onboarded" is false; empty: an empty tile.
    std::function<QWidget*(QWidget* parent)> onboarding;

    const RoomsEnvironment& rooms() const { return *this; }
};
