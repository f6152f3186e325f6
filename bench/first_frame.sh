#!/usr/bin/env bash
# Time to the windowed game's first frame: from the exec of `truckyard` (no
# script, the hub as a player sees it) to the return of its first
# SDL_GL_SwapWindow plus one round trip to the X server, over repeated runs.
# The clock is read in this shell just before exec; the probe library
# (bench/first_frame_probe.so, loaded with LD_PRELOAD) reads it again when the
# first frame is shown, then ends the process. Prints each run and the
# median of each mark next to the budget (150 ms); it never fails on a figure.
#
#   bench/first_frame.sh [BUILD_DIR] [RUNS]      (defaults: build, 10)
#
# Without a display it runs itself under xvfb-run (1280x720x24, Mesa's
# software OpenGL). FIRST_FRAME_CPUS=LIST pins the game (not the X server) to
# those CPUs, as taskset -c LIST would, without an extra exec in the timing.
# FIRST_FRAME_COLD=1 empties Mesa's shader cache before every run (a first
# start after installing), in a cache folder of its own.
# The preference store is a temporary file, written by the warm-up runs: a
# returning player's start.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/windowed_common.sh" "$@"
build="${1:-build}"
runs="${2:-10}"
bin="$build/app/truckyard"
probe="$build/bench/first_frame_probe.so"
[[ -x "$bin" && -f "$probe" ]] || { echo "first_frame.sh: build $bin and $probe first" >&2; exit 2; }
probe=$(realpath "$probe")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$work/marks.txt"

run() {
    (
        if [[ -n "${FIRST_FRAME_CPUS:-}" ]]; then taskset -pc "$FIRST_FRAME_CPUS" "$BASHPID" > /dev/null; fi
        if [[ "${FIRST_FRAME_COLD:-}" == 1 ]]; then
            rm -rf "$work/cache"
            export XDG_CACHE_HOME="$work/cache"
        fi
        export LD_PRELOAD="$probe" TY_PROBE_OUT="$1" TY_PROBE_EXIT=1
        export TY_PROBE_T0=$EPOCHREALTIME
        exec "$bin" --prefs "$work/prefs.db" 2> /dev/null
    )
}

for _ in 1 2; do run "$work/warmup.txt"; done  # file cache, preference file, shader cache
for ((i = 0; i < runs; ++i)); do sleep "${FIRST_FRAME_GAP:-0.5}"; run "$out"; done

got=$(wc -l < "$out" 2> /dev/null || echo 0)
if ((got != runs)); then
    echo "first_frame.sh: $got of $runs runs showed a frame; see: $bin --prefs /tmp/p.db" >&2
    exit 1
fi
cold=""
[[ "${FIRST_FRAME_COLD:-}" == 1 ]] && cold=", shader cache emptied each run"
echo "first frame of $bin, $runs runs after 2 warm-up runs${FIRST_FRAME_CPUS:+, game pinned to CPUs $FIRST_FRAME_CPUS}$cold"
echo "(ms from exec; a mark a..b is the first call's entry and return)"
cat "$out"
# The median of every mark over the runs.
awk '
    { for (i = 1; i <= NF; ++i) {
          split($i, kv, "="); k = kv[1]; v = kv[2]
          if (k == "synced") continue
          if (!(k in seen)) { seen[k] = 1; order[++n] = k }
          sub(/\.\..*/, "", v); vals[k, ++cnt[k]] = v + 0
          if (kv[2] ~ /\.\./) { e = kv[2]; sub(/.*\.\./, "", e); ends[k, cnt[k]] = e + 0; hasEnd[k] = 1 }
      } }
    function median(arr, k, m,   i, j, t, a) {
        for (i = 1; i <= m; ++i) a[i] = arr[k, i]
        for (i = 2; i <= m; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
        return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
    }
    END {
        printf "medians:"
        for (o = 1; o <= n; ++o) {
            k = order[o]
            if (hasEnd[k]) printf " %s=%.1f..%.1f", k, median(vals, k, cnt[k]), median(ends, k, cnt[k])
            else printf " %s=%.1f", k, median(vals, k, cnt[k])
        }
        printf "\n"
        k = "first_present_ms"; m = median(vals, k, cnt[k]); lo = hi = vals[k, 1]
        for (i = 2; i <= cnt[k]; ++i) { if (vals[k, i] < lo) lo = vals[k, i]; if (vals[k, i] > hi) hi = vals[k, i] }
        printf "budget  first frame of the hub on screen   %.1f ms median (%.1f .. %.1f)   budget 150 ms   %s\n", m, lo, hi, m < 150 ? "within" : "OVER"
    }' "$out"
