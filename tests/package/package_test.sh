#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages as a user gets them. Builds both with scripts/package
# for the release this machine runs (Debian 12 or 13), runs lintian on them,
# and installs each with apt-get into a fresh root of that release made with
# debootstrap --variant=minbase (cached, never this machine's own system),
# whose /dev is a private one without serial ports: the stand-in radios are
# pseudo-terminals given with --com1 and --port.
#
# amd64: the window, as an ordinary user on a private X display, draws the
# picture of docs/window.png, sends the exact frame and writes
# ~/.config/veskal/Veskal.Dat at its close; its help and veskal-cli's name
# that file and the command veskal; veskal-cli runs from the PATH; man finds
# both pages, the examples one line each; apt-get purge removes every file
# the package installed and leaves the user's settings.
# Debian 12's amd64 package, built on Debian 12, also goes into a fresh
# Debian 13 root: there too its window draws docs/window.png, sends the
# exact frame and saves in ~/.config/veskal.
# arm64: the same root with arm64 added installs the arm64 package; under
# qemu-user, veskal-cli's show, export and send give exactly what amd64's
# gave, and the window opens, sends the exact frame and saves.
#
# Test runs at the same time share the cached roots and the download cache:
# each use of them waits for the others' (at most VESKAL_PACKAGE_LOCK_WAIT
# seconds, 1200 by default) rather than failing on apt-get's lock.
#
#   package_test.sh <source-dir> <pty_radio> <veskal-cli> <window.png> <work-dir>
#
# <veskal-cli> is the one built beside the test, for the fixtures. Exits 77
# (skipped) where root, a mount namespace or the tools are missing; the
# arm64 half alone is skipped, with the reason, where its packages cannot be
# installed.
set -euo pipefail

source_dir=$1 pty_radio=$2 built_cli=$3 window_png=$4 out=$5

test_label=package
source "$source_dir/tests/e2e/lib.sh"

# Two more builds of the whole program and two Debian roots take longer than
# the rest of the suite together: a developer's quick run may leave it out.
[ "${VESKAL_PACKAGE_TEST:-}" != 0 ] ||
    skip "VESKAL_PACKAGE_TEST=0 leaves the Debian package test out"

[ "$(id -u)" -eq 0 ] ||
    skip "needs root to make a Debian root with debootstrap and install the packages into it"
# Every mount below is private to this run and goes with it.
in_private_mount_namespace VESKAL_PACKAGE_NAMESPACE "$@"

"$source_dir/scripts/deps" lintian debootstrap appstream desktop-file-utils >/dev/null ||
    skip "the packages the test needs cannot be installed (lintian, debootstrap, appstream)"
need_tools scripts/deps Xvfb xdotool import compare od chroot mount flock pdftotext

make_work package
# What a root has mounted goes before the work folder is removed: the
# download cache and the X socket folder are mounted into it.
unmount_root() {
    local mount
    for mount in tmp/.X11-unix var/cache/apt/archives dev/shm dev/pts dev proc; do
        ! mountpoint -q "$1/$mount" || umount "$1/$mount"
    done
}
cleanup() {
    stop_started
    local folder
    for folder in "${roots[@]}"; do
        [ ! -d "$folder" ] || unmount_root "$folder" || true
    done
    if grep -qF " $work/" /proc/self/mounts; then
        echo "$work is left behind: something is still mounted in it" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
mkdir -p "$out"
shots="$out/screenshots"

# ------------------------------------------------------------------ the packages
echo "Building the packages (scripts/package; logs in $out/deb)"
"$source_dir/scripts/package" --for-tests "$out/deb" >"$out/package.out" 2>"$out/package.err" ||
    fail "scripts/package failed: $(tail -n 20 "$out/package.err")"
# Named by the release they were built for: 1.0-1+deb12 on Debian 12.
release=$(. /etc/os-release && echo "$VERSION_ID")
release_name=$(. /etc/os-release && echo "$VERSION_CODENAME")
version="$(sed -n '1s/^veskal (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")+deb$release"
amd64_deb=$(tail -n 2 "$out/package.out" | head -n 1)
arm64_deb=$(tail -n 1 "$out/package.out")
if [ "$amd64_deb" != "$out/deb/veskal_${version}_amd64.deb" ] || [ ! -f "$amd64_deb" ]; then
    fail "the line before the last is not the amd64 package veskal_${version}_amd64.deb: $amd64_deb"
