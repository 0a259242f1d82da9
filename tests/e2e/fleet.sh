#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The fleet window end to end, as a technician uses it: a fleet folder made
# with veskal-cli, the window started with --fleet on its own virtual X
# display and driven from outside by keys only. A round of three vessels to
# a stand-in radio on a pseudo-terminal, Enter pressed twice at every
# prompt: each radio gets exactly one frame, the one `veskal-cli send FILE
# --dry-run` prints for its profile, and the record is the one
# `veskal-cli send --log` writes for the same round, but for the times.
#
#   fleet.sh <Veskal> <veskal-cli> <pty_radio> <screenshot-dir> [<xsmp_manager>]
#
# With a session manager (tests/e2e/xsmp_manager.cpp), the session's
# checkpoint and logout are driven too.
# Exits 77 (skipped) where the display or the tools are not available.
set -euo pipefail

veskal=$1 cli=$2 pty_radio=$3 shots=$4 xsmp_manager=${5:-}

test_label=fleet
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

need_tools scripts/deps Xvfb xdotool import od
make_work fleet

start_radio radio
device=$(radio_device radio)
start_display

fleet="$work/fleet"
mkdir -p "$fleet" "$work/home" "$work/config"
mkdir -m 700 "$work/runtime"
(
    cd "$fleet"
    "$cli" new base.json
    "$cli" set base.json band=UK channel.5=157000
    printf 'name,mmsi,atis-mmsi,channel.20,notes\naurora,211234560,921123456,,Skipper Ann\nborealis,244123456,,156500,\ncalypso,211234570,,,\n' >vessels.csv
    "$cli" fleet base.json vessels.csv -o vessels >/dev/null
) || fail "veskal-cli could not make the fleet"

fleet_starter=() # what starts the program, such as a session manager
start_fleet_window() {
    (cd "$work" && exec env -u QT_QPA_PLATFORM HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
        XDG_RUNTIME_DIR="$work/runtime" "${fleet_starter[@]}" "$veskal" --fleet "$fleet" \
        >"$work/veskal.log" 2>&1) &
    app_pid=$!
    pids+=("$app_pid")
}
start_fleet_window
find_main_window 20 '^fleet .+ Veskal Fleet$' ||
    fail "the fleet window did not appear: $(cat "$work/veskal.log")"
xdotool windowfocus --sync "$main_window"

# received_at_least <bytes>: the radio has received that many bytes.
received_at_least() { [ "$(stat -c %s "$work/radio.bin")" -ge "$1" ]; }
# received_frames <count>: the radio has received that many frames, and
# nothing more comes. A failure also tells what the sender said of its
# sends ($sender_said), where it was the command line.
sender_said=""
received_frames() {
    local want=$(($1 * 98))
    wait_until 5 received_at_least "$want" ||
        fail "the radio received $(stat -c %s "$work/radio.bin") bytes, expected $want$sender_said"
    sleep 0.8 # a second frame would be on the line by now
    [ "$(stat -c %s "$work/radio.bin")" -eq "$want" ] ||
        fail "the radio received $(stat -c %s "$work/radio.bin") bytes, expected exactly $want$sender_said"
}

# The port typed into the port choice (the stand-in radio is no port the
# system lists), then Start round.
key alt+p
xdotool type --delay 20 "$device"
key alt+r
for vessel in aurora borealis calypso; do
    sleep 0.7 # the prompt has been up for half a second
    # Enter twice, quickly: one radio.
    xdotool key --delay 60 Return Return
    count=$((${count:-0} + 1))
    received_frames "$count"
done
screenshot "$main_window" fleet_after_round

# Each frame is the one the companion makes for the vessel's profile.
expected=""
for vessel in aurora borealis calypso; do
    frame=$(cd "$fleet" && "$cli" send "vessels/$vessel.json" --dry-run | grep -v '^sha256:' | tr '\n' ' ')
    expected+="$frame"
done
expected=$(echo "$expected" | tr -s ' ' | sed 's/^ //; s/ $//')
expect_bytes "the round's frames" "$work/radio.bin" "$expected"

# The same round by veskal-cli, to the same radio: the same frames after
# the window's, and the same record but for the times.
(cd "$fleet" && "$cli" send vessels --port "$device" --yes --log "$work/cli.csv" >"$work/cli-send.out" 2>&1) ||
    fail "veskal-cli send failed: $(cat "$work/cli-send.out")"
sender_said="
veskal-cli said:
$(cat "$work/cli-send.out")
and recorded:
$(cat "$work/cli.csv")"
received_frames 6
sender_said=""
expect_bytes "the window's frames, then veskal-cli's" "$work/radio.bin" "$expected $expected"
without_times() { sed 's/^\(\xef\xbb\xbf\)\{0,1\}[^,]*,/\1TIME,/' "$1"; }
diff <(without_times "$work/cli.csv") <(without_times "$fleet/commissioning.csv") >"$work/record.diff" ||
    fail "the window's record differs from send --log's: $(cat "$work/record.diff")"
[ "$(wc -l <"$fleet/commissioning.csv")" -eq 4 ] ||
    fail "the record has not one line a radio: $(cat "$fleet/commissioning.csv")"

# "Edit base…" opens the settings window on base.json; a channel changed
# there and the window closed, the table reads the base again and Save makes
# every vessel's profile with it.
fleet_window=$main_window
xdotool windowfocus --sync "$fleet_window"
key alt+b
find_main_window 20 '^base\.json .+ Veskal Radio$' ||
    fail "the settings window on base.json did not appear: $(cat "$work/veskal.log")"
