#!/usr/bin/env bash
# The real program end to end: its own X server (Xvfb) with a tray host (trayer) and no window
# manager, a private D-Bus session bus, six simulated speakers on loopback and private XDG
# folders that hold an onboarded state with the speakers' hosts. Checks that a start without a
# display says it needs a graphical session, that the tray icon appears, that a click on it
# opens the panel below it, that the panel stays open when another X client takes the focus
# and closes on a click elsewhere (also when opened by URL), that "tamber://pause" through a second
# start reaches the playing speaker as Pause, that bad input is only logged, that a start
# facing a stopped instance gives up and says so, and that SIGTERM cancels every event
# subscription, and that the panel's surface is opaque without a compositor. The screen with
# the open panel is kept as
# BUILD_DIR/artifacts/shell-panel.png.
#
# Runs in a network namespace of its own (its own loopback) when it can make one; otherwise
# on the loopback addresses 127.77.13.x of the machine.
#
# Usage: shell-e2e.test.sh BUILD_DIR. Exit 77 (skipped) when a tool is missing.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

e2e_name=shell-e2e
e2e_logs="state/tamber/tamber.log tamber.out second.log hung.log sim.out trayer.log"
e2e_tools="trayer xdotool xwininfo import convert"
# shellcheck source=e2e-common.sh
. "$(dirname "$0")/e2e-common.sh"
net=127.77.13

start_x
start_bus
trayer --edge top --align right --widthtype request --height 28 --SetDockType true >"$tmp/trayer.log" 2>&1 &
pids+=($!)
wait_for "the tray host" sh -c 'xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"'

start_speakers "$net" 6
private_folders

# --- Render mode without a folder to draw into: the program says so and does nothing else.
TAMBER_RENDER= "$tamber" >"$tmp/render.out" 2>"$tmp/render.err" && fail "render mode exited with success"
grep -q "cannot make the folder" "$tmp/render.err" || fail "render mode did not explain itself"

# --- No display: the program says it needs a graphical session and fails, without the
# toolkit's abort.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tamber" >"$tmp/nodisplay.out" 2>"$tmp/nodisplay.err" ||
    status=$?
[ "$status" -eq 1 ] || fail "a start without a display ended with status $status"
grep -q "no graphical session" "$tmp/nodisplay.err" || fail "a start without a display did not say why"
grep -q "TAMBER_RENDER=<folder>" "$tmp/nodisplay.err" || fail "a start without a display did not name render mode"
grep -q "Reinstalling" "$tmp/nodisplay.err" && fail "the toolkit's abort reached the user"

# --- A settings file that does not parse: kept aside, the program starts with defaults.
printf '{"onboarded": tru' >"$XDG_CONFIG_HOME/tamber/settings.json"
QT_QPA_PLATFORM=offscreen "$tamber" >"$tmp/corrupt.log" 2>&1 &
corrupt=$!
pids+=($corrupt)
wait_for "the broken settings to be set aside" grep -q "does not parse" "$tmp/corrupt.log"
kill -TERM "$corrupt"
wait_exit "$corrupt" || fail "the program with broken settings did not end cleanly"
ls "$XDG_CONFIG_HOME/tamber/" | grep -q 'settings.json.corrupt-' || fail "the broken settings file was not kept"
grep -q '"onboarded": tru$' "$XDG_CONFIG_HOME"/tamber/settings.json.corrupt-* || fail "the broken file changed"
rm -f "$XDG_CONFIG_HOME"/tamber/settings.json*

# --- The real run. Its terminal shows warnings and errors only; $app_log has every line.
onboarded_settings
: >"$app_log"
"$tamber" >"$tmp/tamber.out" 2>&1 &
app=$!
pids+=($app)

