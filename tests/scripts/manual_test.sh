#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# veskal-cli's manual page as man shows it: the Keys section's sentence is
# a paragraph of its own and each key's words stay in one paragraph under
# it; the copyright's licence line is a line of its own.
#
#   manual_test.sh <veskal-cli.1>
set -euo pipefail
page=$1
command -v man >/dev/null || { echo "SKIPPED: man is not installed (man-db)"; exit 77; }
[ -f "$page" ] || { echo "FAILED: there is no manual page $page"; exit 1; }
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Justified lines have runs of spaces: each run is read as one.
shown=$(MANWIDTH=80 LANG=C.UTF-8 man -l "$page" 2>&1 | col -b | sed 's/[[:space:]]\{1,\}/ /g')
# paragraph <text>: the blank-line-separated paragraph of the page holding text.
paragraph() { awk -v text="$1" 'BEGIN { RS = "" } index($0, text) { print; exit }' <<<"$shown"; }

keys=$(sed -n '/^ *Keys:$/,/^ *mmsi /p' <<<"$shown")
[ -n "$keys" ] || fail "no Keys section with mmsi in it:$(printf '\n%s' "$shown")"
intro=$(paragraph "The fields of a profile")
grep -q "name, notes" <<<"$intro" && fail "the Keys sentence runs on into the first key: $intro"
entry=$(paragraph "The vessel's name and notes")
grep -q "never reach the radio" <<<"$entry" ||
    fail "the name and notes entry is split into paragraphs:$(printf '\n%s' "$keys")"
grep -q "^ *name, notes" <<<"$entry" || fail "the name and notes entry does not start with its key: $entry"

copyright=$(sed -n '/^COPYRIGHT/,/^[A-Z]/p' <<<"$shown")
grep -q "^ *Copyright .* project$" <<<"$copyright" ||
    fail "the copyright line runs on:$(printf '\n%s' "$copyright")"
grep -q "^ *License GPL-3.0-or-later" <<<"$copyright" ||
    fail "the licence does not start a line:$(printf '\n%s' "$copyright")"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: the manual page's Keys and copyright"
