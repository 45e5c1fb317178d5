/*
 * Turns one key press and the panel state it meets into an Outcome: whether the key is consumed,
 * an action with its integer value, and the focus that follows. pressOf reads the physical key
 * from the native scan code, or from Qt's key when there is none. decide then routes the press by
 * priority: recording, editing, Ctrl chords, Escape, onboarding, and last the expanded footer, the
 * collapsed footer or the room list. Each handler copies the incoming focus, edits the copy and
 * returns it inside the Outcome, so the given State is never changed.
 */
#include "app/PanelKeyMap.h"

#include <QKeyEvent>

#include <algorithm>

namespace {
using Key = PanelKeyMap::Key;
using Action = PanelKeyMap::Action;
using Outcome = PanelKeyMap::Outcome;

// The defaults give a consumed key with no action, carrying whatever focus it is handed.
Outcome taken(const PanelKeyMap::Focus& focus, Action action = Action::none, int value = 0) {
    return Outcome{true, action, value, focus};
}

Outcome passed(const PanelKeyMap::Focus& focus) {
    return Outcome{false, Action::none, 0, focus};
}

// The same outcome, its focus change shown at once.
Outcome still(Outcome outcome) {
    outcome.animated = false;
    return outcome;
}

bool isActivate(Key key) {
    return key == Key::returnKey || key == Key::enter;
}

// Relies on digit1 to digit9 being consecutive in Key: digit1 gives 0, digit9 gives 8, and any
// other key gives -1.
int digitIndex(Key key) {
    if (key < Key::digit1 || key > Key::digit9)
        return -1;
    return int(key) - int(Key::digit1);
}

// Collapsing the settings section always leaves its rows.
void setShortcutsOpen(PanelKeyMap::Focus& focus, bool open) {
    focus.shortcutsOpen = open;
    if (!open)
        focus.footerRow.reset();
}
} // namespace

PanelKeyMap::Key PanelKeyMap::fromKeyCode(quint32 keyCode) {
    switch (keyCode) {
    case 9:
        return Key::escape;
    case 36:
        return Key::returnKey;
    case 104:
        return Key::enter;
    case 65:
        return Key::space;
    case 23:
        return Key::tab;
    case 113:
        return Key::left;
    case 114:
        return Key::right;
    case 116:
        return Key::down;
    case 111:
        return Key::up;
    case 38:
        return Key::a;
    case 45:
        return Key::k;
    case 21:
        return Key::equals;
    case 20:
        return Key::minus;
    default:
        break;
    }
    // Codes the switch does not name are checked as the digit row: codes 10 to 18 give digit1 to
    // digit9, so 12 gives digit3.
    if (keyCode >= 10 && keyCode <= 18)
        return Key(int(Key::digit1) + int(keyCode - 10));
    return Key::other;
}

PanelKeyMap::Key PanelKeyMap::fromQtKey(int key) {
    switch (key) {
    case Qt::Key_Escape:
        return Key::escape;
    case Qt::Key_Return:
        return Key::returnKey;
    case Qt::Key_Enter:
        return Key::enter;
    case Qt::Key_Space:
        return Key::space;
    case Qt::Key_Tab:
    // Backtab also maps to tab, and pressOf sets shift for it, so Shift-Tab still reaches
    // selectGroup with -1.
    case Qt::Key_Backtab:
        return Key::tab;
    case Qt::Key_Left:
        return Key::left;
    case Qt::Key_Right:
        return Key::right;
    case Qt::Key_Down:
        return Key::down;
    case Qt::Key_Up:
        return Key::up;
    case Qt::Key_A:
        return Key::a;
    case Qt::Key_K:
        return Key::k;
    case Qt::Key_Equal:
        return Key::equals;
    case Qt::Key_Minus:
        return Key::minus;
    default:
        break;
    }
    // Relies on Qt::Key_1 to Qt::Key_9 being consecutive, so Key_4 gives digit4.
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return Key(int(Key::digit1) + (key - Qt::Key_1));
    return Key::other;
}

