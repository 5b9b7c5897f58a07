#!/bin/sh
# sdl_window_test.sh: runs qmvector ($1) under a private Xvfb and checks its quit keys: Esc
# ends it with status 0, a typed X does not, a typed x does; with no display it fails its
# start-up instead of running unseen. Exit 77 when Xvfb or xdotool is
# missing. Every step is bounded in time, and everything started here is ended on every path.
set -u

BIN=${1:-}
. "$(dirname "$0")/sdl_test_lib.sh"
need_tools

printf 'none.txt 320 240' >"$WORK/config.txt"

# With no display at all the viewer must fail its start-up (status 1) rather than run on
# unseen in a driver that shows nothing.
(cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    ASAN_OPTIONS=detect_leaks=0 timeout 20 "$BIN") >"$WORK/app.out" 2>"$WORK/app.err"
status=$?
[ $status -eq 1 ] || fail "without a display qmvector ended with status $status"

start_xvfb

# Esc ends the program with status 0.
start_viewer
quit_by Esc key Escape

# An upper-case X does not end it; a lower-case x does, with status 0.
start_viewer
timeout 5 xdotool type X || fail "xdotool could not type X"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "typing X ended qmvector"
quit_by "typing x" type x

echo "PASS"
exit 0
