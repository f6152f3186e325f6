#!/usr/bin/env bash
# The windowed game left alone on the hub: the CPU it uses, as a percentage of
# one core, and its resident memory. Each run starts `truckyard` (no script:
# real frame pacing, window.max_fps), lets it settle, then reads
# utime + stime of the game process (all its threads) and of the X server
# from /proc/PID/stat over a measured interval with no input, and VmRSS,
# VmHWM and the anonymous / file-backed split from /proc/PID/status. Prints
# each run and the medians next to the budgets (CPU 5 % of a core, memory
# 150 MB); it never fails on a figure.
#
#   bench/windowed_idle.sh [BUILD_DIR] [RUNS] [SECONDS]   (defaults: build, 3, 10)
#
# Without a display it runs itself under xvfb-run (1280x720x24, Mesa's
# software OpenGL, where vsync is not real: the frame cap paces the game).
# IDLE_CPUS=LIST pins the game to those CPUs (taskset -c LIST); Mesa's
# llvmpipe starts one rasteriser thread per CPU it may run on. IDLE_SETTLE
# (default 3) is the seconds waited before measuring. Extra arguments for the
# game go in IDLE_ARGS (e.g. IDLE_ARGS="--settings my.ini").
set -euo pipefail
source "$(dirname "$(realpath "$0")")/windowed_common.sh" "$@"
build="${1:-build}"
runs="${2:-3}"
seconds="${3:-10}"
settle="${IDLE_SETTLE:-3}"
bin="$build/app/truckyard"
[[ -x "$bin" ]] || { echo "windowed_idle.sh: $bin is not built" >&2; exit 2; }
work=$(mktemp -d)
game=""
cleanup() {
    if [[ -n "$game" ]]; then kill "$game" 2> /dev/null || true; wait "$game" 2> /dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # utime + stime, all threads
kib() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
# The X server of this display, when it is a local Xvfb we can see.
xserver=""
for pid in $(pgrep -x Xvfb || true); do
    if tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q -- " ${DISPLAY} "; then xserver=$pid; fi
done

results="$work/results.txt"
for ((i = 0; i < runs; ++i)); do
    # shellcheck disable=SC2086  # IDLE_ARGS is split on purpose
    if [[ -n "${IDLE_CPUS:-}" ]]; then
        taskset -c "$IDLE_CPUS" "$bin" --prefs "$work/prefs.db" ${IDLE_ARGS:-} 2> "$work/stderr.txt" &
    else
        "$bin" --prefs "$work/prefs.db" ${IDLE_ARGS:-} 2> "$work/stderr.txt" &
    fi
    game=$!
    sleep "$settle"
    kill -0 "$game" 2> /dev/null || { echo "windowed_idle.sh: the game ended early:" >&2; cat "$work/stderr.txt" >&2; exit 1; }
    g0=$(ticks "$game")
    x0=$( [[ -n "$xserver" ]] && ticks "$xserver" || echo 0)
    t0=$EPOCHREALTIME
    sleep "$seconds"
    g1=$(ticks "$game")
    x1=$( [[ -n "$xserver" ]] && ticks "$xserver" || echo 0)
    t1=$EPOCHREALTIME
    rss=$(kib "$game" VmRSS) hwm=$(kib "$game" VmHWM) anon=$(kib "$game" RssAnon) file=$(kib "$game" RssFile)
    shm=$(kib "$game" RssShmem) threads=$(find "/proc/$game/task" -mindepth 1 -maxdepth 1 | wc -l)
    kill "$game"
    wait "$game" 2> /dev/null || true
    game=""
    awk -v g0="$g0" -v g1="$g1" -v x0="$x0" -v x1="$x1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
        -v rss="$rss" -v hwm="$hwm" -v anon="$anon" -v file="$file" -v shm="$shm" -v th="$threads" 'BEGIN {
        w = t1 - t0
        printf "cpu=%.2f xserver=%.2f rss_mb=%.1f hwm_mb=%.1f anon_mb=%.1f file_mb=%.1f shmem_mb=%.1f threads=%d seconds=%.2f\n",
            (g1 - g0) / hz / w * 100, (x1 - x0) / hz / w * 100, rss * 1024 / 1e6, hwm * 1024 / 1e6,
            anon * 1024 / 1e6, file * 1024 / 1e6, shm * 1024 / 1e6, th, w }' >> "$results"
done

echo "hub left idle: $bin, $runs runs, ${seconds} s each after ${settle} s${IDLE_CPUS:+, game pinned to CPUs $IDLE_CPUS}"
echo "(cpu and xserver: % of one core; memory in MB of 10^6 bytes)"
cat "$results"
awk '
    { for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1], NR] = kv[2] + 0 } }
    function median(k,   i, j, t, a) {
        for (i = 1; i <= NR; ++i) a[i] = v[k, i]
        for (i = 2; i <= NR; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    }
    END {
        c = median("cpu"); h = median("hwm_mb")
        printf "budget  idle hub, CPU of the game          %6.2f %% of a core median   budget 5 %%     %s   (X server %.2f %%)\n", c, c < 5 ? "within" : "OVER", median("xserver")
        printf "budget  idle hub, peak resident memory     %6.1f MB median          budget 150 MB  %s   (VmRSS %.1f MB, anonymous %.1f, file-backed %.1f)\n", h, h < 150 ? "within" : "OVER", median("rss_mb"), median("anon_mb"), median("file_mb")
    }' "$results"
