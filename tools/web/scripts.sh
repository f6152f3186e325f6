#!/usr/bin/env bash
# Runs the test driver's scenario scripts on the browser build's game under
# node: every game's scripts on the real scenes, and the shell's scripts on
# its test scenes (with the settings a script's header names), as ctest runs
# them on the desktop. The sample game's scripts need the sample program and
# stay on the desktop. Prints each failure and "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
game="${TRUCKYARD_WEB_BUILD:-$root/build-web}/app/truckyard_node.js"
[[ -f "$game" ]] || { echo "no $game: run tools/dev.sh web first" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

one() { # SCRIPT ASSETS [SETTINGS]
    local script=$1 assets=$2 settings=${3:-} name
    name=$(basename "$(dirname "$script")")_$(basename "$script" .txt)
    local args=(--headless --prefs :memory: --assets "$assets" --script "$script")
    [[ -n "$settings" ]] && args+=(--settings "$settings")
    if timeout 300 node --no-experimental-fetch "$game" "${args[@]}" >"$out/$name.log" 2>&1; then
        touch "$out/$name.pass"
    else
        echo "FAIL $script: $(grep -m1 '"ok":false' "$out/$name.log" | cut -c1-300)"
    fi
}
export -f one
export game out

{
    for s in tests/scripts/*_*.txt; do
        [[ $(basename "$s") == sample_* ]] && continue
        printf '%s\0%s\0\0' "$s" "$root/assets"
    done
    for s in tests/shell/scripts/*.txt; do
        settings=$(sed -n '1s/^# settings: *\([^ ]*\) *$/\1/p' "$s")
        printf '%s\0%s\0%s\0' "$s" "$root/tests/shell/assets" "${settings:+$root/tests/shell/settings/$settings}"
    done
} | xargs -0 -n 3 -P "$(nproc)" bash -c 'one "$0" "$1" "$2"'

passed=$(find "$out" -name '*.pass' | wc -l)
total=$(find "$out" -name '*.log' | wc -l)
echo "$passed passed, $((total - passed)) failed"
[[ $passed -eq $total && $total -gt 0 ]]
