#!/usr/bin/env bash
# Runs one test process on an X display of its own, taken from the pool of servers that
# scripts/run-tests.sh starts (TAVREL_TEST_DISPLAYS, display numbers), so tests running side
# by side never share keyboard focus, windows or the pointer. A display is held by a file lock
# for as long as the test process lives. Without a pool the test runs on the current display.
[ -n "${TAVREL_TEST_DISPLAYS:-}" ] || exec "$@"

locks="${TMPDIR:-/tmp}"

while :; do
    for display in $TAVREL_TEST_DISPLAYS; do
        exec {lock}>"$locks/tavrel-test-display-$display.lock"

        # The lock goes with the open file into the test process and ends with it.
        if flock -n "$lock"; then
            DISPLAY=":$display" exec "$@"
        fi

        exec {lock}>&-
    done

    sleep 0.05
done
