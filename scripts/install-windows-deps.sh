#!/usr/bin/env bash
# Installs what the Windows builds (the `windows` and `windows-x86` presets) need beyond
# scripts/install-deps.sh: Debian's mingw-w64 compilers of the posix thread model for x86-64 and
# 32-bit x86, wine to run the tests, and what unpacking and building Debian's sources of SDL2 and
# libmpg123 takes. Adds a deb-src line for Debian's archive when apt has none, as
# scripts/install-web-deps.sh does. Idempotent, and quiet when everything is already there.
set -euo pipefail

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
          wine wine64 patch bzip2 xz-utils zip unzip)

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

mapfile -t missing < <("$(dirname "$0")/missing-packages.sh" "${packages[@]}")

updated=false
if ! apt-cache showsrc libsdl2 2>/dev/null | grep '^Package: libsdl2' >/dev/null; then
    "$(dirname "$0")/add-deb-src.sh"
    updated=true
fi

[[ ${#missing[@]} -eq 0 ]] && exit 0
$updated || "${sudo[@]}" apt-get update -qq
echo "install-windows-deps: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
