#!/usr/bin/env bash
# Installs what is missing, builds Tavrel with its tests and runs every test under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/install-dependencies.sh"
bash "$root/scripts/build.sh" "$root/build" -DTAVREL_BUILD_TESTS=ON -DTAVREL_BUILD_BENCHMARKS=ON

# -noreset keeps atoms alive between X clients (the end-to-end test relies on it).
cd "$root/build"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 900
