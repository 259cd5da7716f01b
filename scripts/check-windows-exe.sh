#!/usr/bin/env bash
# Checks what can be checked of a Windows ombix.exe without running it (the 32-bit build, which this
# machine cannot run): its object format and machine, a console program, imports from Windows' own
# DLLs only (everything else is linked in), and the icon and version resources.
#
#   scripts/check-windows-exe.sh EXE i386|x86-64
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 EXE i386|x86-64" >&2; exit 2; }
exe=$1
case $2 in
    i386) objdump=i686-w64-mingw32-objdump magic=010b ;;
    x86-64) objdump=x86_64-w64-mingw32-objdump magic=020b ;;
    *) echo "check-windows-exe: unknown machine $2" >&2; exit 2 ;;
esac
# The DLLs every Windows since XP carries; the C runtime is the system's msvcrt.
system="advapi32 gdi32 imm32 kernel32 msvcrt ole32 oleaut32 setupapi shell32 shlwapi user32 version winmm"

headers=$("$objdump" -p "$exe")
failed=0
fail() { echo "check-windows-exe: $exe: $*" >&2; failed=1; }

grep -q "file format pei-$2\$" <<<"$headers" || fail "not a pei-$2 program"
grep -q "^Magic[[:space:]]*$magic" <<<"$headers" || fail "optional header magic is not $magic"
grep -q '^Subsystem[[:space:]].*(Windows CUI)' <<<"$headers" || fail "not a console program"

imports=$(sed -n 's/^[[:space:]]*DLL Name: \(.*\)\.dll$/\1/ip' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u)
[[ -n $imports ]] || fail "imports no DLL at all"
for dll in $imports; do
    [[ " $system " == *" $dll "* ]] || fail "imports $dll.dll, which Windows does not carry"
done

# Resource types at the top of the resource tree: 3 icon, 0xe icon group, 0x10 version.
types=$(sed -n 's/^[0-9a-f]*   Entry: ID: 0x\([0-9a-f]*\),.*/\1/p' <<<"$headers")
for type in 000003:icon 00000e:icon-group 000010:version; do
    grep -qx "${type%%:*}" <<<"$types" || fail "no ${type#*:} resource"
done

[[ $failed -eq 0 ]] || exit 1
echo "check-windows-exe: $exe: pei-$2 console program, imports $(tr '\n' ' ' <<<"$imports")and carries its icon and version"
