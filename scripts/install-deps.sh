#!/usr/bin/env bash
# Installs every Debian package that building, testing and running ombix needs, when any is
# missing. Idempotent, and quiet when everything is already there. With --fuzz, also clang and its
# sanitizer and libFuzzer runtimes, for the fuzz preset (CI runs it; the show does not need them).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev
  libpulse-dev pulseaudio pulseaudio-utils
  libmpg123-dev libmp3lame-dev
  libpng-dev zlib1g-dev
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
  ffmpeg
  xvfb xauth openbox xdotool wmctrl x11-utils libx11-dev
  dpkg-dev file desktop-file-utils groff-base appstream lintian
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-dev)
fi

mapfile -t missing < <("$(dirname "$0")/missing-packages.sh" "${packages[@]}")
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