# Meanwhile the fleet window stays: closing it would end the settings
# window without its save.
xdotool windowfocus --sync "$fleet_window"
key ctrl+q
wait_until 10 has_window '^Veskal$' || fail "no box said to close the settings window first"
xdotool windowfocus --sync "$(visible_window '^Veskal$')"
key Return
wait_until 10 no_window '^Veskal$' || fail "the box did not close on Enter"
kill -0 "$app_pid" 2>/dev/null || fail "the fleet window closed while the settings window was open"
xdotool windowfocus --sync "$main_window"
click "$(freq_at 2)"
key Home
type_digits 156025
key Tab
key alt+c
wait_until 10 no_window '^base\.json .+ Veskal Radio$' || fail "the settings window did not close"
grep -qxF '    "channel.3": 156025,' "$fleet/base.json" || fail "the base was not saved: $(cat "$fleet/base.json")"
main_window=$fleet_window
xdotool windowfocus --sync "$main_window"
sleep 0.5 # the table reads the base again
key alt+s
for vessel in aurora borealis calypso; do
    wait_until 5 grep -qxF '    "channel.3": 156025,' "$fleet/vessels/$vessel.json" ||
        fail "Save did not make $vessel's profile with the new base: $(cat "$fleet/vessels/$vessel.json")"
done
grep -qxF '    "channel.20": 156500,' "$fleet/vessels/borealis.json" ||
    fail "borealis lost its own channel 20"

# Ctrl+Q closes the window, which remembers the folder.
xdotool windowfocus --sync "$main_window"
key ctrl+q
wait_for_exit 10 Ctrl+Q
grep -qF "folder=$fleet" "$work/config/veskal/Veskal Fleet.ini" ||
    fail "the last folder was not remembered: $(cat "$work/config/veskal/Veskal Fleet.ini")"

# The desktop session ends with a vessel added in the table and not saved,
# and the settings window open on the base with an edit of its own: each
# process gets SIGTERM, as at a logout. The fleet window ends without a box
# and its sheet holds the new row, with no profile made for it; the settings
# window outlives it and saves the base at its own end.
start_fleet_window
find_main_window 20 '^fleet .+ Veskal Fleet$' ||
    fail "the fleet window did not appear again: $(cat "$work/veskal.log")"
fleet_window=$main_window
xdotool windowfocus --sync "$fleet_window"
sheet_before=$(cat "$fleet/vessels.csv")
profiles_before=$(cd "$fleet/vessels" && sha256sum -- *)
key alt+a
xdotool type --delay 20 dolphin
key Return
key alt+b
find_main_window 20 '^base\.json .+ Veskal Radio$' ||
    fail "the settings window on base.json did not appear: $(cat "$work/veskal.log")"
xdotool windowfocus --sync "$main_window"
click "$(freq_at 3)"
key Home
type_digits 156050
key Tab
base_pid=$(pgrep -P "$app_pid" -x Veskal) || fail "no settings window runs under the fleet window"
kill -TERM "$app_pid"
wait_for_exit 10 SIGTERM
[ "$(cat "$fleet/vessels.csv")" = "$sheet_before"$'\n'"dolphin,,,," ] ||
    fail "the sheet does not hold the new vessel: $(cat "$fleet/vessels.csv")"
[ "$(cd "$fleet/vessels" && sha256sum -- *)" = "$profiles_before" ] ||
    fail "the session's end wrote profiles: $(ls "$fleet/vessels")"
sleep 0.5
kill -0 "$base_pid" 2>/dev/null || fail "the settings window ended with the fleet window"
kill -TERM "$base_pid"
wait_until 10 process_ended "$base_pid" || fail "the settings window did not end after SIGTERM"
grep -qxF '    "channel.4": 156050,' "$fleet/base.json" ||
    fail "the settings window did not save the base at its end: $(cat "$fleet/base.json")"

# Under a session manager: another vessel added, then a checkpoint. The
# sheet is written, no profile made, and the window goes on; the logout's
# order to end then ends it.
if [ -z "$xsmp_manager" ]; then
    echo "fleet: the session manager's part skipped: xsmp_manager was not built (scripts/deps installs libsm-dev)"
    echo "PASSED: fleet"
    exit 0
fi
mkfifo "$work/sm.orders"
: >"$work/sm.events"
fleet_starter=("$xsmp_manager" "$work/sm.orders" "$work/sm.events")
start_fleet_window
find_main_window 20 '^fleet .+ Veskal Fleet$' ||
    fail "the fleet window did not appear under the session manager: $(cat "$work/veskal.log")"
wait_until 10 grep -qx registered "$work/sm.events" ||
    fail "the fleet window did not join the session: $(cat "$work/sm.events" "$work/veskal.log")"
xdotool windowfocus --sync "$main_window"
sheet_before=$(cat "$fleet/vessels.csv")
key alt+a
xdotool type --delay 20 echo
key Return
session_order checkpoint
wait_until 10 saves_seen 1 || fail "no save at the checkpoint: $(cat "$work/sm.events")"
[ "$(cat "$fleet/vessels.csv")" = "$sheet_before"$'\n'"echo,,,," ] ||
    fail "the checkpoint did not write the sheet: $(cat "$fleet/vessels.csv")"
[ ! -e "$fleet/vessels/echo.json" ] || fail "the checkpoint made a profile"
sleep 1 # an end would show now
kill -0 "$app_pid" 2>/dev/null || fail "the fleet window ended at a checkpoint"
has_window '^fleet .+ Veskal Fleet$' || fail "the fleet window went away at a checkpoint"
session_order logout
wait_until 10 saves_seen 2 || fail "no save at the logout: $(cat "$work/sm.events")"
session_order die
wait_for_exit 10 "the session manager's order to end"
[ ! -e "$fleet/vessels/echo.json" ] || fail "the session's end made a profile"

echo "PASSED: fleet"