fi
arm64_skipped=""
case "$arm64_deb" in
"SKIPPED: "*) arm64_skipped=${arm64_deb#SKIPPED: } ;;
"$out/deb/veskal_${version}_arm64.deb") [ -f "$arm64_deb" ] || fail "$arm64_deb is not there" ;;
*) fail "the last line is not the arm64 package: $arm64_deb" ;;
esac
# shellcheck disable=SC2016 # dpkg-deb's own field name
[ "$(dpkg-deb -W --showformat='${Version}' "$amd64_deb")" = "$version" ] ||
    fail "the package's version is not $version: $(dpkg-deb -f "$amd64_deb" Version)"

grep '^== Built in' "$out/package.err" || true

# lintian: neither errors nor warnings, on either package.
debs=("$amd64_deb")
[ -n "$arm64_skipped" ] || debs+=("$arm64_deb")
for deb in "${debs[@]}"; do
    said=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian on $deb: $said"
    ! grep -E '^[EW]: ' <<<"$said" || fail "lintian on $deb: $said"
done

# What the package holds, by Debian's conventions, and its dependencies.
contents=$(dpkg-deb -c "$amd64_deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||')
for file in /usr/bin/veskal /usr/bin/veskal-cli /usr/share/applications/Veskal.desktop \
    /usr/share/applications/VeskalFleet.desktop \
    /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,256x256}/apps/veskal{,-fleet}.png \
    /usr/share/icons/hicolor/scalable/apps/veskal{,-fleet}.svg \
    /usr/share/metainfo/org.veskal.Veskal.metainfo.xml \
    /usr/share/man/man1/veskal.1.gz /usr/share/man/man1/veskal-cli.1.gz \
    /usr/share/doc/veskal/copyright; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file: $contents"
done
unpacked="$work/unpacked"
dpkg-deb -x "$amd64_deb" "$unpacked"
entry=$(zcat "$unpacked/usr/share/doc/veskal/changelog.Debian.gz" | head -n 1)
[ "$entry" = "veskal ($version) $release_name; urgency=medium" ] ||
    fail "the package's changelog does not start with its build for $release_name: $entry"
said=$(appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.xml 2>&1) ||
    fail "appstreamcli validate: $said"
said=$(desktop-file-validate "$unpacked"/usr/share/applications/{Veskal,VeskalFleet}.desktop 2>&1) ||
    fail "desktop-file-validate: $said"
[ -z "$said" ] || fail "desktop-file-validate: $said"
grep -qx 'StartupWMClass=Veskal' "$unpacked/usr/share/applications/Veskal.desktop" ||
    fail "the desktop entry lost its StartupWMClass"
# The fleet window's entry: the same program with --fleet, under its own icon.
{ grep -qx 'Exec=veskal --fleet' "$unpacked/usr/share/applications/VeskalFleet.desktop" &&
    grep -qx 'Icon=veskal-fleet' "$unpacked/usr/share/applications/VeskalFleet.desktop"; } ||
    fail "the fleet entry does not start veskal --fleet with its icon: $(cat "$unpacked/usr/share/applications/VeskalFleet.desktop")"
for license in GPL-3.0-or-later OFL-1.1; do
    grep -qx "License: $license" "$unpacked/usr/share/doc/veskal/copyright" ||
        fail "the copyright file does not give the license $license"
