#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Windows build under Wine; whatever shows a window gets a private
# X display (Xvfb).
#
#   wine_run.sh unit <windows-build> <test.exe> windows|offscreen
#       one test program on the toolkit's Windows platform (on the display)
#       or its offscreen one; its report is shown, its status is the result.
#   wine_run.sh send <windows-build> <Veskal.exe> <pty_radio> <screenshot-dir>
#       end to end: Veskal.exe, started from another working directory, sends
#       on COM1 and on COM2, and with --com1 COM7 on COM7, whose Wine mappings
#       lead to pseudo-terminals (the radio's end of the line is pty_radio);
#       its message and error boxes are captioned with its title, and closing
#       writes Veskal.Dat beside it; --settings Ωmega.json opens, names and
#       writes that file, not Omega.json.
#   wine_run.sh cli <windows-build> <veskal-cli.exe> <veskal-cli> <pty_radio>
#       veskal-cli.exe in a console, no display: show and export print what
#       the Linux build prints for the same file, send puts the Linux
#       build's frame on COM3, whose Wine mapping leads to a pseudo-terminal,
#       and names it; send --dry-run prints what Linux prints, and export -o -
#       piped into import - gives back the image's bytes. Beside Omega.json,
#       set and send --dry-run reach Ωmega.json and Łódź.json as named;
#       show prints "Bølgen" in a cmd console and UTF-8 into a file.
#   wine_run.sh round <windows-build> <veskal-cli.exe> <veskal-cli> <pty_radio> <pty_keys>
#       send's round in a cmd console on a terminal that pty_keys types on,
#       to COM3, mapped to a pseudo-terminal: each key acts as it is pressed
#       (s, q and r without Enter), and only once its question has been
#       shown for half a second; an early key, a second Enter, a paste and a
#       held key send nothing, and the question says to wait for the prompt.
#       r sends again to COM4, mapped to a device that is not there.
#   wine_run.sh install <windows-build> <setup.exe> <pty_radio> <shortcut_fields>
#               <version> <publisher> <zip folder>
#       the installer, silently and without administrator rights, into a fresh
#       prefix with /COM1=COM7: every file of the zip lands in the user's
#       Programs folder, with a Start-menu shortcut and an uninstall entry;
#       the program started as the shortcut says sends the exact frame on
#       COM7, mapped to a pseudo-terminal, and saves Veskal.Dat beside itself;
#       the silent uninstaller removes all it installed and keeps Veskal.Dat.
#       The folder goes on the user's PATH after what was there, so that a
#       new command prompt runs veskal-cli, and comes off it at uninstall,
#       every other element kept; /NOPATH leaves the PATH alone, and
#       /COM1=Auto starts the shortcut with --com1 auto, as the serial port
#       page's first choice does when the installer is clicked through.
#   wine_run.sh fleet <windows-build> <Veskal.exe> <veskal-cli> <pty_radio> <screenshot-dir>
#       Veskal.exe --fleet on a fleet folder that the Linux veskal-cli made:
#       the round sends its one vessel on COM7, mapped to a pseudo-terminal,
#       the frame veskal-cli send --dry-run prints for its profile, and the
#       record names the file and COM7 as send --log does.
#   wine_run.sh boxes <windows-build> <Veskal.exe> <screenshot-dir>
#       Veskal.exe started as from a shortcut, with no console: --version
#       and a mistyped option show their text in a box captioned "Veskal",
#       and its exit status is the one a console would see.
#
# Exits 77 (skipped), with a "SKIPPED: reason" line, where the Windows build
# was skipped or Wine or the display cannot be had.
#
# COM ports: Wine maps COM1, COM2... to /dev/ttyS0, /dev/ttyS1... by default,
# and on these machines /dev/ttyS0 can be the kernel console. Every Wine
# prefix here maps COM1 and COM2 in its registry before any program runs: to
# paths that do not exist for the test programs, to the pseudo-terminals for
# the end-to-end run, which checks the mapping before it sends anything.
set -euo pipefail

mode=$1 windows_build=$(realpath -m "$2")
shift 2

test_label=$mode
source "$(dirname "$0")/../e2e/lib.sh"

if [ -f "$windows_build/skipped" ]; then
    skip "the Windows build was skipped: $(cat "$windows_build/skipped")"
fi
need_tools scripts/windows wine wineboot wineserver Xvfb
if [ "$mode" = send ] || [ "$mode" = install ] || [ "$mode" = fleet ]; then
    need_tools scripts/deps xdotool od
fi
if [ "$mode" = send ]; then
    need_tools scripts/deps script
fi
if [ "$mode" = cli ]; then
    need_tools scripts/deps od script pdftotext
fi
if [ "$mode" = round ]; then
    need_tools scripts/deps od
fi

# ---------------------------------------------------------------- machinery

make_work wine
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64
# No .NET or browser engine: the prefix is made offline and quickly. No menu
# entries on this machine for the shortcuts an installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY

cleanup() {
    wineserver -k 2>/dev/null || true
    stop_started
    rm -rf --one-file-system "$work"
}

