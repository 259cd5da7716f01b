#!/usr/bin/env bash
# Installs what the browser build (the `web` preset) needs beyond scripts/install-deps.sh: Debian's
# Emscripten and the acorn module its optimiser needs, Node and npm, what unpacking Debian's source
# of libmpg123 takes, and Chromium and Firefox ESR for the browser tests (each where it can be
# installed). Adds a deb-src
# line for Debian's archive when apt has none, so that the build can fetch that source.
# Idempotent, and quiet when everything is already there.
set -euo pipefail

packages=(emscripten node-acorn patch bzip2 xz-utils)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

mapfile -t missing < <("$(dirname "$0")/missing-packages.sh" "${packages[@]}")

# The source index: a deb-src twin of every deb entry of apt's sources, when there is none yet.
updated=false
if ! apt-cache showsrc mpg123 2>/dev/null | grep '^Package: mpg123' >/dev/null; then
    "$(dirname "$0")/add-deb-src.sh"
    updated=true
fi

# Each browser is installed on its own: where one cannot be (an architecture or archive without it),
# the site still builds and that browser's tests say they are skipped.
mapfile -t browsers < <("$(dirname "$0")/missing-packages.sh" chromium firefox-esr)

[[ ${#missing[@]} -eq 0 && ${#browsers[@]} -eq 0 ]] && exit 0
$updated || "${sudo[@]}" apt-get update -qq
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "install-web-deps: installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
for b in "${browsers[@]}"; do
    echo "install-web-deps: installing $b" >&2
    if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$b" >/dev/null; then
        echo "install-web-deps: $b cannot be installed here; its browser tests will be skipped" >&2
    fi
done
