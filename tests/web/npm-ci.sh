#!/usr/bin/env bash
# Installs the browser tests' npm packages (puppeteer-core alone: it downloads no browser, the tests
# drive Debian's Chromium) into DIR, once for each version of the lock file.
#
#   tests/web/npm-ci.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=$1
mkdir -p "$dest"
if cmp -s "$here/package-lock.json" "$dest/package-lock.json" && [[ -d $dest/node_modules/puppeteer-core ]]; then
    exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dest/"
cd "$dest"
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
