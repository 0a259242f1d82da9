#!/usr/bin/env bash
# End to end through the radio's cable as an ordinary user sees it: the built
# program, copied into a folder of its own, starts with its two ports given on
# the command line (--com1, --com2) as pseudo-terminals, on its own virtual X
# display, and is driven from outside by clicks. No private mount namespace
# and no root: when this runs as root, the program runs as the unprivileged
# user nobody (uid 65534), with only its folder and the two pseudo-terminals
# given to that user.
#
#   cable.sh <Veskal> <pty_radio> <window.png> <screenshot-dir>
#
# Exits 77 (skipped) where the display or the tools are not available.
set -euo pipefail

readonly SKIP=77
veskal=$1 pty_radio=$2 window_png=$3 shots=$4

skip() {
    echo "SKIPPED: $*"
    exit "$SKIP"
}
fail() {
    echo "FAILED (cable): $*" >&2
    exit 1
}

for tool in Xvfb xdotool import compare od; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps installs it)"
done
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || skip "setpriv is not installed (util-linux)"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/veskal-cable.XXXXXX")
chmod 755 "$work"
pids=()

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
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

# Starts a stand-in radio; its pseudo-terminal, given to the user the program
# runs as, is in $device.
device=""
start_radio() {
    local name=$1
    "$pty_radio" "$work/$name.bin" >"$work/$name.pty" &
    pids+=($!)
    wait_until 5 grep -qs . "$work/$name.pty" || fail "the stand-in radio for $name did not start"
    device=$(head -n 1 "$work/$name.pty")
    case "$device" in
    /dev/pts/*) ;;
    *) fail "the stand-in radio for $name is not on a pseudo-terminal: $device" ;;
    esac
    [ ${#as_user[@]} -eq 0 ] || chown 65534 "$device"
}

start_radio com1
com1=$device
start_radio com2
com2=$device

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
pids+=($!)
wait_until 10 grep -qs . "$work/display" || {
    cat "$work/xvfb.log" >&2
    skip "Xvfb did not start a display"
}
export DISPLAY=":$(head -n 1 "$work/display")"

app_dir="$work/app"
mkdir -p "$app_dir" "$work/home"
mkdir -m 700 "$work/runtime"
cp "$veskal" "$app_dir/Veskal"
[ ${#as_user[@]} -eq 0 ] || chown -R 65534:65534 "$app_dir" "$work/home" "$work/runtime"
(cd "$app_dir" && exec "${as_user[@]}" env -u QT_QPA_PLATFORM HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/runtime" ./Veskal --com1 "$com1" --com2 "$com2" \
    >"$work/veskal.log" 2>&1) &
app_pid=$!
pids+=("$app_pid")

visible_window() {
    local ids
    ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || true
    echo "${ids%%$'\n'*}"
}
has_window() { [ -n "$(visible_window "$1")" ]; }

wait_until 20 has_window '^Veskal Radio$' ||
    fail "the main window did not appear: $(cat "$work/veskal.log")"
main_window=$(visible_window '^Veskal Radio$')
eval "$(xdotool getwindowgeometry --shell "$main_window")"
win_x=$X win_y=$Y
xdotool windowfocus --sync "$main_window"

# screenshot <window> <name>: once two shots in a row agree.
screenshot() {
    local out="$shots/$2.png" tries=20
    mkdir -p "$shots"
    import -window "$1" -strip "$work/shot.png"
    while ((tries-- > 0)); do
        sleep 0.1
        import -window "$1" -strip "$out"
        cmp -s "$out" "$work/shot.png" && return 0
        mv "$out" "$work/shot.png"
    done
    fail "the window $2 did not settle for a screenshot"
}

# The options change nothing on the window: it is the picture of the first start.
screenshot "$main_window" cable_start
differing=$(compare -metric AE "$shots/cable_start.png" "$window_png" null: 2>&1) || true
[ "$differing" = 0 ] ||
    fail "with --com1 and --com2 the window differs from $window_png in $differing pixels"

click() {
    xdotool mousemove --sync $((win_x + $1)) $((win_y + $2)) click 1
    sleep 0.2
}
hex_of() {
    od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

# Send on COM1 (chosen at start): the default image's frame, the mode byte as
# start-up leaves it (03), then two zero bytes.
click 587 180
frame="aa aa aa aa a0 aa aa aa aa a0 00 00"
for ((k = 0; k < 20; ++k)); do
    khz=$((155075 + 25 * k))
    frame+=" ${khz:0:2} ${khz:2:2} ${khz:4:2} 00"
done
frame+=" 00 03 55 55 00 00"
sent_frame() { [ "$(stat -c %s "$work/com1.bin")" -ge 98 ]; }
wait_until 10 sent_frame || fail "no frame arrived on $com1: $(cat "$work/veskal.log")"
sleep 0.3 # anything beyond the frame would show now
[ "$(hex_of "$work/com1.bin")" = "$frame" ] || fail "the frame on $com1 differs
  expected: $frame
  got:      $(hex_of "$work/com1.bin")"
[ ! -s "$work/com2.bin" ] || fail "unexpected bytes on $com2: $(hex_of "$work/com2.bin")"

# The note beside Send: a window of its own that leaves the keyboard where it was.
note_up() { [ "$(xdotool search --onlyvisible --class '^Veskal$' 2>/dev/null | wc -l)" -ge 2 ]; }
wait_until 3 note_up || fail "no note appeared after Send"
import -window root -strip "$shots/cable_send_note.png"
[ "$(xdotool getwindowfocus)" = "$main_window" ] || fail "the note took the keyboard focus"

# Closing writes the settings file beside the program, as that user.
xdotool key --delay 50 alt+c
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_until 10 exited || fail "the program did not end after Alt+C"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/veskal.log")"
[ -f "$app_dir/Veskal.Dat" ] || fail "no settings file was written"
[ "$(hex_of "$app_dir/Veskal.Dat")" = "${frame% 00 00} 55" ] ||
    fail "the settings file differs: $(hex_of "$app_dir/Veskal.Dat")"
[ ${#as_user[@]} -eq 0 ] || [ "$(stat -c %u "$app_dir/Veskal.Dat")" = 65534 ] ||
    fail "the settings file was not written by the unprivileged user"
echo "PASSED: cable (as $("${as_user[@]}" id -un))"