icon_window() {
    xdotool search --onlyvisible --class '^tamber$' 2>/dev/null | head -n 1
}
wait_for "the tray icon" sh -c "xdotool search --onlyvisible --class '^tamber\$' >/dev/null 2>&1"
icon=$(icon_window)
eval "$(xdotool getwindowgeometry --shell "$icon")"
icon_x=$X icon_y=$Y icon_w=$WIDTH icon_h=$HEIGHT
echo "tray icon at ${icon_x},${icon_y} ${icon_w}x${icon_h}"

# The speakers are read and every subscription is held before the panel opens.
wait_for "the first refresh" grep -q "request $leader POST GetPositionInfo" "$tmp/sim.out"

xdotool mousemove $((icon_x + icon_w / 2)) $((icon_y + icon_h / 2)) click 1
wait_for "the panel" sh -c "xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
panel=$(xdotool search --onlyvisible --name '^Tamber$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$panel")"
echo "panel at ${X},${Y} ${WIDTH}x${HEIGHT}"
[ "$Y" -ge $((icon_y + icon_h)) ] || fail "the panel's top ($Y) is not below the icon's bottom ($((icon_y + icon_h)))"
[ "$WIDTH" -eq 360 ] || fail "the panel is $WIDTH wide"
centre=$((X + WIDTH / 2))
# Centred under the icon as far as the screen allows (8 points inside its right edge here).
[ $((X + WIDTH)) -le $((1280 - 8)) ] || fail "the panel reaches past the screen's edge"
[ "$centre" -le $((icon_x + icon_w / 2 + 1)) ] || fail "the panel lies right of the icon"
mkdir -p "$build/artifacts"
shot="$build/artifacts/shell-panel.png"
# The picture only: it shows the panel once its first frames are drawn; nothing is asserted on it.
sleep 0.5
import -window root "$shot" || fail "no screenshot"
# No compositor runs here: the surface must be painted opaque in the scheme's colours (a
# translucent one reaches the screen darkened, white at 0.4 as grey 102). The point lies in the
# surface's padding left of the tiles, halfway down.
surface=$(convert "$shot" -crop "1x1+$((X + 3))+$((Y + HEIGHT / 2))" -depth 8 \
    -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info:)
echo "panel surface: $surface"
case "$surface" in
255,255,255 | 33,33,33) ;;
*) fail "the panel's surface is $surface, not the opaque light (255,255,255) or dark (33,33,33) ground" ;;
esac
# The panel window's frame is outlined on the picture.
convert "$shot" -fill none -stroke '#ff5050' -draw "rectangle $X,$Y $((X + WIDTH - 1)),$((Y + HEIGHT - 1))" \
    "$shot" 2>/dev/null || true

panel_shown() {
    xdotool search --onlyvisible --name '^Tamber$' >/dev/null 2>&1
}
closes() {
    grep -c "Panel closed" "$app_log"
}
elsewhere() {
    grep -c "A click elsewhere closes the panel" "$app_log"
}

# Another X client takes the keyboard focus (as Alt-Tab would): the panel stays open. The
# pointer first leaves the tray icon, as a user's hand does, so that the icon's own click
# cannot be what keeps the panel open.
xdotool mousemove 300 600
tray_window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "panel": ("panel" "trayer").*/\1/p' | head -n 1)
[ -n "$tray_window" ] || fail "no trayer window to take the focus"
timeout 10 xdotool windowfocus --sync "$tray_window" || fail "the other client could not take the focus"
wait_for "the panel to notice the lost focus" grep -q "The panel lost the keyboard focus" "$app_log"
[ "$(closes)" -eq 0 ] || fail "the panel closed when it lost the focus"
panel_shown || fail "the panel is gone after losing the focus"

# A click elsewhere (on the bare screen, no window of any program) closes it with the fade.
xdotool mousemove 300 600 click 1
wait_for "a click elsewhere to close the panel" sh -c "! xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
[ "$(elsewhere)" -eq 1 ] || fail "the close was not the click monitor's"

