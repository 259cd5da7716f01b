#!/usr/bin/env bash
# Builds one library of the Windows build from Debian's source package, static, with the mingw-w64
# compilers of TOOLCHAIN (a CMake toolchain file), and prints the folder it is installed in. Kept in
# a cache outside the clone (OMBIX_DEPS_CACHE, or ~/.cache/ombix/deps) under a key made of the
# source version, the compiler's version and this script, so that a second configure, another build
# tree or another clone reuses it; a cold run builds it (SDL2 takes minutes, libmpg123 under one).
# The .pc files are our own: a console program, linked whole (no -mwindows, no SDL2main, no
# renamed main; the Windows libraries each one needs named).
#
#   scripts/build-windows-dep.sh sdl2|mpg123 TOOLCHAIN
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 sdl2|mpg123 TOOLCHAIN" >&2; exit 2; }
name=$1
toolchain=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

case $name in
    sdl2) source=libsdl2 binary=libsdl2-2.0-0 ;;
    mpg123) source=mpg123 binary=libmpg123-0 ;;
    *) echo "build-windows-dep: unknown library $name" >&2; exit 2 ;;
esac
target=$(sed -n 's/^set(OMBIX_MINGW_TARGET \(.*\))$/\1/p' "$toolchain")
[[ -n $target ]] || { echo "build-windows-dep: $toolchain names no OMBIX_MINGW_TARGET" >&2; exit 2; }
cc=$target-gcc-posix
command -v "$cc" >/dev/null || { echo "build-windows-dep: $cc is missing (scripts/install-windows-deps.sh)" >&2; exit 1; }

version=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
[[ -n $version ]] || version=$(apt-cache showsrc "$source" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
[[ -n $version ]] || { echo "build-windows-dep: no version of $source known to apt" >&2; exit 1; }
# The toolchain files share one part (included): every file the toolchain reads is in the key.
included=$(sed -n 's|^include(${CMAKE_CURRENT_LIST_DIR}/\(.*\))$|\1|p' "$toolchain")
key=$( { echo "$version"; "$cc" --version | head -n 1; cat "$0" "$toolchain"
         for file in $included; do cat "$(dirname "$toolchain")/$file"; done; } | sha256sum | cut -c1-16)
cache=${OMBIX_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ombix/deps}
prefix=$cache/$target/$name-${version//[^A-Za-z0-9.+-]/_}-$key
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

started=$SECONDS
work=$(mktemp -d "$cache/.build-$name-XXXXXX" 2>/dev/null || { mkdir -p "$cache" && mktemp -d "$cache/.build-$name-XXXXXX"; })
trap 'rm -rf "$work"' EXIT
staging=$work/prefix
log=$work/build.log
fail() {
    tail -n 40 "$log" >&2
    echo "build-windows-dep: building $name failed" >&2
    exit 1
}
echo "build-windows-dep: building $source $version for $target (once; kept in $cache)" >&2
"$here/fetch-debian-source.sh" "$source" "$binary" "$work/source" >&2

jobs=$(nproc)
case $name in
    sdl2)
        # Only the static library, without what the show never asks for (joysticks, haptics,
        # sensors, Vulkan, GL ES, the disk writer): fewer configure checks and sources. No SDL2main:
        # the program keeps its own main. mingw's inline strcasecmp and SDL's libc mapping call
        # each other without end; __CRT__NO_INLINE keeps the plain C runtime function.
        cmake -S "$work/source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$staging" \
            -DCMAKE_C_FLAGS=-D__CRT__NO_INLINE \
            -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
            -DSDL_STATIC_PIC=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
            -DSDL_SENSOR=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF -DSDL_DISKAUDIO=OFF >"$log" 2>&1 || fail
        cmake --build "$work/build" -j "$jobs" >>"$log" 2>&1 || fail
        cmake --install "$work/build" >>"$log" 2>&1 || fail
        # A static-only SDL lists the Windows libraries on its Libs line, a shared one under
        # Libs.private: from either, every library but SDL itself and SDL2main.
        private=$(sed -n 's/^Libs\(\.private\)\{0,1\}: *//p' "$staging/lib/pkgconfig/sdl2.pc" | tr ' ' '\n' |
            grep '^-l' | grep -vx -e -lSDL2 -e -lSDL2main | tr '\n' ' ')
        mkdir -p "$staging/lib/pkgconfig"
        cat >"$staging/lib/pkgconfig/sdl2.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: sdl2
Description: SDL2 $version, static, for a console program
Version: ${version%%+*}
Libs: -L\${libdir} -lSDL2 $private
Cflags: -I\${includedir}/SDL2 -DSDL_MAIN_HANDLED
PC
        ;;
    mpg123)
        # As Debian builds it (its debian/rules: the default decoders and optimisation flags, which
        # the configure script adds), only static; the picture reads the decoded samples. For 32-bit
        # x86 Debian's rules pick the x86 decoders with dither (chosen at run time, like x86-64's).
        cpu=()
        case $target in i686-*) cpu=(--with-cpu=x86_dither) ;; esac
        mkdir -p "$work/build"
        (cd "$work/build" && "$work/source/configure" --host="$target" --prefix="$staging" --enable-static --disable-shared \
                --disable-modules --with-default-audio=dummy --with-audio=dummy "${cpu[@]}" \
                "CC=$cc" "CFLAGS=-g -O2" >"$log" 2>&1) || fail
        make -C "$work/build" -j "$jobs" >>"$log" 2>&1 || fail
        make -C "$work/build" install >>"$log" 2>&1 || fail
        mkdir -p "$staging/lib/pkgconfig"
        cat >"$staging/lib/pkgconfig/libmpg123.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libmpg123
Description: libmpg123 $version, static
Version: ${version%%-*}
Libs: -L\${libdir} -lmpg123 -lshlwapi
Cflags: -I\${includedir}
PC
        ;;
esac
echo "build-windows-dep: $name built in $((SECONDS - started)) s" >&2
touch "$staging/.complete"
mkdir -p "$(dirname "$prefix")"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "$prefix"
