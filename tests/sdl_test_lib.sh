# sdl_test_lib.sh: what the window tests under Xvfb share, sourced by each: the check for the
# tools they need, a private Xvfb, the viewer started in its own process group, and the
# clean-up that ends everything started here on every path. The sourcing script sets BIN
# and calls need_tools first.

# Exits 77 (skipped) unless every named command is installed.
need_tools() {
    for tool in Xvfb xdotool "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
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
    trap cleanup EXIT
    trap 'exit 1' INT TERM HUP
}

cleanup() {
    # The viewer leads its own process group: end it and anything it started.
    if [ -n "$APP_PID" ]; then kill -- "-$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
    rm -rf "$WORK"
}

fail() {
    echo "FAIL: $*"
    for f in app.out app.err xvfb.log; do
        [ -s "$WORK/$f" ] && { echo "--- $f"; cat "$WORK/$f"; }
    done
    exit 1
}

start_xvfb() {
    # Xvfb picks a free display itself and writes its number to fd 3.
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

# Starts the viewer in folder $1 (default: $WORK) and waits for its window, WID.
start_viewer() {
    dir=${1:-$WORK}
    # setsid in a background subshell never forks, so $! is the viewer and its group id.
    (cd "$dir" && exec setsid "$BIN") >"$WORK/app.out" 2>"$WORK/app.err" &
    APP_PID=$!
    WID=$(timeout 15 xdotool search --sync --onlyvisible --name '^qmVector$' 2>/dev/null | head -n 1)
    [ -n "$WID" ] || fail "no window named qmVector appeared"
    timeout 5 xdotool windowfocus --sync "$WID" || fail "could not focus the window"
}

# Holds key $1 down for a moment: the viewer polls its key table once a frame.
press_key() {
    timeout 5 xdotool keydown "$1" || fail "xdotool could not press $1"
    sleep 0.15
    timeout 5 xdotool keyup "$1" || fail "xdotool could not release $1"
}

# Waits up to $1 tenths of a second for the command that follows to succeed; returns 1 if it
# never does.
wait_for() {
    limit=$1
    shift
    n=0
    until "$@"; do
        n=$((n + 1))
        [ $n -gt "$limit" ] && return 1
        sleep 0.1
    done
    return 0
}

export_complete() { tail -c 6 "$1" 2>/dev/null | grep -q '</svg>'; }
viewer_gone() { ! kill -0 "$APP_PID" 2>/dev/null; }

# Waits up to $2 tenths of a second for the export file $1 to be complete (its closing tag
# written); returns 1 if it is not.
wait_export() { wait_for "$2" export_complete "$1"; }

# Waits up to $1 tenths of a second for the viewer to end; returns 1 if it is still running.
wait_end() { wait_for "$1" viewer_gone; }

viewer_status() {
    wait "$APP_PID"
    status=$?
    APP_PID=
    return $status
}

# Sends one xdotool command (the arguments after the first) and expects it to end the viewer
# with status 0; $1 names it in the messages.
quit_by() {
    what=$1
    shift
    timeout 5 xdotool "$@" || fail "xdotool could not send $what"
    wait_end 50 || fail "$what did not end qmvector"
    viewer_status
    status=$?
    [ $status -eq 0 ] || fail "$what ended qmvector with status $status"
}