# Opened again by the icon, a second click on the icon closes it: one toggle, the click
# monitor leaves the icon's click alone.
xdotool mousemove $((icon_x + icon_w / 2)) $((icon_y + icon_h / 2)) click 1
wait_for "the panel again" panel_shown
xdotool mousemove $((icon_x + icon_w / 2)) $((icon_y + icon_h / 2)) click 1
wait_for "the panel to close" sh -c "! xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
[ "$(elsewhere)" -eq 1 ] || fail "the click on the icon counted as a click elsewhere"

# Opened by a URL from a second start (nobody clicked): a click elsewhere closes it too.
timeout 60 "$tamber" tamber://open >"$tmp/open.log" 2>&1 || fail "the second start with tamber://open did not hand over"
wait_for "the panel opened by URL" panel_shown
xdotool mousemove 300 600 click 1
wait_for "a click elsewhere to close the URL's panel" sh -c "! xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
[ "$(elsewhere)" -eq 2 ] || fail "the panel opened by URL was not closed by the click monitor"

# --- A second start hands its URL over and ends; the playing group is paused.
timeout 60 "$tamber" tamber://pause >"$tmp/second.log" 2>&1 || fail "the second start did not hand over"
wait_for "Pause at the playing speaker" grep -q "request $leader POST Pause" "$tmp/sim.out"
kill -0 "$app" 2>/dev/null || fail "the first instance ended"

# --- Bad input: a hundred URLs that are not ours or carry bad arguments.
bad=()
for n in $(seq 25); do
    bad+=("http://example.invalid/$n" "TAMBER://play" "tamber://volume/loud$n" "tamber://preset/none$n")
done
timeout 60 "$tamber" "${bad[@]}" >"$tmp/bad.log" 2>&1 || fail "the start with a hundred URLs did not hand over"
wait_for "the ignored URLs in the log" sh -c "[ \$(grep -c 'preset ignored' '$app_log') -eq 25 ]"
[ "$(grep -c 'not a tamber:// URL' "$app_log")" -eq 50 ] || fail "foreign URLs were not all logged"
[ "$(grep -c 'volume ignored' "$app_log")" -eq 25 ] || fail "bad volume arguments were not all logged"
# The terminal shows none of these notices, nor any speaker's.
grep -qE "ignored|Subscribed" "$tmp/tamber.out" && fail "the terminal shows notices"
if grep -E "request [0-9.]+ POST (Play|SetGroupVolume|SetVolume)" "$tmp/sim.out"; then
    fail "bad input reached a speaker"
fi
kill -0 "$app" 2>/dev/null || fail "the first instance ended"

# --- A hung instance: a later start waits its limited time, then ends with a failure that
# names what it could not hand over.
kill -STOP "$app"
if timeout 60 "$tamber" tamber://pause >"$tmp/hung.log" 2>&1; then
    kill -CONT "$app"
    fail "a start reported success with the instance stopped"
fi
kill -CONT "$app"
grep -q "did not answer.*tamber://pause" "$tmp/hung.log" || fail "the start did not name what it could not hand over"

# --- SIGTERM: every subscription the speakers hold is cancelled before the program ends.
held_by_speakers() {
    sed -n 's/^subscriptions //p' "$tmp/sim.out" | tail -n 1
}
wait_for "the subscriptions" sh -c "[ \"\$(sed -n 's/^subscriptions //p' '$tmp/sim.out' | tail -n 1)\" -gt 0 ] &&
    [ \"\$(sed -n 's/^subscriptions //p' '$tmp/sim.out' | tail -n 1)\" -eq \"\$(grep -c 'events: Subscribed' '$app_log')\" ]"
held=$(held_by_speakers)
echo "subscriptions held: $held"
kill -TERM "$app"
wait_exit "$app"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status after SIGTERM"
wait_for "no subscription left" test "$(held_by_speakers)" = 0
unsubscribed=$(grep -c " UNSUBSCRIBE " "$tmp/sim.out")
[ "$unsubscribed" -eq "$held" ] || fail "$unsubscribed UNSUBSCRIBE requests for $held subscriptions"
echo "PASS: tray, panel under the icon, hand-over, bad input and $held subscriptions cancelled"
