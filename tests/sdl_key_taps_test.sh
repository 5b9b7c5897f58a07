#!/bin/sh
# sdl_key_taps_test.sh: runs qmvector ($1) under a private Xvfb and taps the full stop twelve
# times with xdotool, each tap down and up at once, as fast typists and tools do. Every tap
# must count: from mode 1 the render modes cycle 1..10, so twelve presses end in mode 3.
# Exit 77 when Xvfb or xdotool is missing.
#
# The SDL program has no shot and prints nothing when a mode changes, so the mode is read
# from outside through the export key: v writes an SVG file only while a mesh is in a mode
# from 6 to 9. After the taps, three held presses of the full stop must reach mode 6, where
# v exports; one held comma then goes back to mode 5, where v must not. Mode 6 is the only
# mode with that pair of answers, so the taps left exactly mode 3. The probing presses are
# held for several frames, so they count whether or not a tap would.
set -u

BIN=${1:-}
. "$(dirname "$0")/sdl_test_lib.sh"
need_tools

# One quad in front of the camera.
printf 'scene.txt 320 240\n' >"$WORK/config.txt"
printf 'o 0 0 -20\nf 90\nc 0 10 0\nl 1 1 1\na 0.2 0.2 0.2\nb 0.5 0.5 0.5\nk 0.3 0.3 0.3\n' \
    >"$WORK/scene.txt"
printf 'g mesh\nm box.obj 1.0 0.0\nv 0 0 0\n' >>"$WORK/scene.txt"
printf 'v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n' >"$WORK/box.obj"

start_xvfb
start_viewer
sleep 1

# The mode keys act once 0.5 s of the viewer's clock has passed since the last command. That
# clock advances by the mean frame time of the last seconds, so a viewer held up by a busy
# machine counts a stall as one ordinary frame: the presses are spaced four times past it.
GAP=2.0

tap() {
    # Down and up with no pause between them: both land in one poll of the window.
    timeout 5 xdotool key --delay 0 "$1" || fail "xdotool could not tap $1"
    sleep "$GAP"
}

hold() {
    press_key "$1"
    sleep "$GAP"
}

k=0
while [ $k -lt 12 ]; do
    tap period
    k=$((k + 1))
done
kill -0 "$APP_PID" 2>/dev/null || fail "qmvector ended during the taps"

hold period
hold period
hold period
hold v
wait_export "$WORK/scene0000.svg" 50 || fail "no export after twelve taps and three presses: not mode 6"
grep -q -- '-shadow"' "$WORK/scene0000.svg" || fail "the export holds no shadow group"

hold comma
hold v
sleep 1
[ -e "$WORK/scene0001.svg" ] && fail "an export in what should be mode 5: the taps were not 12"

quit_by Esc key Escape

echo "PASS"
exit 0
