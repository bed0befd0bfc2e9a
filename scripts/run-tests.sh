#!/usr/bin/env bash
# Installs what is missing, builds Tavrel with its tests and runs every test under Xvfb;
# then builds the tests again under ThreadSanitizer and runs the concurrency tests there;
# then builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test again, the end-to-end ones included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/install-dependencies.sh"
bash "$root/scripts/build.sh" "$root/build" -DTAVREL_BUILD_TESTS=ON -DTAVREL_BUILD_BENCHMARKS=ON

# One X server for the whole run; the end-to-end scripts start servers of their own.
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

# And a pool of servers, one for each test that may run at once: every test process takes one
# to itself (tests/tools/with_test_display.sh), so no test's window takes the keyboard focus or
# the pointer from another's.
pool_pids=()
start_display_pool() {
    local count="$1" ready=() numbers=() file
    for ((i = 0; i < count; i++)); do
        file=$(mktemp)
        Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset > "$file" 2>/dev/null &
        pool_pids+=($!)
        ready+=("$file")
    done
    for file in "${ready[@]}"; do
        for _ in $(seq 1 600); do [ -s "$file" ] && break; sleep 0.05; done
        [ -s "$file" ] && numbers+=("$(head -n 1 "$file")")
        rm -f "$file"
    done
    export TAVREL_TEST_DISPLAYS="${numbers[*]}"
}

log=$(mktemp)
trap 'rm -f "$log"; [ "${#pool_pids[@]}" -eq 0 ] || kill "${pool_pids[@]}" 2>/dev/null' EXIT
start_display_pool "$(nproc)"

(cd "$root/build" && xvfb ctest --output-on-failure --parallel "$(nproc)" --timeout 900) | tee "$log"

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=time_macros
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=Release -DTAVREL_THREAD_SANITIZER=ON \
      -DTAVREL_BUILD_TESTS=ON -DTAVREL_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$root/build-tsan" --parallel "$(nproc)" --target tavrel_tests
(cd "$root/build-tsan" && xvfb ctest --output-on-failure --timeout 900) | tee -a "$log"

bash "$root/scripts/build.sh" "$root/build-asan" -DTAVREL_ADDRESS_SANITIZER=ON \
     -DTAVREL_BUILD_TESTS=ON -DTAVREL_BUILD_BENCHMARKS=OFF
(cd "$root/build-asan" && xvfb ctest --output-on-failure --parallel "$(nproc)" --timeout 900) | tee -a "$log"

# One closing line for the three runs.
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     END { printf "%d passed, %d failed\n", total - failed, failed }' "$log"
