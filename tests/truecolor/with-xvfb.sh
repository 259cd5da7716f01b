#!/usr/bin/env bash
# Runs a command on a private X server with a window manager: Xvfb on a display number it picks
# itself, openbox on it, the command with DISPLAY set, then both are stopped. Exits 77 (skipped,
# for ctest) when Xvfb, openbox, xdotool, wmctrl or xprop is missing, or the server does not come up.
# The screen is 1280x1024 at 24 bits, or OMBIX_XVFB_SCREEN (WIDTHxHEIGHTxDEPTH).
set -u

for tool in Xvfb openbox xdotool wmctrl xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "with-xvfb: $tool is not installed; skipping" >&2
    exit 77
  fi
done

workdir=$(mktemp -d)
x_pid=""
wm_pid=""
command_pid=""
stop_servers() {
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [[ -n "$x_pid" ]] && kill "$x_pid" 2>/dev/null && wait "$x_pid" 2>/dev/null
  wm_pid=""
  x_pid=""
}
cleanup() {
  [[ -n "$command_pid" ]] && kill "$command_pid" 2>/dev/null
  stop_servers
  rm -rf "$workdir"
}
trap cleanup EXIT

wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; }

# Xvfb, then openbox, ready once it lists the hints the tests use (activating, closing). On a
# loaded machine either can fail to come up now and then: up to three tries.
start_servers() {
  : >"$workdir/display"
  # Two servers picking a display at the same moment can both take the same one, so the picking
  # is done one server at a time (tests run side by side).
  exec 9>"${TMPDIR:-/tmp}/ombix-with-xvfb.lock"
  flock 9
  Xvfb -displayfd 3 -screen 0 "${OMBIX_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" 9>&- &
  x_pid=$!
  for _ in $(seq 100); do
    [[ -s "$workdir/display" ]] && break
    sleep 0.1
  done
  exec 9>&-
  [[ -s "$workdir/display" ]] && kill -0 "$x_pid" 2>/dev/null || return 2
  export DISPLAY=":$(head -n1 "$workdir/display")"
  openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 300); do
    wm_ready && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

unset WAYLAND_DISPLAY
# Under the sanitizers: SDL unloads the X libraries when it quits, before the leak check runs, and
# what they still held then looks leaked. No leak check for a program on a real X server.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi
for try in 1 2 3; do
  start_servers
  started=$?
  [[ $started -eq 0 ]] && break
  if [[ $started -eq 2 ]]; then
    echo "with-xvfb: Xvfb did not start (try $try)" >&2
  else
    echo "with-xvfb: openbox did not come up on $DISPLAY (try $try)" >&2
    cat "$workdir/openbox.log" >&2
  fi
  cat "$workdir/xvfb.log" >&2
  stop_servers
done
if [[ $started -eq 2 ]]; then
  echo "with-xvfb: no X server; skipping" >&2
  exit 77
fi
[[ $started -eq 0 ]] || exit 1

# In the background, so that a stop of this script (a test timeout) stops the command too.
trap 'exit 143' TERM INT
"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
# A failure with the window manager gone is its doing rather than the command's: say so.
if [[ $status -ne 0 && $status -ne 77 ]] && ! kill -0 "$wm_pid" 2>/dev/null; then
  echo "with-xvfb: openbox stopped during the run" >&2
  cat "$workdir/openbox.log" >&2
fi
exit "$status"
