#!/usr/bin/env bash
# Render mode from outside: the program with TAMBER_RENDER, no display and no session bus.
# One whole unfiltered run must give the 16 stills and the 8 clip folders (2,047 PNG files)
# and its 24 progress lines in order; a still whose file cannot be written is named on standard
# error while the other files are written and the run ends with a failure status; a folder that
# cannot be made is an error. Around all of it a user's settings file, log and XDG folders are
# set up, and afterwards they must be byte for byte as they were, with nothing added.
#
# Usage: render-e2e.test.sh BUILD_DIR
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
tamber="$build/tamber"
[ -x "$tamber" ] || { echo "FAIL: $tamber is missing"; exit 1; }

# In the build folder: the pictures take several hundred megabytes, more than a small /tmp holds.
tmp=$(mktemp -d "$build/render-e2e.XXXXXX")
trap '[ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*"
    for f in "$tmp"/*.err; do
        [ -f "$f" ] || continue
        echo "--- $f (last lines)"
        tail -n 20 "$f"
    done
    exit 1
}

# A user's home: settings with stored groups, a log, a cache, state and data.
home="$tmp/home"
mkdir -p "$home/.config/tamber" "$home/.cache/tamber" "$home/.local/state/tamber" "$home/.local/share/tamber"
cat >"$home/.config/tamber/settings.json" <<'JSON'
{"onboarded": true, "knownHosts": ["192.0.2.7"], "lastGroups": "[]", "volumeKeys": false}
JSON
printf 'an old log line\n' >"$home/.local/state/tamber/tamber.log"
printf 'cached\n' >"$home/.cache/tamber/covers"
printf 'data\n' >"$home/.local/share/tamber/presets"
chmod 600 "$home/.config/tamber/settings.json"

snapshot() {
    (cd "$home" && find . -printf '%y %m %p\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}
before=$(snapshot)

render() { # OUT ERR_NAME [ONLY]: runs render mode, stdout to $tmp/ERR_NAME.out
    local out=$1 name=$2
    shift 2
    env -u DISPLAY -u WAYLAND_DISPLAY -u TAMBER_RENDER_ONLY HOME="$home" \
        XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        XDG_STATE_HOME="$home/.local/state" XDG_DATA_HOME="$home/.local/share" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" TAMBER_RENDER="$out" "$@" \
        "$tamber" >"$tmp/$name.out" 2>"$tmp/$name.err"
}

# The whole script.
render "$tmp/out" full
status=$?
[ "$status" -eq 0 ] || fail "the whole run ended with status $status"
expected_lines="still playing
still tv
still empty
still shortcuts
still onboarding-1
still onboarding-2
still onboarding-3
still onboarding-4
still playing-dark
still tv-dark
still empty-dark
still shortcuts-dark
still onboarding-1-dark
still onboarding-2-dark
still onboarding-3-dark
still onboarding-4-dark
clip clip-playing: 240 frames
clip clip-search: 180 frames
clip clip-shortcut: 276 frames
clip clip-start: 252 frames
clip clip-settings: 258 frames
clip clip-dark: 240 frames
clip clip-panel: 405 frames
clip clip-hud: 180 frames"
[ "$(cat "$tmp/full.out")" = "$expected_lines" ] || fail "the progress lines differ: $(diff <(echo "$expected_lines") "$tmp/full.out")"

count=$(find "$tmp/out" -type f -name '*.png' | wc -l)
[ "$count" -eq 2047 ] || fail "$count PNG files instead of 2047"
[ "$(find "$tmp/out" -type f ! -name '*.png' | wc -l)" -eq 0 ] || fail "files other than PNG files"
folders=$(cd "$tmp/out" && find . -mindepth 1 -type d | sort | tr '\n' ' ')
[ "$folders" = "./clip-dark ./clip-hud ./clip-panel ./clip-playing ./clip-search ./clip-settings ./clip-shortcut ./clip-start " ] ||
    fail "folders: $folders"
for name in playing tv empty shortcuts onboarding-1 onboarding-2 onboarding-3 onboarding-4; do
    for file in "$name.png" "$name-dark.png"; do
        [ -s "$tmp/out/$file" ] || fail "$file is missing"
    done
done
for clip in clip-playing:240 clip-search:180 clip-shortcut:276 clip-start:252 clip-settings:258 clip-dark:240 \
    clip-panel:405 clip-hud:180; do
    name=${clip%%:*} frames=${clip##*:}
    [ "$(find "$tmp/out/$name" -name '[0-9][0-9][0-9][0-9].png' | wc -l)" -eq "$frames" ] || fail "$name: not $frames frames"
    [ -s "$tmp/out/$name/$(printf '%04d' $((frames - 1))).png" ] || fail "$name: its last frame is missing"
done
# PNG signature and width in the header: 1,440 pixels for the panel, 1,040 for the volume display.
width() { od -An -t u1 -j 16 -N 4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
[ "$(width "$tmp/out/playing.png")" -eq 1440 ] || fail "playing.png is not 1440 pixels wide"
[ "$(width "$tmp/out/clip-panel/0404.png")" -eq 1440 ] || fail "the panel clip is not 1440 pixels wide"
[ "$(width "$tmp/out/clip-hud/0000.png")" -eq 1040 ] || fail "the volume display is not 1040 pixels wide"

# A still whose file cannot be written: named on standard error, the run goes on, status 1.
mkdir -p "$tmp/blocked/playing.png"
render "$tmp/blocked" blocked TAMBER_RENDER_ONLY=playing
status=$?
[ "$status" -ne 0 ] || fail "a failed write ended with status 0"
grep -qx 'render failed: playing.png' "$tmp/blocked.err" || fail "no 'render failed: playing.png' line on standard error"
[ "$(grep -c '^render failed' "$tmp/blocked.err")" -eq 1 ] || fail "more than one failure reported"
[ -s "$tmp/blocked/playing-dark.png" ] || fail "the dark still after the failed one was not written"
[ "$(cat "$tmp/blocked.out")" = "still playing
still playing-dark" ] || fail "the filtered run's lines differ"

# A folder that cannot be made.
touch "$tmp/file"
render "$tmp/file/out" nofolder
status=$?
[ "$status" -ne 0 ] || fail "an output folder that cannot be made ended with status 0"
grep -q 'cannot make the folder' "$tmp/nofolder.err" || fail "no error for the folder that cannot be made"

after=$(snapshot)
[ "$before" = "$after" ] || fail "the user's folders changed: $(diff <(echo "$before") <(echo "$after"))"
echo "PASS"
