#!/usr/bin/env bash
# Runs the whole show in the native show harness and in the Windows one under wine, and compares
# what they report: the console lines, every frame's line (scene, clock, counters, pixel hash) and
# the end. Prints how many frame hashes agree and the time of each run.
#
#   compare-harness.sh NATIVE_HARNESS WINDOWS_HARNESS.exe
set -uo pipefail
native=$1
windows=$2
here=$(cd "$(dirname "$0")" && pwd)
if [[ ! -x $native ]]; then
    echo "SKIP: no native show harness at $native (build the default preset first)"
    exit 77
fi
if ! command -v wine >/dev/null; then
    echo "SKIP: wine is not installed (scripts/install-windows-deps.sh)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
    local name=$1
    shift
    local start end
    start=$(date +%s.%N)
    "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err"
    echo $? >"$work/$name.status"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }' >"$work/$name.time"
}
run native "$native"
run windows "$here/../../cmake/wine-run.sh" "$windows"

failed=0
for stream in status out; do
    if ! cmp -s "$work/native.$stream" "$work/windows.$stream"; then
        echo "FAIL: the $stream differs"
        diff "$work/native.$stream" "$work/windows.$stream" | head -n 20
        failed=1
    fi
done
grep '^frame ' "$work/native.err" >"$work/native.frames"
grep '^frame ' "$work/windows.err" >"$work/windows.frames"
hash() { sed -n 's/^frame \([0-9]*\) .* hash \([0-9a-f]*\) .*/\1 \2/p' "$1"; }
total=$(wc -l <"$work/native.frames")
agree=$(awk 'NR == FNR { native[$1] = $2; next } ($1 in native) && native[$1] == $2' \
    <(hash "$work/native.frames") <(hash "$work/windows.frames") | wc -l)
echo "frame hashes: $agree of $total agree ($(wc -l <"$work/windows.frames") frames under wine)"
if ! cmp -s "$work/native.frames" "$work/windows.frames"; then
    echo "FAIL: the frames differ; the first difference:"
    diff "$work/native.frames" "$work/windows.frames" | head -n 6
    failed=1
fi
if ! diff <(grep -v '^frame ' "$work/native.err") <(grep -v '^frame ' "$work/windows.err"); then
    echo "FAIL: the other report lines differ"
    failed=1
fi
[[ $total -gt 0 ]] || { echo "FAIL: the native harness reported no frame"; failed=1; }
native_time=$(cat "$work/native.time")
windows_time=$(cat "$work/windows.time")
echo "harness time: native $native_time s, wine $windows_time s, ratio" \
    "$(awk -v a="$native_time" -v b="$windows_time" 'BEGIN { printf "%.2f", b / a }')"
exit $failed
