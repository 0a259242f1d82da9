#!/usr/bin/env bash
# End-to-end scenarios: the built program, copied into a temporary folder, runs
# on its own virtual X display and is driven only from outside, by key presses
# and clicks at the controls' places. Its serial ports COM1 and COM2
# (/dev/ttyS0 and /dev/ttyS1) are pseudo-terminals bind-mounted over those
# device paths in a private mount namespace; the test reads them as the radio
# would.
#
#   e2e.sh <scenario> <Veskal> <pty_radio> <text_image> <screenshot-dir>
#
# Exits 77 (skipped) where the namespace, the display or the tools are not
# available.
set -euo pipefail

readonly SKIP=77
scenario=$1 veskal=$2 pty_radio=$3 text_image=$4 shots=$5

skip() {
    echo "SKIPPED: $*"
    exit "$SKIP"
}
fail() {
    echo "FAILED ($scenario): $*" >&2
    exit 1
}

if [ -z "${VESKAL_E2E_NAMESPACE:-}" ]; then
    for tool in unshare mount Xvfb xdotool xprop import compare od; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps installs it)"
    done
    [ "$(id -u)" -eq 0 ] ||
        skip "needs root to put pseudo-terminals at /dev/ttyS0 and /dev/ttyS1 in a private mount namespace"
    refused=$(unshare --mount --propagation private true 2>&1) || {
        hint=""
        # A chroot's root is no mount point, and unshare cannot make a private
        # copy of what is not mounted.
        mountpoint -q / 2>/dev/null ||
            hint=" (/ is not a mount point, as in a chroot: bind-mount the root onto itself first, mount --bind / /)"
        skip "cannot create a private mount namespace here: ${refused//$'\n'/ }$hint"
    }
    VESKAL_E2E_NAMESPACE=1 exec unshare --mount --propagation private "$BASH" "$0" "$@"
fi

# ---------------------------------------------------------------- machinery

