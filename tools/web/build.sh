#!/usr/bin/env bash
# Builds the game for the browser into build-web/: the static page in
# build-web/app (index.html, .js, .wasm, .data) and the game for node that
# runs the test driver's scripts. The libraries come from tools/web/deps.sh.
set -euo pipefail
# Debian's emscripten keeps its built system libraries in a folder only root
# may write; anyone else keeps them in their own cache.
if [[ -z "${EM_CACHE:-}" && ! -w /usr/share/emscripten/cache ]]; then
    export EM_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/truckyard-web/emscripten"
fi
cd "$(dirname "$0")/../.."
root=$(pwd)
# Debian's emscripten finds its node modules here when node is not Debian's.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
prefix=$(tools/web/deps.sh | tail -n 1)
build="${TRUCKYARD_WEB_BUILD:-$root/build-web}"
emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRUCKYARD_WEB_PREFIX="$prefix" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/bin/true >/dev/null
cmake --build "$build" --parallel "$(nproc)"
