# Shared set-up of the end-to-end scripts; sourced, never run. Before sourcing, a script sets
#   build (the build folder), e2e_name (a short name: temporary folder, re-exec marker),
#   e2e_logs (the files of $tmp whose last lines a failure prints) and e2e_tools (the tools it
#   needs besides Xvfb, dbus-daemon and python3).
# Afterwards it has: $tmp (removed at the end unless KEEP_TMP is set), the pids array (stopped
# and awaited at the end, each with a bounded grace), skip, fail, wait_for, wait_exit PID,
# start_x, start_bus, start_speakers NET COUNT (sets $hosts and $leader), private_folders
# (sets $app_log, the program's own log file), onboarded_settings, and for pictures of the
# screen colour_root R,G,B, pixel FILE X Y and volume_display_shot FILE (these need import,
# convert and display among the script's tools).
#
# Every wait is bounded by time, and the whole script by E2E_TIME_LIMIT seconds (below ctest's
# limit), after which it fails and cleans up like any failure.

skip() {
    echo "SKIPPED: $*"
    exit 77
}

# A network namespace of its own (its own loopback, its own abstract sockets) and a mount
# namespace with a private X socket folder when they can be made: the X server started here
# and its clients then meet only each other, whatever other X servers run on the machine.
if [ -z "${TAMBER_E2E_INNER:-}" ]; then
    if unshare -n -m true 2>/dev/null; then
        exec env TAMBER_E2E_INNER=mount unshare -n -m bash "$0" "$build"
    elif unshare -n true 2>/dev/null; then
        exec env TAMBER_E2E_INNER=net unshare -n bash "$0" "$build"
    fi
fi
if [ -n "${TAMBER_E2E_INNER:-}" ]; then
    ip link set lo up || skip "cannot bring up the namespace's loopback"
fi
if [ "${TAMBER_E2E_INNER:-}" = mount ]; then
    mkdir -p /tmp/.X11-unix 2>/dev/null
    mount -t tmpfs -o mode=1777 tamber-x11 /tmp/.X11-unix || skip "cannot mount a private X socket folder"
fi

for tool in Xvfb dbus-daemon python3 $e2e_tools; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
tamber="$build/tamber"
sim="$build/tests/speaker-sim"
for program in "$tamber" "$sim"; do
    [ -x "$program" ] || { echo "FAIL: $program is missing"; exit 1; }
done

tmp=$(mktemp -d "/tmp/tamber-$e2e_name.XXXXXX")
pids=()

# True while the process runs (an exited child that is not yet reaped does not count).
e2e_running() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "${state%% *}" != Z ]
}

# Ends a process: SIGTERM, and SIGKILL when it is still there after a grace of 5 s.
e2e_stop() {
    local pid=$1 deadline=$((SECONDS + 5))
    kill "$pid" 2>/dev/null
    while e2e_running "$pid" && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

cleanup() {
    local pid
    trap '' PIPE INT TERM HUP
    [ -n "${e2e_watchdog:-}" ] && kill "$e2e_watchdog" 2>/dev/null
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        e2e_stop "$pid"
    done
    [ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT HUP PIPE
trap 'fail "the test ran longer than ${E2E_TIME_LIMIT:-200} s"' TERM

# The limit of the whole script: ends it (with its clean-up) before ctest would kill it.
( sleep "${E2E_TIME_LIMIT:-200}" && kill -TERM $$ 2>/dev/null ) >/dev/null 2>&1 &
e2e_watchdog=$!

fail() {
    echo "FAIL: $*"
    local f
    for f in $e2e_logs; do
        echo "--- $f (last lines)"
        tail -n 40 "$tmp/$f" 2>/dev/null
    done
    exit 1
}

# Waits until a command succeeds; the limit (E2E_WAIT_LIMIT, 120 s, counted in time whatever
# each try costs) only keeps a broken run from hanging, also on a machine busy with builds.
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + ${E2E_WAIT_LIMIT:-120}))
    while :; do
        "$@" && return 0
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.05
    done
    fail "timed out waiting for $what"
}

# Waits for a child to end (at most E2E_WAIT_LIMIT seconds) and returns its exit status.
wait_exit() {
    local pid=$1 deadline=$((SECONDS + ${E2E_WAIT_LIMIT:-120}))
    while e2e_running "$pid"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "process $pid did not end"
        sleep 0.05
    done
    wait "$pid"
}

# The X server picks a free display itself and writes its number. It keeps its state when its
# last client leaves (a coloured root window stays coloured between clients).
start_x() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    pids+=($!)
    wait_for "the X server" test -s "$tmp/display"
    export DISPLAY=":$(head -n 1 "$tmp/display")"
}

# A private session bus, and no system bus: nothing may reach the machine's mDNS daemon or logind.
start_bus() {
    dbus-daemon --session --nofork --nopidfile --print-address=1 >"$tmp/bus" 2>"$tmp/bus.log" &
    pids+=($!)
    wait_for "the session bus" test -s "$tmp/bus"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$tmp/bus")
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/tamber-$e2e_name-system-bus
}

start_speakers() {
    "$sim" "$1" "$2" >"$tmp/sim.out" 2>"$tmp/sim.err" &
    pids+=($!)
    wait_for "the simulated speakers" grep -q '^ready ' "$tmp/sim.out"
    hosts=$(sed -n 's/^ready //p' "$tmp/sim.out")
    leader=${hosts%%,*}
}

# Private XDG folders, the X11 platform and a fixed language for every program started next.
# The program's terminal shows warnings and errors only; $app_log is its whole log.
private_folders() {
    export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_CACHE_HOME="$tmp/cache"
    app_log="$XDG_STATE_HOME/tamber/tamber.log"
    export XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime"
    mkdir -p "$XDG_CONFIG_HOME/tamber" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
    unset TAMBER_RENDER
}

# Settings of a program that was onboarded and knows the simulated speakers.
onboarded_settings() {
    python3 -c 'import json, sys; print(json.dumps({"onboarded": True, "knownHosts": sys.argv[1].split(",")}))' \
        "$hosts" >"$XDG_CONFIG_HOME/tamber/settings.json"
}

# Paints the root window in one colour ("r,g,b", kept in $root_colour): what windows leave
# uncovered shows it.
colour_root() {
    root_colour=$1
    convert -size 8x8 "xc:rgb($1)" "$tmp/root.png" || fail "no root picture"
    display -window root "$tmp/root.png" >/dev/null 2>&1
    import -window root "$tmp/root-shown.png" 2>/dev/null || fail "no picture of the root window"
    [ "$(pixel "$tmp/root-shown.png" 0 0)" = "$1" ] || fail "the root window did not take the colour $1"
}

# The colour of a pixel of a picture, as "r,g,b".
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 \
        -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info:
}

# Takes the screen into FILE while the volume display is up, and sets X, Y, WIDTH and HEIGHT to
# its window. The display stays 1.45 s after a volume key: while it is not up (or went during
# the picture, as a busy machine may make it) another volume-up key brings it back.
volume_display_shot() {
    wait_for "a screen with the volume display" volume_display_up "$1"
}
volume_display_up() {
    local hud
    hud=$(xdotool search --onlyvisible --name '^Tamber volume$' 2>/dev/null | head -n 1)
    [ -n "$hud" ] || {
        xdotool key XF86AudioRaiseVolume
        return 1
    }
    eval "$(xdotool getwindowgeometry --shell "$hud")"
    import -window root "$1" 2>/dev/null &&
        xdotool search --onlyvisible --name '^Tamber volume$' >/dev/null 2>&1
}
