#!/usr/bin/env bash
# Runs a Windows program of the build under wine, for CTest and the test discovery: WINEPREFIX (or
# a prefix in the user's cache), made and started once with its output going nowhere, since the
# services wine starts with its first program would otherwise keep that program's output pipe open.
# Wine's C runtime ends lines with CR LF; the CRs are dropped so that readers of the output see
# the lines a native build prints. The program's status is the wrapper's.
set -uo pipefail
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/ombix/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        wineboot -i >/dev/null 2>&1 </dev/null
        wineserver -w
    fi
) 9>"$WINEPREFIX.lock"
wine "$@" 2> >(sed -u 's/\r$//' >&2) | sed -u 's/\r$//'