# map_ports <COMn=device>...: the mappings go into Wine's registry; the server
# is restarted so that its mount manager writes the dosdevices links anew,
# and each link is then checked.
map_ports() {
    local pair
    for pair in "$@"; do
        wine reg add 'HKLM\Software\Wine\Ports' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f \
            >/dev/null 2>&1 || fail "could not write ${pair%%=*}'s mapping into Wine's registry"
    done
    wineserver -k 2>/dev/null || true
    wineserver -w
    wine cmd /c exit >/dev/null 2>&1
    for pair in "$@"; do
        local name=${pair%%=*} device=${pair#*=} link
        link=$(readlink "$WINEPREFIX/dosdevices/${name,,}" 2>/dev/null) || true
        [ "$link" = "$device" ] ||
            fail "Wine's $name leads to '${link:-nothing}', not to $device: nothing is sent"
        case "$link" in
        /dev/ttyS*) fail "Wine's $name leads to $link" ;;
        esac
    done
}

# in_console <folder> <command line>: the command line run by cmd in a
# console of its own, as a user types it; what the console shows, without
# the terminal's control sequences and line ends, runs of blanks as one.
# Its status is not looked at.
in_console() {
    (
        cd "$1" || exit
        script -qc "wine cmd /c $2" /dev/null </dev/null || true
    ) |
        sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\x1b\][^\x07]*\x07//g' | tr -d '\r' | tr -s ' '
}

make_prefix() {
    wineboot -i >"$work/wineboot.log" 2>&1 || {
        cat "$work/wineboot.log" >&2
        skip "wineboot could not make a Wine prefix"
    }
}

# ---------------------------------------------------------------- one test program

