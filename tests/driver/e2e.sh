#!/usr/bin/env bash
# The real program in a real window (run under with-xvfb.sh): click "Windowed mode", see the
# frames change, type a key and find its time line, press Escape and let the closing phases run
# to the end of the music; then a second run with --windowed, which shows no selector, switches
# to fullscreen and back with Alt+Enter without a time line, and ends at once, with status 0, when
# its window is closed in phase one; a third with standard input and output closed.
# Usage: e2e.sh PATH/TO/ombix, or e2e.sh WRAPPER... PATH/TO/ombix.exe (the Windows build under wine)
set -u
ombix=("$@")
work=$(mktemp -d)
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

fail() { echo "e2e: $*" >&2; echo "--- console:" >&2; cat "$work/out" >&2; exit 1; }

wait_for() {  # wait_for SECONDS COMMAND...
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

start_windowed() {
  "${ombix[@]}" </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  wait_for 20 xdotool search --name "Select mode" >/dev/null || fail "no selector window"
  local selector
  selector=$(xdotool search --name "Select mode" | head -n1)
  eval "$(xdotool getwindowgeometry --shell "$selector")"
  # "Windowed mode" is the right-hand button of the client area.
  xdotool mousemove $((X + 450)) $((Y + 10)) click 1
  wait_for_show
}

wait_for_show() {
  wait_for 30 grep -q "Starting Video" "$work/out" || fail "the show did not start"
  wait_for 10 xdotool search --onlyvisible --name "^ombix$" >/dev/null || fail "no show window"
  window=$(xdotool search --onlyvisible --name "^ombix$" | head -n1)
}

time_lines() { grep -c "^time : " "$work/out"; }

width() {  # the show window's width as the X server has it
  xwininfo -id "$window" | sed -n 's/^ *Width: *//p'
}

width_is() { [[ "$(width)" == "$1" ]]; }

shot() {  # shot FILE: the show window's client area, whatever size the window manager gave it
  eval "$(xdotool getwindowgeometry --shell "$window")"
  ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" \
    -frames:v 1 -f rawvideo "$1" || fail "cannot grab the screen"
}

# First run: frames, a key, Escape, the end of the music.
start_windowed
# The first scene is black under the closed mosaic; the picture opens from 9.4 s of music on.
sleep 11
shot "$work/a.raw"; sleep 1; shot "$work/b.raw"
cmp -s "$work/a.raw" "$work/b.raw" && fail "the picture did not change in a second"
xdotool key --window "$window" a
wait_for 10 grep -q "^time : [0-9]*\.[0-9]\{6\}$" "$work/out" || fail "no time line after a key"
xdotool key --window "$window" Escape
# Escape moves the music to 528.13 s; the rest plays in about 30 s.
for _ in $(seq 900); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 90 s after Escape"
wait "$pid"; status=$?; pid=""
[[ $status -eq 0 ]] || fail "exit status $status after the music ended"

# Second run: --windowed goes straight to the show.
"${ombix[@]}" --windowed </dev/null >"$work/out" 2>"$work/err" &
pid=$!
wait_for_show
xdotool search --name "Select mode" >/dev/null && fail "a selector with --windowed"
sleep 11
shot "$work/a.raw"; sleep 1; shot "$work/b.raw"
cmp -s "$work/a.raw" "$work/b.raw" && fail "the picture did not change in a second"
[[ $(width) -eq 640 ]] || fail "the window is $(width) wide, not 640"
for expected in 1280 640; do
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers --window "$window" alt+Return
  wait_for 30 width_is "$expected" || fail "Alt+Enter gave a window $(width) wide, not $expected"
done
sleep 0.5
[[ $(time_lines) -eq 0 ]] || fail "Alt+Enter printed a time line"
# Closing the window in phase one ends the program at once.
wmctrl -i -c "$window"
# At once: within a frame, and the time a loaded machine takes to end a process (it used to play on
# for half a minute).
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 5 s after its window was closed in phase one"
wait "$pid"; status=$?; pid=""
[[ $status -eq 0 ]] || fail "exit status $status after the window was closed"
[[ $(time_lines) -eq 0 ]] || fail "closing the window printed a time line"
# Third run, with standard input and output closed: the X connection must not become descriptor 1
# and take the console lines (it used to wait in poll for good, with no window). Not for a Windows
# program: under wine the closed descriptors are wine's to fill before the program starts.
if [[ ${ombix[-1]} == *.exe ]]; then
  echo "e2e: ok"
  exit 0
fi
"${ombix[@]}" --windowed <&- >&- 2>"$work/err" &
pid=$!
wait_for 30 xdotool search --onlyvisible --name "^ombix$" >/dev/null || fail "no show window with standard output closed"
window=$(xdotool search --onlyvisible --name "^ombix$" | head -n1)
wmctrl -i -c "$window"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 5 s after its window was closed, standard output closed"
wait "$pid"; status=$?; pid=""
[[ $status -eq 0 ]] || fail "exit status $status with standard output closed"
echo "e2e: ok"
