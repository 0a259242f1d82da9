#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the zip that scripts/windows made for Windows users: what is in it,
# and that Veskal.exe is a window program that needs no DLL but Windows' own
# and carries its icon (with a 256 px image) and version information; and
# that the installer beside it was made, with its own version information.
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

for entry in Veskal.exe veskal-fleet.ico README.txt LICENSE.txt licenses/LGPL-3.txt licenses/GPL-3.txt licenses/GPL-2.txt \
    licenses/Qt-base-copyright.txt licenses/Qt-serialport-copyright.txt \
    licenses/MinGW-w64-runtime-copyright.txt licenses/GCC-runtime-copyright.txt \
    licenses/Liberation-fonts-OFL.txt \
    "source/veskal-$version-source.zip"; do
    [ -s "$top/$entry" ] || fail "the zip has no $name/$entry"
done
# The command-line companion travels with the program where the build made it.
if [ -f "$windows_build/cli/veskal-cli.exe" ]; then
    [ -s "$top/veskal-cli.exe" ] || fail "the zip has no $name/veskal-cli.exe"
fi
extra=$(cd "$work" && { find . -mindepth 1 | grep -v "^\./$name\(/\|$\)" || true; })
[ -z "$extra" ] || fail "the zip holds more than its one folder: $extra"
for text in README.txt LICENSE.txt; do
    grep -q $'\r$' "$top/$text" || fail "$text does not end its lines in CR LF"
done
grep -q 'GNU GENERAL PUBLIC LICENSE' "$top/LICENSE.txt" || fail "LICENSE.txt is not the GPL"

# The source is complete enough to build the same program again.
sources=$(unzip -Z1 "$top/source/veskal-$version-source.zip")
for file in CMakeLists.txt LICENSE app/main.cpp scripts/windows cmake/windows-toolchain.cmake \
    cmake/windows/veskal.nsi.in; do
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

# The icon group lists a 256 px image (width and height bytes 0) among its
# entries, for Explorer's large views. Its resource address is relative to
# the image base; the section table gives the place in the file.
group=$(sed -n '/Entry: ID: 0x00000e/,/Leaf:/s/.*Leaf: Addr: \(0x[0-9a-f]*\), Size: \(0x[0-9a-f]*\).*/\1 \2/p' \
    <<<"$resources")
[ -n "$group" ] || fail "the icon group of Veskal.exe was not found"
read -r group_address group_size <<<"$group"
read -r section_address section_offset < <(x86_64-w64-mingw32-objdump -h "$exe" |
    awk '$2 == ".rsrc" { print "0x" $4, "0x" $6 }')
image_base=0x$(sed -n 's/^ImageBase[[:space:]]*//p' <<<"$headers")
read -r -a entries <<<"$(od -An -tu1 -v -N $((group_size)) \
    -j $((group_address + image_base - section_address + section_offset)) "$exe" | tr -s ' \n' ' ')"
sizes=()
for ((i = 0; i < entries[4]; ++i)); do
    sizes+=("${entries[6 + 14 * i]}x${entries[7 + 14 * i]}")
done
[ ${#sizes[@]} -gt 0 ] || fail "the icon group of Veskal.exe lists no image"
grep -qx 0x0 < <(printf '%s\n' "${sizes[@]}") ||
    fail "the icon of Veskal.exe has no 256 px image (width x height, 0 for 256: ${sizes[*]})"

texts=$(strings -el -n 3 "$exe")
for text in "Veskal Radio" "Veskal.exe" "$version" "the Veskal Radio project"; do
    grep -qxF "$text" <<<"$texts" || fail "the version information lacks \"$text\""
done
grep -qx "Copyright (C) [0-9]* the Veskal Radio project, GPL-3.0-or-later" <<<"$texts" ||
    fail "the version information has no copyright"

setup=$windows_build/Veskal-$version-setup.exe
[ -s "$setup" ] || fail "the installer $setup was not made"
texts=$(strings -el -n 3 "$setup")
for text in "Veskal Radio Setup" "$version" "the Veskal Radio project"; do
    grep -qxF "$text" <<<"$texts" || fail "the installer's version information lacks \"$text\""
done
echo "PASSED: $name.zip and $(basename "$setup")"