run_unit() {
    local exe=$1 platform=$2 status=0
    [ -f "$exe" ] || fail "$exe was not built"
    # The test programs share one prefix, kept beside the build: making one
    # takes longer than most of them run.
    export WINEPREFIX=$windows_build/wine-prefix
    if [ "$platform" = windows ]; then
        # Wine's desktop process, started with the prefix, must see the display.
        start_display
    else
        # Offscreen, Qt for Windows reads its fonts from one folder: the one
        # that holds the faces the Linux run finds through fontconfig.
        local face
        face=$(fc-match -f '%{file}' 'Liberation Sans' 2>/dev/null) || true
        [ -f "$face" ] || skip "no Liberation Sans font (scripts/deps installs fonts-liberation2)"
        local fontdir=${face%/*}
        export WINEQT_QPA_FONTDIR="Z:${fontdir//\//\\}"
    fi
    if [ ! -f "$WINEPREFIX/veskal-ready" ]; then
        rm -rf "$WINEPREFIX"
        make_prefix
        map_ports COM1=/nonexistent/veskal-com1 COM2=/nonexistent/veskal-com2
        touch "$WINEPREFIX/veskal-ready"
    fi
    # QTest on Windows writes to the debugger channel: its report goes to a
    # file. Wine hands WINEQT_* to the program as QT_*.
    WINEQT_QPA_PLATFORM=$platform timeout 280 wine "$exe" -o "$work/report.txt,txt" \
        >"$work/wine.log" 2>&1 || status=$?
    cat "$work/report.txt" 2>/dev/null || true
    grep -q '^Totals:' "$work/report.txt" 2>/dev/null ||
        fail "no test report (status $status): $(tail -n 20 "$work/wine.log")"
    [ "$status" -eq 0 ] || fail "$(basename "$exe") ended with status $status"
}

# ---------------------------------------------------------------- end to end

app_pid="" shots=""
# Under Wine the program takes longer to act on a key or a click.
settle_time=0.3

app="" elsewhere="" program=""
# The main window's title, as a regular expression.
main_title='^Veskal Radio$'

# start_program [options...]: $program, from the folder $elsewhere; waits for
# its window, checks its size and place and gives it the keyboard.
start_program() {
    (cd "$elsewhere" && exec wine "$program" "$@" >"$work/veskal.log" 2>&1) &
    app_pid=$!
    pids+=("$app_pid")
    find_main_window 30 "$main_title" ||
        fail "the main window did not appear: $(tail -n 20 "$work/veskal.log")"
    expect_window_size
    # Windows centres the window with its frame (here drawn by Wine).
    ((win_x >= (1024 - win_width) / 2 - 1 && win_x <= (1024 - win_width) / 2 + 1)) ||
        fail "window at $win_x,$win_y is not centred on the screen"
    xdotool windowfocus --sync "$main_window"
}

# close_program: Alt+C, and the program ends with status 0.
close_program() {
    xdotool windowfocus --sync "$main_window"
    key alt+c
    wait_for_exit 20
}

# answer_box <shot>: a message or error box captioned with the program title,
# which comes from Veskal.exe, answered with Enter.
answer_box() {
    wait_until 10 has_window '^Veskal$' || fail "no box captioned 'Veskal' appeared"
    import -window "$(visible_window '^Veskal$')" -strip "$shots/$1.png" 2>/dev/null || true
    xdotool windowfocus --sync "$(visible_window '^Veskal$')"
    key Return
    wait_until 10 no_window '^Veskal$' || fail "the box did not close on Enter"
    xdotool windowfocus --sync "$main_window"
}

run_send() {
    local veskal=$1 pty_radio=$2
    shots=$3
    [ -f "$veskal" ] || fail "$veskal was not built"
    start_display
    make_prefix

    # COM1, COM2 and COM7 lead to stand-in radios; COM8 to nothing.
    local port
    for port in com1 com2 com7; do
        start_radio "$port"
    done
    map_ports COM1="$(radio_device com1)" COM2="$(radio_device com2)" \
        COM7="$(radio_device com7)" COM8=/nonexistent/veskal-com8

    # The program in a folder of its own whose name has a space, started from
    # another folder that holds a settings file it must not read.
    app="$work/Radio Tools" elsewhere="$work/elsewhere"
    mkdir -p "$app" "$elsewhere" "$shots"
    cp "$veskal" "$app/Veskal.exe"
    program=$app/Veskal.exe
    head -c 97 /dev/zero | tr '\0' '\021' >"$elsewhere/Veskal.Dat"
    local other_file
    other_file=$(hex_of "$elsewhere/Veskal.Dat")

    # First start: COM1 and COM2 are Windows' COM1 and COM2.
    start_program
    import -window "$main_window" -strip "$shots/windows_start.png" 2>/dev/null || true
    type_edits

    local image frame
    image=$(edited_image)
    frame=$(frame_of "$image")

    # Send on COM1, the port chosen at start.
    click "$SEND_AT"
    wait_until 10 frame_on com1 || fail "no frame arrived on COM1 (got: $(hex_of "$work/com1.bin"))"
    sleep 0.3 # anything beyond the frame would show now
    expect_bytes "frame on COM1" "$work/com1.bin" "$frame"
    [ ! -s "$work/com2.bin" ] || fail "bytes on COM2 before it was chosen"

    # COM2, and Send again: the same frame there, nothing more on COM1.
    click "$COM2_AT"
    click "$SEND_AT"
    wait_until 10 frame_on com2 || fail "no frame arrived on COM2 (got: $(hex_of "$work/com2.bin"))"
    sleep 0.3
    expect_bytes "frame on COM2" "$work/com2.bin" "$frame"
    expect_bytes "COM1 after the Send on COM2" "$work/com1.bin" "$frame"
    import -window "$main_window" -strip "$shots/windows_after_send.png" 2>/dev/null || true

    # A frequency off the 25 kHz step: the message box.
    click "$(freq_at 0)"
    key Home
    type_digits 155090
    key Tab
    answer_box windows_message

    close_program
    expect_bytes "Veskal.Dat beside Veskal.exe" "$app/Veskal.Dat" "$image"
    expect_bytes "the other folder's Veskal.Dat" "$elsewhere/Veskal.Dat" "$other_file"

    # Second start, with COM1 on COM7 and COM2 on COM8: the saved settings go
    # out on COM7; COM8 cannot be opened, which the error box says.
    start_program --com1 COM7 --com2 COM8
    click "$SEND_AT"
    wait_until 10 frame_on com7 || fail "no frame arrived on COM7 (got: $(hex_of "$work/com7.bin"))"
    sleep 0.3
    expect_bytes "frame on COM7" "$work/com7.bin" "$frame"
    click "$COM2_AT"
    click "$SEND_AT"
    answer_box windows_error
    close_program

    expect_bytes "Veskal.Dat after the second start" "$app/Veskal.Dat" "$image"
    expect_bytes "COM1 at the end" "$work/com1.bin" "$frame"
    expect_bytes "COM2 at the end" "$work/com2.bin" "$frame"
    expect_bytes "COM7 at the end" "$work/com7.bin" "$frame"

    # What the window program prints reaches the console it was started
    # from as its characters: a mistyped option as it was typed. (Wine's
    # start gives the program no console to attach to; its cmd waits for a
    # window program by itself.)
    local shown
    shown=$(in_console "$app" 'Veskal.exe --Ωmega')
    grep -qF "Veskal: Unknown option 'Ωmega'. See Veskal --help." <<<"$shown" ||
        fail "the console shows for a mistyped option:
$shown"

    # A settings file whose name no ANSI code page holds, beside the file
    # that code page would make of the name: the window opens the one
    # named, its title says so, and its close writes that one.
    printf 'not this one\n' >"$elsewhere/Omega.json"
    main_title=' — Veskal Radio$'
    start_program --settings Ωmega.json
    main_title='^Veskal Radio$'
    local title
    title=$(xdotool getwindowname "$main_window")
    [ "$title" = "Ωmega.json — Veskal Radio" ] || fail "the window on Ωmega.json is titled '$title'"
    close_program
    grep -q '"format": "Veskal Radio profile"' "$elsewhere/Ωmega.json" 2>/dev/null ||
        fail "closing did not write Ωmega.json as a profile"
    [ "$(cat "$elsewhere/Omega.json")" = "not this one" ] || fail "the window wrote Omega.json"
}

# ---------------------------------------------------------------- the fleet window

run_fleet() {
    local veskal=$1 cli=$2 pty_radio=$3
    shots=$4
    [ -f "$veskal" ] || fail "$veskal was not built"
    start_display
    make_prefix
    start_radio com7
    map_ports COM1=/nonexistent/veskal-com1 COM2=/nonexistent/veskal-com2 \
        COM7="$(radio_device com7)"

    local fleet=$work/fleet
    mkdir -p "$fleet" "$shots"
    (
        cd "$fleet"
        "$cli" new base.json
        printf 'name,mmsi,notes\naurora,211234560,Skipper Ann\n' >vessels.csv
        "$cli" fleet base.json vessels.csv -o vessels >/dev/null
    ) || fail "veskal-cli could not make the fleet"
    program=$work/Veskal.exe elsewhere=$work
    cp "$veskal" "$program"
    (cd "$elsewhere" && exec wine "$program" --fleet "$(winepath -w "$fleet" 2>/dev/null | tr -d '\r')" \
        >"$work/veskal.log" 2>&1) &
    app_pid=$!
    pids+=("$app_pid")
    find_main_window 30 '^fleet .+ Veskal Fleet$' ||
        fail "the fleet window did not appear: $(tail -n 20 "$work/veskal.log")"
    xdotool windowfocus --sync "$main_window"

    key alt+p
    xdotool type --delay 50 COM7
    key alt+r
    sleep 1 # the prompt has been up for half a second
    key Return
    wait_until 10 frame_on com7 || fail "no frame arrived on COM7: $(tail -n 20 "$work/veskal.log")"
    sleep 0.5 # anything beyond the frame would show now
    local frame
    frame=$(cd "$fleet" && "$cli" send vessels/aurora.json --dry-run | grep -v '^sha256:' | tr '\n' ' ' |
        tr -s ' ' | sed 's/ $//')
    expect_bytes "the frame on COM7" "$work/com7.bin" "$frame"
    import -window "$main_window" -strip "$shots/windows_fleet.png" 2>/dev/null || true
    local line
    line=$(sed -n 2p "$fleet/commissioning.csv" | tr -d '\r')
    [[ "$line" == *",vessels/aurora.json,aurora,211234560,,COM7,"*",sent" ]] ||
        fail "the record's line is '$line'"

    xdotool windowfocus --sync "$main_window"
    key ctrl+q
    wait_for_exit 20 Ctrl+Q
}

# ---------------------------------------------------------------- the command line

run_cli() {
    local cli_exe=$1 cli=$2 pty_radio=$3 out
    [ -f "$cli_exe" ] || fail "$cli_exe was not built"
    make_prefix
    start_radio com3
    start_radio linux
    map_ports COM1=/nonexistent/veskal-com1 COM2=/nonexistent/veskal-com2 \
        COM3="$(radio_device com3)"

    # A damaged image: every byte 0x11, so start-up's normalisation shows.
    mkdir -p "$work/files"
    head -c 97 /dev/zero | tr '\0' '\021' >"$work/files/boat.dat"
    cd "$work/files"

    # What a pipe gets ends its lines in LF, as on Linux; Wine's console
    # may show CR LF.
    out=$(wine "$cli_exe" show boat.dat 2>"$work/cli.log" | tr -d '\r') ||
        fail "show failed: $(cat "$work/cli.log")"
    [ "$out" = "$("$cli" show boat.dat)" ] || fail "show differs from Linux's:
$out"
    out=$(wine "$cli_exe" export boat.dat 2>"$work/cli.log" | tr -d '\r') ||
        fail "export failed: $(cat "$work/cli.log")"
    [ "$out" = "$("$cli" export boat.dat)" ] || fail "export differs from Linux's:
$out"
    wine "$cli_exe" export boat.dat -o boat.json 2>"$work/cli.log" ||
        fail "export -o failed: $(cat "$work/cli.log")"
    cmp -s boat.json <("$cli" export boat.dat) || fail "the exported file differs from Linux's"

    "$cli" send boat.dat --port "$(radio_device linux)" >/dev/null
    wait_until 10 frame_on linux || fail "the Linux build sent nothing"
    out=$(wine "$cli_exe" send boat.json --port COM3 --log sent.csv 2>"$work/cli.log" | tr -d '\r') ||
        fail "send failed: $(cat "$work/cli.log")"
    [ "$out" = "boat.json (MMSI 111111111): 98 bytes handed to COM3" ] || fail "send printed: $out"
    wait_until 10 frame_on com3 || fail "no frame arrived on COM3"
    sleep 0.3 # anything beyond the frame would show now
    expect_bytes "frame on COM3" "$work/com3.bin" "$(hex_of "$work/linux.bin")"
    # --dry-run opens no port and prints what Linux prints.
    out=$(wine "$cli_exe" send boat.json --dry-run 2>"$work/cli.log" | tr -d '\r') ||
        fail "send --dry-run failed: $(cat "$work/cli.log")"
    [ "$out" = "$("$cli" send boat.json --dry-run)" ] || fail "send --dry-run differs from Linux's:
$out"
    # A pipe between two runs: - is standard input and output, bytes as they are.
    wine "$cli_exe" export boat.dat -o - 2>"$work/cli.log" | wine "$cli_exe" import - -o piped.dat \
        2>>"$work/cli.log" || fail "export | import failed: $(cat "$work/cli.log")"
    cmp -s piped.dat boat.dat || fail "the piped image differs from boat.dat"
    # The commissioning sheet of that send, on the system's own platform
    # with the faces built in: the text Linux's build writes for the record.
    wine "$cli_exe" report boat.json --log sent.csv -o sheet.pdf --paper a4 2>"$work/cli.log" ||
        fail "report failed: $(cat "$work/cli.log")"
    "$cli" report boat.json --log sent.csv -o linux-sheet.pdf --paper a4 ||
        fail "Linux's report on the record of Windows' send failed"
    out=$(pdftotext -layout sheet.pdf -) || fail "report wrote no PDF"
    grep -qF "Handed to the port COM3 at" <<<"$(tr -s ' ' <<<"$out")" ||
        fail "the sheet does not name COM3: $out"
    [ "$out" = "$(pdftotext -layout linux-sheet.pdf -)" ] ||
        fail "the sheet differs from Linux's: $out"
    cd - >/dev/null
    run_wide_names "$cli_exe" "$cli"
}

# ---------------------------------------------------------------- the round's keys

# round_on <shown> <step>... -- <arguments of send>: send's round run by cmd
# in a console on a terminal of its own, typed on by the steps (pty_keys);
# what the console showed goes into $work/<shown>.txt.
round_on() {
    local shown=$1 steps=()
    shift
    while [ "$1" != -- ]; do
        steps+=("$1")
        shift
    done
    shift
    (cd "$work/round" &&
        "$pty_keys" "$work/$shown.txt" "${steps[@]}" -- wine cmd /c veskal-cli.exe send "$@") ||
        true
}

# shows <shown> <text>: the console showed text.
shows() {
    grep -qF -- "$2" "$work/$1.txt" || fail "the console did not show '$2':
$(cat "$work/$1.txt")"
}

run_round() {
    local cli_exe=$1 cli=$2 want
    pty_radio=$3 pty_keys=$4
    [ -f "$cli_exe" ] || fail "$cli_exe was not built"
    make_prefix
    start_radio com3
    map_ports COM1=/nonexistent/veskal-com1 COM2=/nonexistent/veskal-com2 \
        COM3="$(radio_device com3)" COM4=/nonexistent/veskal-com4
    mkdir -p "$work/round/fleet"
    cp "$cli_exe" "$work/round/veskal-cli.exe"
    local vessel mmsi=211234560
    for vessel in aurora boreas cirrus; do
        "$cli" new "$work/round/fleet/$vessel.json" >/dev/null
        "$cli" set "$work/round/fleet/$vessel.json" mmsi=$mmsi >/dev/null
        mmsi=$((mmsi + 10))
    done
    # An Enter 100 ms after the question sends nothing; one in time sends
    # aurora, and a second 30 ms after it, nothing. s skips boreas and q
    # stops at cirrus, each without Enter.
    round_on early 'wait:Connect the radio of aurora' sleep:100 'type:\r' sleep:700 \
        'type:\r' sleep:30 'type:\r' 'wait:Connect the radio of boreas' sleep:700 type:s \
        'wait:Connect the radio of cirrus' sleep:700 type:q -- fleet --port COM3
    shows early "(wait for the prompt)"
    shows early "1 of 3 radios sent, 1 skipped, 1 not sent after q"
    sleep 0.3
    want=$("$cli" send "$work/round/fleet/aurora.json" --dry-run | head -n 7 | tr -d ' \n' |
        sed 's/sha256.*//')
    [ "$(od -An -tx1 -v "$work/com3.bin" | tr -d ' \n')" = "$want" ] ||
        fail "COM3 got other bytes than aurora's one frame: $(od -An -tx1 -v "$work/com3.bin")"

    # Three Enters pasted send nothing; then Enter held down: its first
    # press sends aurora, its repeats nothing.
    local held=()
    while [ "${#held[@]}" -lt 60 ]; do
        held+=(sleep:35 'type:\r')
    done
    round_on held 'wait:Connect the radio of aurora' sleep:700 'type:\r\r\r' sleep:400 \
        'type:\r' "${held[@]}" 'wait:Connect the radio of boreas' sleep:700 type:q \
        -- fleet --port COM3
    shows held "(wait for the prompt)"
    shows held "1 of 3 radios sent, 2 not sent after q"
    sleep 0.3
    [ "$(stat -c %s "$work/com3.bin")" -eq 196 ] ||
        fail "COM3 got $(stat -c %s "$work/com3.bin") bytes in all, not two frames"

    # r sends again at once, without Enter; q stops.
    round_on retry 'wait:Connect the radio of aurora' sleep:700 'type:\r' \
        'wait:Check the cable of aurora' sleep:700 type:r 'wait:Check the cable of aurora' \
        sleep:700 type:q -- fleet/aurora.json fleet/boreas.json --port COM4
    [ "$(grep -cF "Check the cable of aurora" "$work/retry.txt")" -eq 2 ] ||
        fail "r did not send aurora again: $(cat "$work/retry.txt")"
    shows retry "0 of 2 radios sent, 1 failed, 1 not sent after q"
}

# Names outside every ANSI code page, beside names that code page would
# make of them: each command reaches the file named, and text reaches a
# console as its characters and a file as UTF-8.
run_wide_names() {
    local cli_exe=$1 cli=$2 out want
    local fleet=$work/wide/vessels
    mkdir -p "$fleet"
    cp "$cli_exe" "$work/wide/veskal-cli.exe"
    "$cli" new "$fleet/Omega.json" >/dev/null
    "$cli" new "$fleet/Ωmega.json" >/dev/null
    "$cli" new "$fleet/Łódź.json" >/dev/null
    "$cli" set "$fleet/Omega.json" mmsi=211234560 name=Omega >/dev/null
    "$cli" set "$fleet/Ωmega.json" mmsi=211234570 name=Bølgen >/dev/null
    "$cli" set "$fleet/Łódź.json" mmsi=261234580 name=Łódź >/dev/null
    cp "$fleet/Omega.json" "$work/omega-before.json"
    cd "$work/wide"

    wine veskal-cli.exe set 'vessels\Ωmega.json' 'vessels\Łódź.json' channel.3=156025 \
        2>"$work/cli.log" || fail "set on the wide names failed: $(cat "$work/cli.log")"
    cmp -s "$fleet/Omega.json" "$work/omega-before.json" || fail "set changed Omega.json"
    for file in Ωmega.json Łódź.json; do
        [ "$("$cli" get "$fleet/$file" channel.3)" = 156025 ] || fail "set did not change $file"
    done
    [ "$(find "$fleet" -type f | wc -l)" -eq 3 ] || fail "set made another file: $(ls "$fleet")"

    out=$(wine veskal-cli.exe send 'vessels\Ωmega.json' --dry-run 2>"$work/cli.log" | tr -d '\r') ||
        fail "send --dry-run of Ωmega.json failed: $(cat "$work/cli.log")"
    [ "$out" = "$("$cli" send "$fleet/Ωmega.json" --dry-run)" ] ||
        fail "send --dry-run of Ωmega.json printed another frame:
$out"

    # show of the profile named Bølgen: in a console, and into a file.
    want=$("$cli" show "$fleet/Ωmega.json" | tr -s ' ')
    out=$(in_console "$work/wide" 'veskal-cli.exe show "vessels\Ωmega.json"')
    grep -qxF "name Bølgen" <<<"$out" || fail "the console shows:
$out"
    [ "$out" = "$want" ] || fail "the console shows other text than Linux prints:
$out"
    in_console "$work/wide" 'veskal-cli.exe show "vessels\Łódź.json" \> shown.txt' >/dev/null
    cmp -s shown.txt <("$cli" show "$fleet/Łódź.json") ||
        fail "show into a file did not write UTF-8: $(od -c shown.txt | head -n 3)"
    # A message names the file as typed, in the console too.
    out=$(in_console "$work/wide" 'veskal-cli.exe show "vessels\Ωmissing.json"')
    grep -qF 'Cannot open file "vessels\Ωmissing.json"' <<<"$out" ||
        fail "the message in the console reads:
$out"
    cd - >/dev/null
}

# ---------------------------------------------------------------- installer

# windows_folder <%VARIABLE%>: the folder the variable names in the prefix.
windows_folder() {
    local folder
    folder=$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')
    [[ -n $folder && $folder != "$1" ]] || fail "Wine does not know $1"
    echo "$folder"
}
unix_path() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# registry_values <key>: its values as "name=data" lines; fails when the key
# is not there.
registry_values() {
    wine reg query "$1" 2>/dev/null | tr -d '\r' |
        sed -n 's/^    \([^ ].*[^ ]\)    REG_[A-Z_]*    \(.*\)$/\1=\2/p; s/^    \([^ ].*[^ ]\)    REG_[A-Z_]*$/\1=/p'
    [ "${PIPESTATUS[0]}" -eq 0 ]
}
expect_value() { # <values> <name> <data>
    grep -qxF "$2=$3" <<<"$1" || fail "the uninstall entry's $2 is not \"$3\":
$1"
}

# file_list <folder>: the files in it, as paths relative to it, sorted.
file_list() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort); }

