#!/usr/bin/env bash
# Unpacks Debian's source package SOURCE into DIR with Debian's patches applied: the browser build
# compiles libmpg123 with Emscripten, the Windows build libmpg123 and SDL2 with mingw-w64. The
# version is that of the installed binary package BINARY (the one the native build links), when
# it is installed, so that every build runs the same code. Needs a deb-src line in apt's sources
# (scripts/install-web-deps.sh and scripts/install-windows-deps.sh add one).
#
#   scripts/fetch-debian-source.sh SOURCE BINARY DIR
set -euo pipefail
[[ $# -eq 3 ]] || { echo "usage: $0 SOURCE BINARY DIR" >&2; exit 2; }
source=$1
dir=$(realpath -m "$3")

version=$(dpkg-query -W -f='${source:Version}' "$2" 2>/dev/null || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The archive does not carry the upstream tarball's signature file that the .dsc lists, so apt
# reports a failed download; the .dsc and the two tarballs arrive, checked against the signed index.
apt-get source --download-only "$source${version:+=$version}" >apt.log 2>&1 || true
shopt -s nullglob
dscs=("${source}"_*.dsc)
if [[ ${#dscs[@]} -ne 1 ]]; then
    cat apt.log >&2
    echo "fetch-debian-source: apt-get source $source brought no .dsc (is there a deb-src line? see scripts/install-web-deps.sh)" >&2
    exit 1
fi
dsc=${dscs[0]}

# The tarballs as the .dsc lists them, each checked against its SHA-256 there.
tarballs=()
while read -r sum _ name; do
    [[ $name == *.asc ]] && continue
    [[ -f $name ]] || { echo "fetch-debian-source: $name did not arrive" >&2; exit 1; }
    echo "$sum  $name" | sha256sum --quiet -c - || { echo "fetch-debian-source: $name has the wrong checksum" >&2; exit 1; }
    tarballs+=("$name")
done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | grep '^ ')

rm -rf "$dir"
mkdir -p "$dir"
for t in "${tarballs[@]}"; do
    case $t in
        *.orig.tar.*) tar -xf "$t" -C "$dir" --strip-components=1 ;;
        *.debian.tar.*) tar -xf "$t" -C "$dir" ;;
    esac
done
if [[ -f $dir/debian/patches/series ]]; then
    while read -r patch _; do
        [[ -z $patch || $patch == \#* ]] && continue
        patch -d "$dir" -p1 -s <"$dir/debian/patches/$patch"
    done <"$dir/debian/patches/series"
fi
echo "fetch-debian-source: ${dsc%.dsc} in $dir"
