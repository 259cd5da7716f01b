#!/usr/bin/env bash
# Runs the decoders' fuzz targets, built by `cmake --preset fuzz && cmake --build --preset fuzz`.
#
#   scripts/fuzz.sh [--time SECONDS | --runs N] [TARGET...] [-- LIBFUZZER_OPTION...]
#
# Targets: flx_load flx_chunks i2a_load i2a_file tga_convert (all of them, one after the other,
# when none is named). Each runs for SECONDS (default 20) or N inputs, with its dictionary, from
# its seeds and the corpus earlier runs kept in build-fuzz/fuzz/corpus/<target>. A finding stops
# the run with status 1; the input is kept as build-fuzz/fuzz/findings/<target>-crash-*, and
# `build-fuzz/fuzz/fuzz_<target> FILE` replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz/fuzz

limit=(-max_total_time=20)
targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --time) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --) shift; break ;;
    -*) echo "usage: scripts/fuzz.sh [--time SECONDS | --runs N] [TARGET...] [-- LIBFUZZER_OPTION...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[[ ${#targets[@]} -gt 0 ]] || targets=(flx_load flx_chunks i2a_load i2a_file tga_convert)

for target in "${targets[@]}"; do
  case "$target" in
    flx_*) dict=flc.dict ;;
    i2a_*) dict=i2a.dict ;;
    tga_*) dict=tga.dict ;;
    *) echo "fuzz: no target $target" >&2; exit 2 ;;
  esac
  program="$build/fuzz_$target"
  if [[ ! -x "$program" ]]; then
    echo "fuzz: $program is not built: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 2
  fi
  mkdir -p "$build/corpus/$target" "$build/findings"
  log="$build/$target.log"
  # The decoders' notes on bad input would drown the fuzzer's lines: standard output and error are
  # closed; the sanitizers' reports and the fuzzer's own lines still reach the log.
  status=0
  start=$SECONDS
  "$program" -dict="fuzz/$dict" "${limit[@]}" -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" "$@" \
    "$build/corpus/$target" "$build/seeds/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [[ $status -ne 0 ]]; then
    echo "fuzz $target: FINDING after ${runs:-?} inputs (status $status); log $log" >&2
    grep -E "ERROR|SUMMARY|fuzz check|Test unit written" "$log" >&2 || true
    exit 1
  fi
  echo "fuzz $target: ${runs:-?} inputs in $((SECONDS - start)) s, ${rate:-?} a second, no finding"
done
