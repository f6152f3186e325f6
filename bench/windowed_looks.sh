#!/usr/bin/env bash
# The dressed scenes' price in a window: one frame of the number runner's
# level at 1280x720 while the truck drives, with its sky, haze and shadows
# and with them switched off (bench/bench_looks.cpp), over repeated runs of
# the whole program. Prints each run and the median of each next to the
# budget (16 ms a frame); it never fails on a figure.
#
#   bench/windowed_looks.sh [BUILD_DIR] [RUNS]      (defaults: build, 5)
#
# Without a display it runs itself under xvfb-run (1280x720x24, Mesa's
# software OpenGL). LOOKS_CPUS=LIST pins it to those CPUs (taskset -c LIST);
# llvmpipe starts one rasteriser thread per CPU it may run on. Besides the
# wall clock each line gives allThreadsCpuMs, the CPU time of every thread
# (llvmpipe's too) per frame: steadier than the wall clock on a busy machine.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/windowed_common.sh" "$@"
build="${1:-build}"
runs="${2:-5}"
bin="$build/bench/bench_looks"
[[ -x "$bin" ]] || { echo "windowed_looks.sh: $bin is not built" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((i = 0; i < runs; ++i)); do
    if [[ -n "${LOOKS_CPUS:-}" ]]; then
        taskset -c "$LOOKS_CPUS" "$bin" --benchmark_min_time=2 2> /dev/null | grep '^BM_' >> "$work/runs.txt"
    else
        "$bin" --benchmark_min_time=2 2> /dev/null | grep '^BM_' >> "$work/runs.txt"
    fi
done

echo "runner frame in a window: $bin, $runs runs of 2 s each${LOOKS_CPUS:+, pinned to CPUs $LOOKS_CPUS}"
echo "(ms of wall clock per frame; allThreadsCpuMs: CPU of all threads per frame)"
cat "$work/runs.txt"
awk '
    { name = $1; ms[name, ++n[name]] = $2
      for (i = 1; i <= NF; ++i) if ($i ~ /^allThreadsCpuMs=/) { split($i, kv, "="); cpu[name, n[name]] = kv[2] + 0 } }
    function median(a, name, k,   i, j, t, v) {
        for (i = 1; i <= k; ++i) v[i] = a[name, i]
        for (i = 2; i <= k; ++i) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; --j) v[j + 1] = v[j]; v[j + 1] = t }
        return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    }
    END {
        for (name in n) {
            m = median(ms, name, n[name])
            printf "budget  %-30s %6.2f ms median   budget 16 ms  %s   (all threads %.1f ms CPU)\n", name, m, m < 16 ? "within" : "OVER", median(cpu, name, n[name])
        }
    }' "$work/runs.txt"
