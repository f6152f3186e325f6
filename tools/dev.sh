#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for the game and builds it.
#   tools/dev.sh play    install what is missing, build, start the game
#   tools/dev.sh test    install what is missing, build, run every test (the browser build's too)
#   tools/dev.sh bench   build and run the benchmarks, then the runner against the Godot anchor
#   tools/dev.sh fuzz [scene|driver|settings|all] [SECONDS]
#                                 build and run a fuzzer (clang): the scene file,
#                                 the driver's commands, the settings file
#   tools/dev.sh web     build the game for the browser (build-web/) and serve it on 127.0.0.1
#   tools/dev.sh web-test   the same build, its scripts under node and its tests in headless Chromium
#   tools/dev.sh killtest [RUNS]  kill the game at random moments while levels
#                                 advance; check the store after each kill
#   tools/dev.sh soak [MINUTES]   random input over every scene for MINUTES of
#                                 game time each, under ASan and UBSan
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

# The browser build's tools, and Debian's source packages that its libraries
# are built from (tools/web/deps.sh): a deb-src entry for the archive the
# machine already uses, added once.
web_setup() {
    install_missing emscripten dpkg-dev tcl xz-utils "$@"
    if [[ -z "$(apt-cache showsrc libsdl2 2>/dev/null | head -n 1)" ]]; then
        echo "Adding Debian's source packages (deb-src) for the browser build's libraries"
        local sudo=()
        [[ $(id -u) -ne 0 ]] && sudo=(sudo)
        printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm bookworm-updates" \
            "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
            "${sudo[@]}" tee /etc/apt/sources.list.d/truckyard-web-src.sources >/dev/null
        "${sudo[@]}" apt-get update -qq
    fi
    tools/web/build.sh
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
        # Every test includes the browser build's (TRUCKYARD_WEB=0 leaves
        # them out of a quick local run).
        if [[ "${TRUCKYARD_WEB:-1}" != 0 ]]; then "$root/tools/dev.sh" web-test; fi
        ;;
    bench)
        install_missing
        # Release is -O3, where GCC 12 warns falsely (-Wrestrict, GCC bug 105329)
        # inside libstdc++'s string concatenation; the warnings gate is the
        # RelWithDebInfo build that test and CI make.
        configure_and_build -DCMAKE_BUILD_TYPE=Release
        for b in "$build"/bench/bench_*; do "$b" "$@"; done
        # The runner level against the Godot anchor, whole processes in turn.
        install_missing godot3-server
        bench/anchor_runner.sh "$build" 5 600 6000
        ;;
    fuzz)
        # tools/dev.sh fuzz [scene|driver|settings|all] [SECONDS]; a number
        # alone is the scene fuzzer's time. "all" runs the three side by side.
        # libFuzzer and the sanitizers' run-time libraries
        install_missing libclang-rt-14-dev
        target=scene
        if [[ $# -gt 0 && ! "$1" =~ ^[0-9]+$ ]]; then target="$1"; shift; fi
        seconds="${1:-60}"
        fb="$root/build-fuzz"
        CC=clang CXX=clang++ cmake -S "$root" -B "$fb" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTRUCKYARD_FUZZ=ON -DTRUCKYARD_TESTS=OFF -DTRUCKYARD_BENCH=OFF >/dev/null
        cmake --build "$fb" --parallel --target fuzz_scene_file fuzz_driver fuzz_settings
        # New inputs go to build-fuzz/corpus-TARGET; the seeds are read from the
        # work tree each run, so an edited seed is never stale. A crash, hang or
        # leak is written to build-fuzz/TARGET- (not the work tree).
        fuzz_one() {
            local name="$1" binary="$2"
            shift 2
            mkdir -p "$fb/corpus-$name"
            "$fb/tests/fuzz/$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
                -artifact_prefix="$fb/$name-" "$fb/corpus-$name" "$@"
        }
        case "$target" in
            scene) fuzz_one scene fuzz_scene_file tests/fuzz/corpus ;;
            driver) fuzz_one driver fuzz_driver tests/fuzz/corpus_driver tests/scripts ;;
            settings) fuzz_one settings fuzz_settings tests/fuzz/corpus_settings tests/shell/settings ;;
            all)
                fuzz_one scene fuzz_scene_file tests/fuzz/corpus > "$fb/scene.log" 2>&1 &
                fuzz_one driver fuzz_driver tests/fuzz/corpus_driver tests/scripts > "$fb/driver.log" 2>&1 &
                fuzz_one settings fuzz_settings tests/fuzz/corpus_settings tests/shell/settings > "$fb/settings.log" 2>&1 &
                status=0
                for job in $(jobs -p); do wait "$job" || status=1; done
                for name in scene driver settings; do echo "$name: $(grep -E '^(Done|==[0-9]+==ERROR|SUMMARY)' "$fb/$name.log" | tail -1)"; done
                exit "$status"
                ;;
            *) echo "usage: tools/dev.sh fuzz [scene|driver|settings|all] [SECONDS]" >&2; exit 2 ;;
        esac
        ;;
    killtest)
        install_missing python3
        configure_and_build
        exec python3 tools/killtest.py "${1:-100}" --game "$build/app/truckyard" "${@:2}"
        ;;
    soak)
        # tools/dev.sh soak MINUTES [tools/soak.py options]: game minutes on
        # every scene, under AddressSanitizer and UndefinedBehaviorSanitizer.
        install_missing python3
        ab="$root/build-asan"
        cmake -S "$root" -B "$ab" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRUCKYARD_TESTS=OFF -DTRUCKYARD_BENCH=OFF \
            "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
            "-DCMAKE_C_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer" \
            "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
        cmake --build "$ab" --parallel --target truckyard
        exec python3 tools/soak.py "${1:-1}" --game "$ab/app/truckyard" "${@:2}"
        ;;
    web)
        install_missing
        web_setup
        exec node tools/web/serve.mjs "${TRUCKYARD_WEB_BUILD:-$root/build-web}/app" "${1:-8080}"
        ;;
    web-test)
        install_missing
        web_setup chromium
        tools/web/scripts.sh
        node tools/web/browser_test.mjs "${TRUCKYARD_WEB_BUILD:-$root/build-web}/app" --shots "${TRUCKYARD_WEB_BUILD:-$root/build-web}/shots"
        ;;
    *)
        echo "usage: tools/dev.sh play|test|bench|fuzz|killtest|soak|web|web-test [args]" >&2
        exit 2
        ;;
esac
