#!/usr/bin/env bash
# Adds a deb-src twin of every Debian entry of apt's sources and updates apt's lists, so that the
# builds that compile Debian's sources (browser, Windows) can fetch them.
set -euo pipefail

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
list=/etc/apt/sources.list.d/ombix-deb-src
# Debian's own entries only: other archives may carry no sources at all.
if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /Types:[^\n]*deb/ && /URIs:[^\n]*debian/ && !/Types:[^\n]*deb-src/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
        /etc/apt/sources.list.d/*.sources | "${sudo[@]}" tee "$list.sources" >/dev/null
fi
if [[ -f /etc/apt/sources.list ]]; then
    sed -n '/debian/s/^deb /deb-src /p' /etc/apt/sources.list | "${sudo[@]}" tee "$list.list" >/dev/null
fi
echo "add-deb-src: added deb-src entries in $list.*" >&2
"${sudo[@]}" apt-get update -qq