PanelKeyMap::Press PanelKeyMap::pressOf(const QKeyEvent& event) {
    Press press;
    // A scan code of 0 means the event carries none, so Qt's key decides instead.
    const quint32 code = event.nativeScanCode();
    press.key = code != 0 ? fromKeyCode(code) : fromQtKey(event.key());
    press.command = event.modifiers() & Qt::ControlModifier;
    // Backtab is what Shift-Tab arrives as.
    press.shift = (event.modifiers() & Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    // Only keys in the printable ASCII range carry a character; Qt names letter keys in upper
    // case, so the lowering makes Ctrl-Q yield "q".
    if (event.key() >= Qt::Key_Space && event.key() <= Qt::Key_AsciiTilde)
        press.character = QChar(event.key()).toLower();
    return press;
}

PanelKeyMap::Outcome PanelKeyMap::decide(const Press& press, const State& state) {
    Focus focus = state.focus;
    // Recording takes every key, even with Ctrl: Escape stops it, and any other key gives record.
    if (state.recording)
        return taken(focus, press.key == Key::escape ? Action::stopRecording : Action::record);
    // While a name is edited nothing is taken, not even Escape or a Ctrl chord.
    if (state.editing)
        return passed(focus);
    // A Ctrl chord that command() does not know is passed; it never falls through to the plain-key
    // handlers below.
    if (press.command) {
        if (auto outcome = command(press, state))
            return *outcome;
        return passed(focus);
    }
    if (press.key == Key::escape) {
        // Escape first collapses an open settings section and keeps the panel shown; only a later
        // Escape hides it.
        if (!focus.shortcutsOpen)
            return taken(focus, Action::hideNow);
        setShortcutsOpen(focus, false);
        return taken(focus);
    }
    if (!state.onboarded)
        return onboarding(press, state);
    // Without an active group every plain key other than Escape is passed.
    if (!state.hasGroup)
        return passed(focus);
    if (focus.onFooter && focus.shortcutsOpen)
        return expandedFooter(press, state);
    if (focus.onFooter)
        return collapsedFooter(press, state);
    return roomList(press, state);
}

std::optional<PanelKeyMap::Outcome> PanelKeyMap::command(const Press& press, const State& state) {
    Focus focus = state.focus;
    if (press.character == QStringLiteral("q"))
        return taken(focus, Action::quit);
    // Ctrl-comma opens the settings and moves the focus onto the footer without animation; as
    // command() runs before the onboarding check, it works during onboarding too.
    if (press.character == QStringLiteral(",")) {
        focus.shortcutsOpen = true;
        focus.onFooter = true;
        return still(taken(focus));
    }
    // Ctrl-Left and Ctrl-Right skip only once onboarded with a group; otherwise nullopt is
    // returned and decide passes the key.
    if ((press.key == Key::left || press.key == Key::right) && state.onboarded && state.hasGroup)
        return taken(focus, Action::skip, press.key == Key::right ? 1 : 0);
    return std::nullopt;
}

PanelKeyMap::Outcome PanelKeyMap::onboarding(const Press& press, const State& state) {
    Focus focus = state.focus;
    if (press.key == Key::left) {
        // The page never drops below 0, and Left on page 0 is still taken.
        focus.onboardingPage = std::max(focus.onboardingPage - 1, 0);
    } else if (press.key == Key::right || isActivate(press.key)) {
        // Pages 0 to 2 step forward (2 becomes 3); from page 3 on, a forward key finishes
        // onboarding and leaves the page number as it is.
        if (focus.onboardingPage > 2)
            return still(taken(focus, Action::finishOnboarding));
        focus.onboardingPage += 1;
    }
    return still(taken(focus));
}

PanelKeyMap::Outcome PanelKeyMap::expandedFooter(const Press& press, const State& state) {
    Focus focus = state.focus;
    // A row outside the known ones counts as the section's header (-1).
    int row = focus.footerRow.value_or(-1);
    // An empty row and a row past lastFooterRow both read as the header, so Down from either goes
    // to row 0.
    if (row > lastFooterRow)
        row = -1;
    switch (press.key) {
    case Key::left:
    case Key::right:
        if (row == 0)
            focus.hintsOpen = press.key == Key::right;
        break;
    case Key::down:
        // Down stops at the last row (4) instead of wrapping.
        focus.footerRow = std::min(row + 1, lastFooterRow);
        break;
    case Key::up:
        // Up climbs row by row to the header, with row 0 reaching it by clearing footerRow; from
        // the header it leaves the footer and keeps the section open.
        if (row < 0)
            focus.onFooter = false;
        else if (row == 0)
            focus.footerRow.reset();
        else
            focus.footerRow = row - 1;
        break;
    case Key::returnKey:
    case Key::enter:
    case Key::space:
        // Activating the header collapses the section, which also clears the row.
        if (row < 0) {
            setShortcutsOpen(focus, false);
            break;
        }
        // The row's outcome is returned directly, its focus copied from the state rather than from
        // the local edits above.
        return footerRowAction(state, row);
    case Key::k:
        focus.hintsOpen = !focus.hintsOpen;
        break;
    default:
        break;
    }
    return taken(focus);
}

PanelKeyMap::Outcome PanelKeyMap::footerRowAction(const State& state, int row) {
    Focus focus = state.focus;
    switch (row) {
    case 0:
        focus.hintsOpen = !focus.hintsOpen;
        return taken(focus);
    case 1:
        // Rows 1 and 2 are still consumed when global keys are unavailable, but they start
        // nothing.
        return taken(focus, state.keysAvailable ? Action::startRecording : Action::none);
    case 2:
        return taken(focus, state.keysAvailable ? Action::toggleVolumeKeys : Action::none);
    case 3:
        return taken(focus, Action::toggleLogin);
    case 4:
        return taken(focus, Action::openHealth);
    default:
        return taken(focus);
    }
}

PanelKeyMap::Outcome PanelKeyMap::collapsedFooter(const Press& press, const State& state) {
    Focus focus = state.focus;
    switch (press.key) {
    case Key::up:
        focus.onFooter = false;
        return taken(focus);
    case Key::returnKey:
    case Key::enter:
        // Return opens the section with no row chosen, which leaves the focus on its header.
        focus.shortcutsOpen = true;
        return taken(focus);
    case Key::space:
        return taken(focus, Action::togglePlay);
    case Key::a:
        return taken(focus, Action::joinAll);
    case Key::k:
        // K opens the section and toggles the hints in the same step.
        focus.shortcutsOpen = true;
        focus.hintsOpen = !focus.hintsOpen;
        return taken(focus);
    default:
        // Any other key is consumed and changes nothing.
        return taken(focus);
    }
}

PanelKeyMap::Outcome PanelKeyMap::roomList(const Press& press, const State& state) {
    Focus focus = state.focus;
    switch (press.key) {
    case Key::up:
        // Up from the first room, or with no room focused, leaves no room focused.
        if (!focus.index || *focus.index <= 0)
            focus.index.reset();
        else
            focus.index = *focus.index - 1;
        return taken(focus);
    case Key::down: {
        // With no room focused, Down goes to room 0; past the last room (roomCount - 1) it moves
        // onto the footer and keeps the index, so with roomCount 0 it goes straight to the footer.
        const int next = focus.index.value_or(-1) + 1;
        if (next >= state.roomCount)
            focus.onFooter = true;
        else
            focus.index = next;
        return taken(focus);
    }
    case Key::space:
        return taken(focus, Action::togglePlay);
    case Key::right:
    case Key::equals:
        return volume(press, state, +1);
    case Key::left:
    case Key::minus:
        return volume(press, state, -1);
    case Key::returnKey:
    case Key::enter:
        // Return with no focused room is taken without an action; otherwise it flips membership, a
        // member giving 0 (leave) and any other room 1 (join).
        if (!state.focusedIsMember)
            return taken(focus);
        return taken(focus, Action::setMember, *state.focusedIsMember ? 0 : 1);
    case Key::a:
        return taken(focus, Action::joinAll);
    case Key::tab:
        return taken(focus, Action::selectGroup, press.shift ? -1 : +1);
    default:
        break;
    }
    // Digits apply presets by position, and a digit past presetCount is still taken: with 3
    // presets, key 4 gives index 3 and no action.
    const int preset = digitIndex(press.key);
    if (preset >= 0 && preset < state.presetCount)
        return taken(focus, Action::applyPreset, preset);
    return taken(focus);
}

PanelKeyMap::Outcome PanelKeyMap::volume(const Press& press, const State& state, int direction) {
    // Shift picks the fine step of 1 instead of 4, signed by direction.
    const int step = (press.shift ? stepFine : stepNormal) * direction;
    // With no room focused the group volume moves: 98 plus 4 clamps to 100, and 2 minus 4 clamps
    // to 0.
    if (!state.focusedIsMember)
        return taken(state.focus, Action::groupVolume, std::clamp(state.groupVolume + step, 0, 100));
    // A focused room outside the active group is taken without a change of volume.
    if (!*state.focusedIsMember)
        return taken(state.focus);
    return taken(state.focus, Action::roomVolume, std::clamp(state.focusedRoomVolume + step, 0, 100));
}
