#!/usr/bin/env bash
# Starts the real application with a fresh HOME, waits for its window, checks the settings
# file it wrote, closes the window the way a window manager does and expects exit status 0.
set -u
app="$1"
tool="$2"
source "$(dirname "$0")/app_session.sh"

require_display
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

start_app "$home" "$app"

settings="$home/Documents/Olvenic/Tavrel/settings.xml"
[ -f "$settings" ] || fail "no settings file at $settings"

close_app
exit 0
