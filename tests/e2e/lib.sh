# shellcheck shell=bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Machinery shared by the scripts that drive the built program from outside
# (e2e.sh, cable.sh and ../windows/wine_run.sh): a work folder whose started
# processes end with the script, stand-in radios on pseudo-terminals, a
# private Xvfb display, finding and driving the main window, screenshots, and
# the bytes the radio's files and lines should hold.
#
# A script sets test_label (its name in FAILED lines) and sources this file;
# the scenarios, the skip conditions and their messages stay in the script.
# Where a script needs a path here (pty_radio, shots, app_pid), it sets the
# variable of that name; they start empty, and fail() names the script by
# its file when test_label is not set.

test_label=${test_label:-${0##*/}}
pty_radio=${pty_radio:-} shots=${shots:-} app_pid=${app_pid:-}

readonly SKIP=77

skip() {
    echo "SKIPPED: $*"
    exit "$SKIP"
}
fail() {
    echo "FAILED ($test_label): $*" >&2
    exit 1
}

# need_tools <installer> <tool...>: skips unless every tool is on the path.
need_tools() {
    local installer=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed ($installer installs it)"
    done
}

# in_private_mount_namespace <flag> <the script's arguments...>: runs the
# script again, once, in a private mount namespace, so that every mount it
# makes is its own and goes with it; the variable named <flag> marks that
# second run. Skips where no such namespace can be had.
in_private_mount_namespace() {
    local flag=$1 refused hint=""
    shift
    [ -z "${!flag:-}" ] || return 0
    command -v unshare >/dev/null || skip "unshare is not installed (util-linux)"
    refused=$(unshare --mount --propagation private true 2>&1) || {
        # A chroot's root is no mount point, and unshare cannot make a private
        # copy of what is not mounted.
        mountpoint -q / 2>/dev/null ||
            hint=" (/ is not a mount point, as in a chroot: bind-mount the root onto itself first, mount --bind / /)"
        skip "cannot create a private mount namespace here: ${refused//$'\n'/ }$hint"
    }
    export "$flag=1"
    exec unshare --mount --propagation private "$BASH" "$0" "$@"
}

# make_work <name>: a fresh work folder in $work, removed on exit together
# with every process started into $pids. A script that has more to undo
# defines its own cleanup after sourcing this file, calling stop_started.
make_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/veskal-$1.XXXXXX")
    pids=()
    trap cleanup EXIT
    trap 'exit 143' TERM INT HUP
}

stop_started() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}

cleanup() {
    stop_started
    rm -rf --one-file-system "$work"
}

# process_ended <pid>: that process has ended.
process_ended() { ! kill -0 "$1" 2>/dev/null; }

# session_order <order>: hands an order to the session manager
# (xsmp_manager) that started the program, over $work/sm.orders;
# saves_seen <count>: the program has answered that many "save yourself"
# with a save that worked, in $work/sm.events.
session_order() {
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    timeout 5 sh -c 'echo "$1" >"$2"' order "$1" "$work/sm.orders" ||
        fail "the session manager took no order: $(cat "$work/veskal.log")"
}
saves_seen() { [ "$(grep -c '^save-yourself-done 1$' "$work/sm.events")" -ge "$1" ]; }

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

