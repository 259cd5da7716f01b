#!/usr/bin/env bash
# Prints, one a line, those of the Debian packages named that are not installed: what the
# install-*-deps.sh scripts ask apt for.
#
#   scripts/missing-packages.sh PACKAGE...
set -euo pipefail
for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || echo "$p"
done
