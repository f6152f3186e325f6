#!/usr/bin/env bash
# Resident memory of the windowed game on a tour of scenes. The game runs in
# its window with the test driver reading standard input (`--script -`); this
# script sends one driver command at a time, waits for its answer, and between
# commands reads VmRSS and VmHWM (and the anonymous / file-backed split) from
# /proc/PID/status, and samples VmRSS every 10 ms for the highest between
# them. Prints a row per stop of the tour, then the peak next to the budget
# (150 MB); it never fails on a figure. Scripted runs draw every
# frame without the frame cap, so a "stay" of N frames is N frames drawn.
#
#   bench/windowed_memory.sh [BUILD_DIR] [RUNS]      (defaults: build, 3)
#
# Without a display it runs itself under xvfb-run (1280x720x24). MEMORY_CPUS
# pins the game (taskset -c). MEMORY_ASSETS=DIR plays another asset folder
# (e.g. the committed one, exported with git archive).
set -euo pipefail
source "$(dirname "$(realpath "$0")")/windowed_common.sh" "$@"
build="${1:-build}"
runs="${2:-3}"
bin="$build/app/truckyard"
[[ -x "$bin" ]] || { echo "windowed_memory.sh: $bin is not built" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tour: "stop NAME" marks where memory is read; every other line is a
# driver command. Each scene is entered through its button as a player would
# and stayed on for 180 frames (3 s of game time); the number runner's level
# (plus, level 1) for 300 frames of driving, then `load Hub` returns.
tour=(
    "frames 180" "stop hub"
    "press /Canvas/Buttons/Game2" "wait 0.2" "expect scene == {\"name\": \"Game2Menu\", \"index\": 2}" "frames 180" "stop garage"
    "press /Canvas/Buttons/Obstacles" "wait 0.2" "expect scene == {\"name\": \"Game2_Obstacles\", \"index\": 8}" "frames 180" "stop obstacles"
    "press /Canvas/Back" "wait 0.2" "frames 60" "press /Canvas/Back" "wait 0.2" "frames 60"
    "expect scene == {\"name\": \"Hub\", \"index\": 0}" "stop hub-again"
    "press /Canvas/Buttons/Game4" "wait 0.2" "expect scene == {\"name\": \"Game4_MatchTriple\", \"index\": 4}" "frames 180" "stop triples"
    "press /Canvas/Back" "wait 0.2" "frames 60"
    "press /Canvas/Buttons/Game11" "wait 0.2" "expect scene == {\"name\": \"Game11_Routelay\", \"index\": 7}" "frames 180" "stop parking"
    "press /Canvas/Back" "wait 0.2" "frames 180" "stop hub-after-parking"
    "press /Canvas/Buttons/Game7" "wait 0.2" "press action:ButtonManagerGame7.LevelStartZnak(0)" "wait 0.2"
    "press action:ButtonManagerGame7.LevelStartNumber(1)" "wait 0.2"
    "expect scene == {\"name\": \"Game1_Level_NumberZnak\", \"index\": 11}" "frames 300" "stop runner-level"
    "load Hub" "frames 180" "stop hub-last"
)

rows="$work/rows.txt"
for ((r = 0; r < runs; ++r)); do
    args=(--prefs "$work/prefs.db" --script -)
    [[ -n "${MEMORY_ASSETS:-}" ]] && args+=(--assets "$MEMORY_ASSETS")
    if [[ -n "${MEMORY_CPUS:-}" ]]; then
        coproc GAME { exec taskset -c "$MEMORY_CPUS" "$bin" "${args[@]}" 2> "$work/stderr.txt"; }
    else
        coproc GAME { exec "$bin" "${args[@]}" 2> "$work/stderr.txt"; }
    fi
    pid=$GAME_PID
    out=${GAME[0]} in=${GAME[1]}
    # VmRSS every 10 ms as well: pages the allocator gives back with madvise
    # (its trim) leave VmHWM below the true peak, and a peak between two
    # stops is seen only here.
    (
        peak=0
        while kb=$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status" 2> /dev/null) && [[ -n $kb ]]; do
            ((kb > peak)) && peak=$kb
            sleep 0.01
        done
        echo "$peak" > "$work/sampled.$r"
    ) &
    sampler=$!
    for line in "${tour[@]}"; do
        if [[ $line == stop\ * ]]; then
            awk -v run="$r" -v stop="${line#stop }" '
                $1 == "VmRSS:" { rss = $2 } $1 == "VmHWM:" { hwm = $2 }
                $1 == "RssAnon:" { anon = $2 } $1 == "RssFile:" { file = $2 }
                END { printf "%d %s %.1f %.1f %.1f %.1f\n", run, stop, rss * 1024 / 1e6, hwm * 1024 / 1e6, anon * 1024 / 1e6, file * 1024 / 1e6 }' \
                "/proc/$pid/status" >> "$rows"
            continue
        fi
        echo "$line" >&"$in"
        IFS= read -r answer <&"$out" || { echo "windowed_memory.sh: the game ended at '$line':" >&2; cat "$work/stderr.txt" >&2; exit 1; }
        [[ $answer == *'"ok":true'* ]] || { echo "windowed_memory.sh: '$line' answered $answer" >&2; exit 1; }
    done
    echo quit >&"$in"
    exec {in}>&-
    wait "$pid" 2> /dev/null || true
    wait "$sampler" 2> /dev/null || true
    awk -v run="$r" '{ printf "%d sampled %.1f\n", run, $1 * 1024 / 1e6 }' "$work/sampled.$r" >> "$work/sampled.txt"
done

echo "windowed game on a tour of scenes: $bin, $runs runs${MEMORY_CPUS:+, pinned to CPUs $MEMORY_CPUS} (MB of 10^6 bytes, medians)"
awk '
    $2 == "sampled" { c["sampled"]++; peak["sampled", c["sampled"]] = $3; next }
    { k = $2; if (!(k in seen)) { seen[k] = 1; order[++n] = k }
      c[k]++; rss[k, c[k]] = $3; hwm[k, c[k]] = $4; anon[k, c[k]] = $5; file[k, c[k]] = $6 }
    function median(arr, k, m,   i, j, t, a) {
        for (i = 1; i <= m; ++i) a[i] = arr[k, i]
        for (i = 2; i <= m; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
    }
    END {
        printf "%-18s %8s %8s %10s %12s\n", "stop", "VmRSS", "VmHWM", "anonymous", "file-backed"
        for (o = 1; o <= n; ++o) {
            k = order[o]
            printf "%-18s %8.1f %8.1f %10.1f %12.1f\n", k, median(rss, k, c[k]), median(hwm, k, c[k]), median(anon, k, c[k]), median(file, k, c[k])
            last = k
        }
        h = median(hwm, last, c[last])
        if (c["sampled"] > 0) {
            sampled = median(peak, "sampled", c["sampled"])
            printf "VmRSS sampled every 10 ms, its highest: %.1f MB median (VmHWM at the end: %.1f MB)\n", sampled, h
            if (sampled > h) h = sampled
        }
        printf "budget  peak resident memory over the tour   %.1f MB median   budget 150 MB   %s\n", h, h < 150 ? "within" : "OVER"
    }' "$rows" "$work/sampled.txt"
