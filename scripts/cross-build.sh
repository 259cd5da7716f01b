#!/usr/bin/env bash
# Cross-builds the subsystems and their unit tests (OMBIX_CORE_ONLY: everything that needs neither
# SDL2 nor libmpg123) for 64-bit ARM and for 32-bit ARM, which has no x86 intrinsics, and runs the
# tests under qemu-user. Usage: scripts/cross-build.sh [aarch64-linux-gnu|arm-linux-gnueabihf ...]
set -euo pipefail
cd "$(dirname "$0")/.."

targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(aarch64-linux-gnu arm-linux-gnueabihf)
for target in "${targets[@]}"; do
  dir=build-cross-$target
  echo "cross-build: $target in $dir" >&2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$target.cmake" -DOMBIX_CORE_ONLY=ON >/dev/null
  cmake --build "$dir"
  ctest --test-dir "$dir" -j2 --output-on-failure --no-tests=error
done
