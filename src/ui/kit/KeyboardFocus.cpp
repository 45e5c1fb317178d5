/*
 * Setters of the panel's keyboard state. Each one stores its value and emits changed, even when
 * the value is the same as before, so views redraw from the getters after every call.
 */
#include "ui/kit/KeyboardFocus.h"

#include <algorithm>

void KeyboardFocus::setIndex(std::optional<int> index) {
    index_ = index;
    emit changed();
}

void KeyboardFocus::setOnFooter(bool on) {
    onFooter_ = on;
    emit changed();
}

void KeyboardFocus::setShortcutsOpen(bool open) {
    shortcutsOpen_ = open;
    // The row is dropped before the signal, so the one changed already shows the header
    // highlighted rather than a row of a collapsed section.
    if (!open)
        footerRow_.reset();
    emit changed();
}

void KeyboardFocus::setFooterRow(std::optional<int> row) {
    footerRow_ = row;
    emit changed();
}

void KeyboardFocus::setOnboardingPage(int page) {
    onboardingPage_ = page;
    emit changed();
}

void KeyboardFocus::setHintsOpen(bool open) {
    hintsOpen_ = open;
    emit changed();
}

void KeyboardFocus::holdPopover() {
    ++popoverHolds_;
    emit changed();
}

void KeyboardFocus::releasePopover() {
    // Floors at zero. A release without a hold leaves the count at 0, not -1, so the next hold
    // opens the flag.
    popoverHolds_ = std::max(0, popoverHolds_ - 1);
    emit changed();
}
