#!/usr/bin/env bash
# What a Windows user gets: the zip unpacked into an empty folder and run in a wine prefix made for
# this run only (run under with-xvfb.sh). The zip must hold the program, the README and the licence
# and nothing else (no DLL); the program answers --version, and shows the show in a window until
# the window is closed, ending with status 0.
#
#   zip-fresh-prefix.sh ZIP VERSION
set -u
zip=$1
release=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=""
export WINEPREFIX=$work/prefix
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

fail() { echo "zip: $*" >&2; [[ -f $work/out ]] && { echo "--- console:" >&2; cat "$work/out" "$work/err" >&2; }; exit 1; }

folder=$(basename "$zip" .zip)
expected=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.md" "$folder/ombix.exe")
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort) || fail "cannot read $zip"
[[ $listed == "$expected" ]] || fail "the zip holds $(echo $listed), not $(echo $expected)"
unzip -q "$zip" -d "$work/unpacked" || fail "cannot unpack $zip"
exe=$work/unpacked/$folder/ombix.exe

# The first run makes the prefix.
version=$("$here/../../cmake/wine-run.sh" "$exe" --version) || fail "--version failed"
[[ $version == "ombix $release" ]] || fail "--version printed '$version', not 'ombix $release'"

"$here/../../cmake/wine-run.sh" "$exe" --windowed </dev/null >"$work/out" 2>"$work/err" &
pid=$!
window=""
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name "^ombix$" 2>/dev/null | head -n1)
    [[ -n $window ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[[ -n $window ]] || fail "no show window"
# A few seconds of the show.
sleep 4
kill -0 "$pid" 2>/dev/null || fail "the show ended by itself"
wmctrl -i -c "$window"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 10 s after its window was closed"
wait "$pid"
status=$?
pid=""
[[ $status -eq 0 ]] || fail "exit status $status after the window was closed"
grep -q "Starting Video" "$work/out" || fail "no start-up lines on the console"
echo "zip: ok ($(stat -c %s "$zip") bytes)"
