#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end scenarios: the built program, copied into a temporary folder, runs
# on its own virtual X display and is driven only from outside, by key presses
# and clicks at the controls' places. Its serial ports COM1 and COM2
# (/dev/ttyS0 and /dev/ttyS1) are pseudo-terminals bind-mounted over those
# device paths in a private mount namespace; the test reads them as the radio
# would.
#
#   e2e.sh <scenario> <Veskal> <pty_radio> <text_image> <screenshot-dir> [<xsmp_manager>]
#
# Exits 77 (skipped) where the namespace, the display or the tools are not
# available.
set -euo pipefail

scenario=$1 veskal=$2 pty_radio=$3 text_image=$4 shots=$5 xsmp_manager=${6:-}
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
# The window as it opens on a first start, to the pixel.
readonly reference_window="$source_dir/docs/window.png"
readonly dejavu_only_fonts="$source_dir/tests/dejavu_only_fonts.conf"

test_label=$scenario
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

need_tools scripts/deps unshare mount Xvfb xdotool xprop import compare od
[ "$(id -u)" -eq 0 ] ||
    skip "needs root to put pseudo-terminals at /dev/ttyS0 and /dev/ttyS1 in a private mount namespace"
in_private_mount_namespace VESKAL_E2E_NAMESPACE "$@"

# ---------------------------------------------------------------- machinery

make_work e2e
staging=""

cleanup() {
    stop_started
    if [ -n "$staging" ]; then
        umount -R -l "$staging" 2>/dev/null || true
        rmdir "$staging" 2>/dev/null || true
    fi
    rm -rf --one-file-system "$work"
}

# Gives this namespace a /dev of its own: the host's entries bound one by one,
# and the two pseudo-terminals in place of ttyS0 and ttyS1, which need not
# exist on the host.
private_ports() {
    local com1 com2 entry name
    com1=$(radio_device com1) com2=$(radio_device com2)
    staging=$(mktemp -d "${TMPDIR:-/tmp}/veskal-e2e-dev.XXXXXX")
    mount --rbind /dev "$staging"
    mount -t tmpfs -o mode=755 veskal-e2e-dev /dev
    shopt -s nullglob dotglob
    for entry in "$staging"/*; do
        name=${entry##*/}
        case "$name" in
        ttyS0 | ttyS1) continue ;;
        esac
        if [ -L "$entry" ]; then
            cp -P "$entry" "/dev/$name"
        elif [ -d "$entry" ]; then
            mkdir "/dev/$name"
            mount --rbind "$entry" "/dev/$name"
        else
            touch "/dev/$name"
            mount --bind "$entry" "/dev/$name"
        fi
    done
    shopt -u nullglob dotglob
    umount -R -l "$staging"
    rmdir "$staging"
    staging=""
    touch /dev/ttyS0 /dev/ttyS1
    mount --bind "$com1" /dev/ttyS0
    mount --bind "$com2" /dev/ttyS1
    # Port lock files are shared between namespaces: keep ours private.
    local lockdir
    for lockdir in /var/lock /etc/locks /var/spool/locks /var/spool/uucp; do
        [ -d "$lockdir" ] && mount -t tmpfs veskal-e2e-lock "$(readlink -f "$lockdir")"
    done
    return 0
}

app_dir="$work/app"
app_pid=""
program_env=() # extra environment for the program, set by a scenario's prepare step
program_starter=() # what starts the program, set likewise

start_program() {
    mkdir -p "$app_dir"
    cp "$veskal" "$app_dir/Veskal"
    mkdir -p "$work/runtime"
    chmod 700 "$work/runtime"
    (cd "$app_dir" && exec env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
        "${program_env[@]}" "${program_starter[@]}" ./Veskal >"$work/veskal.log" 2>&1) &
    app_pid=$!
    pids+=("$app_pid")
}

# Waits for the main window, checks its size and place, and gives it the
# keyboard (there is no window manager on the display to do that).
wait_for_main_window() {
    find_main_window 20 || fail "the main window did not appear"
    expect_window_size
    local want_x=$(((1024 - win_width) / 2)) want_y=$(((768 - win_height) / 2))
    ((win_x >= want_x - 1 && win_x <= want_x + 1 && win_y >= want_y - 1 && win_y <= want_y + 1)) ||
        fail "window at $win_x,$win_y is not centred on the screen"
    xdotool windowfocus --sync "$main_window"
}

# expect_reference_window <screenshot name>: the shot equals the reference
# picture of the window, pixel for pixel.
expect_reference_window() {
    local shot="$shots/$1.png" differing
    differing=$(compare -metric AE "$shot" "$reference_window" null: 2>&1) || true
    [ "$differing" = 0 ] ||
        fail "the window differs from $reference_window in $differing pixels (see $shot)"
}

