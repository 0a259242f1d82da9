#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end through the radio's cable as an ordinary user sees it: the built
# program, copied into a folder of its own, starts with its two ports given on
# the command line (--com1, --com2) as pseudo-terminals, on its own virtual X
# display, and is driven from outside by clicks. No private mount namespace
# and no root: when this runs as root, the program runs as the unprivileged
# user nobody (uid 65534), with only its folder and the two pseudo-terminals
# given to that user. Then the same user's settings in a profile elsewhere
# (--settings boat.json from another working folder): created at the end of
# the session, read back and kept, refused with a box when it has a typo.
# Last, a file in a folder the user cannot write: the box, and the copy kept
# in the user's own data folder.
#
#   cable.sh <Veskal> <pty_radio> <window.png> <screenshot-dir>
#
# Exits 77 (skipped) where the display or the tools are not available.
set -euo pipefail

veskal=$1 pty_radio=$2 window_png=$3 shots=$4

test_label=cable
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

need_tools scripts/deps Xvfb xdotool import compare od
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || skip "setpriv is not installed (util-linux)"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

make_work cable
chmod 755 "$work"

# Starts a stand-in radio; its pseudo-terminal, given to the user the program
# runs as, is in $device.
device=""
start_user_radio() {
    local name=$1
    start_radio "$name"
    device=$(radio_device "$name")
    [ ${#as_user[@]} -eq 0 ] || chown 65534 "$device"
}

start_user_radio com1
com1=$device
start_user_radio com2
com2=$device

start_display

app_dir="$work/app"
mkdir -p "$app_dir" "$work/home"
mkdir -m 700 "$work/runtime"
cp "$veskal" "$app_dir/Veskal"
[ ${#as_user[@]} -eq 0 ] || chown -R 65534:65534 "$app_dir" "$work/home" "$work/runtime"
# start_veskal <working folder> <option...>: the program, as that user, from
# that folder; its process is $app_pid.
start_veskal() {
    local folder=$1
    shift
    (cd "$folder" && exec "${as_user[@]}" env -u QT_QPA_PLATFORM HOME="$work/home" \
        XDG_RUNTIME_DIR="$work/runtime" "$app_dir/Veskal" "$@" >"$work/veskal.log" 2>&1) &
    app_pid=$!
    pids+=("$app_pid")
}
start_veskal "$app_dir" --com1 "$com1" --com2 "$com2"

find_main_window 20 || fail "the main window did not appear: $(cat "$work/veskal.log")"
xdotool windowfocus --sync "$main_window"

# The options change nothing on the window: it is the picture of the first start.
screenshot "$main_window" cable_start
differing=$(compare -metric AE "$shots/cable_start.png" "$window_png" null: 2>&1) || true
[ "$differing" = 0 ] ||
    fail "with --com1 and --com2 the window differs from $window_png in $differing pixels"

# Send on COM1 (chosen at start): the default image's frame, the mode byte as
# start-up leaves it (03), then two zero bytes.
click "$SEND_AT"
frame=$(frame_of "$(default_image)")
wait_until 10 frame_on com1 || fail "no frame arrived on $com1: $(cat "$work/veskal.log")"
sleep 0.3 # anything beyond the frame would show now
expect_bytes "the frame on $com1" "$work/com1.bin" "$frame"
[ ! -s "$work/com2.bin" ] || fail "unexpected bytes on $com2: $(hex_of "$work/com2.bin")"

# The note beside Send: a window of its own that leaves the keyboard where it was.
note_up() { [ "$(xdotool search --onlyvisible --class '^Veskal$' 2>/dev/null | wc -l)" -ge 2 ]; }
wait_until 3 note_up || fail "no note appeared after Send"
import -window root -strip "$shots/cable_send_note.png"
[ "$(xdotool getwindowfocus)" = "$main_window" ] || fail "the note took the keyboard focus"

# Closing writes the settings file beside the program, as that user.
xdotool key --delay 50 alt+c
wait_for_exit 10 Alt+C
expect_bytes "the settings file" "$app_dir/Veskal.Dat" "$(default_image)"
[ ${#as_user[@]} -eq 0 ] || [ "$(stat -c %u "$app_dir/Veskal.Dat")" = 65534 ] ||
    fail "the settings file was not written by the unprivileged user"

# Another settings file, named relative to the working folder: a profile,
# since the name ends in .json. It does not exist yet, so the window opens on
# the defaults, with the file's name in its title.
fleet="$work/fleet"
mkdir -p "$fleet"
[ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "$fleet"
saved_dat=$(hex_of "$app_dir/Veskal.Dat")
profile_title='^boat\.json .+ Veskal Radio$'
start_veskal "$fleet" --settings boat.json
find_main_window 20 "$profile_title" ||
    fail "the window on boat.json did not appear: $(cat "$work/veskal.log")"
title=$(xdotool getwindowname "$main_window")
[ "$title" = "boat.json — Veskal Radio" ] || fail "the window's title is \"$title\""
xdotool windowfocus --sync "$main_window"

# The session ends (SIGTERM) after edits: they are saved into the profile.
type_edits
kill -TERM "$app_pid"
wait_for_exit 10 SIGTERM
profile="$fleet/boat.json"
for line in '"format": "Veskal Radio profile",' '"mmsi": "123456789",' \
    '"channel.3": 156025,' '"mode": "NO DSC AND ATIS",'; do
    grep -qxF "    $line" "$profile" || fail "the profile lacks the line $line: $(cat "$profile")"
done
! grep -q raw-bytes "$profile" || fail "an ordinary profile holds raw bytes: $(cat "$profile")"
[ ${#as_user[@]} -eq 0 ] || [ "$(stat -c %u "$profile")" = 65534 ] ||
    fail "the profile was not written by the unprivileged user"
[ "$(hex_of "$app_dir/Veskal.Dat")" = "$saved_dat" ] || fail "Veskal.Dat changed"

# Read back and closed without edits, it stays as it was, word for word.
cp "$profile" "$work/boat.saved"
start_veskal "$fleet" --settings boat.json
find_main_window 20 "$profile_title" || fail "the window on boat.json did not reappear"
xdotool windowfocus --sync "$main_window"
xdotool key --delay 50 alt+c
wait_for_exit 10 Alt+C
cmp -s "$profile" "$work/boat.saved" || fail "the profile changed: $(diff "$work/boat.saved" "$profile")"

# A typo in the profile: an error box captioned Veskal, no window, status 1,
# nothing written.
sed -i 's/"band"/"bnad"/' "$profile"
cp "$profile" "$work/boat.saved"
start_veskal "$fleet" --settings boat.json
wait_until 20 has_window '^Veskal$' || fail "no error box for the profile: $(cat "$work/veskal.log")"
no_window "$profile_title" || fail "the window opened on a profile it could not read"
xdotool windowfocus --sync "$(visible_window '^Veskal$')"
key Return
wait_until 10 process_ended "$app_pid" || fail "the program did not end after the error box"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 1 ] || fail "the program ended with status $status after the error box"
cmp -s "$profile" "$work/boat.saved" || fail "the unreadable profile was written"
[ "$(ls "$fleet")" = boat.json ] || fail "files appeared beside the profile: $(ls "$fleet")"
[ "$(hex_of "$app_dir/Veskal.Dat")" = "$saved_dat" ] || fail "Veskal.Dat changed"

# A folder the user cannot write: the close fails with its box and the window
# stays open, and the edits are kept as a copy in the user's own data folder
# under the file's name. The session's end saves the same copy again.
locked="$work/locked"
mkdir -p "$locked"
chmod 555 "$locked"
start_veskal "$fleet" --settings "$locked/boat.dat"
locked_title='^boat\.dat .+ Veskal Radio$'
find_main_window 20 "$locked_title" || fail "the window on the locked file did not appear"
xdotool windowfocus --sync "$main_window"
type_edits
xdotool key --delay 50 alt+c
wait_until 10 has_window '^Veskal$' || fail "no error box after the failed close"
copy="$work/home/.local/share/Veskal/boat.dat"
expect_bytes "the copy after the failed close" "$copy" "$(edited_image)"
[ ! -e "$locked/boat.dat" ] || fail "a file appeared in the folder the user cannot write"
xdotool windowfocus --sync "$(visible_window '^Veskal$')"
key Return
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after the failed close"
has_window "$locked_title" || fail "the window closed although its save failed"
rm "$copy"
kill -TERM "$app_pid"
wait_until 10 process_ended "$app_pid" || fail "the program did not end at the session's end"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 1 ] || fail "the session's end after a failed save ended with status $status"
expect_bytes "the copy at the session's end" "$copy" "$(edited_image)"
[ ${#as_user[@]} -eq 0 ] || [ "$(stat -c %u "$copy")" = 65534 ] ||
    fail "the copy was not written by the unprivileged user"

echo "PASSED: cable (as $("${as_user[@]}" id -un))"
