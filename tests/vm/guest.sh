# shellcheck shell=bash
# What the guest's shell runs for the rig: the program on Xvfb, driven with real clicks and key
# presses as tests/test_e2e.sh drives it, and its fields read back through the clipboard. The
# rig sources this file once into the guest's shell; its variables then live from one scenario
# to the next. Needs RECEPCION_SOURCE, RECEPCION_PROGRAM and work (a folder the host reads too).
# The helpers are called by name from the host, which shellcheck does not follow.
# shellcheck disable=SC2034,SC2154,SC2317

# shellcheck source-path=SCRIPTDIR/..
source "$RECEPCION_SOURCE/tests/scriptlib.sh"
program=$RECEPCION_PROGRAM
shots=$work
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"

# The receive fields and the option lists, by the centres of their boxes in the window (in
# pixels from the layout's twips: 15 to a pixel).
declare -A FIELD_Y=([Decimal]=33 [Hexadecimal]=57 [Binario]=81 [Octal]=105 [Ascii]=129)
readonly FIELD_X=116
declare -A LIST_Y=([Com]=34 [Velocidad]=58 [Paridad]=82 [Datos]=106 [Parada]=130)
readonly LIST_X=361 LIST_ARROW_X=401

# start_program NAME DEVICE: the program with port 1 at DEVICE, always named: the guest's ttyS0
# is its console. Its output goes to $work/NAME.out and .err. Sets $window to its window.
start_program() {
    local name=$1 device=$2
    DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime RECEPCION_COM1=$device \
        "$program" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
    program_pid=$!
    started+=("$program_pid")
    program_name=$name
    main_window=
    if find_window 60; then
        main_window=$window
        echo "window $window"
    else
        echo "no window: $(cat "$work/$name.err")"
        return 1
    fi
}

# to_main: the next key presses and clicks go to the program's main window.
to_main() {
    window=$main_window
    DISPLAY=$display xdotool windowfocus --sync "$window" 2>/dev/null || true
}

keys() {
    DISPLAY=$display xdotool key --clearmodifiers "$@"
}

clipboard_base64() {
    DISPLAY=$display xclip -o -selection clipboard 2>/dev/null | base64 -w0
}

clipboard_is() {
    [[ $(clipboard_base64) == "$1" ]]
}

# clipboard_after COMMAND...: runs COMMAND, which copies something, and prints what the
# clipboard then holds, in base64 (the text may hold any character, NUL too); nothing if nothing
# was copied within 3 s.
clipboard_after() {
    local sentinel=recepcion-rig-nothing-copied-$RANDOM$RANDOM
    local encoded
    encoded=$(printf %s "$sentinel" | base64 -w0)
    printf %s "$sentinel" | DISPLAY=$display timeout 10 xclip -selection clipboard -loops 1 -quiet \
        >/dev/null 2>&1 &
    local holder=$!
    # xclip takes the selection before it serves it; wait until it does. Read in base64 all
    # along: the clipboard may still hold a NUL byte from the last field.
    wait_for 3 clipboard_is "$encoded"
    "$@"
    local deadline=$((SECONDS + 3)) got=
    while ((SECONDS < deadline)); do
        got=$(clipboard_base64)
        [[ $got != "$encoded" ]] && break
        got=
        sleep 0.05
    done
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    echo "$got"
}

copy_at() {
    click "$1" "$2"
    keys ctrl+a ctrl+c
}

# field NAME: the text of a receive field, as base64 (the text may hold any character).
field() {
    to_main
    clipboard_after copy_at "$FIELD_X" "${FIELD_Y[$1]}"
}

# list_text NAME: what an option list shows.
list_text() {
    to_main
    clipboard_after copy_at "$LIST_X" "${LIST_Y[$1]}" | base64 -d
    echo
}

# choose NAME TEXT: types TEXT into an option list and presses Return, as a person changes it.
choose() {
    to_main
    click "$LIST_X" "${LIST_Y[$1]}"
    keys ctrl+a
    DISPLAY=$display xdotool type --delay 20 "$2"
    keys Return
}

press_recibir() {
    to_main
    click "$RECIBIR_X" "$RECIBIR_Y"
}

press_salir() {
    to_main
    click "$SALIR_X" "$SALIR_Y"
}

