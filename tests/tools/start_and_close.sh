#!/usr/bin/env bash
# Starts the real application with a fresh HOME, waits for its first painted frame, checks the
# settings file it wrote, closes the window the way a window manager does and expects exit
# status 0. Runs under an Xvfb of its own.
set -u
app="$1"
tool="$2"

# A server of its own: windows of tests running beside it never cover the window it reads.
[ -n "${TAVREL_OWN_DISPLAY:-}" ] || TAVREL_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"

source "$(dirname "$0")/app_session.sh"

home=$(mktemp -d)
trap 'end_session; rm -rf "$home"' EXIT
open_display

start_app "$home" "$app"

settings="$home/Documents/Olvenic/Tavrel/settings.xml"
[ -f "$settings" ] || fail "no settings file at $settings"

screenshot application-running

close_app
exit 0
