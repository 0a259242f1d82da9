#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian 13 test fails on a layout that only Debian 12's clang-format
# accepts: a copy of the committed tree with one zeroed structure written
# "struct stat info {};" (clang-format 14 leaves it, 19 wants "info{}"),
# run through debian13_test.sh, must fail at scripts/lint, naming the
# place, before building.
#
#   lint_refused_test.sh <source-dir> <work-dir>
set -euo pipefail
source_dir=$1 out=$2

test_label=debian13_lint_refused
source "$source_dir/tests/e2e/lib.sh"
[ "${VESKAL_DEBIAN13_TEST:-}" != 0 ] || skip "VESKAL_DEBIAN13_TEST=0 leaves the Debian 13 test out"
need_tools scripts/deps git

make_work debian13-lint
copy="$work/veskal"
git clone --quiet --no-hardlinks "$source_dir" "$copy" || fail "git clone of $source_dir failed"
git -C "$copy" checkout --quiet --detach "$(git -C "$source_dir" rev-parse HEAD)"
place=image/file_platform_unix.cpp
grep -q 'struct stat info = {};' "$copy/$place" || fail "$place no longer holds 'struct stat info = {};' to misformat"
sed -i '0,/struct stat info = {};/s//struct stat info {};/' "$copy/$place"
git -C "$copy" -c user.name=lint -c user.email=lint@example.invalid commit --quiet -am "misformatted"

mkdir -p "$out"
status=0
bash "$copy/tests/debian13/debian13_test.sh" "$copy" "$out/run" >"$out/run.log" 2>&1 || status=$?
[ "$status" -ne 77 ] || skip "$(sed -n 's/^SKIPPED: //p' "$out/run.log")"
[ "$status" -ne 0 ] || fail "the Debian 13 test passed a tree that clang-format 19 refuses: $(tail -n 5 "$out/run.log")"
grep -q "scripts/lint failed in the Debian 13 root" "$out/run.log" ||
    fail "the Debian 13 test failed (status $status) but not at scripts/lint: $(tail -n 20 "$out/run.log")"
grep -qF "$place" "$out/run.log" || fail "the Debian 13 test's failure does not name $place: $(tail -n 20 "$out/run.log")"
! grep -q "^scripts/build in the root" "$out/run.log" || fail "the Debian 13 test built a tree that lint refused"
echo "PASSED: debian13_lint_refused (the Debian 13 test failed at scripts/lint on $place)"
