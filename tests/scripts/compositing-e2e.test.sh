#!/usr/bin/env bash
# A compositing manager that starts and ends while the program runs, on a real X server (Xvfb)
# of its own with two simulated speakers on loopback. The program starts without one and paints
# the open panel's surface opaque. Another client then takes the compositor's selection: the
# program notices it at once (the panel stays open, nothing re-reads the selection) and the
# surface turns translucent - on this screen, which nothing composites, it reaches the screen
# darker than the opaque ground. Once that client ends, the program notices the compositor gone
# and the surface is opaque again. The volume display follows the same way: with the compositor
# its whole window is drawn (its transparent margin reaches this screen black); without it the
# window is cut to the card, and the coloured root shows around it.
#
# Runs in a network namespace of its own when it can make one.
# Usage: compositing-e2e.test.sh BUILD_DIR. Exit 77 (skipped) when a tool is missing.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

e2e_name=compositing-e2e
e2e_logs="state/tamber/tamber.log tamber.out holder.out"
e2e_tools="xdotool import convert display"
# shellcheck source=e2e-common.sh
. "$(dirname "$0")/e2e-common.sh"
holder="$build/tests/compositor-holder"
[ -x "$holder" ] || { echo "FAIL: $holder is missing"; exit 1; }
net=127.77.15

start_x
colour_root 42,157,143
start_bus
start_speakers "$net" 2
private_folders
onboarded_settings

"$tamber" >"$tmp/tamber.out" 2>&1 &
app=$!
pids+=("$app")
wait_for "the program to find no compositor" grep -qs "Compositing manager absent" "$app_log"

timeout 60 "$tamber" tamber://open >"$tmp/open.log" 2>&1 || fail "the second start with tamber://open did not hand over"
wait_for "the panel" sh -c "xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
panel=$(xdotool search --onlyvisible --name '^Tamber$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$panel")"

# The colour of a point in the surface's padding left of the tiles, halfway down.
surface() {
    import -window root "$tmp/screen.png" 2>/dev/null &&
        convert "$tmp/screen.png" -crop "1x1+$((X + 3))+$((Y + HEIGHT / 2))" -depth 8 \
            -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info:
}
# The opaque ground of the light or the dark scheme.
opaque() {
    case "$(surface)" in
    255,255,255 | 33,33,33) return 0 ;;
    *) return 1 ;;
    esac
}
# Translucent: drawn, but darker than either ground (white at 0.4 reaches the screen as 102).
translucent() {
    local colour red
    colour=$(surface) || return 1
    red=${colour%%,*}
    case "$colour" in
    255,255,255 | 33,33,33 | 0,0,0) return 1 ;;
    esac
    [ "$red" -lt 255 ]
}
wait_for "the opaque surface without a compositor" opaque

# --- A compositor starts: noticed while the panel stays open.
"$holder" >"$tmp/holder.out" 2>&1 &
holder_pid=$!
pids+=("$holder_pid")
wait_for "the compositor's selection" grep -q '^holding' "$tmp/holder.out"
wait_for "the program to see the compositor" grep -qs "Compositing manager started" "$app_log"
wait_for "the translucent surface with a compositor" translucent
echo "surface with a compositor: $(surface)"
# The volume display's window corner and its card's rounded corner.
volume_display_corners() {
    volume_display_shot "$tmp/hud.png"
    echo "$(pixel "$tmp/hud.png" $((X + 1)) $((Y + 1))) $(pixel "$tmp/hud.png" $((X + 31)) $((Y + 31)))"
}
corners=$(volume_display_corners)
[ "$corners" = "0,0,0 0,0,0" ] || fail "the volume display with a compositor: corners $corners, not the whole window"

# --- The compositor ends: noticed, and the surface is opaque again.
kill "$holder_pid"
wait_exit "$holder_pid" 2>/dev/null
wait_for "the program to see the compositor gone" grep -qs "Compositing manager ended" "$app_log"
wait_for "the opaque surface once the compositor is gone" opaque
echo "surface after the compositor: $(surface)"
corners=$(volume_display_corners)
[ "$corners" = "$root_colour $root_colour" ] ||
    fail "the volume display without a compositor: corners $corners, not the root's $root_colour"
[ "$(grep -c "Panel shown" "$app_log")" -eq 1 ] || fail "the panel was shown again"

kill -TERM "$app"
wait_exit "$app" || fail "the program did not end cleanly"
echo "PASS: compositor noticed as it started and ended; the panel's surface and the volume display followed"
