#!/usr/bin/env bash
# Makes the screenshots in docs/screenshots/ again: each driver script there
# runs the game in a window on a virtual display (xvfb-run, Mesa's software
# OpenGL), with a store of its own that keeps nothing.
#   tools/screenshots.sh          every docs/screenshots/*.txt
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TRUCKYARD_BUILD:-$PWD/build}"
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (Debian: xvfb, xauth)" >&2; exit 1; }
for script in docs/screenshots/*.txt; do
    echo "== $script"
    xvfb-run -a -s "-screen 0 2600x1400x24" "$build/app/truckyard" --prefs :memory: --script "$script" |
        grep -v '"ok":true' || true
done
