#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tree on Debian 13 (trixie), as a contributor there gets it: a clean
# clone of the source tree's committed HEAD, in a root made with
# debootstrap --variant=minbase (never this machine's own system), set up
# with scripts/deps, checked with scripts/lint (the layout as Debian 13's
# clang-format has it, and its shellcheck's findings) and built with
# scripts/build; then the unit, widget, command-line and end-to-end tests
# run there with ctest, the pixel comparisons with docs/window.png and
# docs/fleet-window.png among them. The package and Windows tests stay out
# (they have legs of their own), and so does this test.
#
#   debian13_test.sh <source-dir> <work-dir>
#
# The root's /dev is a private one without serial ports: the end-to-end
# tests put their pseudo-terminals at /dev/ttyS0 and /dev/ttyS1 inside it,
# and the host's serial ports are nowhere in reach.
#
# Kept between runs, in ~/.cache/veskal/debian13 (one lock, waited for at
# most VESKAL_DEBIAN13_LOCK_WAIT seconds, 1200 unless told): the minbase
# root, the same root with what scripts/deps installed (made again when
# scripts/deps changes), apt's downloads and the compiler cache. Each run
# unpacks its own copy of the root into <work-dir>, so runs at the same time
# share only what the lock guards. Exits 77 (skipped) without root, a mount
# namespace or the tools; VESKAL_DEBIAN13_TEST=0 leaves it out.
set -euo pipefail

source_dir=$1 out=$2

test_label=debian13
source "$source_dir/tests/e2e/lib.sh"

[ "${VESKAL_DEBIAN13_TEST:-}" != 0 ] || skip "VESKAL_DEBIAN13_TEST=0 leaves the Debian 13 test out"
[ "$(id -u)" -eq 0 ] ||
    skip "needs root to make a Debian 13 root with debootstrap and to chroot and mount in it"
# Every mount below is private to this run and goes with it.
in_private_mount_namespace VESKAL_DEBIAN13_NAMESPACE "$@"
"$source_dir/scripts/deps" debootstrap git >/dev/null ||
    skip "the packages the test needs cannot be installed (debootstrap, git)"
need_tools scripts/deps debootstrap git chroot mount flock tar
[ -f /usr/share/debootstrap/scripts/trixie ] ||
    skip "this debootstrap does not know Debian 13 (trixie): it needs a newer debootstrap"

started=$(date +%s)
stage_started=$started
# stage <what>: the time since the last stage, then what comes next.
stage() {
    local now
    now=$(date +%s)
    echo "   ($((now - stage_started)) s)"
    stage_started=$now
    echo "$*"
}

# The mirror this machine's apt uses for Debian, or Debian's own.
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
    2>/dev/null | sed -n 's/^URIs: *\(http[^ ]*\/debian\/\{0,1\}\)$/\1/p
        s/^deb *\(\[[^]]*\] *\)\{0,1\}\(http[^ ]*\/debian\/\{0,1\}\) .*/\2/p' | head -n 1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

cache="${XDG_CACHE_HOME:-$HOME/.cache}/veskal/debian13"
archives="$cache/archives"
mkdir -p "$archives/partial" "$cache/ccache"
exec 9>"$cache/lock"
lock_wait=${VESKAL_DEBIAN13_LOCK_WAIT:-1200}

