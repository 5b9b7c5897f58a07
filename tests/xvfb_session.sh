# xvfb_session.sh: what the window tests share, sourced by them: the skip when Xvfb or
# xdotool is missing (status 77), the viewer's path ($BIN, from $1), a scratch folder ($WORK),
# a private Xvfb, starting and focusing the viewer, and ending everything started here on
# every path. Every step is bounded in time.

BIN=${1:-}
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
    echo "skipped: Xvfb or xdotool is not installed"
    exit 77
fi
if [ -z "$BIN" ] || [ ! -x "$BIN" ]; then
    echo "usage: $0 PATH-TO-QMVECTOR"
    exit 1
fi
case $BIN in
/*) ;;
*) BIN=$PWD/$BIN ;;
esac

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qmvector-sdl-XXXXXX") || exit 1
XVFB_PID=
APP_PID=

cleanup() {
    # The viewer leads its own process group: end it and anything it started.
    if [ -n "$APP_PID" ]; then kill -- "-$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*"
    for f in app.out app.err xvfb.log; do
        [ -s "$WORK/$f" ] && { echo "--- $f"; cat "$WORK/$f"; }
    done
    exit 1
}

# Xvfb picks a free display itself and writes its number to fd 3.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    i=0
    while [ ! -s "$WORK/display" ]; do
        i=$((i + 1))
        [ $i -gt 100 ] && fail "Xvfb did not start"
        kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb ended at start-up"
        sleep 0.1
    done
    DISPLAY=:$(head -n 1 "$WORK/display")
    export DISPLAY
    # The window layer's own leak check would report the display libraries' allocations.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    export ASAN_OPTIONS
}

start_viewer() {
    # setsid in a background subshell never forks, so $! is the viewer and its group id.
    (cd "$WORK" && exec setsid "$BIN") >"$WORK/app.out" 2>"$WORK/app.err" &
    APP_PID=$!
    WID=$(timeout 15 xdotool search --sync --onlyvisible --name '^qmVector$' 2>/dev/null | head -n 1)
    [ -n "$WID" ] || fail "no window named qmVector appeared"
    timeout 5 xdotool windowfocus --sync "$WID" || fail "could not focus the window"
}

# Waits up to $1 tenths of a second for the viewer to end; returns 1 if it is still running.
wait_end() {
    n=0
    while kill -0 "$APP_PID" 2>/dev/null; do
        n=$((n + 1))
        [ $n -gt "$1" ] && return 1
        sleep 0.1
    done
    return 0
}

# The viewer's exit status, once it has ended.
viewer_status() {
    wait "$APP_PID"
    status=$?
    APP_PID=
    return $status
}

# Esc must end the viewer, with status 0.
quit_with_escape() {
    timeout 5 xdotool key Escape || fail "xdotool could not send Escape"
    wait_end 50 || fail "Esc did not end qmvector"
    viewer_status
    status=$?
    [ $status -eq 0 ] || fail "Esc ended qmvector with status $status"
}
