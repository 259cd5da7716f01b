#!/usr/bin/env bash
# Unpacks Debian's source of libmpg123 into DIR with Debian's patches applied: the browser build
# compiles it with Emscripten. The version is the one the native build links, when that is
# installed, so that both decode with the same code. Needs a deb-src line in apt's sources
# (scripts/install-web-deps.sh adds one).
#
#   scripts/fetch-mpg123-source.sh DIR
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$(realpath -m "$1")

version=$(dpkg-query -W -f='${source:Version}' libmpg123-0 2>/dev/null || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The archive does not carry the upstream tarball's signature file that the .dsc lists, so apt
# reports a failed download; the .dsc and the two tarballs arrive, checked against the signed index.
apt-get source --download-only "mpg123${version:+=$version}" >apt.log 2>&1 || true
shopt -s nullglob
dscs=(mpg123_*.dsc)
if [[ ${#dscs[@]} -ne 1 ]]; then
    cat apt.log >&2
    echo "fetch-mpg123-source: apt-get source mpg123 brought no .dsc (is there a deb-src line? see scripts/install-web-deps.sh)" >&2
    exit 1
fi
dsc=${dscs[0]}

# The tarballs as the .dsc lists them, each checked against its SHA-256 there.
tarballs=()
while read -r sum _ name; do
    [[ $name == *.asc ]] && continue
    [[ -f $name ]] || { echo "fetch-mpg123-source: $name did not arrive" >&2; exit 1; }
    echo "$sum  $name" | sha256sum --quiet -c - || { echo "fetch-mpg123-source: $name has the wrong checksum" >&2; exit 1; }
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
echo "fetch-mpg123-source: ${dsc%.dsc} in $dir"