make_work debian13
root="$work/root"
# What is mounted into a root goes before the root is removed.
unmount_root() {
    local mount
    for mount in root/.ccache var/cache/apt/archives dev/shm dev/pts dev proc ""; do
        ! mountpoint -q "$1/$mount" || umount "$1/$mount"
    done
}
cleanup() {
    stop_started
    local folder
    for folder in "$root" "$cache/staging.$$"; do
        [ ! -d "$folder" ] || unmount_root "$folder" || true
    done
    rm -rf --one-file-system "$cache/staging.$$" 2>/dev/null || true
    if grep -qF " $work/" /proc/self/mounts; then
        echo "$work is left behind: something is still mounted in it" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
mkdir -p "$out"

# mount_root <folder>: a root mounted on itself (so that unshare inside it
# can make private mounts), with /proc, a private /dev without serial
# ports (its own pseudo-terminals), shared memory, apt's downloads and the
# compiler cache, and this machine's name servers.
mount_root() {
    local at=$1 name major minor
    mount --bind "$at" "$at"
    mount -t proc proc "$at/proc"
    mount -t tmpfs -o mode=755 veskal-debian13-dev "$at/dev"
    while read -r name major minor; do
        mknod -m 666 "$at/dev/$name" c "$major" "$minor"
    done <<<$'null 1 3\nzero 1 5\nfull 1 7\nrandom 1 8\nurandom 1 9\ntty 5 0'
    mkdir -p "$at/dev/pts" "$at/dev/shm" "$at/root/.ccache"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 veskal-debian13-pts "$at/dev/pts"
    ln -s pts/ptmx "$at/dev/ptmx"
    ln -s /proc/self/fd "$at/dev/fd"
    ln -s /proc/self/fd/0 "$at/dev/stdin"
    ln -s /proc/self/fd/1 "$at/dev/stdout"
    ln -s /proc/self/fd/2 "$at/dev/stderr"
    mount -t tmpfs -o mode=1777 veskal-debian13-shm "$at/dev/shm"
    mount --bind "$archives" "$at/var/cache/apt/archives"
    mount --bind "$cache/ccache" "$at/root/.ccache"
    cp /etc/resolv.conf "$at/etc/resolv.conf"
    ! ls "$at"/dev/ttyS* >/dev/null 2>&1 || fail "the root's /dev holds serial ports"
}
# in_root <folder> <command...>: as root in that root, with a clean
# environment; the compiler cache is used by every build.
in_root() {
    local at=$1
    shift
    chroot "$at" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb \
        CCACHE_DIR=/root/.ccache CMAKE_C_COMPILER_LAUNCHER=ccache \
        CMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
}

# ------------------------------------------------------------------ the clone
echo "Cloning the committed HEAD of $source_dir"
head=$(git -C "$source_dir" rev-parse HEAD)
clone="$work/veskal"
git clone --quiet --no-hardlinks "$source_dir" "$clone" || fail "git clone of $source_dir failed"
git -C "$clone" checkout --quiet --detach "$head"
# Only looked at: no optional lock, so git does not rewrite the index (which
# would leave it root's in a user's checkout).
[ -z "$(git -C "$source_dir" --no-optional-locks status --porcelain --untracked-files=no)" ] ||
    echo "   (changes not committed in $source_dir are not in the clone)"
deps_stamp=$(sha256sum <"$clone/scripts/deps" | cut -d' ' -f1)

# ------------------------------------------------------------------ the root
stage "Waiting for the cache's lock ($cache/lock, at most $lock_wait s)"
flock -w "$lock_wait" 9 || fail "another run held $cache/lock for more than $lock_wait s"

minbase="$cache/trixie-minbase.tar"
if [ ! -s "$minbase" ]; then
    stage "Making the Debian 13 root with debootstrap from $mirror (once; cached as $minbase)"
    staging="$cache/staging.$$"
    rm -rf --one-file-system "$staging"
    debootstrap --variant=minbase --cache-dir="$archives" trixie "$staging" "$mirror" \
        >"$out/debootstrap.log" 2>&1 || fail "debootstrap failed: $(tail -n 20 "$out/debootstrap.log")"
    tar -C "$staging" -cf "$minbase.new" . && mv "$minbase.new" "$minbase"
    rm -rf --one-file-system "$staging"
fi

# The root with what scripts/deps installs, and the compiler cache's tool,
# made again from the minbase root whenever scripts/deps changes.
prepared="$cache/trixie-deps.tar"
if [ ! -s "$prepared" ] || [ "$(cat "$prepared.deps" 2>/dev/null)" != "$deps_stamp" ]; then
    stage "Installing what scripts/deps names into a copy of the root (cached as $prepared)"
    staging="$cache/staging.$$"
    rm -rf --one-file-system "$staging"
    mkdir -p "$staging"
    tar -C "$staging" -xf "$minbase"
    mount_root "$staging"
    mkdir -p "$staging/tmp/deps"
    cp "$clone/scripts/deps" "$staging/tmp/deps/deps"
    in_root "$staging" /tmp/deps/deps ccache >"$out/deps-cached.log" 2>&1 </dev/null ||
        fail "scripts/deps failed in the Debian 13 root: $(tail -n 30 "$out/deps-cached.log")"
    rm -rf "$staging/tmp/deps"
    unmount_root "$staging"
    tar -C "$staging" -cf "$prepared.new" . && mv "$prepared.new" "$prepared"
    echo "$deps_stamp" >"$prepared.deps"
    rm -rf --one-file-system "$staging"
fi

stage "Unpacking this run's root into $root"
mkdir -p "$root"
tar -C "$root" -xf "$prepared"
mount_root "$root"
mv "$clone" "$root/root/veskal"
# apt's downloads are shared: only one run installs at a time.
stage "scripts/deps in the root"
in_root "$root" sh -c 'cd /root/veskal && scripts/deps' >"$out/deps.log" 2>&1 </dev/null ||
    fail "scripts/deps failed in the Debian 13 root: $(tail -n 30 "$out/deps.log")"
cat "$out/deps.log"
umount "$root/var/cache/apt/archives"
flock -u 9

# ------------------------------------------------------------------ lint, build and tests
# The layout as Debian 13's clang-format lays it out, and its shellcheck: a
# layout that only another release's clang-format accepts fails here.
stage "scripts/lint in the root"
status=0
in_root "$root" sh -c 'cd /root/veskal && scripts/lint' >"$out/lint.log" 2>&1 </dev/null || status=$?
cat "$out/lint.log"
[ "$status" -eq 0 ] || fail "scripts/lint failed in the Debian 13 root (status $status; log $out/lint.log):
$(grep -E 'error:|^In |^lint:' "$out/lint.log" | head -n 20)"
# shellcheck disable=SC2016 # dpkg-query's own field name
stage "scripts/build in the root (Qt $(in_root "$root" dpkg-query -W -f '${Version}' libqt6core6t64 2>/dev/null || echo '?'))"
in_root "$root" sh -c 'cd /root/veskal && scripts/build' >"$out/build.log" 2>&1 </dev/null ||
    fail "scripts/build failed in the Debian 13 root: $(grep -m 20 -E 'error|Error' "$out/build.log" || tail -n 30 "$out/build.log")"

stage "The unit, widget, command-line and end-to-end tests in the root (ctest)"
status=0
# shellcheck disable=SC2016 # the root's own nproc
in_root "$root" sh -c 'cd /root/veskal/build &&
    VESKAL_PACKAGE_TEST=0 VESKAL_DEBIAN13_TEST=0 ctest --output-on-failure -j"$(nproc)" \
        -E "^(package_|windows_|debian13_)"' >"$out/ctest.log" 2>&1 </dev/null || status=$?
cp "$root/root/veskal/build/Testing/Temporary/LastTest.log" "$out/LastTest.log" 2>/dev/null || true
shots="$out/screenshots"
rm -rf "$shots"
cp -r "$root/root/veskal/build/tests/e2e/screenshots" "$shots" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "ctest in the Debian 13 root failed (status $status; log $out/ctest.log):
$(sed -n '/tests passed,/,$p' "$out/ctest.log")
$(grep -h '^FAILED' "$out/ctest.log" || true)"

# The windows' pictures were compared, not skipped, and the suite ran.
for pixels in e2e_first_start e2e_dejavu_only e2e_file_size_limit e2e_cable test_fleet_window_picture; do
    grep -qE "Test +#[0-9]+: $pixels \.+ +Passed" "$out/ctest.log" ||
        fail "$pixels did not pass in the Debian 13 root: $(grep -E ": $pixels " "$out/ctest.log" || echo 'not run')"
done
ran=$(grep -cE 'Test +#[0-9]+: .* Passed' "$out/ctest.log" || true)
skipped=$(grep -E 'Test +#[0-9]+: .*Skipped' "$out/ctest.log" | sed 's/.*: \([^ ]*\) .*/\1/' | tr '\n' ' ' || true)
stage "Done"
echo "PASSED: debian13 ($ran tests passed in the Debian 13 root${skipped:+; skipped there: $skipped}; $(($(date +%s) - started)) s in all)"
