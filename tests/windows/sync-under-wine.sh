#!/usr/bin/env bash
# The sync probe with the Windows player half: the native probe records a private PulseAudio
# server's null sink (tests/syncprobe/with-pulse.sh) while ombix-syncplayer.exe plays under wine on
# Xvfb, its sound going through SDL's WASAPI driver to wine's winepulse and on to that server.
#
#   sync-under-wine.sh NATIVE_PROBE PLAYER.exe [probe options]
set -uo pipefail
probe=$1
player=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [[ ! -x $probe ]]; then
    echo "SKIP: no native sync probe at $probe (build the default preset first)"
    exit 77
fi
if ! command -v wine >/dev/null; then
    echo "SKIP: wine is not installed (scripts/install-windows-deps.sh)"
    exit 77
fi
# The server's wrapper gives the command a home of its own: the prefix is the usual one all the same.
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/ombix/wine64}
# The server's wrapper names SDL's pulseaudio driver, which the Windows SDL does not have: it picks
# its own (WASAPI).
exec "$root/tests/syncprobe/twice.sh" "$root/tests/syncprobe/with-pulse.sh" "$root/tests/truecolor/with-xvfb.sh" \
    "$probe" "$@" -- env -u SDL_AUDIODRIVER "$root/cmake/wine-run.sh" "$player"
