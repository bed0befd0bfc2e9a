#!/usr/bin/env bash
# The real application's keys, pressed in its window the way the window system delivers them,
# with no click first: the window hands the keyboard focus to the main component, so Escape
# closes the start screen and "b" switches bypass on and off. The agreement is accepted and
# the update reminder postponed beforehand, so only the start screen shows at start. Runs
# under an Xvfb of its own; TAVREL_TEST_IMAGES keeps a screenshot in bypass.
set -u
app="$1"
tool="$2"

[ -n "${TAVREL_OWN_DISPLAY:-}" ] || TAVREL_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"

source "$(dirname "$0")/app_session.sh"

home=$(mktemp -d)
trap 'end_session; rm -rf "$home"' EXIT
open_display

past_start_overlays "$home"

background=202328                # the start screen's fill
top_area="0 30 1000 220"
panel=292C31                     # the main window's panels
top_band="300 90 200 8"          # a plain stretch of the top band
processing_panel="270 392 60 10" # a plain stretch of a processing panel, under the bypass veil
veiled=141618                    # that panel under the veil's half-transparent black

share() { "$tool" colour-share Tavrel $2 "$1"; }

wait_for() {
    local colour="$1" area="$2" limit="$3" value
    for _ in $(seq 1 150); do
        value=$(share "$colour" "$area")
        [ "${value:-0}" -ge "$limit" ] && return 0
        sleep 0.2
    done
    echo "share of $colour in ($area) is ${value:-none}, wanted at least $limit"
    return 1
}

key() { "$tool" key Tavrel "$1" || fail "cannot press $1"; }

start_app "$home" "$app"
wait_for "$background" "$top_area" 99 || fail "no start screen"

key Escape
wait_for "$panel" "$top_band" 90 || fail "Escape did not close the start screen"
wait_for "$panel" "$processing_panel" 90 || fail "the processing panel is not plain"

key b
wait_for "$veiled" "$processing_panel" 90 || fail "b did not switch bypass on"
screenshot keys-bypass
key b
wait_for "$panel" "$processing_panel" 90 || fail "b did not switch bypass off"

close_app
echo "keys reach the window"
exit 0
