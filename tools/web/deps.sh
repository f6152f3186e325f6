#!/usr/bin/env bash
# Builds the libraries the game needs for the browser (WebAssembly) from
# Debian's own source packages, once, into a cache outside the checkout:
#   $TRUCKYARD_WEB_CACHE (else $XDG_CACHE_HOME/truckyard-web, else ~/.cache/truckyard-web)
# Versions are pinned: the same build every time, and no source is fetched
# from anywhere but Debian's archive. Prints the install prefix on its last line.
set -euo pipefail
# Debian's emscripten keeps its built system libraries in a folder only root
# may write; anyone else keeps them in their own cache.
if [[ -z "${EM_CACHE:-}" && ! -w /usr/share/emscripten/cache ]]; then
    export EM_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/truckyard-web/emscripten"
fi
cache="${TRUCKYARD_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/truckyard-web}"
sources=(
    "libsdl2=2.26.5+dfsg-1"
    "libsdl2-ttf=2.20.1+dfsg-2"
    "freetype=2.12.1+dfsg-5+deb12u4"
    "libpng1.6=1.6.39-2+deb12u5"
    "zlib=1:1.2.13.dfsg-1"
    "bullet=3.24+dfsg-2"
    "sqlite3=3.40.1-2+deb12u2"
)
# The prefix's name changes with this list and the build recipe below.
recipe=4
key=$(printf '%s\n' "${sources[@]}" "recipe $recipe" "$(emcc --version | head -n1)" | sha1sum | cut -c1-12)
prefix="$cache/prefix-$key"
if [[ -f "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi
jobs=$(nproc)
src="$cache/src"
work="$cache/build-$key"
rm -rf "$work" "$prefix"
mkdir -p "$src" "$work" "$prefix/include" "$prefix/lib/pkgconfig"

# Debian's source packages, unpacked once.
(
    cd "$src"
    for s in "${sources[@]}"; do
        name=${s%%=*}
        version=${s#*=}
        upstream=${version#*:}
        upstream=${upstream%-*}
        [[ -d "$name-$upstream" ]] || apt-get source -qq "$s" >/dev/null
    done
) >&2
dir() { # the unpacked source folder of a package
    local s
    for s in "${sources[@]}"; do
        if [[ ${s%%=*} == "$1" ]]; then
            local upstream=${s#*=}
            upstream=${upstream#*:}
            echo "$src/$1-${upstream%-*}"
            return
        fi
    done
}
# emcmake hands node a flag that newer node refuses when CMake tries to run a
# test program; no library here needs to run one.
emcmake_() { emcmake cmake -DCMAKE_CROSSCOMPILING_EMULATOR=/bin/true "$@"; }
flags="-O2"

# zlib: its CMake build fails under emcmake; its sources are a plain list.
(
    cd "$(dir zlib)"
    mkdir -p "$work/zlib"
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
        emcc $flags -c "$f.c" -o "$work/zlib/$f.o" &
    done
    wait
    emar rcs "$prefix/lib/libz.a" "$work"/zlib/*.o
    cp zlib.h zconf.h "$prefix/include/"
) >&2

# libpng, with the configuration its source ships.
(
    cd "$(dir libpng1.6)"
    mkdir -p "$work/png"
    cp scripts/pnglibconf.h.prebuilt "$work/png/pnglibconf.h"
    for f in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite pngwtran pngwutil; do
        emcc $flags -DPNG_ARM_NEON_OPT=0 -I"$work/png" -I"$prefix/include" -c "$f.c" -o "$work/png/$f.o" &
    done
    wait
    emar rcs "$prefix/lib/libpng16.a" "$work"/png/*.o
    cp png.h pngconf.h "$work/png/pnglibconf.h" "$prefix/include/"
) >&2

# FreeType, with zlib and none of its other optional libraries.
(
    emcmake_ -S "$(dir freetype)" -B "$work/freetype" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
        -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >/dev/null
    cmake --build "$work/freetype" --parallel "$jobs" >/dev/null
    cmake --install "$work/freetype" >/dev/null
) >&2

# SDL2: video on a canvas, events, audio, timers; no threads.
(
    emcmake_ -S "$(dir libsdl2)" -B "$work/sdl2" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >/dev/null
    cmake --build "$work/sdl2" --parallel "$jobs" >/dev/null
    cmake --install "$work/sdl2" >/dev/null
) >&2

# SDL2_ttf over that FreeType, without HarfBuzz: one source file.
(
    cd "$(dir libsdl2-ttf)"
    mkdir -p "$work/ttf"
    emcc $flags -DTTF_USE_HARFBUZZ=0 -I"$prefix/include/SDL2" -I"$prefix/include/freetype2" \
        -c SDL_ttf.c -o "$work/ttf/SDL_ttf.o"
    emar rcs "$prefix/lib/libSDL2_ttf.a" "$work/ttf/SDL_ttf.o"
    cp SDL_ttf.h "$prefix/include/SDL2/"
) >&2

# Bullet in single precision, the three libraries the physics service uses.
(
    emcmake_ -S "$(dir bullet)" -B "$work/bullet" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
        -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
        -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
        -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON >/dev/null
    cmake --build "$work/bullet" --parallel "$jobs" --target BulletDynamics BulletCollision LinearMath >/dev/null
    mkdir -p "$prefix/include/bullet"
    find "$work/bullet" -name 'lib*.a' -exec cp {} "$prefix/lib/" \;
    (cd "$(dir bullet)/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
) >&2

# SQLite: the one-file amalgamation made from the source tree on this
# machine, then compiled for the browser without threads or extensions.
(
    mkdir -p "$work/sqlite"
    cd "$work/sqlite"
    "$(dir sqlite3)/configure" --disable-tcl >/dev/null
    make -j"$jobs" sqlite3.c >/dev/null
    emcc $flags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o
    emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp sqlite3.h "$prefix/include/"
) >&2

touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
