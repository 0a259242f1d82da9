#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The helper scripts a new user meets first, run on small fixtures:
# - skip_reasons groups the skipped tests and cases under each reason once;
# - run stops before installing or building when there is no display, and
#   says how to get one; with one, it says where the window is and how to
#   look at it or end it;
# - test ends naming each step that failed, with a status that says so;
# - test run as root (sudo) leaves every file of the tree its owner's, so
#   that the owner's next run works (checked when run as root).
#
#   scripts_test.sh <the project's scripts folder>
set -euo pipefail
scripts=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# ------------------------------------------------------------------ skip_reasons
# ctest's console and LastTest.log, cut down: two tests skipped whole for one
# long reason and one without a reason, a test program with cases skipped
# for that same reason (two data rows of one function) and for another, and
# a passing test that skipped nothing.
long="the Windows build was skipped: no static Qt for Windows: neither a prebuilt one nor a cached one; scripts/windows builds it (about 30 minutes)"
cat >"$work/console.log" <<TEXT
Test project /build
      Start  1: windows_build
1/5 Test  #1: windows_build ....................***Skipped   0.50 sec
      Start  2: test_image
2/5 Test  #2: test_image .......................   Passed    0.05 sec
3/5 Test  #3: windows_test_startup .............***Skipped   0.02 sec
4/5 Test  #4: test_startup .....................   Passed    0.21 sec
5/5 Test  #5: desktop_entry ....................***Skipped   0.01 sec
TEXT
output() { # name, then the lines of its output
    local name=$1 n=$2
    shift 2
    printf '%s/5 Testing: %s\n%s/5 Test: %s\nCommand: "%s"\nOutput:\n' "$n" "$name" "$n" "$name" "$name"
    echo "----------------------------------------------------------"
    printf '%s\n' "$@"
    printf '<end of output>\nTest time =   0.05 sec\n'
    echo "----------------------------------------------------------"
}
{
    echo "Start testing: Dec 15 14:10 UTC"
    output windows_build 1 "== building" "SKIPPED: $long"
    output test_image 2 "PASS   : TestImage::defaults()"
    output windows_test_startup 3 "SKIPPED: $long"
    output test_startup 4 \
        "PASS   : TestStartup::initTestCase()" \
        "SKIP   : TestStartup::save(closed folder) $long" \
        "   Loc: [/src/tests/test_startup.cpp(145)]" \
        "SKIP   : TestStartup::save(open folder) $long" \
        "   Loc: [/src/tests/test_startup.cpp(145)]" \
        "SKIP   : TestStartup::proc() /proc is Linux's" \
        "   Loc: [/src/tests/test_startup.cpp(228)]" \
        "SKIP   : TestStartup::limit(one row) $long" \
        "PASS   : TestStartup::cleanupTestCase()"
    output desktop_entry 5 "validating"
} >"$work/LastTest.log"
cat >"$work/expected" <<TEXT

