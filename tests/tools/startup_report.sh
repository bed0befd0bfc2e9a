#!/usr/bin/env bash
# Reports how long the real application takes from its start to its first painted frame, and
# its resident memory once idle. A figure to read, not a test: it passes or fails nothing.
#     bash startup_report.sh APP X11_WINDOW_TOOL [RUNS]
set -u
app="$1"
tool="$2"
runs="${3:-5}"

[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"

. "$(dirname "$0")/x_display.sh"

home=
pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    release_display
    [ -n "$home" ] && rm -rf "$home"
}
trap cleanup EXIT

hold_display || { echo "cannot hold the display"; exit 1; }

for run in $(seq 1 "$runs"); do
    home=$(mktemp -d)
    start=$(date +%s%N)
    HOME="$home" "$app" &
    pid=$!
    export X11_WINDOW_PID=$pid # its own window, whatever else the display shows

    # shellcheck disable=SC2086
    if ! "$tool" wait-pixel Tavrel $first_frame_pixel 60; then
        echo "run $run: no painted frame"
        exit 1
    fi

    painted=$(date +%s%N)
    sleep 3 # idle: the timers run, the audio device renders silence
    rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    printf 'run %d: first painted frame after %d ms, idle resident memory %d MB\n' \
        "$run" $(( (painted - start) / 1000000 )) $(( rss_kb / 1024 ))

    "$tool" close-window Tavrel
    wait "$pid"
    pid=
    rm -rf "$home"
    home=
done
