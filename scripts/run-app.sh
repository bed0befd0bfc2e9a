#!/usr/bin/env bash
# Installs what is missing, builds Tavrel and starts it (under Xvfb when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/install-dependencies.sh"
bash "$root/scripts/build.sh" "$root/build" -DTAVREL_BUILD_TESTS=OFF -DTAVREL_BUILD_BENCHMARKS=OFF

app="$root/build/src/Tavrel_artefacts/Release/Tavrel"
if [ -n "${DISPLAY:-}" ]; then
    exec "$app"
else
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$app"
fi