done
# Only what dpkg-shlibdeps found: shared libraries, Qt's among them.
depends=$(dpkg-deb -f "$amd64_deb" Depends)
for dependency in ${depends//,/ }; do
    case "$dependency" in
    lib*) ;;
    '('* | *')' | '>='* | '=') ;;
    *) fail "a dependency that is no shared library: $dependency (Depends: $depends)" ;;
    esac
done
grep -q 'libqt6serialport6' <<<"$depends" || fail "Qt's serial port library is not a dependency: $depends"

# ------------------------------------------------------------------ the Debian roots
cache="${XDG_CACHE_HOME:-$HOME/.cache}/veskal"
mkdir -p "$cache"
lock_wait=${VESKAL_PACKAGE_LOCK_WAIT:-1200}
# with_lock <name> <command...>: runs the command while holding the cache's
# lock <name>, which another test run may hold: waits for it, boundedly.
with_lock() {
    local lock="$cache/$1.lock"
    shift
    (
        flock -w "$lock_wait" 9 ||
            fail "another test run held $lock for more than $lock_wait s (VESKAL_PACKAGE_LOCK_WAIT)"
        "$@"
    ) 9>"$lock"
}
# make_root_tar <release number> <codename>: the cached minbase root of that
# release, made once.
make_root_tar() {
    local tar="$cache/debian$1-minbase.tar" staging="$cache/debian$1-root.new"
    [ ! -s "$tar" ] || return 0
    echo "Making the Debian $1 root with debootstrap (once; cached as $tar)"
    rm -rf --one-file-system "$staging"
    debootstrap --variant=minbase --include=man-db "$2" "$staging" \
        http://deb.debian.org/debian >"$out/debootstrap-$2.log" 2>&1 ||
        fail "debootstrap $2 failed: $(tail -n 20 "$out/debootstrap-$2.log")"
    tar -C "$staging" -cf "$tar.new" . && mv "$tar.new" "$tar"
    rm -rf --one-file-system "$staging"
}

