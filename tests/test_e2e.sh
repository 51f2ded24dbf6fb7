#!/usr/bin/env bash
# End to end: the built program on a real X server (Xvfb, no window manager), driven with real
# mouse clicks and key presses, against the device simulator on a pseudo-terminal.
#   1. Recibir sends FE 18 and the window shows the reply 41 42; Salir ends with status 0 and
#      frees the port.
#   2. A port that does not exist: a Spanish message on stderr and in a box, status 1.
#   3. The device vanishes after one answer, FF 01 80: the window shows it, a message, no core
#      left spinning, status 1.
#   4. Qt's own option -title, its value after '=', reaches Qt: the window bears that title.
#   5. Port 1 across the network, rfc2217://127.0.0.1:PORT, through Debian's ser2net serving the
#      simulator's pseudo-terminal: the notice that ser2net answers no DTR, Recibir's reply in
#      every field, and a speed typed into the panel reaching the device's line; then the same
#      exchange over socket://. Without ser2net these say so and are left out, except under
#      CI=true, where that is a failure.
# What the window shows is read from outside, as a screen reader reads it (AT-SPI), on a session
# bus of the script's own: the script runs itself again under dbus-run-session.
# Needs RECEPCION_PROGRAM and RECEPCION_SIMULATOR (ctest sets them).
# The scenarios, the polled conditions and the clean-up are called by name, through a loop, a
# helper or a trap, which shellcheck does not follow.
# shellcheck disable=SC2317
set -uo pipefail

program=${RECEPCION_PROGRAM:?RECEPCION_PROGRAM must name the built recepcion-serial}
simulator=${RECEPCION_SIMULATOR:?RECEPCION_SIMULATOR must name the built recepcion-sim}

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"
# shellcheck source-path=SCRIPTDIR/..
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/ser2netconfig.sh"

here=$(dirname "${BASH_SOURCE[0]}")
# The session's accessibility bus puts its socket in XDG_RUNTIME_DIR, and without one at
# ~/.cache/at-spi/bus, one path for every session of the user: another test's session beside
# this one would take it over, and remove it as it ends. So the session gets the folder that the
# program gets.
if [[ -z ${RECEPCION_E2E_BUS:-} ]]; then
    need_tools dbus-run-session:dbus
    work=$(mktemp -d "${TMPDIR:-/tmp}/recepcion-e2e.XXXXXX")
    mkdir -m 700 "$work/runtime"
    RECEPCION_E2E_BUS=$$ RECEPCION_E2E_WORK=$work XDG_RUNTIME_DIR=$work/runtime \
        exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi

