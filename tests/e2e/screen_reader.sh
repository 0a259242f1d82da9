#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Both windows as a blind technician hears them: the screen reader of the
# desktop (Orca, over AT-SPI) reads the built program on its own virtual X
# display with a window manager, while the script drives it with keys only.
# What Orca says is read from its debug log, whose "SPEECH OUTPUT:" lines
# are its speech. The log goes to a terminal of its own (script(1)), so
# that Orca writes it line by line as it goes: each key waits until Orca
# has said what the key brings, and a key pressed while Orca still works
# through the last one's events never makes it drop that speech.
#
# The settings window: Tab through every control, each said by its name,
# then Send to a stand-in radio on a pseudo-terminal (mapped to COM1 with
# --com1) and its note said; the channel grid's cells said by channel, and
# the editor rows by the channels they show once the grid is at its end. The fleet window: Tab through its controls,
# said in the words on screen and never by an identifier, then a round of
# three radios by Enter: the first prompt, each outcome with the next
# prompt, and the round's end said, never the table's rows.
#
#   screen_reader.sh <Veskal> <veskal-cli> <pty_radio>
#
# Orca refuses to start while another Orca of the same user runs, and its
# --replace would kill every one: this one runs in a process namespace of
# its own with its own D-Bus session, and ends with it. Speech goes to
# speech-dispatcher's dummy module on a silent sound device, so that Orca
# never waits for a sound card. Exits 77 (skipped) where Orca, the display
# or such a namespace are not to be had.
set -euo pipefail

veskal=$1 cli=$2 pty_radio=$3

test_label=screen_reader
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

need_tools scripts/deps Xvfb xdotool orca openbox dbus-run-session speech-dispatcher unshare script

# Once, into a namespace where the only processes are this script's: root
# makes one directly, any other user inside a user namespace of its own.
if [ -z "${VESKAL_SCREEN_READER_INSIDE:-}" ]; then
    namespace=(unshare --pid --fork --mount-proc)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --pid --fork --mount-proc)
    refused=$("${namespace[@]}" true 2>&1) ||
        skip "cannot make a process namespace of its own for the screen reader: ${refused//$'\n'/ }"
    export VESKAL_SCREEN_READER_INSIDE=1
    exec "${namespace[@]}" dbus-run-session -- "$BASH" "$0" "$@"
fi

make_work screen-reader
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'EOF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "alsa"
EOF
# A sound device that takes every sample and plays none.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"

start_radio radio
device=$(radio_device radio)
start_display
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

# Orca opens its debug log as a file of its own; on a terminal that file
# is written line by line, where a plain file would be written in blocks.
script -q -f -e -c 'exec orca --debug-file=/dev/tty' "$work/orca.log" >"$work/orca.out" 2>&1 &
pids+=($!)
wait_until 10 pgrep -x orca >/dev/null || fail "Orca did not start: $(tail -n 20 "$work/orca.out")"
orca_pid=$(pgrep -x orca | head -n 1)
# Orca's speech is ready once it has started its speech server.
wait_until 30 test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ||
    fail "Orca did not start its speech: $(tail -n 20 "$work/orca.out")"
sleep 2

# heard <words>: how many of Orca's utterances so far hold the words;
# heard_more <words> <count>: more than that many do.
heard() { grep -F "SPEECH OUTPUT: '" "$work/orca.log" | grep -cF -- "$1" || true; }
heard_more() { [ "$(heard "$1")" -gt "$2" ]; }

# settle: until Orca has worked through what the last key brought, its log
# still for half a second (at least 0.6 s after the key, at most 20 s).
settle() {
    local size last=-1 still=0 ticks=0
    while ((ticks < 200)); do
        sleep 0.1
        ticks=$((ticks + 1))
        size=$(stat -c %s "$work/orca.log")
        if [ "$size" = "$last" ]; then still=$((still + 1)); else still=0 last=$size; fi
        ((ticks < 6 || still < 5)) || return 0
    done
}

# press <words> <key...>: the keys, then waits until Orca has said the words
# once more (20 s at most, then fails naming the keys) and gone quiet; with
# empty words, only until it has gone quiet.
press() {
    local words=$1 before
    shift
    before=$(heard "$words")
    xdotool key --delay 50 "$@"
    if [ -n "$words" ]; then
        wait_until 20 heard_more "$words" "$before" ||
            fail "after $*, Orca did not say \"$words\" within 20 s; its last words:
$(grep -F "SPEECH OUTPUT: '" "$work/orca.log" | tail -n 8)"
    fi
    settle
}