# fresh_root <name> <release number> <codename>: a new root of that release
# from its cached one in $root, with /proc, a private /dev holding no serial
# port (the pseudo-terminals of /dev/pts only), this machine's name servers
# and X socket, the release's shared download cache, and an ordinary user,
# mariner (uid 1000).
root=""
roots=()
archives=""
fresh_root() {
    root="$work/$1"
    roots+=("$root")
    archives="$cache/debian$2-archives"
    mkdir -p "$root" "$archives/partial"
    with_lock "debian$2-root" make_root_tar "$2" "$3"
    tar -C "$root" -xf "$cache/debian$2-minbase.tar"
    mount -t proc proc "$root/proc"
    mount -t tmpfs -o mode=755 veskal-package-dev "$root/dev"
    local name major minor
    while read -r name major minor; do
        mknod -m 666 "$root/dev/$name" c "$major" "$minor"
    done <<<$'null 1 3\nzero 1 5\nfull 1 7\nrandom 1 8\nurandom 1 9\ntty 5 0'
    mkdir -p "$root/dev/pts" "$root/dev/shm" "$root/tmp/.X11-unix"
    mount --bind /dev/pts "$root/dev/pts"
    ln -s pts/ptmx "$root/dev/ptmx"
    ln -s /proc/self/fd "$root/dev/fd"
    mount -t tmpfs -o mode=1777 veskal-package-shm "$root/dev/shm"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    ! ls "$root"/dev/ttyS* >/dev/null 2>&1 || fail "the root's /dev holds serial ports"
    in_root useradd --create-home --uid 1000 --shell /bin/bash mariner
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# as_mariner <command...>: as the ordinary user, in its home, on the display.
as_mariner() {
    chroot --userspec=1000:1000 "$root" env -i PATH=/usr/bin:/bin HOME=/home/mariner \
        USER=mariner LOGNAME=mariner LANG=C.UTF-8 DISPLAY="$DISPLAY" \
        sh -c 'cd && exec "$@"' as_mariner "$@"
}
# in_archives <command...>: in the root, while no other test run uses the
# download cache that the roots of its release share.
in_archives() { with_lock "$(basename "$archives")" in_root "$@"; }
# apt_install <package file>: installs it with apt-get, as a user would.
apt_install() {
    local deb=$1 log
    log="$out/apt-$(basename "$root")-$(basename "$1").log"
    cp "$deb" "$root/tmp/"
    in_archives sh -c "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y /tmp/$(basename "$deb")" \
        </dev/null >"$log" 2>&1 || fail "apt-get install $(basename "$deb") failed: $(tail -n 20 "$log")"
}

start_display
# The stand-in radio for the command line's sends, shared by both roots.
start_radio cli
cli_radio=$(radio_device cli)
chown 1000 "$cli_radio"

# The fixtures for the command line: an image with an identity, a private
# channel and a band byte no field can carry (a profile keeps it raw).
fixture=$work/fixture.dat
fixture_hex=$(image_with 0=12 1=34 2=56 3=78 4=90 10=0c 20=15 21=60 22=25)
escaped=" $fixture_hex"
printf '%b' "${escaped// /\\x}" >"$fixture"
expect_bytes "the fixture" "$fixture" "$fixture_hex"

# run_window <radio> <pixels> <program...>: the window as mariner with COM1
# on a stand-in radio; Send's frame and the settings file its close writes.
# With pixels "exact", its picture at the start must be docs/window.png (the
# amd64 program; under an emulator the text's edges may be drawn otherwise,
# so there the screenshot is only kept).
run_window() {
    local name=$1 pixels=$2 device
    shift 2
    start_radio "$name"
    device=$(radio_device "$name")
    chown 1000 "$device"
    # The pointer off the window's place: the window before went with it
    # resting on Send, and a window that opens under the pointer shows the
    # control there hovered, which docs/window.png does not.
    xdotool mousemove --sync 0 0
    (as_mariner "$@" --com1 "$device" >"$work/veskal.log" 2>&1) &
    app_pid=$!
    pids+=("$app_pid")
    find_main_window 90 || fail "$name: the main window did not appear: $(cat "$work/veskal.log")"
    xdotool windowfocus --sync "$main_window"
    screenshot "$main_window" "$name"
    if [ "$pixels" = exact ]; then
        differing=$(compare -metric AE "$shots/$name.png" "$window_png" null: 2>&1) || true
        [ "$differing" = 0 ] || fail "$name: the window differs from $window_png in $differing pixels"
    fi
    click "$SEND_AT"
    wait_until 60 frame_on "$name" || fail "$name: no frame arrived on $device: $(cat "$work/veskal.log")"
    sleep 0.3
    expect_bytes "$name: the frame" "$work/$name.bin" "$(frame_of "$(default_image)")"
    xdotool key --delay 50 alt+c
    wait_for_exit 60 "Alt+C"
    local saved="$root/home/mariner/.config/veskal/Veskal.Dat"
    expect_bytes "$name: the settings file" "$saved" "$(default_image)"
    [ "$(stat -c %u "$saved")" = 1000 ] || fail "$name: the settings file is not mariner's"
    [ "$(stat -c %a "$(dirname "$saved")")" = 700 ] ||
        fail "$name: ~/.config/veskal is open to others: $(stat -c %a "$(dirname "$saved")")"
}

# cli_results <name> <program...>: what veskal-cli says to show and export of
# the fixture and to send it to the shared radio, into $work/<name>.*.
cli_results() {
    local name=$1 before
    shift
    cp "$fixture" "$root/home/mariner/fixture.dat"
    as_mariner "$@" show fixture.dat >"$work/$name.show" 2>&1 || fail "$name: show: $(cat "$work/$name.show")"
    as_mariner "$@" export fixture.dat >"$work/$name.export" 2>&1 ||
        fail "$name: export: $(cat "$work/$name.export")"
    before=$(stat -c %s "$work/cli.bin")
    rm -f "$root/home/mariner/sent.csv"
    as_mariner "$@" send fixture.dat --port "$cli_radio" --log sent.csv >"$work/$name.send" 2>&1 ||
        fail "$name: send: $(cat "$work/$name.send")"
    sent_frame() { [ "$(stat -c %s "$work/cli.bin")" -ge $((before + 98)) ]; }
    wait_until 30 sent_frame || fail "$name: no frame arrived from veskal-cli send"
    sleep 0.3
    tail -c +$((before + 1)) "$work/cli.bin" >"$work/$name.frame"
    # Sent as the window sends it: the band byte above 8 goes out as 8.
    expect_bytes "$name: the frame of veskal-cli send" "$work/$name.frame" \
        "$(frame_of "$(image_with 0=12 1=34 2=56 3=78 4=90 10=08 20=15 21=60 22=25)")"
    # Its commissioning sheet, on a machine with no display and the fonts
    # the package brings, read back here.
    as_mariner "$@" report fixture.dat --log sent.csv -o sheet.pdf >"$work/$name.report" 2>&1 ||
        fail "$name: report: $(cat "$work/$name.report")"
    pdftotext "$root/home/mariner/sheet.pdf" "$work/$name.sheet" ||
        fail "$name: report wrote no PDF"
    for line in "MMSI" "123456789" "Written by Veskal Radio"; do
        grep -qF "$line" "$work/$name.sheet" || fail "$name: the sheet lacks $line: $(cat "$work/$name.sheet")"
    done
}

# ------------------------------------------------------------------ amd64
echo "amd64: installing into a fresh Debian $release root"
fresh_root amd64 "$release" "$release_name"
apt_install "$amd64_deb"
for program in /usr/bin/veskal /usr/bin/veskal-cli; do
    missing=$(in_root ldd "$program" | grep 'not found' || true)
    [ -z "$missing" ] || fail "apt-get left libraries of $program out: $missing"
done
installed=$(in_root dpkg-query -L veskal)

help=$(as_mariner veskal --help) || fail "veskal --help failed: $help"
grep -qF "/home/mariner/.config/veskal/Veskal.Dat" <<<"$help" ||
    fail "veskal --help does not name the user's settings file: $help"
[[ "$help" == "Usage: veskal [options] [file|folder]"$'\n'* ]] || fail "veskal --help names another command: $help"
help=$(as_mariner veskal-cli --help) || fail "veskal-cli --help failed: $help"
# shellcheck disable=SC2088 # the file as the help names it
grep -qF "~/.config/veskal/Veskal.Dat  The window's settings image" <<<"$help" ||
    fail "veskal-cli --help does not name the packaged window's settings file: $help"
! grep -q "beside its executable" <<<"$help" || fail "veskal-cli --help: $help"
run_window amd64 exact veskal

# veskal-cli from the PATH, on the file the window wrote.
shown=$(as_mariner veskal-cli show .config/veskal/Veskal.Dat) || fail "veskal-cli show: $shown"
[ "$shown" = "$("$built_cli" show "$root/home/mariner/.config/veskal/Veskal.Dat")" ] ||
    fail "the installed veskal-cli shows another thing than the built one: $shown"
cli_results amd64 veskal-cli
for page in veskal veskal-cli; do
    found=$(as_mariner man -w "$page" 2>&1) || fail "man -w $page: $found"
    [ "$found" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page found $found"
done
# Each example of the manual is a line of its own, to be copied as it is;
# its FILES name the user's settings file.
page=$(as_mariner env MANWIDTH=80 man veskal-cli 2>&1) || fail "man veskal-cli: $page"
examples=$(sed -n '/^EXAMPLES/,/^[A-Z]/{/^ /p}' <<<"$page" | sed 's/^ *//')
mapfile -t wanted < <(sed -n '/^Examples:/,/^$/{/^  /p}' <<<"$help" | sed 's/^ *//')
[ ${#wanted[@]} -ge 5 ] || fail "veskal-cli --help gives no examples: $help"
[ "$examples" = "$(printf '%s\n' "${wanted[@]}")" ] ||
    fail "man veskal-cli does not give the examples one line each: $examples"
# shellcheck disable=SC2088 # the file as the manual names it
grep -qF "~/.config/veskal/Veskal.Dat" <<<"$(sed -n '/^FILES/,/^[A-Z]/p' <<<"$page")" ||
    fail "man veskal-cli's FILES does not name ~/.config/veskal/Veskal.Dat: $page"

# Purged, nothing it installed is left; the user's settings stay.
cp "$root/home/mariner/.config/veskal/Veskal.Dat" "$work/settings.kept"
in_archives env DEBIAN_FRONTEND=noninteractive apt-get purge -y veskal </dev/null >"$out/apt-purge.log" 2>&1 ||
    fail "apt-get purge veskal failed: $(tail -n 20 "$out/apt-purge.log")"
# Folders shared with other packages (/usr/bin) stay; the package's own go.
left=()
while IFS= read -r path; do
    if [ -d "$root$path" ] && [ ! -L "$root$path" ]; then
        [ "$(basename "$path")" != veskal ] && continue
    fi
    if [ -e "$root$path" ] || [ -L "$root$path" ]; then left+=("$path"); fi
done <<<"$installed"
[ ${#left[@]} -eq 0 ] || fail "apt-get purge left files behind: ${left[*]}"
cmp -s "$work/settings.kept" "$root/home/mariner/.config/veskal/Veskal.Dat" ||
    fail "apt-get purge touched the user's settings"
echo "amd64: installed, used as mariner, purged"

# ------------------------------------------------------------------ Debian 12's package on Debian 13
# Built on Debian 12, it is what a Debian 13 user may install as well.
if [ "$release" = 12 ]; then
    echo "amd64: Debian 12's package, installing into a fresh Debian 13 root"
    unmount_root "$root"
    fresh_root amd64-trixie 13 trixie
    apt_install "$amd64_deb"
    run_window amd64-trixie exact veskal
    echo "amd64: Debian 12's package installed and used as mariner on Debian 13"
fi

# ------------------------------------------------------------------ arm64
if [ -n "$arm64_skipped" ]; then
    echo "arm64 not tested: $arm64_skipped"
    echo "PASSED: package (amd64; arm64 skipped: $arm64_skipped)"
    exit 0
fi
# Debian 12's qemu-user-static, or Debian 13's qemu-user, static under its
# plain name.
emulator=""
for candidate in /usr/bin/qemu-aarch64-static /usr/bin/qemu-aarch64; do
    [ -x "$candidate" ] && emulator=$candidate && break
done
[ -n "$emulator" ] || fail "qemu-user's aarch64 emulator is missing although scripts/package installs it"
echo "arm64: installing into a fresh Debian $release root with arm64 added"
unmount_root "$root"
fresh_root arm64 "$release" "$release_name"
in_root dpkg --add-architecture arm64
apt_install "$arm64_deb"
# shellcheck disable=SC2016 # dpkg-query's own field name
[ "$(in_root dpkg-query -W -f '${Architecture}' veskal)" = arm64 ] ||
    fail "the arm64 package is not what got installed"
cp "$emulator" "$root/usr/bin/qemu-aarch64-static"
file_says=$(od -An -tx1 -j18 -N2 "$root/usr/bin/veskal-cli" | tr -d ' ')
[ "$file_says" = b700 ] || fail "/usr/bin/veskal-cli is not an arm64 program (machine $file_says)"

cli_results arm64 qemu-aarch64-static /usr/bin/veskal-cli
for what in show export send frame; do
    cmp -s "$work/amd64.$what" "$work/arm64.$what" ||
        fail "arm64's veskal-cli $what differs from amd64's: $(diff "$work/amd64.$what" "$work/arm64.$what" || true)"
done
run_window arm64 kept qemu-aarch64-static /usr/bin/veskal
echo "PASSED: package (amd64 and arm64)"