work=$(mktemp -d "${TMPDIR:-/tmp}/veskal-e2e.XXXXXX")
staging=""
pids=()

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$staging" ]; then
        umount -R -l "$staging" 2>/dev/null || true
        rmdir "$staging" 2>/dev/null || true
    fi
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# wait_until <seconds> <command...>: polls the command every 0.1 s.
wait_until() {
    local tries=$(($1 * 10))
    shift
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Starts a stand-in radio; its pseudo-terminal's slave path is in $work/<name>.pty.
start_radio() {
    local name=$1
    "$pty_radio" "$work/$name.bin" >"$work/$name.pty" &
    pids+=($!)
    wait_until 5 grep -qs . "$work/$name.pty" || fail "the stand-in radio for $name did not start"
}

# Gives this namespace a /dev of its own: the host's entries bound one by one,
# and the two pseudo-terminals in place of ttyS0 and ttyS1, which need not
# exist on the host.
private_ports() {
    local com1 com2 entry name
    com1=$(head -n 1 "$work/com1.pty") com2=$(head -n 1 "$work/com2.pty")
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

start_display() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_until 10 grep -qs . "$work/display" || {
        cat "$work/xvfb.log" >&2
        skip "Xvfb did not start a display"
    }
    export DISPLAY=":$(head -n 1 "$work/display")"
}

app_dir="$work/app"
app_pid=""

start_program() {
    mkdir -p "$app_dir"
    cp "$veskal" "$app_dir/Veskal"
    mkdir -m 700 -p "$work/runtime"
    (cd "$app_dir" && exec env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
        ./Veskal >"$work/veskal.log" 2>&1) &
    app_pid=$!
    pids+=("$app_pid")
}

# visible_window <title regex>: the id of the visible top-level window so named.
visible_window() {
    local ids
    ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || true
    echo "${ids%%$'\n'*}"
}
has_window() { [ -n "$(visible_window "$1")" ]; }
no_window() { [ -z "$(visible_window "$1")" ]; }

main_window=""
win_x=0 win_y=0

# Waits for the main window, checks its size and place, and gives it the
# keyboard (there is no window manager on the display to do that).
wait_for_main_window() {
    wait_until 20 has_window '^Veskal Radio$' || fail "the main window did not appear"
    main_window=$(visible_window '^Veskal Radio$')
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$main_window")"
    win_x=$X win_y=$Y
    [ "$WIDTH"x"$HEIGHT" = 649x417 ] || fail "window is ${WIDTH}x$HEIGHT, expected 649x417"
    local want_x=$(((1024 - WIDTH) / 2)) want_y=$(((768 - HEIGHT) / 2))
    ((X >= want_x - 1 && X <= want_x + 1 && Y >= want_y - 1 && Y <= want_y + 1)) ||
        fail "window at $X,$Y is not centred on the screen"
    xdotool windowfocus --sync "$main_window"
}

# click <x> <y>: a left click at a place in the main window's client area.
click() {
    xdotool mousemove --sync $((win_x + $1)) $((win_y + $2)) click 1
    sleep 0.2
}
key() {
    xdotool key --delay 50 "$@"
    sleep 0.2
}
type_digits() {
    xdotool type --delay 50 "$1"
    sleep 0.2
}

# Places of the controls a person uses, as centres in the window.
readonly MMSI_AT="180 36"
readonly COM2_AT="560 120"
readonly SEND_AT="587 180"
readonly CLOSE_AT="589 300"
# Frequency field of editor row k (0-4), over the grid's frequency column.
freq_at() { echo "337 $((232 + 2 + 24 * ($1 + 1) + 12))"; }

# screenshot <window> <name>: once two shots in a row agree, so that it shows
# the window painted, not on its way.
screenshot() {
    local window=$1 out="$shots/$2.png" tries=20
    mkdir -p "$shots"
    import -window "$window" -strip "$work/shot.png"
    while ((tries-- > 0)); do
        sleep 0.1
        import -window "$window" -strip "$out"
        cmp -s "$out" "$work/shot.png" && return 0
        mv "$out" "$work/shot.png"
    done
    fail "the window $2 did not settle for a screenshot"
}

wait_for_exit() {
    exited() { ! kill -0 "$app_pid" 2>/dev/null; }
    wait_until 10 exited || fail "the program did not end after closing its window"
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/veskal.log")"
}

# hex_of <file>: its bytes as lower-case hex pairs separated by single spaces.
hex_of() {
    od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

# The image a first start leaves: the built-in default with the mode byte as
# start-up normalises it (03).
default_image() {
    local k khz bytes="aa aa aa aa a0 aa aa aa aa a0 00 00"
    for ((k = 0; k < 20; ++k)); do
        khz=$((155075 + 25 * k))
        bytes+=" ${khz:0:2} ${khz:2:2} ${khz:4:2} 00"
    done
    echo "$bytes 00 03 55 55 55"
}

expect_bytes() {
    local what=$1 file=$2 want=$3 got
    [ -f "$file" ] || fail "$what: $file was not written"
    got=$(hex_of "$file")
    [ "$got" = "$want" ] || fail "$what differs
  expected: $want
  got:      $got"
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
    click $MMSI_AT
    key Home
    type_digits 123456789
    click $(freq_at 2)
    key Home
    type_digits 156025
    key Tab
    click $COM2_AT
    click $SEND_AT

    local image
    read -r -a image <<<"$(default_image)"
    image[0]=12 image[1]=34 image[2]=56 image[3]=78 image[4]=90
    image[20]=15 image[21]=60 image[22]=25
    local frame="${image[*]:0:96} 00 00"

    sent_frame() { [ "$(stat -c %s "$work/com2.bin")" -ge 98 ]; }
    wait_until 10 sent_frame || fail "no frame arrived on COM2 (got: $(hex_of "$work/com2.bin"))"
    sleep 0.3 # anything beyond the frame would show now
    expect_bytes "frame on COM2" "$work/com2.bin" "$frame"
    expect_silent_port com1
    screenshot "$main_window" after_send

    click $CLOSE_AT
    wait_for_exit
    expect_bytes "settings file" "$app_dir/Veskal.Dat" "${image[*]}"
}

# A frequency off the 25 kHz step: leaving its field shows the message and
# keeps the old value; the Close button first runs the same check, so it only
# shows the message again; Alt+C closes without it.
scenario_rejected_frequency() {
    click $(freq_at 0)
    key Home
    type_digits 155090
    key Tab

    expect_message_window Veskal 'Frequence data Error!' frequency_message
    answer_message_window

    click $CLOSE_AT
    expect_message_window Veskal 'Frequence data Error!' frequency_message_on_close
    answer_message_window
    kill -0 "$app_pid" 2>/dev/null || fail "the Close button closed over a rejected frequency"

    key alt+c
    wait_for_exit
    expect_bytes "settings file" "$app_dir/Veskal.Dat" "$(default_image)"
    expect_silent_port com1
    expect_silent_port com2
}

# The session ends while the program is in use: an MMSI typed and accepted,
# a frequency typed and not yet accepted, then SIGTERM as at logout or
# shutdown. The program ends on its own, without a box, and the file holds
# the MMSI but not the frequency.
scenario_session_end() {
    click $MMSI_AT
    key Home
    type_digits 123456789
    key Tab
    click $(freq_at 0)
    key Home
    type_digits 156025

    kill -TERM "$app_pid"
    wait_for_exit

    local image
    read -r -a image <<<"$(default_image)"
    image[0]=12 image[1]=34 image[2]=56 image[3]=78 image[4]=90
    expect_bytes "settings file" "$app_dir/Veskal.Dat" "${image[*]}"
    expect_silent_port com1
    expect_silent_port com2
}

# ---------------------------------------------------------------- run

declare -F "scenario_$scenario" >/dev/null || fail "no such scenario"
start_radio com1
start_radio com2
private_ports
start_display
start_program
wait_for_main_window
"scenario_$scenario"
echo "PASSED: $scenario"