# The settings window, beside a settings file of its own.
app_dir="$work/app"
mkdir -p "$app_dir"
cp "$veskal" "$app_dir/Veskal"
(cd "$app_dir" && exec env -u QT_QPA_PLATFORM ./Veskal --com1 "$device" >"$work/veskal.log" 2>&1) &
app_pid=$!
pids+=("$app_pid")
find_main_window 20 || fail "the settings window did not appear: $(cat "$work/veskal.log")"
# Orca has met the window once it says where the focus is.
wait_until 30 heard_more "Band Select" 0 || fail "Orca said nothing of the settings window within 30 s"
settle
# From Band Select, where the window starts, the Tab order reaches the
# channel grid in 2 steps, where Down goes to channel 2's cell, and Send
# after 17 steps; one lap round is 21.
press "" Tab Tab
press "Channel 2 frequency 155100" Down
for name in "Channel 1 power" "Channel 2 power" "Channel 3 power" "Channel 4 power" \
    "Channel 5 power" "Close" "Channel 1 frequency" "Channel 2 frequency" "Channel 3 frequency" \
    "Channel 4 frequency" "Channel 5 frequency" "MMSI" "ATIS MMSI" "COM1 port" "Send"; do
    press "$name" Tab
done
press "98 bytes handed to COM1" Return
wait_until 5 frame_on radio || fail "Send put no frame on the radio"
# Round to the grid again, to its end (channels 16 to 20 in view), and on
# to the first editor row's power and frequency.
for name in "International weather channels" "Swap band between USA and INT" \
    "DSC and ATIS mode" "Band Select" "Private Channel" ""; do
    press "$name" Tab
done
press "Channel 20 frequency 155550" ctrl+End
for name in "Channel 16 power" "Channel 17 power" "Channel 18 power" "Channel 19 power" \
    "Channel 20 power" "Close" "Channel 16 frequency"; do
    press "$name" Tab
done
xdotool key --delay 50 alt+c
wait_for_exit 10 "Alt+C"
echo "settings window: done" >>"$work/steps"

# The fleet window, on a fleet of three made by veskal-cli.
fleet="$work/fleet"
mkdir -p "$fleet"
(
    cd "$fleet"
    "$cli" new base.json
    printf 'name,mmsi\naurora,211234560\nborealis,244123456\ncalypso,211234570\n' >vessels.csv
    "$cli" fleet base.json vessels.csv -o vessels >/dev/null
) || fail "veskal-cli could not make the fleet"
(cd "$work" && exec env -u QT_QPA_PLATFORM "$veskal" --fleet "$fleet" >"$work/fleet.log" 2>&1) &
app_pid=$!
pids+=("$app_pid")
find_main_window 20 '^fleet .+ Veskal Fleet$' ||
    fail "the fleet window did not appear: $(cat "$work/fleet.log")"
wait_until 30 heard_more "Open folder" 0 || fail "Orca said nothing of the fleet window within 30 s"
settle
# From Open folder, where the window starts, one lap of Tab: the table is
# said by its name or by its row, as Orca's release has it.
for name in "Save" "Import sheet" "Edit base" "Add vessel" "Delete vessel" "Add column" "" \
    "Port" "Start round" "Record" "Print sheets" "Open folder"; do
    press "$name" Tab
done
press "Port" alt+p
xdotool type --delay 30 "$device"
settle
press "Connect the radio of aurora" alt+r
for vessel in aurora borealis calypso; do
    sleep 0.6 # the prompt has been up for half a second
    press "$vessel: sent" Return
done
radio_holds() { [ "$(stat -c %s "$work/radio.bin")" -ge $((4 * 98)) ]; }
wait_until 5 radio_holds
[ "$(stat -c %s "$work/radio.bin")" -eq $((4 * 98)) ] ||
    fail "the radio received $(stat -c %s "$work/radio.bin") bytes, expected the settings window's frame and three"
xdotool key --delay 50 ctrl+q
wait_for_exit 10 "Ctrl+Q"

# Orca ends as on a logout. On a machine busy with other builds it can
# take well over ten seconds to get there.
kill -INT "$orca_pid"
wait_until 60 process_ended "$orca_pid" || fail "Orca did not end within a minute of SIGINT"
grep -q 'SPEECH OUTPUT' "$work/orca.log" || fail "Orca said nothing: $(tail -n 30 "$work/orca.log")"

