#!/usr/bin/env bash
# Checks the zip that scripts/windows made for Windows users: what is in it,
# and that Veskal.exe is a window program that needs no DLL but Windows' own
# and carries its icon and version information.
#
#   package_check.sh <windows-build> <version>
#
# Exits 77 (skipped), with a "SKIPPED: reason" line, when the Windows build
# was skipped.
set -euo pipefail
windows_build=$1 version=$2

fail() {
    echo "FAILED (package): $*" >&2
    exit 1
}
if [ -f "$windows_build/skipped" ]; then
    echo "SKIPPED: the Windows build was skipped: $(cat "$windows_build/skipped")"
    exit 77
fi

name=Veskal-$version-windows-x64
zip=$windows_build/$name.zip
[ -f "$zip" ] || fail "$zip was not made"
work=$(mktemp -d "${TMPDIR:-/tmp}/veskal-package.XXXXXX")
trap 'rm -rf --one-file-system "$work"' EXIT
unzip -q "$zip" -d "$work"
top=$work/$name

for entry in Veskal.exe veskal-cli.exe README.txt licenses/LGPL-3.txt licenses/GPL-3.txt licenses/GPL-2.txt \
    licenses/Qt-base-copyright.txt licenses/Qt-serialport-copyright.txt \
    licenses/MinGW-w64-runtime-copyright.txt licenses/GCC-runtime-copyright.txt \
    licenses/Liberation-fonts-OFL.txt \
    "source/veskal-$version-source.tar.gz"; do
    [ -s "$top/$entry" ] || fail "the zip has no $name/$entry"
done
extra=$(cd "$work" && find . -mindepth 1 | grep -v "^\./$name\(/\|$\)" || true)
[ -z "$extra" ] || fail "the zip holds more than its one folder: $extra"
grep -q $'\r$' "$top/README.txt" || fail "README.txt does not end its lines in CR LF"

# The source is complete enough to build the same program again.
sources=$(tar -tzf "$top/source/veskal-$version-source.tar.gz")
for file in CMakeLists.txt app/main.cpp scripts/windows cmake/windows-toolchain.cmake; do
    grep -qx "veskal-$version/$file" <<<"$sources" || fail "the source lacks $file"
done

exe=$top/Veskal.exe
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" ||
    fail "Veskal.exe is not a window program: $(grep Subsystem <<<"$headers")"
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$dlls" ] || fail "no imported DLLs found in Veskal.exe"
foreign=$(grep -i 'qt\|libstdc\|libgcc\|pthread\|mingw\|msvcp\|vcruntime' <<<"$dlls" || true)
[ -z "$foreign" ] || fail "Veskal.exe needs DLLs that do not come with Windows: $foreign"
# Resource types: 0x0e is an icon group, 0x10 the version information.
resources=$(sed -n '/The .rsrc Resource Directory section/,$p' <<<"$headers")
grep -q 'Entry: ID: 0x00000e' <<<"$resources" || fail "Veskal.exe carries no icon"
grep -q 'Entry: ID: 0x000010' <<<"$resources" || fail "Veskal.exe carries no version information"
texts=$(strings -el -n 3 "$exe")
for text in "Veskal Radio" "Veskal.exe" "$version"; do
    grep -qxF "$text" <<<"$texts" || fail "the version information lacks \"$text\""
done
# The command-line companion runs in the console it is started from.
cli_headers=$(x86_64-w64-mingw32-objdump -p "$top/veskal-cli.exe")
grep -q 'Subsystem.*(Windows CUI)' <<<"$cli_headers" || fail "veskal-cli.exe is not a console program"
echo "PASSED: $name.zip"
