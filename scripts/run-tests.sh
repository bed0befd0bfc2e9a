#!/usr/bin/env bash
# Installs what is missing, builds Tavrel with its tests and runs every test under Xvfb;
# then builds the tests again under ThreadSanitizer and runs the concurrency tests there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/install-dependencies.sh"
bash "$root/scripts/build.sh" "$root/build" -DTAVREL_BUILD_TESTS=ON -DTAVREL_BUILD_BENCHMARKS=ON

# One X server for the whole run (the end-to-end test also runs under a plain xvfb-run or
# starts its own server when no display is set).
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT

(cd "$root/build" && xvfb ctest --output-on-failure --parallel "$(nproc)" --timeout 900) | tee "$log"

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=time_macros
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=Release -DTAVREL_THREAD_SANITIZER=ON \
      -DTAVREL_BUILD_TESTS=ON -DTAVREL_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$root/build-tsan" --parallel "$(nproc)" --target tavrel_tests
(cd "$root/build-tsan" && xvfb ctest --output-on-failure --timeout 900) | tee -a "$log"

# One closing line for both runs.
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     END { printf "%d passed, %d failed\n", total - failed, failed }' "$log"
