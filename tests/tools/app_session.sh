# Shared by the end-to-end scripts (sourced): holding the X display, starting the real
# application on a HOME of its own and closing its window the way a window manager does.
# Needs $tool (the x11_window_tool) set by the script that sources it. The test scripts run
# themselves again under a server of their own first, so no other test's window covers theirs:
#     [ -n "${TAVREL_OWN_DISPLAY:-}" ] || TAVREL_OWN_DISPLAY=1 exec xvfb-run -a ... bash "$0" "$@"

. "$(dirname "${BASH_SOURCE[0]}")/x_display.sh"

pid=""

fail() { echo "FAILED: $*"; end_session; exit 1; }

# Kills an application still running and lets the display go; safe to call twice.
end_session() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    pid=""
    release_display
}

open_display() {
    hold_display || fail "cannot hold the display with the window-manager atoms"
}

# start HOME APP: starts the application and waits for its window's first painted frame.
# The window tool then looks only at this process's windows: the test programs running beside
# the script may show a window of the same title.
start_app() {
    HOME="$1" "$2" &
    pid=$!
    export X11_WINDOW_PID=$pid
    "$tool" wait-window Tavrel 60 || fail "the window did not appear"
    # shellcheck disable=SC2086
    "$tool" wait-pixel Tavrel $first_frame_pixel 30 || fail "the window was not painted"
}

# screenshot NAME: the window's content as NAME.png under TAVREL_TEST_IMAGES, when that is set.
screenshot() {
    [ -n "${TAVREL_TEST_IMAGES:-}" ] || return 0
    mkdir -p "$TAVREL_TEST_IMAGES"
    "$tool" screenshot Tavrel "$TAVREL_TEST_IMAGES/$1.png" || fail "cannot take the screenshot $1"
}

# past_start_overlays HOME: a settings file there with the agreement accepted and the update
# reminder postponed, so that only the start screen shows at start.
past_start_overlays() {
    mkdir -p "$1/Documents/Olvenic/Tavrel"
    cat > "$1/Documents/Olvenic/Tavrel/settings.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<tavrel_settings>
  <file_settings last_file_import_directory="" last_file_export_directory=""/>
  <upgrade_status last_dismissed="99999999"/>
  <eula user_accepted_agreement="1"/>
</tavrel_settings>
XML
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
