#!/usr/bin/env bash
# Installs the cross tool chains and qemu-user that CI's cross builds need (scripts/cross-build.sh),
# when any is missing. Not needed to build or run ombix itself.
set -euo pipefail

packages=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user libgtest-dev)

mapfile -t missing < <("$(dirname "$0")/missing-packages.sh" "${packages[@]}")
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
echo "install-cross-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