expect_silent_port() {
    [ ! -s "$work/$1.bin" ] || fail "unexpected bytes on $1: $(hex_of "$work/$1.bin")"
}

# Waits for a message window with the caption and checks its text by finding
# it, as the toolkit draws it, in a screenshot of the window.
expect_message_window() {
    local caption=$1 text=$2 shot=$3 found
    wait_until 10 has_window "^$caption\$" || fail "no message window captioned '$caption' appeared"
    message_window=$(visible_window "^$caption\$")
    screenshot "$message_window" "$shot"
    env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" "$text_image" "$text" "$work/text.png"
    found=$(compare -metric AE -subimage-search "$shots/$shot.png" "$work/text.png" null: 2>&1) || true
    [[ "$found" == "0 @ "* ]] || fail "the message window does not show '$text' (see $shots/$shot.png)"
}

answer_message_window() {
    xdotool windowfocus --sync "$message_window"
    key Return
    wait_until 10 no_window '^Veskal$' || fail "the message window did not close on Enter"
    xdotool windowfocus --sync "$main_window"
}

# ---------------------------------------------------------------- scenarios

# First start without a settings file, and an immediate close by Alt+C: the
# window carries the program's icon, the default image is written back, the
# ports stay silent.
scenario_first_start() {
    screenshot "$main_window" first_start
    expect_reference_window first_start
    local icon
    icon=$(xprop -id "$main_window" _NET_WM_ICON)
    grep -q 'Icon (64 x 64)' <<<"$icon" || fail "the window carries no icon"
    # The class the desktop entry's StartupWMClass names, so docks group the
    # window with the entry.
    local class
    class=$(xprop -id "$main_window" WM_CLASS)
    [[ "$class" == *', "Veskal"' ]] || fail "the window's class is not Veskal: $class"
    key alt+c
    wait_for_exit
    expect_bytes "settings file" "$app_dir/Veskal.Dat" "$(default_image)"
    expect_silent_port com1
    expect_silent_port com2
}

# An MMSI and a private frequency typed in, COM2 chosen, Send, then the Close
# button: the frame on COM2 and the file carry both values.
scenario_send() {
    type_edits
    click "$COM2_AT"
    click "$SEND_AT"

    local image frame
    image=$(edited_image)
    frame=$(frame_of "$image")

    wait_until 10 frame_on com2 || fail "no frame arrived on COM2 (got: $(hex_of "$work/com2.bin"))"
    sleep 0.3 # anything beyond the frame would show now
    expect_bytes "frame on COM2" "$work/com2.bin" "$frame"
    expect_silent_port com1
    screenshot "$main_window" after_send

    click "$CLOSE_AT"
    wait_for_exit
    expect_bytes "settings file" "$app_dir/Veskal.Dat" "$image"
}

# A frequency off the 25 kHz step: leaving its field shows the message and
# keeps the old value; the Close button first runs the same check, so it only
# shows the message again; Alt+C closes without it.
scenario_rejected_frequency() {
    click "$(freq_at 0)"
    key Home
    type_digits 155090
    key Tab

    expect_message_window Veskal 'Frequence data Error!' frequency_message
    answer_message_window

    click "$CLOSE_AT"
    expect_message_window Veskal 'Frequence data Error!' frequency_message_on_close
    answer_message_window
    kill -0 "$app_pid" 2>/dev/null || fail "the Close button closed over a rejected frequency"

    key alt+c
    wait_for_exit
    expect_bytes "settings file" "$app_dir/Veskal.Dat" "$(default_image)"
    expect_silent_port com1
    expect_silent_port com2
}

# The same first start on a machine whose fonts are DejaVu only
# (tests/dejavu_only_fonts.conf): the program draws with the faces it
# carries, so the window is the same to the pixel.
prepare_dejavu_only() {
    command -v fc-list >/dev/null || skip "fc-list is not installed (package fontconfig)"
    [ -d /usr/share/fonts/truetype/dejavu ] ||
        skip "/usr/share/fonts/truetype/dejavu is missing (package fonts-dejavu-core)"
    local liberation
    liberation=$(FONTCONFIG_FILE="$dejavu_only_fonts" fc-list : family | grep -i liberation) || true
    [ -z "$liberation" ] || fail "the DejaVu-only font setup still knows: $liberation"
    program_env=(FONTCONFIG_FILE="$dejavu_only_fonts")
}
scenario_dejavu_only() {
    screenshot "$main_window" dejavu_only
    expect_reference_window dejavu_only
    key alt+c
    wait_for_exit
    expect_bytes "settings file" "$app_dir/Veskal.Dat" "$(default_image)"
}

