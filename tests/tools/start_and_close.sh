#!/usr/bin/env bash
# Starts the real application with a fresh HOME, waits for its window, checks the settings
# file it wrote, closes the window the way a window manager does and expects exit status 0.
set -u
app="$1"
tool="$2"

if [ -z "${DISPLAY:-}" ]; then
    echo "needs an X display (run under xvfb-run -s -noreset)"
    exit 1
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

"$tool" intern-wm-atoms || { echo "cannot create the window-manager atoms"; exit 1; }

HOME="$home" "$app" &
pid=$!

if ! "$tool" wait-window Tavrel 60; then
    echo "the window did not appear"
    kill -9 "$pid" 2>/dev/null
    exit 1
fi

settings="$home/Documents/Olvenic/Tavrel/settings.xml"
if [ ! -f "$settings" ]; then
    echo "no settings file at $settings"
    kill -9 "$pid" 2>/dev/null
    exit 1
fi

"$tool" close-window Tavrel || { echo "cannot send the close request"; kill -9 "$pid"; exit 1; }

for _ in $(seq 1 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        echo "exit status $status"
        [ "$status" -eq 0 ] && exit 0
        exit 1
    fi
    sleep 0.1
done

echo "the application did not exit after the close request"
kill -9 "$pid" 2>/dev/null
exit 1
