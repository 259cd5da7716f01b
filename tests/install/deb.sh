#!/usr/bin/env bash
# The .deb as a user gets it: build it with CPack from the build tree, check that its Depends names
# the package of every shared library the programs need, unpack it into a scratch root (dpkg -x,
# nothing is installed on this machine) with every file where a desktop expects it, then run the
# unpacked programs: `ombix --version` and one second of show through `ombix-capture`.
# Usage: deb.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "deb: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/ombix_*.deb 2>/dev/null | head -n1)
[[ -n "$deb" ]] || fail "no .deb made"
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
echo "deb: $(basename "$deb"): Depends: $depends"
# The package names alone, one a line.
depended=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
# The selector draws its own letters: no font, nor a library to read one, is needed.
if grep -qE '^(fonts-|libsdl2-ttf|libfreetype)' <<<"$depended"; then fail "Depends names a font or a font library"; fi

root="$work/root"
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
for file in usr/bin/ombix usr/bin/ombix-capture usr/share/man/man6/ombix.6.gz \
            usr/share/man/man1/ombix-capture.1.gz usr/share/applications/ombix.desktop \
            usr/share/doc/ombix/copyright usr/share/doc/ombix/changelog.gz; do
  [[ -s "$root/$file" ]] || fail "$file is missing"
done
for size in 16 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/ombix.png"
  [[ -s "$icon" ]] || fail "no ${size}x${size} icon"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon is $(file -b "$icon")"
done
grep -q '^Icon=ombix$' "$root/usr/share/applications/ombix.desktop" || fail "the desktop entry names no icon"
grep -q '^StartupWMClass=ombix$' "$root/usr/share/applications/ombix.desktop" || fail "no window class"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$root/usr/share/applications/ombix.desktop" || fail "the desktop entry is not valid"
fi
for page in man6/ombix.6 man1/ombix-capture.1; do
  warnings=$(zcat "$root/usr/share/man/$page.gz" | groff -man -ww -z 2>&1)
  [[ -z "$warnings" ]] || fail "$page: $warnings"
done

# Every shared library the programs need belongs to a package the .deb depends on.
for program in ombix ombix-capture; do
  for library in $(objdump -p "$root/usr/bin/$program" | awk '/NEEDED/ {print $2}'); do
    path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && /x86-64|x32|AArch64|ARM/ {print $NF; exit}')
    [[ -n "$path" ]] || path=$(ldconfig -p | awk -v lib="$library" '$1 == lib {print $NF; exit}')
    [[ -n "$path" ]] || fail "$program needs $library, which this machine does not have"
    package=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n1 | cut -d: -f1)
    [[ -n "$package" ]] || package=$(dpkg -S "$path" 2>/dev/null | head -n1 | cut -d: -f1)
    [[ -n "$package" ]] || fail "no package holds $path"
    grep -qxF "$package" <<<"$depended" || fail "$program needs $library of $package, which Depends does not name"
  done
done

out=$("$root/usr/bin/ombix" --version) || fail "ombix --version failed"
[[ "$out" == "ombix $version" ]] || fail "ombix --version says '$out', the package is $version"
out=$("$root/usr/bin/ombix-capture" --version) || fail "ombix-capture --version failed"
[[ "$out" == "ombix-capture $version" ]] || fail "ombix-capture --version says '$out'"
"$root/usr/bin/ombix-capture" --quiet --to 1 --contact-sheet "$work/sheet.png" >"$work/show.out" 2>"$work/show.err" ||
  { cat "$work/show.err" >&2; fail "ombix-capture failed"; }
grep -q "Starting Video" "$work/show.out" || fail "the show did not start"
file "$work/sheet.png" | grep -q "PNG image data" || fail "no contact sheet"
echo "deb: ok"
