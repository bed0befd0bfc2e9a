# Shared by the end-to-end scripts (sourced): starting the real application on a HOME of its
# own under X and closing its window the way a window manager does.
# Needs $tool (the x11_window_tool) set by the script that sources it.

pid=""

fail() { echo "FAILED: $*"; [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; exit 1; }

require_display() {
    [ -n "${DISPLAY:-}" ] || { echo "needs an X display (run under xvfb-run -s -noreset)"; exit 1; }
    "$tool" intern-wm-atoms || fail "cannot create the window-manager atoms"
}

# start HOME APP: starts the application and waits for its window.
start_app() {
    HOME="$1" "$2" &
    pid=$!
    "$tool" wait-window Tavrel 60 || fail "the window did not appear"
}

# Sends the close request and expects the application to end with status 0.
close_app() {
    "$tool" close-window Tavrel || fail "cannot send the close request"

    for _ in $(seq 1 300); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            local status=$?
            pid=""
            echo "exit status $status"
            [ "$status" -eq 0 ] || fail "exit status $status"
            return 0
        fi
        sleep 0.1
    done

    fail "the application did not exit after the close request"
}