# What Orca said, one utterance a line, without the log's time and voice.
tr -d '\r' <"$work/orca.log" |
    sed -n "s/^[0-9:.]* - SPEECH OUTPUT: '\(.*\)'{.*}$/\1/p; s/^[0-9:.]* - SPEECH OUTPUT: '\(.*\)' {.*}$/\1/p" \
        >"$work/speech"
settings_part=$(sed '/Veskal Fleet/,$d' "$work/speech")
fleet_part=$(sed -n '/Veskal Fleet/,$p' "$work/speech")
said() {
    local part=$1 words=$2
    grep -qF -- "$words" <<<"$part" || fail "Orca did not say \"$words\"; it said:
$part"
}
# named <part> <name>: an utterance starts with the name, as Orca names a
# control that takes the focus; the role words after it differ between
# Orca's releases ("Close push button" in 43, "Close button" in 48).
named() {
    local part=$1 name=$2
    awk -v name="$name" 'index($0, name) == 1 && substr($0, length(name) + 1) ~ /^([ .,:]|$)/ {
        found = 1
    } END { exit !found }' <<<"$part" || fail "Orca did not name \"$name\"; it said:
$part"
}
# Orca 43 says a table's name as Tab enters it; later releases read the
# current row's cells instead.
orca_version=$(sed -n 's/.*ORCA: Launching version \([0-9]*\).*/\1/p' "$work/orca.log" | head -n 1)

# Every control of the settings window, by name.
for name in "Band Select" "Private Channel" "Channel 1 power" "Channel 1 High" "Close" \
    "Channel 1 frequency" "MMSI" "ATIS MMSI" "COM1 port" "Send" \
    "International weather channels" "Swap band between USA and INT" "DSC and ATIS mode"; do
    named "$settings_part" "$name"
done
if [ "$orca_version" = 43 ]; then
    named "$settings_part" "Private channels"
else
    said "$settings_part" "Channel 1 frequency 155075"
fi
# The grid's cells by channel.
said "$settings_part" "Channel 2 frequency 155100"
said "$settings_part" "Channel 20 frequency 155550"
# The editor rows are named by the channels the grid shows.
named "$settings_part" "Channel 16 power"
named "$settings_part" "Channel 16 frequency"
said "$settings_part" "155450 selected"
said "$settings_part" "98 bytes handed to COM1 ($device)"
# The value echoed on entering a field is the whole of it.
said "$settings_part" "155075 selected"

# The fleet window's controls in the words on screen, never an identifier.
for name in "Open folder" "Save" "Import sheet" "Edit base" "Add vessel" "Delete vessel" \
    "Add column" "Port" "Start round" "Record" "Print sheets" "Send"; do
    named "$fleet_part" "$name"
done
if [ "$orca_version" = 43 ]; then
    named "$fleet_part" "Vessels"
fi
for name in OpenFleet SaveFleet ImportSheet EditBase AddVessel DeleteVessel AddColumn \
    VesselTable PortChoice StartRound RoundPrompt SendRadio SkipRadio StopRound RetryRadio \
    RoundSummary RecordView PrintSheets FleetStatus; do
    ! grep -qF -- "$name" "$work/speech" || fail "Orca said the identifier $name: $(grep -F -- "$name" "$work/speech")"
done
# The round: the first prompt, each outcome with the next prompt, the end.
said "$fleet_part" "Connect the radio of aurora (MMSI 211234560), then press Send"
said "$fleet_part" "aurora: sent. Connect the radio of borealis (MMSI 244123456), then press Send"
said "$fleet_part" "borealis: sent. Connect the radio of calypso (MMSI 211234570), then press Send"
said "$fleet_part" "calypso: sent. The round is over. 3 of 3 radios sent."
# Until the last radio's prompt the focus stays on Send, and no table row
# is read: the only words of the later vessels are the prompts. (The end
# gives the table the focus, whose row is then read.)
round_part=$(sed -n '/Connect the radio of aurora/,/Connect the radio of calypso/p' <<<"$fleet_part")
stray=$(grep -E 'borealis|calypso' <<<"$round_part" | grep -v 'Connect the radio of' || true)
[ -z "$stray" ] || fail "Orca read the table during the round: $stray
It said:
$round_part"
# The Send note is said once.
[ "$(grep -cF -- "98 bytes handed to COM1" <<<"$settings_part")" -eq 1 ] ||
    fail "Orca said the Send note more than once: $(grep -F -- "98 bytes" <<<"$settings_part")"

echo "PASSED: screen_reader"
