#!/usr/bin/env bash
# The system-health window end to end: the real program on its own X server (Xvfb) with a tray
# host (trayer) and no window manager, a private session bus, two simulated speakers on
# loopback and private XDG folders. A second start with "tamber://health" hands the URL over;
# the running instance shows one window titled "System health" ("Systemzustand" in German),
# 480 wide and centred on the screen, and runs a deep check (seen as a call of the trace tool,
# which is a stand-in here: no real trace ever runs). Ctrl+W closes the window; the next
# hand-over shows it again where it was. The window is kept as
# BUILD_DIR/artifacts/health/health-e2e.png.
#
# Usage: health-e2e.test.sh BUILD_DIR. Exit 77 (skipped) when a tool is missing.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

e2e_name=health-e2e
e2e_logs="tamber.log second.log sim.out trayer.log traces"
e2e_tools="trayer xdotool xwininfo import"
# shellcheck source=e2e-common.sh
. "$(dirname "$0")/e2e-common.sh"
net=127.77.29

start_x
start_bus
trayer --edge top --align right --widthtype request --height 28 --SetDockType true >"$tmp/trayer.log" 2>&1 &
pids+=($!)
wait_for "the tray host" sh -c 'xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"'

start_speakers "$net" 2
private_folders
onboarded_settings

# Stand-ins for the trace tools, found first on the PATH: the double-NAT test of a deep check
# calls one of them; they only note the call.
mkdir -p "$tmp/bin"
for tool in traceroute tracepath; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$tmp/traces" >"$tmp/bin/$tool"
    chmod +x "$tmp/bin/$tool"
done
export PATH="$tmp/bin:$PATH"

"$tamber" >"$tmp/tamber.log" 2>&1 &
app=$!
pids+=($app)
wait_for "the tray icon" sh -c "xdotool search --onlyvisible --class '^tamber\$' >/dev/null 2>&1"

health_window() {
    xdotool search --onlyvisible --name '^(System health|Systemzustand)$' 2>/dev/null
}

[ -z "$(health_window)" ] || fail "a health window shows before it was asked for"
"$tamber" tamber://health >"$tmp/second.log" 2>&1 || fail "the second start did not hand over"
wait_for "the health window" sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^(System health|Systemzustand)\$' 2>/dev/null)\" ]"
[ "$(health_window | wc -l)" -eq 1 ] || fail "more than one health window"
window=$(health_window)
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "health window at ${X},${Y} ${WIDTH}x${HEIGHT}"
[ "$WIDTH" -eq 480 ] || fail "the health window is $WIDTH wide"
centre=$((X + WIDTH / 2))
[ "$centre" -ge 638 ] && [ "$centre" -le 642 ] || fail "the health window is not centred ($centre)"
[ "$HEIGHT" -le 800 ] || fail "the health window is taller than the screen"
wait_for "the deep check's trace" test -s "$tmp/traces"
kill -0 "$app" 2>/dev/null || fail "the first instance ended"

mkdir -p "$build/artifacts/health"
# The picture only, once the check's report has had time to show; nothing is asserted on it.
sleep 1
import -window "$window" "$build/artifacts/health/health-e2e.png" || fail "no picture of the window"
# Grown to the report, the window still ends on the screen: its last rows stay reachable.
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "with the report at ${X},${Y} ${WIDTH}x${HEIGHT}"
[ $((Y + HEIGHT)) -le 800 ] || fail "the health window ends at $((Y + HEIGHT)), below the screen"
first="$X,$Y ${WIDTH}x$HEIGHT"

# Ctrl+W closes it; the next hand-over shows it again where it was, with a new deep check.
# No window manager here: the X server gives the focus as asked, and the key is typed into
# the focused window. (Sent to the window by its id, the server refused the event with
# BadWindow, and whether the key arrived, and how often, was left to chance.)
xdotool windowfocus "$window" 2>/dev/null || true
wait_for "the window to take the focus" sh -c "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = '$window' ]"
xdotool key ctrl+w
wait_for "the window to close" sh -c "[ -z \"\$(xdotool search --onlyvisible --name '^(System health|Systemzustand)\$' 2>/dev/null)\" ]"
traces=$(wc -l <"$tmp/traces")
"$tamber" tamber://health >>"$tmp/second.log" 2>&1 || fail "the third start did not hand over"
wait_for "the health window again" sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^(System health|Systemzustand)\$' 2>/dev/null)\" ]"
[ "$(health_window | wc -l)" -eq 1 ] || fail "more than one health window after reopening"
eval "$(xdotool getwindowgeometry --shell "$(health_window)")"
[ "$X,$Y ${WIDTH}x$HEIGHT" = "$first" ] || fail "the window came back at $X,$Y ${WIDTH}x$HEIGHT, not at $first"
wait_for "a second deep check" sh -c "[ \$(wc -l <'$tmp/traces') -gt $traces ]"

kill -TERM "$app"
wait "$app" || fail "the program did not end cleanly"
echo "PASS: tamber://health by a second start shows one centred health window and runs a deep check"
