#!/usr/bin/env bash
# The whole program at rest: six loopback speakers, the panel opened from the tray icon and
# closed again, then the main thread's processor time and wake-ups over 60 s. Goal: under
# 0.05 % of one core and at most 2 wake-ups a second, with no speaker request in that time.
#
# Usage: bench/closed-panel-idle.sh BUILD_DIR   (a build with the tests: it needs speaker-sim)
# Runs in its own network and mount namespace with its own Xvfb, tray host and session bus.
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
e2e_name=closed-idle
e2e_logs="state/tamber/tamber.log tamber.out sim.out trayer.log"
e2e_tools="trayer xdotool xwininfo"
E2E_TIME_LIMIT=${E2E_TIME_LIMIT:-300}
. "$(dirname "$0")/../tests/scripts/e2e-common.sh"

start_x
start_bus
trayer --edge top --align right --widthtype request --height 28 --SetDockType true >"$tmp/trayer.log" 2>&1 &
pids+=($!)
wait_for "the tray host" sh -c 'xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"'
start_speakers 127.77.13 6
private_folders
onboarded_settings
"$tamber" >"$tmp/tamber.out" 2>&1 &
app=$!
pids+=($app)
wait_for "the tray icon" sh -c "xdotool search --onlyvisible --class '^tamber\$' >/dev/null 2>&1"
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --class '^tamber$' | head -n 1)")"
wait_for "the first refresh" grep -q "request $leader POST GetPositionInfo" "$tmp/sim.out"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
wait_for "the panel" sh -c "xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
sleep 4
xdotool mousemove 300 600 click 1
wait_for "the panel to close" sh -c "! xdotool search --onlyvisible --name '^Tamber\$' >/dev/null 2>&1"
sleep 5

# The main thread's run time (ns, schedstat) and voluntary switches (each one a wake-up).
main_ns() { awk '{print $1}' "/proc/$app/task/$app/schedstat"; }
wakes() { awk '/^voluntary_ctxt_switches/{print $2}' "/proc/$app/task/$app/status"; }
requests() { grep -c '^request' "$tmp/sim.out"; }
ns0=$(main_ns) w0=$(wakes) r0=$(requests) t0=$(date +%s.%N)
sleep 60
ns1=$(main_ns) w1=$(wakes) r1=$(requests) t1=$(date +%s.%N)
python3 - "$ns0" "$ns1" "$w0" "$w1" "$r0" "$r1" "$t0" "$t1" <<'PY'
import sys
ns0, ns1, w0, w1, r0, r1 = map(int, sys.argv[1:7])
t0, t1 = map(float, sys.argv[7:9])
span = t1 - t0
print(f"span {span:.1f} s")
print(f"main thread: {(ns1 - ns0) / 1e9 / span * 100:.4f} % of a core, {(w1 - w0) / span:.2f} wake-ups a second")
print(f"speaker requests: {r1 - r0}")
PY
