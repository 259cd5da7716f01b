#!/usr/bin/env bash
# Runs a command beside a private PulseAudio server whose only sink is a null sink (a sound card
# that keeps time by the system clock and plays to nobody): its own runtime folder, so that it
# meets no other server, and stopped afterwards. Exits 77 (skipped, for ctest) when pulseaudio is
# missing or does not come up.
set -u

if ! command -v pulseaudio >/dev/null 2>&1; then
  echo "with-pulse: pulseaudio is not installed; skipping" >&2
  exit 77
fi

runtime=$(mktemp -d)
server_pid=""
command_pid=""
cleanup() {
  [[ -n "$command_pid" ]] && kill "$command_pid" 2>/dev/null
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

export XDG_RUNTIME_DIR="$runtime"
export PULSE_RUNTIME_PATH="$runtime/pulse"
export PULSE_STATE_PATH="$runtime/state"
export PULSE_SERVER="unix:$runtime/pulse/native"
export HOME="$runtime"
unset PULSE_SINK PULSE_SOURCE
# No configuration files of the machine: the modules are given here. Root is refused a per-user
# server unless told it is meant.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr \
  --log-level=error --system=no \
  -L "module-null-sink sink_name=probe rate=44100" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native" \
  -L "module-always-sink" 2>"$runtime/server.log" &
server_pid=$!
for _ in $(seq 100); do
  [[ -S "$runtime/pulse/native" ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -S "$runtime/pulse/native" ]]; then
  echo "with-pulse: the server did not come up; skipping" >&2
  cat "$runtime/server.log" >&2
  exit 77
fi

export SDL_AUDIODRIVER=pulseaudio
"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
exit "$status"