# start_radio <name>: a stand-in radio ($pty_radio) that records what it
# receives in $work/<name>.bin; radio_device <name> is its pseudo-terminal.
start_radio() {
    local name=$1
    "$pty_radio" "$work/$name.bin" >"$work/$name.pty" &
    pids+=($!)
    wait_until 5 grep -qs . "$work/$name.pty" || fail "the stand-in radio for $name did not start"
    # Every frame a test sends goes to a pseudo-terminal, never to a real port.
    case "$(radio_device "$name")" in
    /dev/pts/*) ;;
    *) fail "the stand-in radio for $name is not on a pseudo-terminal: $(radio_device "$name")" ;;
    esac
}
radio_device() { head -n 1 "$work/$1.pty"; }

# frame_on <name>: the stand-in radio has received at least a frame.
frame_on() { [ "$(stat -c %s "$work/$1.bin")" -ge 98 ]; }

# start_display: a private Xvfb screen of 1024x768, made $DISPLAY.
start_display() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_until 10 grep -qs . "$work/display" || {
        cat "$work/xvfb.log" >&2
        skip "Xvfb did not start a display"
    }
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# visible_window <title regex>: the id of the visible top-level window so named.
visible_window() {
    local ids
    ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || true
    echo "${ids%%$'\n'*}"
}
has_window() { [ -n "$(visible_window "$1")" ]; }
no_window() { [ -z "$(visible_window "$1")" ]; }

main_window="" win_x=0 win_y=0 win_width=0 win_height=0

# find_main_window <seconds> [<title regex>]: waits for the main window and
# notes its id, place and size; fails (status 1) when it does not appear in
# time.
find_main_window() {
    local title=${2:-'^Veskal Radio$'}
    wait_until "$1" has_window "$title" || return 1
    main_window=$(visible_window "$title")
    # shellcheck disable=SC2034 # SCREEN and WINDOW are set by the eval and not needed
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$main_window")"
    win_x=$X win_y=$Y win_width=$WIDTH win_height=$HEIGHT
}

expect_window_size() {
    [ "$win_width"x"$win_height" = 649x417 ] ||
        fail "window is ${win_width}x$win_height, expected 649x417"
}

# The pause after each key or click, for the program to act on it.
settle_time=0.2

# click "<x> <y>": a left click at a place in the main window's client area
# (the place as one word, such as MMSI_AT, or as two).
click() {
    local x y
    read -r x y <<<"$*"
    xdotool mousemove --sync $((win_x + x)) $((win_y + y)) click 1
    sleep "$settle_time"
}
key() {
    xdotool key --delay 50 "$@"
    sleep "$settle_time"
}
type_digits() {
    xdotool type --delay 50 "$1"
    sleep "$settle_time"
}

# Places of the controls a person uses, as centres in the window; not every
# script uses every one.
# shellcheck disable=SC2034
readonly MMSI_AT="180 36" COM2_AT="560 120" SEND_AT="587 180" CLOSE_AT="589 300"
# Frequency field of editor row k (0-4), over the grid's frequency column.
freq_at() { echo "337 $((232 + 2 + 24 * ($1 + 1) + 12))"; }

# screenshot <window> <name>: into $shots once two shots in a row agree, so
# that it shows the window painted, not on its way.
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

# wait_for_exit [<seconds> [<what>]]: the program ($app_pid) ends within the
# time (10 s) after what was done (closing its window), with status 0.
wait_for_exit() {
    local seconds=${1:-10} what=${2:-closing its window} status=0
    wait_until "$seconds" process_ended "$app_pid" || fail "the program did not end after $what"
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

# frame_of <image>: the frame Send puts on the line for that image, its first
# 96 bytes and two zero bytes.
frame_of() {
    local image
    read -r -a image <<<"$1"
    echo "${image[*]:0:96} 00 00"
}

# expect_bytes <what> <file> <hex>: the file holds exactly those bytes.
expect_bytes() {
    local what=$1 file=$2 want=$3 got
    [ -f "$file" ] || fail "$what: $file was not written"
    got=$(hex_of "$file")
    [ "$got" = "$want" ] || fail "$what differs
  expected: $want
  got:      $got"
}

# image_with <offset=hex>...: the default image with those bytes changed.
image_with() {
    local image pair
    read -r -a image <<<"$(default_image)"
    for pair in "$@"; do
        image[${pair%%=*}]=${pair#*=}
    done
    echo "${image[*]}"
}

# type_edits: what the send scenarios type, each accepted: the MMSI
# 123456789 and, in editor row 2, the private frequency 156.025 MHz.
# edited_image is the image those edits make of the default one.
type_edits() {
    click "$MMSI_AT"
    key Home
    type_digits 123456789
    click "$(freq_at 2)"
    key Home
    type_digits 156025
    key Tab
}
edited_image() { image_with 0=12 1=34 2=56 3=78 4=90 20=15 21=60 22=25; }
