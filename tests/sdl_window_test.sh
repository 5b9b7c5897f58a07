#!/bin/sh
# sdl_window_test.sh: runs qmvector ($1) under a private Xvfb and checks its quit keys: Esc
# ends it with status 0, a typed X does not, a typed x does; with no display it fails its
# start-up instead of running unseen; --help answers without a window, and any other
# argument is refused; --version answers too; a frame larger than the desktop is said. Exit 77 when Xvfb or xdotool is missing.
set -u

BIN=${1:-}
. "$(dirname "$0")/sdl_test_lib.sh"
need_tools

printf 'none.txt 320 240' >"$WORK/config.txt"

# Runs the viewer in $WORK with these arguments and no display at all.
run_without_display() {
    (cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        ASAN_OPTIONS=detect_leaks=0 timeout 20 "$BIN" "$@") >"$WORK/app.out" 2>"$WORK/app.err"
}

# --help needs no display: what the program does, what it reads, its exit statuses.
run_without_display --help
status=$?
[ $status -eq 0 ] || fail "qmvector --help ended with status $status"
for part in 'Usage: qmvector' 'config.txt' 'SCENE0000.svg' 'Exit status:' '  0  ' '  1  ' '  2  '; do
    grep -qF -- "$part" "$WORK/app.out" || fail "qmvector --help does not say '$part'"
done
[ -s "$WORK/app.err" ] && fail "qmvector --help wrote to standard error"
run_without_display scene.txt
status=$?
[ $status -eq 2 ] || fail "qmvector with an argument ended with status $status"
grep -qF "unknown argument 'scene.txt'" "$WORK/app.err" || fail "the refused argument is not named"
# --version needs no display either; an unknown option is refused with the usage line.
run_without_display --version
status=$?
[ $status -eq 0 ] || fail "qmvector --version ended with status $status"
grep -q '^qmvector [0-9]' "$WORK/app.out" || fail "qmvector --version does not give the version"
run_without_display --bogus
status=$?
[ $status -eq 2 ] || fail "qmvector --bogus ended with status $status"
grep -qF "usage: qmvector" "$WORK/app.err" || fail "qmvector --bogus does not give the usage line"

# With no display at all the viewer must fail its start-up (status 1) rather than run on
# unseen in a driver that shows nothing.
run_without_display
status=$?
[ $status -eq 1 ] || fail "without a display qmvector ended with status $status"

start_xvfb

# Esc ends the program with status 0.
start_viewer
quit_by Esc key Escape

# A frame larger than the 1024 x 768 desktop is said on standard error; the window still opens.
printf 'none.txt 1600 900' >"$WORK/config.txt"
start_viewer
timeout 5 xdotool getwindowgeometry "$WID" | grep -qF "Geometry: 1600x900" ||
    fail "the window did not open at 1600 x 900"
quit_by Esc key Escape
grep -qF "the frame of 1600 x 900 is larger than the desktop of 1024 x 768" "$WORK/app.err" ||
    fail "a frame larger than the desktop is not said"
printf 'none.txt 320 240' >"$WORK/config.txt"

# An upper-case X does not end it; a lower-case x does, with status 0.
start_viewer
timeout 5 xdotool type X || fail "xdotool could not type X"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "typing X ended qmvector"
timeout 5 xdotool type x || fail "xdotool could not type x"
wait_end 50 || fail "typing x did not end qmvector"
viewer_status
status=$?
[ $status -eq 0 ] || fail "typing x ended qmvector with status $status"

echo "PASS"
exit 0
