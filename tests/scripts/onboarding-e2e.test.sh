#!/usr/bin/env bash
# A first start end to end: its own X server (Xvfb) with a tray host (trayer) and no window
# manager, a private D-Bus session bus, no system bus and private XDG folders.
#   1. With an empty settings folder the panel opens by itself on the onboarding, and the
#      speaker search starts only after the panel is on screen (seen in the log).
#   2. Clicking next through the four pages and "Fertig" stores "onboarded" and the panel shows
#      the rooms; a second start remembers it and shows no onboarding.
# mDNS cannot reach the simulated speakers here (no system bus, no avahi), so for step 2 the
# household is the one a first run against the speakers stored (its last groups), with the
# onboarding not yet done and no known host: the rooms then come from the store, as they would
# come from the search. The screens are kept under BUILD_DIR/artifacts/onboarding/.
#
# Usage: onboarding-e2e.test.sh BUILD_DIR. Exit 77 (skipped) when a tool is missing.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

e2e_name=onboarding-e2e
e2e_logs="state-first/tamber/tamber.log state-second/tamber/tamber.log state-third/tamber/tamber.log seed.log sim.out trayer.log"
e2e_tools="trayer xdotool xwininfo import"
# shellcheck source=e2e-common.sh
. "$(dirname "$0")/e2e-common.sh"
net=127.77.26

start_x
start_bus
trayer --edge top --align right --widthtype request --height 28 --SetDockType true >"$tmp/trayer.log" 2>&1 &
pids+=($!)
wait_for "the tray host" sh -c 'xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"'
start_speakers "$net" 3
private_folders
shots="$build/artifacts/onboarding"
mkdir -p "$shots"

panel_window() {
    xdotool search --onlyvisible --name '^Tamber$' 2>/dev/null | head -n 1
}
stop() {
    kill -TERM "$1"
    wait "$1" || fail "the program ended with status $? after SIGTERM"
}
# The order of two lines in a log: true when the first comes before the second.
before() {
    local a b
    a=$(grep -n -m 1 -- "$2" "$1" | cut -d: -f1)
    b=$(grep -n -m 1 -- "$3" "$1" | cut -d: -f1)
    [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}
# Starts the program with a state folder of its own; its log file is $tmp/state-NAME/tamber/tamber.log.
start_tamber() {
    XDG_STATE_HOME="$tmp/state-$1" "$tamber" >"$tmp/$1.out" 2>&1 &
    app=$!
    pids+=($app)
    log="$tmp/state-$1/tamber/tamber.log"
}
setting() {
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1])).get(sys.argv[2]))' \
        "$XDG_CONFIG_HOME/tamber/settings.json" "$1"
}

# --- 1. The first start with an empty settings folder.
start_tamber first
wait_for "the onboarding" grep -q "The panel shows the onboarding" "$log"
wait_for "the panel to open by itself" sh -c "xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
wait_for "the search to start" grep -q "Starting the network side" "$log"
before "$log" "Panel shown at" "Starting the network side" ||
    fail "the search started before the panel was on screen"
before "$log" "Panel shown at" "Onboarding starts the speaker search" ||
    fail "the onboarding did not start the search after the panel showed"
import -window root "$shots/e2e-first-start.png" || fail "no screenshot"
stop "$app"
[ "$(setting onboarded)" != True ] || fail "onboarded was stored without Fertig"

# --- The household a run against the speakers stores: groups, rooms, models.
rm -rf "$XDG_CONFIG_HOME/tamber" && mkdir -p "$XDG_CONFIG_HOME/tamber"
onboarded_settings
"$tamber" >"$tmp/seed.log" 2>&1 &
seed=$!
pids+=($seed)
wait_for "the first refresh" grep -q "request $leader POST GetPositionInfo" "$tmp/sim.out"
wait_for "the stored groups" sh -c "grep -q lastGroups '$XDG_CONFIG_HOME/tamber/settings.json'"
stop "$seed"
python3 - "$XDG_CONFIG_HOME/tamber/settings.json" <<'EOF'
import json, sys
path = sys.argv[1]
settings = json.load(open(path))
for key in ("onboarded", "knownHosts"):
    settings.pop(key, None)
json.dump(settings, open(path, "w"))
EOF

# --- 2. Through the four pages with the mouse.
start_tamber second
wait_for "the onboarding" grep -q "The panel shows the onboarding" "$log"
wait_for "the panel to open by itself" sh -c "xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
panel=$(panel_window)
# The window settles at its content's size.
geometry=""
wait_for "the panel's size to settle" sh -c "
    now=\$(xdotool getwindowgeometry '$panel' | tail -n 1)
    [ -n \"\$now\" ] && [ \"\$now\" = \"\$(cat '$tmp/geometry' 2>/dev/null)\" ] && exit 0
    echo \"\$now\" >'$tmp/geometry'; sleep 0.2; exit 1"
eval "$(xdotool getwindowgeometry --shell "$panel")"
echo "panel at ${X},${Y} ${WIDTH}x${HEIGHT}"
# The next button: bottom right of the onboarding tile (panel padding 8, tile padding 12, the
# pages' inset 4; a 30-point circle).
next_x=$((X + WIDTH - 8 - 12 - 4 - 15))
next_y=$((Y + HEIGHT - 8 - 12 - 4 - 15))
for page in 1 2 3; do
    xdotool mousemove "$next_x" "$next_y" click 1
    wait_for "page $page" grep -q "Onboarding page $page" "$log"
    import -window root "$shots/e2e-page-$page.png" || fail "no screenshot"
done
xdotool mousemove "$next_x" "$next_y" click 1
wait_for "the rooms after Fertig" grep -q "The panel shows the rooms" "$log"
# The store writes a moment after the change.
stored() { [ "$(setting "$1")" = "$2" ]; }
wait_for "Fertig to store onboarded" stored onboarded True
import -window root "$shots/e2e-after-done.png" || fail "no screenshot"
[ -n "$(panel_window)" ] || fail "the panel closed on Fertig"
stop "$app"

# --- A second start remembers: no onboarding, and the panel does not open by itself.
start_tamber third
wait_for "the rooms" grep -q "The panel shows the rooms" "$log"
wait_for "the search" grep -q "Starting the network side" "$log"
grep -q "The panel shows the onboarding" "$log" && fail "the onboarding showed again"
stop "$app"
echo "PASS: first start on the onboarding, search after the panel, four pages to the rooms, remembered"
