#!/usr/bin/env bash
# The program's global keys on a real X server (Xvfb) of its own, with two simulated speakers
# on loopback that play together. Another client first holds the volume-up key: the program's
# grab of it is refused and retried every second. Once that client ends, the grab succeeds
# quietly (nobody asked for the keys: the panel stays closed), and a volume-up press sent with
# xdotool reaches the playing speaker as SetGroupVolume. The hot key Ctrl+Alt+S, pressed with
# xdotool, opens and closes the panel, also with Caps Lock on.
# The volume display comes up over a coloured root window: as nothing composites, the window is
# cut to its card, so the card's margin and rounded corners show the root's colour, not black,
# and the card itself is opaque. That screen is kept as
# BUILD_DIR/artifacts/keys-volume-display.png.
#
# Runs in a network namespace of its own when it can make one.
# Usage: keys-e2e.test.sh BUILD_DIR. Exit 77 (skipped) when a tool is missing.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

e2e_name=keys-e2e
e2e_logs="state/tamber/tamber.log tamber.out sim.out holder.out"
e2e_tools="xdotool import convert display"
# shellcheck source=e2e-common.sh
. "$(dirname "$0")/e2e-common.sh"
holder="$build/tests/key-holder"
[ -x "$holder" ] || { echo "FAIL: $holder is missing"; exit 1; }
net=127.77.14

start_x
colour_root 42,157,143 # a colour no part of the program draws
start_bus
start_speakers "$net" 2
private_folders
onboarded_settings

# --- Another client holds volume-up with any modifiers, as a desktop's media-key daemon does.
"$holder" 0x1008FF13 32768 >"$tmp/holder.out" 2>&1 &
holder_pid=$!
pids+=($holder_pid)
wait_for "the other client's grab" grep -q '^holding' "$tmp/holder.out"

"$tamber" >"$tmp/tamber.out" 2>&1 &
app=$!
pids+=($app)
wait_for "the refused grab" grep -q "volume keys are held by another program" "$app_log"
wait_for "the first refresh" grep -q "request $leader POST GetPositionInfo" "$tmp/sim.out"
panel_shown() {
    xdotool search --onlyvisible --name '^Tamber$' >/dev/null 2>&1
}
panel_shown && fail "the panel opened before the keys were granted"

# --- The other client ends: the next poll grabs the keys. Nobody asked for them, so the
# panel stays closed (it opens in the same step as the grab, or never).
kill "$holder_pid"
wait_exit "$holder_pid" 2>/dev/null
wait_for "the grab to succeed" grep -q "volume keys are free again" "$app_log"
grep -q "Panel shown" "$app_log" && fail "the keys coming free opened the panel"
panel_shown && fail "the keys coming free showed the panel"

# --- Volume up reaches the playing group's coordinator.
grep -q "request $leader POST SetGroupVolume" "$tmp/sim.out" && fail "a group volume was sent before any key"
xdotool key XF86AudioRaiseVolume
wait_for "SetGroupVolume at the leader" grep -q "request $leader POST SetGroupVolume" "$tmp/sim.out"

# --- The volume display over the coloured root: cut to its card, which is painted opaque.
shot="$build/artifacts/keys-volume-display.png"
mkdir -p "$build/artifacts"
volume_display_shot "$shot"
# The window is 316 × 108: a 260 × 52 card with corners of radius 20, 28 inside its edges.
[ "$WIDTH,$HEIGHT" = 316,108 ] || fail "the volume display measures $WIDTH × $HEIGHT"
left=$((X + 28)) top=$((Y + 28)) right=$((X + 28 + 259)) bottom=$((Y + 28 + 51)) middle=$((Y + 54))
for point in "$((X + 1)) $((Y + 1))" "$((X + 315)) $((Y + 107))" "$((left - 3)) $middle" \
    "$((right + 3)) $middle" "$((X + 158)) $((top - 3))" "$((X + 158)) $((bottom + 3))" \
    "$((left + 3)) $((top + 3))" "$((right - 3)) $((top + 3))" "$((left + 3)) $((bottom - 3))" \
    "$((right - 3)) $((bottom - 3))"; do
    # shellcheck disable=SC2086
    colour=$(pixel "$shot" $point)
    [ "$colour" = "$root_colour" ] || fail "around the card at $point: $colour instead of the root's $root_colour"
done
# The card's surface in its leading padding, left of the artwork: the window colour of the
# default light palette (239) taken 15 % towards white, opaque. Translucent, it would reach this
# screen darkened (227).
surface=$(pixel "$shot" $((left + 4)) $middle)
[ "$surface" = 241,241,241 ] || fail "the card's surface is $surface, not the opaque 241,241,241"
echo "volume display: root $root_colour around the card, surface $surface"

# --- The hot key opens the panel and closes it again at once.
xdotool key ctrl+alt+s
wait_for "the hot key to open the panel" panel_shown
xdotool key ctrl+alt+s
wait_for "the hot key to close the panel" sh -c "! xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
# Caps Lock on does not hide the hot key.
xdotool key Caps_Lock
xdotool key ctrl+alt+s
wait_for "the hot key to open the panel with Caps Lock on" panel_shown
xdotool key Caps_Lock
kill -0 "$app" 2>/dev/null || fail "the program ended"
kill -TERM "$app"
wait_exit "$app" || fail "the program did not end cleanly"
echo "PASS: refused grab retried and taken quietly, volume-up reached $leader as SetGroupVolume, hot key toggled the panel"
