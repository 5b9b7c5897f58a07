#!/bin/sh
# sdl_overlay_test.sh: runs qmvector ($1) on a copy of the demo scene under a private Xvfb
# with real key events: the full stop puts mesh 0 into render mode 7, v exports the frame
# as an SVG file that xmllint accepts, a screenshot while F1 is held shows the help screen,
# and Esc ends it with status 0. Exit 77 when Xvfb, xdotool, xmllint or ImageMagick is
# missing. Every step is bounded in time, and everything started here is ended on every path.
set -u

BIN=${1:-}
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
. "$SOURCE_DIR/tests/sdl_test_lib.sh"
need_tools xmllint import convert

cp -r "$SOURCE_DIR/examples/demo" "$WORK/demo" || fail "could not copy the demo scene"
start_xvfb
start_viewer "$WORK/demo"

# The full stop acts at most every half second of the viewer's clock: six taps, a second
# apart, step mesh 0 from mode 1 to mode 7.
sleep 1
for step in 1 2 3 4 5 6; do
    press_key period
    sleep 1
done

# v writes the frame to demo0000.svg: the scene name less ".txt", export number 0.
press_key v
svg="$WORK/demo/demo0000.svg"
wait_export "$svg" 50 || fail "v wrote no complete demo0000.svg"
xmllint --noout "$svg" || fail "xmllint refuses demo0000.svg"
# Only meshes in modes 6 to 9 add a shadow group: mesh 0 (ground.obj) is among them.
grep -q '<g id="ground" ' "$svg" || fail "demo0000.svg has no group of mesh 0"
grep -q '<g id="ground-shadow" ' "$svg" || fail "demo0000.svg has no shadow group of mesh 0"

# The help area: 33 lines from (6, 2), 14 rows apart. Its left part, x 6 to 299, lies clear of
# the animated arm, so the window without the help screen shows the same pixels there.
# Each pixel of it as "x,y: #RRGGBB".
help_area() {
    convert "$1" -crop 294x462+6+2 +repage txt:- | awk 'NR > 1 { print $1, $3 }'
}

# Wait for the export message (2.5 s) to go, then shoot the window without and with F1.
sleep 3.5
timeout 10 import -window "$WID" "$WORK/plain.png" || fail "no screenshot of the window"
timeout 5 xdotool keydown F1 || fail "xdotool could not press F1"
sleep 0.5
timeout 10 import -window "$WID" "$WORK/help.png" || fail "no screenshot of the window"
timeout 5 xdotool keyup F1 || fail "xdotool could not release F1"

help_area "$WORK/plain.png" >"$WORK/plain.txt"
help_area "$WORK/help.png" >"$WORK/help.txt"
# Rows 2 to 13 of each line belong to it alone; a fully covered pixel of the help colour
# 0x6E6E6E is 110 * 255 >> 8 = 109 (#6D6D6D) whatever lies under it.
verdict=$(paste -d ' ' "$WORK/plain.txt" "$WORK/help.txt" | awk '
    $2 != $4 {
        split($1, xy, /[,:]/)
        line = int(xy[2] / 14)
        if (line < 33 && xy[2] % 14 >= 2) changed[line]++
        if ($4 == "#6D6D6D") full++
    }
    END {
        bare = 0
        for (line = 0; line < 33; line++) if (!changed[line]) bare++
        print bare, full + 0
    }')
set -- $verdict
[ "$1" -eq 0 ] || fail "$1 of the 33 help lines do not show in the screenshot"
[ "$2" -ge 50 ] || fail "only $2 pixels of the help colour in the help area"

quit_by Esc key Escape

echo "PASS"
exit 0