work=${RECEPCION_E2E_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/recepcion-e2e.XXXXXX")}
shots=$work
trap leave_work EXIT
trap 'echo "interrupted"; exit 1' INT TERM HUP

# Where the Velocidad list's field (Combo1, 64,40 73x21 inside Frame2 at 272,8) is typed into.
readonly SPEED_X=366 SPEED_Y=58

# start_program NAME PORT [ARGUMENTS...]: the program with port 1 at PORT, its output in
# $work/NAME.err/.out.
start_program() {
    local name=$1 port=$2
    shift 2
    DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 RECEPCION_COM1=$port \
        "$program" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
    program_pid=$!
    started+=("$program_pid")
}

# Focus is given by hand because no window manager does it here; then a real key press.
press_return_on() {
    DISPLAY=$display xdotool windowfocus "$1" key Return
}

log_has() {
    grep -qxF "$2" "$1" 2>/dev/null
}

# read_fields: the receive fields of the running program, as a screen reader reads them: one
# "NAME<tab>TEXT" line each, characters other than printable ASCII as \uXXXX.
read_fields() {
    /usr/bin/python3 "$here/readfields.py" "$program_pid" Decimal Hexadecimal Binario Octal Ascii \
        2>"$work/readfields.err"
}

# fields_show DECIMAL HEXADECIMAL BINARY OCTAL ASCII: whether the fields read so right now.
fields_show() {
    local expected
    expected=$(printf 'Decimal\t%s\nHexadecimal\t%s\nBinario\t%s\nOctal\t%s\nAscii\t%s' "$@")
    [[ $(read_fields) == "$expected" ]]
}

# check_fields WHAT DECIMAL HEXADECIMAL BINARY OCTAL ASCII: the fields come to read so within 10 s.
check_fields() {
    local what=$1
    shift
    if wait_for 10 fields_show "$@"; then
        pass "$what: the window shows $*"
    else
        fail "$what: the window does not show $*; a screen reader reads:" \
            "$(read_fields | tr '\t\n' '= ') $(cat "$work/readfields.err")"
    fi
}

check_exit() {
    local expected=$1 what=$2
    if ! wait_exit 10; then
        fail "$what: the program was still running 10 s later (killed it)"
    elif [[ $status == "$expected" ]]; then
        pass "$what: exit status $expected"
    else
        fail "$what: exit status $status, expected $expected"
    fi
}

# check_lock_released WHAT LOCK: no lock file LOCK of the program's own is left. Once a simulated
# device is gone its pseudo-terminal's number is free again, and a test running beside this one
# may open that terminal and lock it under the same name for a moment; the program's own lock
# names its process on the first line, as Qt writes it.
check_lock_released() {
    local what=$1 lock=$2 left file
    left=$(for file in $(lock_files "$lock"); do
        [[ $(head -n 1 "$file" 2>/dev/null) == "$program_pid" ]] && echo "$file"
    done | xargs)
    if [[ -z $left ]]; then
        pass "$what: no lock file $lock left behind"
    else
        fail "$what: lock file left behind: $left"
    fi
}

receive_and_quit() {
    local what="receive and quit"
    start_simulator com1 || return
    start_program receive "$work/com1"
    if ! find_window 20; then
        fail "$what: no window named '$WINDOW_NAME' within 20 s: $(cat "$work/receive.err")"
        return
    fi
    pass "$what: the window is on screen"

    local lock
    lock=$(lock_name "$work/com1")
    if [[ -n $(lock_files "$lock") ]]; then
        pass "$what: the open port holds its lock $lock"
    else
        fail "$what: no lock file $lock while the port is open (locks: $(ls /run/lock))"
    fi

    if fields_show "" "" "" "" ""; then
        pass "$what: the fields start empty"
    else
        fail "$what: before Recibir a screen reader reads: $(read_fields | tr '\t\n' '= ')" \
            "$(cat "$work/readfields.err")"
    fi

    click "$RECIBIR_X" "$RECIBIR_Y"
    if wait_for 10 received_is "$work/com1.log" "FE 18"; then
        pass "$what: Recibir sent FE 18"
    else
        fail "$what: the simulator got no FE 18 within 10 s; it got: '$(received "$work/com1.log")'"
        return
    fi
    if wait_for 10 log_has "$work/com1.log" "tx: 41 42"; then
        pass "$what: the simulator answered 41 42"
    else
        fail "$what: the simulator did not answer: $(cat "$work/com1.log")"
    fi
    check_fields "$what" 65 41 01000001 101 AB

    click "$SALIR_X" "$SALIR_Y"
    check_exit 0 "$what"
    check_lock_released "$what" "$lock"

    local got
    got=$(received "$work/com1.log")
    if [[ $got == "FE 18" ]]; then
        pass "$what: the device received exactly FE 18, once"
    else
        fail "$what: the device received '$got', expected 'FE 18'"
    fi
}

missing_device() {
    local what="missing device"
    start_program missing /dev/recepcion-no-such-device-$$
    if ! find_window 20; then
        fail "$what: no message box within 20 s (stderr: $(cat "$work/missing.err"))"
        return
    fi
    local count
    count=$(DISPLAY=$display xdotool search --all --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l)
    if [[ $count == 1 ]]; then
        pass "$what: only the message box is on screen, no main window"
    else
        fail "$what: $count windows of the program on screen, expected only the message box"
    fi

    local err
    err=$(cat "$work/missing.err")
    if [[ $err == *"no existe"* && $err == *RECEPCION_COM1* ]]; then
        pass "$what: stderr says the device does not exist and names RECEPCION_COM1"
    else
        fail "$what: stderr lacks 'no existe' or 'RECEPCION_COM1': $err"
    fi

    press_return_on "$window"
    check_exit 1 "$what"
}

device_vanishes() {
    local what="device vanishes"
    start_simulator com3 --close-after 1 --reply "FF 01 80" || return
    start_program vanish "$work/com3"
    if ! find_window 20; then
        fail "$what: no window named '$WINDOW_NAME' within 20 s: $(cat "$work/vanish.err")"
        return
    fi
    local main=$window lock
    lock=$(lock_name "$work/com3")

    click "$RECIBIR_X" "$RECIBIR_Y"
    if ! wait_for 10 log_has "$work/com3.log" "closed"; then
        fail "$what: the simulator did not close the line: $(cat "$work/com3.log")"
        return
    fi
    if ! find_window 20 "$main"; then
        fail "$what: no message box within 20 s (stderr: $(cat "$work/vanish.err"))"
        return
    fi
    pass "$what: a message box is on screen"
    # The reply that came before the line closed stays in the window: a control character and
    # the euro sign of Windows-1252 among it. (Not a NUL: AT-SPI carries text as D-Bus strings,
    # which end at one.)
    check_fields "$what" 255 FF 11111111 377 '\u00FF\u0001\u20AC'

    # The port is closed at the first fault, before the message is read: a port left open on a
    # vanished device keeps raising errors and spins a core.
    if ! is_running "$program_pid"; then
        fail "$what: the program ended before the message box was answered"
        return
    fi
    check_lock_released "$what, while the message waits" "$lock"

    local err
    err=$(cat "$work/vanish.err")
    if [[ $err == *"Se perdió la comunicación"* ]]; then
        pass "$what: stderr says the communication was lost"
    else
        fail "$what: stderr lacks 'Se perdió la comunicación': $err"
    fi

    press_return_on "$window"
    check_exit 1 "$what"
    check_lock_released "$what" "$lock"
}

# Qt's options are Qt's: -title names the first window on X11, in place of the program's title.
qt_title() {
    local what="Qt's -title" title="Banco 3"
    start_simulator com4 || return
    start_program title "$work/com4" "-title=$title"
    local deadline=$((SECONDS + 20)) found=
    while [[ -z $found ]] && ((SECONDS < deadline)) && is_running "$program_pid"; do
        found=$(DISPLAY=$display xdotool search --onlyvisible --pid "$program_pid" --name "^$title\$" 2>/dev/null)
        sleep 0.05
    done
    if [[ -n $found ]]; then
        pass "$what: the window is named '$title'"
    else
        fail "$what: no window named '$title' within 20 s: $(cat "$work/title.err")"
    fi
}

# start_ser2net KIND DEVICE: Debian's ser2net serving DEVICE at 9600 8N1 on a free port of
# 127.0.0.1, KIND being telnet (RFC 2217) or raw (ser2net_config), from a configuration of the
# script's own; sets $server_pid and $server_port once the port listens, false when it does not
# in 10 s.
start_ser2net() {
    free_ports 1 >"$work/ser2net.port"
    server_port=$(<"$work/ser2net.port")
    ser2net_config "device:$1:$server_port:$2" >"$work/ser2net.yaml" || return
    ser2net -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.out" 2>&1 &
    server_pid=$!
    started+=("$server_pid")
    if ! wait_for 10 listening "$server_port"; then
        fail "ser2net did not listen on 127.0.0.1:$server_port within 10 s: $(cat "$work/ser2net.out")"
        return 1
    fi
}

# have_ser2net WHAT: whether ser2net is there; a skip, or under CI=true a failure, when not.
have_ser2net() {
    command -v ser2net >/dev/null && return 0
    if [[ ${CI:-} == true ]]; then
        fail "$1: ser2net is missing: install the Debian package ser2net (scripts/install-deps.sh)"
    else
        echo "SKIP: $1: ser2net is missing: install the Debian package ser2net (scripts/install-deps.sh)"
    fi
    return 1
}

# window_gone ID: whether the program's window ID is no longer on screen.
window_gone() {
    ! DISPLAY=$display xdotool search --all --onlyvisible --pid "$program_pid" --name "$WINDOW_NAME" \
        2>/dev/null | grep -qx "$1"
}

# network_exchange WHAT NAME: the window with port 1 at the network line NAME shows Recibir's
# reply in every field; leaves $window at the main window.
network_exchange() {
    local what=$1 name=$2 log=$work/$3.log
    start_program "$3" "$name"
    if ! find_window 20; then
        fail "$what: no window named '$WINDOW_NAME' within 20 s: $(cat "$work/$3.err")"
        return 1
    fi
    local main=$window
    if [[ $name == rfc2217://* ]]; then
        # ser2net never answers DTR on a pseudo-terminal: the line opens with a notice, in a box
        # that holds the window's input until it is answered.
        if ! find_window 20 "$main"; then
            fail "$what: no notice within 20 s (stderr: $(cat "$work/$3.err"))"
            return 1
        fi
        if grep -q "DTR" "$work/$3.err"; then
            pass "$what: the line opened with the notice that the server answers no DTR"
        else
            fail "$what: a box, but stderr lacks the DTR notice: $(cat "$work/$3.err")"
        fi
        press_return_on "$window"
        if ! wait_for 10 window_gone "$window"; then
            fail "$what: the notice was still on screen 10 s after Return"
            return 1
        fi
        window=$main
    fi

    click "$RECIBIR_X" "$RECIBIR_Y"
    if wait_for 10 received_is "$log" "FE 18"; then
        pass "$what: Recibir sent FE 18 across the network"
    else
        fail "$what: the device got no FE 18 within 10 s; it got: '$(received "$log")'" \
            "(stderr: $(cat "$work/$3.err"))"
        return 1
    fi
    check_fields "$what" 65 41 01000001 101 AB
}

over_rfc2217() {
    local what="rfc2217://"
    have_ser2net "$what" || return
    start_simulator netr --settings || return
    start_ser2net telnet "${device_targets[$work/netr]}" || return
    network_exchange "$what" "rfc2217://127.0.0.1:$server_port" netr || return

    # A speed typed into the panel, as a person does: click the field, select what it holds,
    # type, Enter.
    click "$SPEED_X" "$SPEED_Y"
    DISPLAY=$display xdotool windowfocus "$window" key ctrl+a type 19200
    DISPLAY=$display xdotool windowfocus "$window" key Return
    if wait_for 10 log_has "$work/netr.log" "settings: 19200 8N1"; then
        pass "$what: 19200 chosen in the panel reached the device's line"
    else
        fail "$what: the device's line did not come to 19200 8N1 within 10 s:" \
            "$(grep '^settings: ' "$work/netr.log" | tr '\n' ' ') (stderr: $(cat "$work/netr.err"))"
    fi

    click "$SALIR_X" "$SALIR_Y"
    check_exit 0 "$what"
}

over_socket() {
    local what="socket://"
    have_ser2net "$what" || return
    start_simulator nets || return
    start_ser2net raw "${device_targets[$work/nets]}" || return
    network_exchange "$what" "socket://127.0.0.1:$server_port" nets || return
    click "$SALIR_X" "$SALIR_Y"
    check_exit 0 "$what"
}

need_tools Xvfb:xvfb xdpyinfo:x11-utils xdotool:xdotool import:imagemagick dbus-send:dbus
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    fail "/usr/bin/python3 cannot import pyatspi: install python3-pyatspi and at-spi2-core"
    finish
fi
# The accessibility bus must be up before the program starts, which looks for it only then.
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>"$work/a11y.err"; then
    fail "no accessibility bus (at-spi2-core): $(cat "$work/a11y.err")"
    finish
fi

[[ -d $work/runtime ]] || mkdir -m 700 "$work/runtime"
if ! start_xvfb 90 1280x1024x24 15 "$work/xvfb.log"; then
    fail "no X server"
    finish
fi
echo "X server at $display, files in $work"

# Each scenario leaves nothing running for the next one, also when it stopped half way.
for scenario in receive_and_quit missing_device device_vanishes qt_title over_rfc2217 over_socket; do
    program_pid=
    simulator_pid=
    server_pid=
    "$scenario"
    for pid in $program_pid $server_pid $simulator_pid; do
        stop "$pid"
    done
done

finished=true
finish
