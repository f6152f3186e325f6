#!/usr/bin/env bash
# Start-up of the headless game: how long `truckyard --headless --prefs :memory:
# --script F` takes when F holds the one line `quit`, and its peak resident
# memory, over repeated runs. Prints min, median and max next to the budgets
# (40 ms, 25 MB); it reports, it never fails on a figure.
#   bench/startup.sh [BINARY] [RUNS]    (defaults: build/app/truckyard, 30)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/app/truckyard}"
runs="${2:-30}"
[[ -x "$bin" ]] || { echo "startup.sh: $bin is not built (tools/dev.sh bench builds it)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "startup.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

script=$(mktemp)
rssfile=$(mktemp)
trap 'rm -f "$script" "$rssfile"' EXIT
echo quit > "$script"
run() { "$bin" --headless --prefs :memory: --script "$script" > /dev/null; }

for _ in 1 2 3; do run; done  # warm the file cache

walls=()
for ((i = 0; i < runs; ++i)); do
    start=$EPOCHREALTIME
    run
    end=$EPOCHREALTIME
    walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
done
rss=()
for ((i = 0; i < runs; ++i)); do
    /usr/bin/time -f %M -o "$rssfile" "$bin" --headless --prefs :memory: --script "$script" > /dev/null
    rss+=("$(awk '{ printf "%.1f", $1 * 1024 / 1e6 }' "$rssfile")")  # KiB to MB
done

# min median max of the arguments
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s %s", v[1], m, v[NR] }'; }
verdict() { awk -v v="$1" -v b="$2" 'BEGIN { print (v < b ? "within" : "OVER") }'; }

read -r wmin wmed wmax <<< "$(stats "${walls[@]}")"
read -r rmin rmed rmax <<< "$(stats "${rss[@]}")"
echo "start-up of $bin, $runs runs each (min / median / max)"
printf 'budget  start-up to quit, wall       %8s ms median (%s .. %s)   budget 40 ms   %s\n' \
    "$wmed" "$wmin" "$wmax" "$(verdict "$wmed" 40)"
printf 'budget  start-up to quit, peak RSS   %8s MB median (%s .. %s)   budget 25 MB   %s\n' \
    "$rmed" "$rmin" "$rmax" "$(verdict "$rmed" 25)"