run_install() {
    local setup=$1 version=$4 publisher=$5 zip_folder=$6
    pty_radio=$2
    local shortcut_fields=$3
    [ -f "$setup" ] || fail "$setup was not built"
    [ -d "$zip_folder" ] || fail "$zip_folder was not made"
    need_tools scripts/deps winepath
    start_display
    make_prefix

    # COM7 leads to a stand-in radio; COM1 and COM2 to nothing.
    start_radio com7
    map_ports COM1=/nonexistent/veskal-com1 COM2=/nonexistent/veskal-com2 \
        COM7="$(radio_device com7)"

    # The user's PATH before: two folders of other programs.
    local path_before='C:\keep\one;C:\keep two'
    wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$path_before" /f >/dev/null 2>&1 ||
        fail "the user's PATH cannot be set"

    local status=0
    wine "$setup" /S /COM1=COM7 >"$work/setup.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "the installer ended with status $status: $(cat "$work/setup.log")"

    # Where a per-user installation belongs, and what it holds: the zip's
    # files and the uninstaller.
    local folder installed shortcut
    folder="$(windows_folder '%LOCALAPPDATA%')\Programs\Veskal"
    installed=$(unix_path "$folder")
    [ -f "$installed/Veskal.exe" ] || fail "nothing was installed into $folder"
    diff <(file_list "$installed") <({ file_list "$zip_folder"; echo Uninstall.exe; } |
        LC_ALL=C sort) >"$work/files.diff" ||
        fail "the installed files differ from the zip's (< installed, > zip):
$(cat "$work/files.diff")"
    cmp -s "$installed/Veskal.exe" "$zip_folder/Veskal.exe" ||
        fail "the installed Veskal.exe is not the zip's"

    # The folder is on the user's PATH, after what was there, and a new
    # command prompt finds veskal-cli by it.
    user_path() { registry_values 'HKCU\Environment' | sed -n 's/^Path=//p'; }
    [ "$(user_path)" = "$path_before;$folder" ] ||
        fail "the user's PATH after installing is '$(user_path)', not '$path_before;$folder'"
    wineserver -k 2>/dev/null || true
    local found
    found=$(cd "$work" && wine cmd /c 'veskal-cli --version' 2>/dev/null | tr -d '\r' | head -n 1)
    [[ "$found" == "veskal-cli "* ]] || fail "a new command prompt does not find veskal-cli: '$found'"

    # The user's own Start menu holds the shortcut.
    shortcut="$(unix_path "$(windows_folder '%APPDATA%')")/Microsoft/Windows/Start Menu/Programs/Veskal Radio.lnk"
    [ -f "$shortcut" ] || fail "no shortcut in the user's Start menu"
    local fields target arguments start_folder
    fields=$("$shortcut_fields" "$shortcut") || fail "the shortcut cannot be read"
    target=$(sed -n 's/^target: //p' <<<"$fields")
    arguments=$(sed -n 's/^arguments: //p' <<<"$fields")
    start_folder=$(sed -n 's/^working folder: //p' <<<"$fields")
    [ "$target" = "$folder\Veskal.exe" ] || fail "the shortcut leads to '$target'"
    [ "$arguments" = "--com1 COM7" ] || fail "the shortcut starts it with '$arguments'"
    [ "$start_folder" = "$folder" ] || fail "the shortcut starts it in '$start_folder'"
    # And the fleet window's, the same program with --fleet.
    local fleet_shortcut fleet_fields
    fleet_shortcut="${shortcut%/*}/Veskal Fleet.lnk"
    [ -f "$fleet_shortcut" ] || fail "no Veskal Fleet shortcut in the user's Start menu"
    fleet_fields=$("$shortcut_fields" "$fleet_shortcut") || fail "the fleet shortcut cannot be read"
    [ "$(sed -n 's/^target: //p' <<<"$fleet_fields")" = "$folder\Veskal.exe" ] ||
        fail "the fleet shortcut leads to '$(sed -n 's/^target: //p' <<<"$fleet_fields")'"
    [ "$(sed -n 's/^arguments: //p' <<<"$fleet_fields")" = "--fleet" ] ||
        fail "the fleet shortcut starts it with '$(sed -n 's/^arguments: //p' <<<"$fleet_fields")'"

    # The uninstall entry, the current user's.
    local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Veskal' values
    values=$(registry_values "$key") || fail "no uninstall entry $key"
    expect_value "$values" DisplayName "Veskal Radio"
    expect_value "$values" DisplayVersion "$version"
    expect_value "$values" Publisher "$publisher"
    expect_value "$values" DisplayIcon "$folder\Veskal.exe,0"
    expect_value "$values" InstallLocation "$folder"
    expect_value "$values" UninstallString "\"$folder\Uninstall.exe\""
    expect_value "$values" QuietUninstallString "\"$folder\Uninstall.exe\" /S"
    local size kib
    size=$(sed -n 's/^EstimatedSize=//p' <<<"$values")
    kib=$(du -sk --apparent-size "$installed" | cut -f1)
    { [ -n "$size" ] && ((size >= kib * 9 / 10 && size <= kib * 11 / 10)); } ||
        fail "the uninstall entry's EstimatedSize ($size) is not the installed ${kib} KiB"

    # The program as the shortcut starts it: its COM1 leads to COM7.
    program=$target
    elsewhere=$(unix_path "$start_folder")
    local options
    read -r -a options <<<"$arguments"
    start_program "${options[@]}"
    type_edits
    local image
    image=$(edited_image)
    click "$SEND_AT"
    wait_until 10 frame_on com7 || fail "no frame arrived on COM7 (got: $(hex_of "$work/com7.bin"))"
    sleep 0.3
    expect_bytes "frame on COM7" "$work/com7.bin" "$(frame_of "$image")"
    close_program
    expect_bytes "Veskal.Dat in the installed folder" "$installed/Veskal.Dat" "$image"

    # The silent uninstaller runs from a copy of itself: the Wine server
    # ends when it has.
    status=0
    wine "$folder\Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "the uninstaller ended with status $status: $(cat "$work/uninstall.log")"
    timeout 60 wineserver -w || fail "the uninstaller did not end"
    [ "$(file_list "$installed")" = Veskal.Dat ] ||
        fail "the uninstaller left more than Veskal.Dat: $(file_list "$installed")"
    expect_bytes "Veskal.Dat after uninstalling" "$installed/Veskal.Dat" "$image"
    [ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
    [ ! -e "$fleet_shortcut" ] || fail "the uninstaller left the fleet shortcut"
    ! registry_values "$key" >/dev/null || fail "the uninstaller left the uninstall entry"
    [ "$(user_path)" = "$path_before" ] ||
        fail "the user's PATH after uninstalling is '$(user_path)', not '$path_before'"

    # Installed again with /NOPATH, the PATH stays as it is, and so it does
    # at the uninstall. /COM1=auto, in any case, puts --com1 auto into the
    # shortcut: the USB cable, whatever number Windows gives it.
    wine "$setup" /S /NOPATH /COM1=Auto >"$work/setup.log" 2>&1 ||
        fail "the installer with /NOPATH /COM1=Auto failed: $(cat "$work/setup.log")"
    [ "$(user_path)" = "$path_before" ] || fail "/NOPATH changed the user's PATH: '$(user_path)'"
    fields=$("$shortcut_fields" "$shortcut") || fail "the shortcut of /COM1=Auto cannot be read"
    arguments=$(sed -n 's/^arguments: //p' <<<"$fields")
    [ "$arguments" = "--com1 auto" ] || fail "/COM1=Auto starts the shortcut with '$arguments'"
    # A port that is neither auto nor COMn is refused, and nothing installed.
    status=0
    wine "$setup" /S /COM1=autom >"$work/setup.log" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "the installer took /COM1=autom"
    wine "$folder\Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the second uninstall failed"
    timeout 60 wineserver -w || fail "the uninstaller did not end"
    [ "$(user_path)" = "$path_before" ] || fail "the second uninstall changed the PATH: '$(user_path)'"

    # Installed by hand, each page taken as it comes with Enter: the serial
    # port page's first choice is auto, which the shortcut gets. The finish
    # page's "Start Veskal Radio" is unticked.
    (exec timeout 120 wine "$setup" >"$work/setup.log" 2>&1) &
    local setup_pid=$!
    pids+=("$setup_pid")
    wait_until 30 has_window '^Veskal Radio Setup$' || fail "the installer's window did not appear"
    xdotool windowfocus --sync "$(visible_window '^Veskal Radio Setup$')"
    key Return # the welcome page
    key Return # the license
    key Return # the serial port page as it opens
    key Return # the components: Install
    wait_until 60 test -f "$shortcut" || fail "installing by hand made no shortcut"
    sleep 2 # the finish page
    key space Return
    wait_until 30 process_ended "$setup_pid" || fail "the installer did not end on Finish"
    fields=$("$shortcut_fields" "$shortcut") || fail "the hand-made shortcut cannot be read"
    arguments=$(sed -n 's/^arguments: //p' <<<"$fields")
    [ "$arguments" = "--com1 auto" ] || fail "the serial port page's first choice gave '$arguments'"
    no_window '^Veskal Radio$' || fail "the finish page started the program"
    wine "$folder\Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the last uninstall failed"
    timeout 60 wineserver -w || fail "the uninstaller did not end"
    [ ! -e "$shortcut" ] || fail "the last uninstall left the shortcut"
}

# expect_box <status> <shot> <arguments...>: Veskal.exe, started through
# Wine's start, which gives a window program no console (as Explorer or a
# shortcut does), shows a box captioned "Veskal"; Enter closes it and the
# program ends with the status.
expect_box() {
    local want=$1 shot=$2 status=0 box
    shift 2
    (cd "$app" && exec timeout 60 wine start /wait Veskal.exe "$@" >"$work/veskal.log" 2>&1) &
    app_pid=$!
    pids+=("$app_pid")
    wait_until 30 has_window '^Veskal$' ||
        fail "no box captioned 'Veskal' for $*: $(tail -n 5 "$work/veskal.log")"
    box=$(visible_window '^Veskal$')
    import -window "$box" -strip "$shots/$shot.png" 2>/dev/null || true
    xdotool windowfocus --sync "$box"
    key Return
    wait "$app_pid" || status=$?
    [ "$status" -eq "$want" ] || fail "Veskal.exe $* ended with status $status, not $want"
    [ ! -s "$work/veskal.log" ] || fail "Veskal.exe $* printed: $(cat "$work/veskal.log")"
}

run_boxes() {
    local veskal=$1
    shots=$2
    [ -f "$veskal" ] || fail "$veskal was not built"
    need_tools scripts/deps xdotool import
    start_display
    make_prefix
    app="$work/app"
    mkdir -p "$app" "$shots"
    cp "$veskal" "$app/Veskal.exe"
    expect_box 0 windows_version_box --version
    expect_box 2 windows_mistyped_box --com COM7
    [ ! -e "$app/Veskal.Dat" ] || fail "a run without a window wrote Veskal.Dat"
}

case "$mode" in
unit) run_unit "$@" ;;
boxes) run_boxes "$@" ;;
send) run_send "$@" ;;
fleet) run_fleet "$@" ;;
cli) run_cli "$@" ;;
round) run_round "$@" ;;
install) run_install "$@" ;;
*) fail "no such mode" ;;
esac
echo "PASSED: $mode $(basename "$1")"