Tests: 2 of 5 ran (2 passed, 0 failed); 3 were skipped and did not run; inside the tests that ran, 4 test cases were skipped.
(ctest's "tests passed" above counts the skipped tests as passed.)

Skipped, and why:
  $long
    windows_build
    windows_test_startup
    test_startup: TestStartup::save() (2 data rows)
    test_startup: TestStartup::limit(one row)
  no reason given (see build/Testing/Temporary/LastTest.log)
    desktop_entry
  /proc is Linux's
    test_startup: TestStartup::proc()
TEXT
"$scripts/skip_reasons" "$work/console.log" "$work/LastTest.log" >"$work/said"
diff -u "$work/expected" "$work/said" || fail "skip_reasons: the grouped list differs (above)"
[ "$(grep -cF "$long" "$work/said")" -eq 1 ] || fail "skip_reasons: the long reason is repeated"

# Nothing skipped: the count alone. A failed test counts as one that ran.
sed -i 's/\*\*\*Skipped/   Passed /; /#2: test_image/s/   Passed /***Failed /' "$work/console.log"
sed -i '/^SKIP/d' "$work/LastTest.log"
said=$("$scripts/skip_reasons" "$work/console.log" "$work/LastTest.log")
[ "$said" = $'\nTests: 5 of 5 ran (4 passed, 1 failed); none was skipped.' ] ||
    fail "skip_reasons with nothing skipped says: $said"

# ------------------------------------------------------------------ run
# A copy of run beside stand-ins for deps, build and the program, which only
# note that they ran.
mkdir -p "$work/tree/scripts" "$work/tree/build/app"
cp "$scripts/run" "$work/tree/scripts/run"
for step in scripts/deps scripts/build build/app/Veskal; do
    printf '#!/bin/sh\necho %s >>"%s/ran"\n' "$step" "$work/tree" >"$work/tree/$step"
    chmod +x "$work/tree/$step"
done
# Environment | status | steps that ran | a line of what it says
cases=(
    "|1||xvfb-run -a scripts/run"
    "DISPLAY=:7|0|scripts/deps scripts/build build/app/Veskal|DISPLAY=:7 import -window root veskal.png"
    "DISPLAY=:99 XAUTHORITY=/tmp/xvfb-run.x/Xauthority|0|scripts/deps scripts/build build/app/Veskal|DISPLAY=:99 XAUTHORITY=/tmp/xvfb-run.x/Xauthority import -window root"
    "WAYLAND_DISPLAY=wayland-0|0|scripts/deps scripts/build build/app/Veskal|on Wayland display wayland-0"
    "QT_QPA_PLATFORM=offscreen|0|scripts/deps scripts/build build/app/Veskal|on Qt's \"offscreen\" platform"
)
for row in "${cases[@]}"; do
    IFS='|' read -r environment status steps line <<<"$row"
    read -r -a assignments <<<"$environment"
    rm -f "$work/tree/ran"
    got=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${assignments[@]}" \
        "$work/tree/scripts/run" >"$work/run.out" 2>&1 || got=$?
    ran=""
    [ ! -f "$work/tree/ran" ] || ran=$(tr '\n' ' ' <"$work/tree/ran" | sed 's/ $//')
    [ "$got" -eq "$status" ] || fail "run with '${environment:-no display}': status $got, not $status"
    [ "$ran" = "$steps" ] || fail "run with '${environment:-no display}': ran '$ran', not '$steps'"
    [ -z "$line" ] || grep -qF -- "$line" "$work/run.out" ||
        fail "run with '${environment:-no display}' does not say '$line':$(printf '\n%s' "$(cat "$work/run.out")")"
    # A window that is started says how to end it.
    [ "$status" -ne 0 ] || grep -q 'To end it: .*Ctrl+C' "$work/run.out" ||
        fail "run with '$environment' does not say how to end the window: $(cat "$work/run.out")"
done
grep -q "Xvfb :1 & DISPLAY=:1 scripts/run" <(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$work/tree/scripts/run" 2>&1) || fail "run without a display does not name Xvfb"

# ------------------------------------------------------------------ test
# A copy of test in a tree, beside stand-ins for deps, lint, build and ctest
# that write into build/ as the one running them. STAND_IN_FAILS names the
# step that fails (lint, build, or test: ctest's summary of one failed test
# that ran beside one that passed; nested: the failed test's own output holds
# a ctest summary of its own).
make_tree() {
    local tree=$1
    mkdir -p "$tree/scripts" "$work/bin"
    cp "$scripts/test" "$scripts/skip_reasons" "$tree/scripts/"
    printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/deps"
    cat >"$tree/scripts/lint" <<'STAND_IN'
#!/bin/sh
[ "$STAND_IN_FAILS" != lint ] && exit 0
echo "app/fleet_window.cpp:107:35: error: code should be clang-formatted [-Wclang-format-violations]" >&2
exit 1
STAND_IN
    cat >"$tree/scripts/build" <<'STAND_IN'
#!/bin/sh
set -e
[ "$STAND_IN_FAILS" != build ] || { echo "make: *** [all] Error 2" >&2; exit 2; }
mkdir -p build/tests
id -u >build/tests/built-by
STAND_IN
    cat >"$work/bin/ctest" <<'STAND_IN'
#!/bin/sh
set -e
mkdir -p Testing/Temporary
id -u >Testing/Temporary/LastTest.log
# A test that changes what git knows of the checkout, as a test that looks
# at the tree may: git status rewrites the index.
if [ -d ../.git ]; then
    touch ../scripts/deps
    git -C .. -c safe.directory='*' status --porcelain >/dev/null
fi
echo "1/2 Test  #1: stand_in .........................   Passed    0.01 sec"
if [ "$STAND_IN_FAILS" = test ]; then
    echo "2/2 Test  #2: test_fleet_window ................***Failed    0.01 sec"
    printf '\n50%% tests passed, 1 tests failed out of 2\n\nThe following tests FAILED:\n\t  2 - test_fleet_window (Failed)\n'
    exit 8
fi
if [ "$STAND_IN_FAILS" = nested ]; then
    # A test whose own output holds a ctest's list, as the Debian 13 leg's does.
    echo "2/2 Test  #2: debian13_suite ...................***Failed    0.01 sec"
    printf 'The following tests FAILED:\n\t 35 - test_cli_round (Failed)\nErrors while running CTest\n'
    printf '\n50%% tests passed, 1 tests failed out of 2\n\nThe following tests FAILED:\n\t  2 - debian13_suite (Failed)\n'
    exit 8
fi
echo "2/2 Test  #2: test_image .......................   Passed    0.01 sec"
printf '\n100%% tests passed, 0 tests failed out of 2\n'
STAND_IN
    chmod +x "$tree/scripts/"* "$work/bin/ctest"
}

# The failed steps are named on the last lines, after ctest's summary, and
# the status says the same. Step that fails | status | a line of the tail
make_tree "$work/steps"
cases=(
    "|0|scripts/test: passed: lint, build and every test that ran."
    "lint|1|  lint: scripts/lint found what"
    "build|1|  build: scripts/build failed (above); no test ran"
    "test|1|  test: test_fleet_window (Failed)"
    "nested|1|  test: debian13_suite (Failed)"
)
for row in "${cases[@]}"; do
    IFS='|' read -r failing status line <<<"$row"
    rm -rf "$work/steps/build"
    got=0
    STAND_IN_FAILS=$failing PATH="$work/bin:$PATH" "$work/steps/scripts/test" >"$work/test.out" 2>&1 ||
        got=$?
    what="test with ${failing:-nothing} failing"
    [ "$got" -eq "$status" ] || fail "$what: status $got, not $status"
    tail -n 3 "$work/test.out" | grep -qF -- "$line" ||
        fail "$what does not end with '$line':$(printf '\n%s' "$(tail -n 8 "$work/test.out")")"
    # Only this run's tests are named, not those a test's own output lists.
    ! tail -n 3 "$work/test.out" | grep -q test_cli_round ||
        fail "$what names a test of a test's own output: $(tail -n 3 "$work/test.out")"
    # Nothing after a red step reads as a green end.
    [ "$status" -eq 0 ] || ! tail -n 3 "$work/test.out" | grep -q 'passed' ||
        fail "$what ends as if it passed: $(tail -n 3 "$work/test.out")"
done
# A failed lint is named even though every test then passed.
STAND_IN_FAILS=lint PATH="$work/bin:$PATH" "$work/steps/scripts/test" >"$work/test.out" 2>&1 || true
grep -q "100% tests passed" "$work/test.out" || fail "test with lint failing ran no tests"

# As root (sudo) in a tree of an ordinary user's that is a git checkout,
# then the owner's own run, which must find the tree its own again: no file
# root made or rewrote (build/, .git/index, ...) is left root's.
also=""
if [ "$(id -u)" -eq 0 ] && command -v git >/dev/null; then
    tree="$work/owned"
    make_tree "$tree"
    git -C "$tree" init -q
    git -C "$tree" add scripts
    git -C "$tree" -c user.name=owner -c user.email=owner@example.invalid commit -qm tree
    chmod 755 "$work"
    chown -R 65534:65534 "$tree"
    as_root=0
    PATH="$work/bin:$PATH" "$tree/scripts/test" >"$work/test-root.out" 2>&1 || as_root=$?
    [ "$as_root" -eq 0 ] || fail "test as root: status $as_root: $(cat "$work/test-root.out")"
    [ "$(cat "$tree/build/tests/built-by")" = 0 ] || fail "test as root: the stand-in build did not run as root"
    left=$(find "$tree" ! -uid 65534)
    [ -z "$left" ] || fail "test as root left files that are not the tree owner's: $left"
    as_owner=0
    PATH="$work/bin:$PATH" setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$tree/scripts/test" >"$work/test-owner.out" 2>&1 || as_owner=$?
    [ "$as_owner" -eq 0 ] || fail "test by the owner after root: status $as_owner: $(cat "$work/test-owner.out")"
    [ "$(cat "$tree/build/tests/built-by")" = 65534 ] || fail "test by the owner: the build did not run"
    grep -qx "Tests: 2 of 2 ran (2 passed, 0 failed); none was skipped." "$work/test-owner.out" ||
        fail "test does not end with the count: $(cat "$work/test-owner.out")"
    also=" and test under sudo"
else
    echo "test under sudo not checked: it needs root and git"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: skip_reasons, run, test$also"
