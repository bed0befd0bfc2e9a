#!/usr/bin/env bash
# Starts the real application with a fresh HOME, waits for its window and its first painted
# frame, checks the settings file it wrote, keeps a screenshot (under $TAVREL_TEST_IMAGES when
# set), closes the window the way a window manager does and expects exit status 0.
set -u
app="$1"
tool="$2"

[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"

. "$(dirname "$0")/x_display.sh"

home=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    release_display
    rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "$1"; exit 1; }

hold_display || fail "cannot hold the display with the window-manager atoms"

HOME="$home" "$app" &
pid=$!

"$tool" wait-window Tavrel 60 || fail "the window did not appear"
# shellcheck disable=SC2086
"$tool" wait-pixel Tavrel $first_frame_pixel 30 || fail "the window was not painted"

settings="$home/Documents/Olvenic/Tavrel/settings.xml"
[ -f "$settings" ] || fail "no settings file at $settings"

if [ -n "${TAVREL_TEST_IMAGES:-}" ]; then
    mkdir -p "$TAVREL_TEST_IMAGES"
    sleep 0.5 # a few timer ticks: device line, readouts and meters at rest
    "$tool" screenshot Tavrel "$TAVREL_TEST_IMAGES/application-running.png" || fail "cannot take the screenshot"
fi

"$tool" close-window Tavrel || fail "cannot send the close request"

for _ in $(seq 1 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        pid=
        echo "exit status $status"
        [ "$status" -eq 0 ] && exit 0
        exit 1
    fi
    sleep 0.1
done

fail "the application did not exit after the close request"
