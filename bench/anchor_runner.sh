#!/usr/bin/env bash
# The runner level headless against the anchor: the same kind of scene in
# Godot 3.2 (Debian's godot3-server; the project is shared/anchors/godot-runner
# in the nearest folder above the project's root that has one, or ANCHOR_DIR). For each simulated time, the two
# whole processes (start-up included) run in turn, ours then the anchor's,
# RUNS times, so that both see the same machine; then the medians, the ratio
# of the medians, the median of the pairs' ratios, and the same for the cost
# of one extra simulated second (between the shortest and the longest time).
#
#   bench/anchor_runner.sh [BUILD] [RUNS] [SECONDS ...]     default: build 5 600 6000
#
# Ours: the game binary with a driver script that opens the runner's level
# (addition, level 3), starts the truck and holds the screen for SECONDS of
# game time (1/60 s frames). The anchor: --fixed-fps 50 --sim=SECONDS (physics
# at 50 Hz, a frame per step). Without godot3-server it says so and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
shift $(( $# < 2 ? $# : 2 ))
times=("$@")
[[ ${#times[@]} -eq 0 ]] && times=(600 6000)
game="$build/app/truckyard"
anchor="${ANCHOR_DIR:-}"
if [[ -z "$anchor" ]]; then
    for up in .. ../.. ../../..; do
        [[ -f "$up/shared/anchors/godot-runner/project.godot" ]] && { anchor=$(cd "$up/shared/anchors/godot-runner" && pwd); break; }
    done
fi
godot=$(command -v godot3-server || true)
if [[ -z "$godot" || ! -f "$anchor/project.godot" ]]; then
    echo "anchor: skipped (godot3-server: ${godot:-not installed}; project: $anchor)"
    exit 0
fi
[[ -x "$game" ]] || { echo "anchor: no game binary at $game" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { echo "$EPOCHREALTIME"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run of a command, its output kept; prints the seconds.
timed() {
    local out=$1
    shift
    local t0 t1
    t0=$(now)
    "$@" >"$out" 2>&1 || { echo "anchor: '$*' failed:" >&2; tail -5 "$out" >&2; exit 1; }
    t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

declare -A ours anchors
for s in "${times[@]}"; do
    cat >"$work/run$s.txt" <<EOF
prefs set Game1NumberZnak 0
prefs set Game1NumberPlus 3
load Game1_Level_NumberZnak
press action:GameManagerGame7.StartTruckMove
pointer move 640 360
hold $s
expect get /Truck position.z > 100
quit
EOF
    # A warm-up of each fills the file cache.
    timed "$work/ours.out" "$game" --headless --prefs :memory: --script "$work/run$s.txt" >/dev/null
    timed "$work/anchor.out" "$godot" --path "$anchor" --fixed-fps 50 --sim="$s" >/dev/null
    : >"$work/ours$s" >"$work/anchor$s" >"$work/ratio$s"
    for ((i = 0; i < runs; ++i)); do
        a=$(timed "$work/ours.out" "$game" --headless --prefs :memory: --script "$work/run$s.txt")
        grep -q '^1 passed, 0 failed' "$work/ours.out" || { echo "anchor: our run did not drive the truck" >&2; exit 1; }
        b=$(timed "$work/anchor.out" "$godot" --path "$anchor" --fixed-fps 50 --sim="$s")
        grep -q '^frames=' "$work/anchor.out" || { echo "anchor: the anchor did not finish its run" >&2; exit 1; }
        echo "$a" >>"$work/ours$s"
        echo "$b" >>"$work/anchor$s"
        awk -v a="$a" -v b="$b" 'BEGIN { printf "%.6f\n", a / b }' >>"$work/ratio$s"
    done
    ours[$s]=$(median <"$work/ours$s")
    anchors[$s]=$(median <"$work/anchor$s")
    printf 'anchor  runner %6s s simulated   ours %8.1f ms   anchor %8.1f ms   ratio %.3f (pairs: median %.3f)\n' \
        "$s" "$(awk -v v="${ours[$s]}" 'BEGIN { print v * 1000 }')" "$(awk -v v="${anchors[$s]}" 'BEGIN { print v * 1000 }')" \
        "$(awk -v a="${ours[$s]}" -v b="${anchors[$s]}" 'BEGIN { print a / b }')" "$(median <"$work/ratio$s")"
done

if [[ ${#times[@]} -ge 2 ]]; then
    lo=${times[0]} hi=${times[-1]}
    # Pair by pair: run i of the long time less run i of the short one.
    paste "$work/ours$lo" "$work/ours$hi" "$work/anchor$lo" "$work/anchor$hi" |
        awk -v d="$((hi - lo))" '{ o = ($2 - $1) / d; a = ($4 - $3) / d; print o * 1e6, a * 1e6, o / a }' >"$work/extra"
    o=$(cut -d' ' -f1 "$work/extra" | median)
    a=$(cut -d' ' -f2 "$work/extra" | median)
    r=$(cut -d' ' -f3 "$work/extra" | median)
    printf 'anchor  one extra simulated second   ours %8.1f us   anchor %8.1f us   ratio %.3f (pairs: median %.3f)\n' \
        "$o" "$a" "$(awk -v a="$o" -v b="$a" 'BEGIN { print a / b }')" "$r"
fi
