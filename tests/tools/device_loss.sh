#!/usr/bin/env bash
# The real application on a real sound server that goes away: a PulseAudio server of the
# test's own (a null sink, on a socket in a temporary folder), reached through ALSA's
# "default" device as on a desktop. A server stopped (SIGSTOP) under the running application
# must not keep a close request from ending it with status 0 within seconds; a server killed
# under it must leave a window that still answers its keys and closes with 0. Skipped (77)
# where no server can run. Runs under an Xvfb of its own.
set -u
app="$1"
tool="$2"

[ -n "${TAVREL_OWN_DISPLAY:-}" ] || TAVREL_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v pulseaudio > /dev/null && command -v pactl > /dev/null || skip "no PulseAudio server or client here"

source "$(dirname "$0")/app_session.sh"

work=$(mktemp -d)
server=""
trap 'end_session; stop_server; rm -rf "$work"' EXIT

export PULSE_SERVER="unix:$work/native"

start_server() {
    HOME="$work" XDG_RUNTIME_DIR="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
        --use-pid-file=no --disable-shm -L "module-null-sink sink_name=tavrel_test" \
        -L "module-native-protocol-unix socket=$work/native auth-anonymous=1" > "$work/server.log" 2>&1 &
    server=$!

    for _ in $(seq 1 100); do
        pactl info > /dev/null 2>&1 && return 0
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done

    cat "$work/server.log"
    skip "the PulseAudio server did not start"
}

stop_server() {
    [ -n "$server" ] || return 0
    kill -CONT "$server" 2>/dev/null
    kill -9 "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
}

# The application plays into the server: its stream is there.
start_playing() {
    local home="$work/home-$1"
    past_start_overlays "$home"
    start_app "$home" "$app"

    for _ in $(seq 1 100); do
        [ -n "$(pactl list short sink-inputs 2>/dev/null)" ] && return 0
        sleep 0.1
    done

    skip "the application did not play into the server (no ALSA PulseAudio plugin here?)"
}

open_display

# 1. The server stops answering; the window is closed soon after.
start_server
start_playing stalled
kill -STOP "$server"
sleep 0.5
started=$(date +%s)
close_app
took=$(( $(date +%s) - started ))
[ "$took" -le 10 ] || fail "the close took $took s with the server stopped"
echo "closed in $took s with the server stopped"
stop_server

# 2. The server dies; the window is told, answers its keys (b: the bypass veil) and closes.
start_server
start_playing killed
kill -9 "$server"
wait "$server" 2>/dev/null
server=""
sleep 3

veiled=141618
processing_panel="270 392 60 10"
"$tool" key Tavrel Escape || fail "cannot press Escape"
"$tool" key Tavrel b || fail "cannot press b"

veiled_share() { local v; v=$("$tool" colour-share Tavrel $processing_panel $veiled); echo "${v:-0}"; }

for _ in $(seq 1 150); do
    [ "$(veiled_share)" -ge 90 ] && break
    sleep 0.2
done

[ "$(veiled_share)" -ge 90 ] || fail "the window did not answer after the server died"
screenshot device-lost
close_app
echo "the window went on after the server died"
exit 0