# answer_message SECONDS: waits for a message box of the program and answers it with Return, as
# its Aceptar; status 1 when none shows within SECONDS. What it says is on the program's standard
# error, where the program writes each message it shows.
answer_message() {
    if ! find_window "${1:-20}" "$main_window"; then
        return 1
    fi
    DISPLAY=$display xdotool windowfocus --sync "$window" 2>/dev/null || true
    keys Return
    wait_for 10 bash -c "! DISPLAY=$display xdotool search --onlyvisible --pid $program_pid 2>/dev/null | grep -qvx $main_window"
}

# messages_on_screen: how many windows of the program other than its main window are visible.
messages_on_screen() {
    DISPLAY=$display xdotool search --all --onlyvisible --pid "$program_pid" 2>/dev/null \
        | grep -cvx "$main_window"
}

# list_entries: every entry of the Com list, one a line, read from its open popup row by row
# (the popup copies its current row on ctrl+c) without choosing any; the popup is closed again.
list_entries() {
    to_main
    click "$LIST_ARROW_X" "${LIST_Y[Com]}"
    sleep 0.5
    keys Home
    local previous="" entry rows=0
    while ((rows < 40)); do
        entry=$(clipboard_after keys ctrl+c | base64 -d)
        [[ -n $entry && $entry == "$previous" ]] && break
        echo "$entry"
        previous=$entry
        keys Down
        rows=$((rows + 1))
    done
    keys Escape
}

# choose_entry TEXT: opens the Com list and picks the entry TEXT from its popup.
choose_entry() {
    to_main
    click "$LIST_ARROW_X" "${LIST_Y[Com]}"
    sleep 0.5
    keys Home
    local previous="" entry rows=0
    while ((rows < 40)); do
        entry=$(clipboard_after keys ctrl+c | base64 -d)
        if [[ $entry == "$1" ]]; then
            keys Return
            return 0
        fi
        [[ -n $entry && $entry == "$previous" ]] && break
        previous=$entry
        keys Down
        rows=$((rows + 1))
    done
    keys Escape
    return 1
}

# cpu_ticks: the program's processor time so far, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$program_pid/stat"
}

# end_program: Salir, or a kill when that does not end it; prints the exit status.
end_program() {
    if is_running "$program_pid"; then
        press_salir
        wait_exit 20 || true
    else
        wait_exit 1 || true
    fi
    echo "status ${status:-killed}"
}

# watch_opens: starts watching every /dev/ttyS* for opens, into $work/opens.log.
watch_opens() {
    /usr/bin/python3 "$RECEPCION_SOURCE/tests/vm/watchopens.py" /dev/ttyS* >"$work/opens.log" 2>&1 &
    watcher_pid=$!
    started+=("$watcher_pid")
    wait_for 10 grep -q '^watching' "$work/opens.log"
}

# opens_seen: the opens seen so far, one a line.
opens_seen() {
    grep '^opened' "$work/opens.log"
}

device_present() {
    [[ -e $1 ]]
}

# start_query NAME DEVICE OPTION...: the query mode on DEVICE in the background, its output in
# $work/NAME.out and .err; $program_pid is its PID.
start_query() {
    local name=$1 device=$2
    shift 2
    RECEPCION_COM1=$device "$program" --consultar "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
    program_pid=$!
    started+=("$program_pid")
    program_name=$name
}

# uart_lines LINE: the 8250 driver's line for ttyS<LINE> in /proc/tty/driver/serial, which ends
# with the modem lines that TIOCMGET gives ("RTS|DTR"). TIOCMGET itself needs the device open,
# and every open of a tty raises DTR and RTS.
uart_lines() {
    grep "^$1: " /proc/tty/driver/serial
}

# lines_while_running LINE: while the program runs, reads the lines of ttyS<LINE> and prints the
# last reading with DTR up, taken while the program held the port open; the kernel drops DTR
# and RTS together when the port closes.
lines_while_running() {
    local now last=
    while is_running "$program_pid"; do
        now=$(uart_lines "$1")
        [[ $now == *DTR* ]] && last=$now
        sleep 0.02
    done
    echo "lines: ${last:-none with DTR}"
}

# leave_mark_parity DEVICE: the line as another program may leave it, in mark parity; prints
# stty's view of its parity flags.
leave_mark_parity() {
    /usr/bin/stty -F "$1" 9600 cs8 parenb parodd cmspar && parity_flags "$1"
}

# parity_flags DEVICE: the parity flags of the line as termios holds them ("parenb -parodd
# -cmspar").
parity_flags() {
    /usr/bin/stty -F "$1" -a | tr ' ' '\n' | grep -xE -- '-?(parenb|parodd|cmspar)' | tr '\n' ' '
    echo
}
