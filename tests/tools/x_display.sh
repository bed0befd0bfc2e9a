# Sourced by the end-to-end scripts; needs $tool (the x11_window_tool binary).
# A test script runs itself again under a server of its own (see app_session.sh).
# hold_display then keeps one client connected with the window-manager atoms created, so a
# server started without -noreset does not reset (and forget them) between our clients.

hold_display() {
    local ready
    ready=$(mktemp -u)
    "$tool" hold-display "$ready" &
    display_holder=$!

    for _ in $(seq 1 600); do
        if [ -f "$ready" ]; then
            rm -f "$ready"
            return 0
        fi
        kill -0 "$display_holder" 2>/dev/null || return 1
        sleep 0.05
    done

    return 1
}

release_display() {
    if [ -n "${display_holder:-}" ]; then
        kill "$display_holder" 2>/dev/null
        wait "$display_holder" 2>/dev/null
        display_holder=
    fi
}

# The pixel that every screen of the window paints in the background colour once it has
# drawn its first frame (bottom left, outside every panel and overlay child).
first_frame_pixel="3 630 202328"
