#!/usr/bin/env bash
# Runs a Windows program of the build under wine, for CTest and the test discovery, in WINEPREFIX
# (by default a prefix in the user's cache). The first run makes the prefix and leaves a persistent
# wineserver with wine's services started with their output going nowhere: started by a test
# instead, the services would keep that test's output pipe open, and each run would pay their start
# again. `wineserver -k` (with the same WINEPREFIX) ends them. Wine's C runtime ends lines with
# CR LF; the CRs are dropped so that readers of the output see the lines a native build prints. The
# program's status is the wrapper's.
set -uo pipefail
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/ombix/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
        wineboot </dev/null >/dev/null 2>&1 9>&-
    fi
) 9>"$WINEPREFIX.lock"
wine "$@" 2> >(sed -u 's/\r$//' >&2) | sed -u 's/\r$//'
