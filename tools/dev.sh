#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for the game and builds it.
#   tools/dev.sh play    install what is missing, build, start the game
#   tools/dev.sh test    install what is missing, build, run every test
#   tools/dev.sh bench   build and run the benchmarks
#   tools/dev.sh fuzz [SECONDS]   build and run the scene-file fuzzer (clang)
#   tools/dev.sh killtest [RUNS]  kill the game at random moments while levels
#                                 advance; check the store after each kill
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${TRUCKYARD_BUILD:-$root/build}"

# Installs what tools/packages.txt lists, and the packages named as arguments.
install_missing() {
    local missing=()
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < <(cat tools/packages.txt; printf '%s\n' "$@")
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRUCKYARD_WERROR=ON "$@" >/dev/null
    cmake --build "$build" --parallel
}

cmd="${1:-play}"
shift || true
case "$cmd" in
    play)
        install_missing
        configure_and_build
        exec "$build/app/truckyard" "$@"
        ;;
    test)
        install_missing
        configure_and_build
        ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
        ;;
    bench)
        install_missing
        # Release is -O3, where GCC 12 warns falsely (-Wrestrict, GCC bug 105329)
        # inside libstdc++'s string concatenation; the warnings gate is the
        # RelWithDebInfo build that test and CI make.
        configure_and_build -DCMAKE_BUILD_TYPE=Release
        for b in "$build"/bench/bench_*; do "$b" "$@"; done
        ;;
    fuzz)
        # libFuzzer and the sanitizers' run-time libraries
        install_missing libclang-rt-14-dev
        seconds="${1:-60}"
        fb="$root/build-fuzz"
        CC=clang CXX=clang++ cmake -S "$root" -B "$fb" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTRUCKYARD_FUZZ=ON -DTRUCKYARD_TESTS=OFF -DTRUCKYARD_BENCH=OFF >/dev/null
        cmake --build "$fb" --parallel --target fuzz_scene_file
        mkdir -p "$fb/corpus"
        # New inputs go to build-fuzz/corpus; the seeds are read from the work
        # tree each run, so an edited seed is never stale. A crash, hang or
        # leak is written to build-fuzz/ (not the work tree).
        "$fb/tests/fuzz/fuzz_scene_file" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$fb/" \
            "$fb/corpus" tests/fuzz/corpus
        ;;
    killtest)
        install_missing python3
        configure_and_build
        exec python3 tools/killtest.py "${1:-100}" --game "$build/app/truckyard" "${@:2}"
        ;;
    *)
        echo "usage: tools/dev.sh play|test|bench|fuzz|killtest [args]" >&2
        exit 2
        ;;
esac