# The session ends while the program is in use: an MMSI typed and accepted,
# a frequency typed and not yet accepted, then SIGTERM as at logout or
# shutdown. The program ends on its own, without a box, and the file holds
# the MMSI but not the frequency.
scenario_session_end() {
    click "$MMSI_AT"
    key Home
    type_digits 123456789
    key Tab
    click "$(freq_at 0)"
    key Home
    type_digits 156025

    kill -TERM "$app_pid"
    wait_for_exit

    expect_bytes "settings file" "$app_dir/Veskal.Dat" "$(image_with 0=12 1=34 2=56 3=78 4=90)"
    expect_silent_port com1
    expect_silent_port com2
}

# A second copy started on the same settings file while the first is open:
# a box says so, and it ends with status 1 without writing the file; the
# first saves at its close as usual.
scenario_second_copy() {
    (cd "$app_dir" && exec env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
        ./Veskal >"$work/second.log" 2>&1) &
    local second=$! status=0
    pids+=("$second")
    expect_message_window Veskal 'The settings are already open in another Veskal window.' \
        second_copy
    answer_message_window
    wait_until 10 process_ended "$second" || fail "the second copy did not end after its box"
    wait "$second" || status=$?
    [ "$status" -eq 1 ] || fail "the second copy ended with status $status: $(cat "$work/second.log")"
    [ ! -e "$app_dir/Veskal.Dat" ] || fail "the second copy wrote the settings file"
    key alt+c
    wait_for_exit
    expect_bytes "settings file" "$app_dir/Veskal.Dat" "$(default_image)"
}

# Started under a file-size limit of 0 bytes, the program opens its window
# all the same: no write at start ends it (SIGXFSZ), its lock's included. The
# lock file stays empty and still holds: a second copy meets it.
prepare_file_size_limit() {
    need_tools scripts/deps prlimit
    program_starter=(prlimit --fsize=0 --)
}
scenario_file_size_limit() {
    screenshot "$main_window" file_size_limit
    expect_reference_window file_size_limit
    local lock
    lock=$(find "$work/runtime" -name 'Veskal-*.lock')
    { [ -f "$lock" ] && [ ! -s "$lock" ]; } || fail "no empty lock file in $work/runtime: $lock"
    (cd "$app_dir" && exec env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
        ./Veskal >"$work/second.log" 2>&1) &
    local second=$! status=0
    pids+=("$second")
    expect_message_window Veskal 'The settings are already open in another Veskal window.' \
        file_size_limit_second
    answer_message_window
    wait_until 10 process_ended "$second" || fail "the second copy did not end after its box"
    wait "$second" || status=$?
    [ "$status" -eq 1 ] || fail "the second copy ended with status $status: $(cat "$work/second.log")"
    process_ended "$app_pid" && fail "the program ended under the limit: $(cat "$work/veskal.log")"
    return 0
}

# The program runs in a session (xsmp_manager stands in for the desktop's
# session manager). An MMSI typed and accepted, then a checkpoint: the
# program saves it and goes on. A frequency typed and accepted, then a
# logout: the program saves again, waits for the order to end, and ends.
prepare_session_manager() {
    [ -n "$xsmp_manager" ] ||
        skip "xsmp_manager was not built: libSM's headers are missing (scripts/deps installs libsm-dev)"
    mkfifo "$work/sm.orders"
    : >"$work/sm.events"
    program_starter=("$xsmp_manager" "$work/sm.orders" "$work/sm.events")
}
scenario_session_manager() {
    wait_until 10 grep -qx registered "$work/sm.events" ||
        fail "the program did not join the session: $(cat "$work/sm.events" "$work/veskal.log")"
    click "$MMSI_AT"
    key Home
    type_digits 123456789
    key Tab

    session_order checkpoint
    wait_until 10 saves_seen 1 || fail "no save at the checkpoint: $(cat "$work/sm.events")"
    expect_bytes "settings file after the checkpoint" "$app_dir/Veskal.Dat" \
        "$(image_with 0=12 1=34 2=56 3=78 4=90)"
    sleep 1 # an end would show now
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended at a checkpoint"
    has_window '^Veskal Radio$' || fail "the window went away at a checkpoint"

    click "$(freq_at 2)"
    key Home
    type_digits 156025
    key Tab
    session_order logout
    wait_until 10 saves_seen 2 || fail "no save at the logout: $(cat "$work/sm.events")"
    expect_bytes "settings file after the logout's save" "$app_dir/Veskal.Dat" "$(edited_image)"
    sleep 1
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before the order to end"
    session_order die
    wait_for_exit 10 "the session manager's order to end"
    expect_bytes "settings file at the end" "$app_dir/Veskal.Dat" "$(edited_image)"
    expect_silent_port com1
    expect_silent_port com2
}

# ---------------------------------------------------------------- run

declare -F "scenario_$scenario" >/dev/null || fail "no such scenario"
if declare -F "prepare_$scenario" >/dev/null; then "prepare_$scenario"; fi
start_radio com1
start_radio com2
private_ports
start_display
start_program
wait_for_main_window
"scenario_$scenario"
echo "PASSED: $scenario"
