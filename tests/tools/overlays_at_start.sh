#!/usr/bin/env bash
# The overlays of the real application at start, seen through its window's pixels:
#   1. a first start on an empty HOME shows the agreement screen (the start screen lies below);
#   2. "I Accept" leaves the start screen;
#   3. a second start on the same HOME shows the start screen only, and a click on it leaves
#      the main window;
#   4. an application built to ask a local port for its update, with a local server there
#      answering a newer version, shows the new-version notice once the agreement and the
#      start screen are gone. The server listens on a port the system chooses and writes it
#      into its ready file; the application is given it in TAVREL_TEST_UPDATE_PORT.
# Runs under an Xvfb of its own; TAVREL_TEST_IMAGES keeps a screenshot of
# each overlay as the window shows it.
set -u
app="$1"
local_update_app="$2"
tool="$3"
server="$4"

# A server of its own: windows of tests running beside it never cover the window it reads.
[ -n "${TAVREL_OWN_DISPLAY:-}" ] || TAVREL_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"

source "$(dirname "$0")/app_session.sh"

work=$(mktemp -d)
server_pid=""
cleanup() {
    end_session
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
open_display

# Colours (RRGGBB) and areas of the window's content, 1000 by 634 pixels.
background=202328        # every opaque overlay's fill
agreement_view=292C31    # the agreement text view's face
agreement_area="40 60 900 480"
top_area="0 30 1000 220" # plain background on the start screen
panel=292C31             # the main window's panels
top_band="300 90 200 8"  # a plain stretch of the main window's top band
notice_panel="260 180 480 200"

share() { "$tool" colour-share Tavrel $2 "$1"; }

# Waits until the share of a colour in an area is at least (or, with "below", under) a value.
wait_for() {
    local colour="$1" area="$2" limit="$3" mode="${4:-atleast}" value
    for _ in $(seq 1 150); do
        value=$(share "$colour" "$area")
        if [ "$mode" = atleast ] && [ "${value:-0}" -ge "$limit" ]; then return 0; fi
        if [ "$mode" = below ] && [ "${value:-100}" -lt "$limit" ]; then return 0; fi
        sleep 0.2
    done
    echo "share of $colour in ($area) is ${value:-none}, wanted $mode $limit"
    return 1
}

start_screen_shown() {
    wait_for "$background" "$top_area" 99 && wait_for "$background" "161 270 678 50" 90 below
}

# 1 and 2
home="$work/home"
mkdir -p "$home"
start_app "$home" "$app"
wait_for "$agreement_view" "$agreement_area" 50 || fail "no agreement screen at the first start"
screenshot overlays-agreement-screen
"$tool" click Tavrel 455 603 || fail "cannot click"
wait_for "$agreement_view" "$agreement_area" 5 below || fail "the agreement screen stayed after I Accept"
start_screen_shown || fail "no start screen under the agreement screen"
screenshot overlays-start-screen
close_app

# 3
start_app "$home" "$app"
start_screen_shown || fail "no start screen at the second start"
wait_for "$agreement_view" "$agreement_area" 5 below || fail "the agreement screen came back"
"$tool" click Tavrel 500 100
wait_for "$panel" "$top_band" 90 || fail "the start screen stayed after a click"
screenshot overlays-passed
close_app

# 4
"$server" "1.0.3" "$work/listening" &
server_pid=$!
for _ in $(seq 1 300); do [ -f "$work/listening" ] && break; sleep 0.1; done
[ -f "$work/listening" ] || fail "the local server did not start"

home="$work/home-update"
mkdir -p "$home"
export TAVREL_TEST_UPDATE_PORT
TAVREL_TEST_UPDATE_PORT=$(cat "$work/listening")
start_app "$home" "$local_update_app"
wait_for "$agreement_view" "$agreement_area" 50 || fail "no agreement screen"
"$tool" click Tavrel 455 603
start_screen_shown || fail "no start screen"
"$tool" click Tavrel 500 100
wait_for 000000 "$notice_panel" 60 || fail "no new-version notice"
screenshot overlays-new-version-notice
close_app

echo "overlays shown as expected"
exit 0
