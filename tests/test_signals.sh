#!/usr/bin/env bash
# The built program on a real X server (Xvfb, no window manager) ends on a real SIGTERM, SIGINT
# or SIGHUP as through its close box: status 0, the port's lock file gone, no process left.
#   1. Each of the three signals, with the window idle and while Recibir waits for a device
#      that never answers.
#   2. A signal while a message is up answers it as Aceptar would: after the lost-bytes warning
#      the program ends with 0; after the message of a lost line, or of a port that cannot be
#      opened, with the 1 that Aceptar gives there.
#   3. Started under nohup, SIGHUP stays ignored, and SIGTERM still ends the program.
#   4. The space bar held on Recibir, a device that never answers: thousands of presses wait,
#      the program stays, and SIGTERM ends it as it does with one.
# Needs RECEPCION_PROGRAM and RECEPCION_SIMULATOR (ctest sets them).
# The scenarios, the polled conditions and the clean-up are called by name, through a loop, a
# helper or a trap, which shellcheck does not follow.
# shellcheck disable=SC2317
set -uo pipefail

program=${RECEPCION_PROGRAM:?RECEPCION_PROGRAM must name the built recepcion-serial}
simulator=${RECEPCION_SIMULATOR:?RECEPCION_SIMULATOR must name the built recepcion-sim}

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/recepcion-signals.XXXXXX")
trap leave_work EXIT
trap 'echo "interrupted"; exit 1' INT TERM HUP

# start_program NAME PORT [LAUNCHER...]: the program with port 1 at PORT, started through
# LAUNCHER, its output in $work/NAME.out and .err. A script's background job starts with SIGINT
# ignored, and the program keeps a signal ignored that was ignored at its start, so env gives
# SIGINT its default back first, as a terminal's own job has it.
start_program() {
    local name=$1 port=$2
    shift 2
    DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime RECEPCION_COM1=$port \
        "$@" env --default-signal=INT "$program" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
    program_pid=$!
    started+=("$program_pid")
}

log_has() {
    grep -qxF "$2" "$1" 2>/dev/null
}

# end_by SIGNAL STATUS WHAT NAME: sends SIGNAL to the program started as NAME and checks that it
# ends with STATUS and leaves no lock file for the device NAME.
end_by() {
    local signal=$1 expected=$2 what=$3 name=$4 lock left
    lock=$(lock_name "$work/$name")
    kill "-$signal" "$program_pid"
    if ! wait_exit 10; then
        fail "$what: still running 10 s after SIG$signal (killed it); stderr: $(cat "$work/$name.err")"
        return
    fi
    left=$(lock_files "$lock" | xargs)
    if [[ $status == "$expected" && -z $left ]]; then
        pass "$what: SIG$signal ended it with status $expected, no lock file left"
    else
        fail "$what: after SIG$signal status $status (expected $expected), lock files '$left'," \
            "stderr: $(cat "$work/$name.err")"
    fi
}

# on_signal SIGNAL MOMENT: the program ends on SIGNAL with the window idle or while Recibir
# waits for a device that never answers.
on_signal() {
    local signal=$1 moment=$2
    local name=${signal,,}-$moment what="SIG$signal, $moment"
    start_simulator "$name" --silent || return
    start_program "$name" "$work/$name"
    if ! find_window 20; then
        fail "$what: no window within 20 s: $(cat "$work/$name.err")"
        return
    fi
    local lock
    lock=$(lock_name "$work/$name")
    if [[ -z $(lock_files "$lock") ]]; then
        fail "$what: no lock file $lock while the port is open"
        return
    fi
    if [[ $moment == waiting ]]; then
        click "$RECIBIR_X" "$RECIBIR_Y"
        if ! wait_for 10 received_is "$work/$name.log" "FE 18"; then
            fail "$what: the device got no FE 18 within 10 s: $(cat "$work/$name.log")"
            return
        fi
    fi
    end_by "$signal" 0 "$what" "$name"
}

each_signal() {
    local signal moment
    for signal in TERM INT HUP; do
        for moment in idle waiting; do
            program_pid=
            simulator_pid=
            on_signal "$signal" "$moment"
            stop "$program_pid"
            stop "$simulator_pid"
        done
    done
}

# The device floods the line beyond the receive buffer; Recibir then shows the reply and warns
# that bytes were lost.
during_lost_bytes_warning() {
    local name=flood what="SIGTERM over the lost-bytes warning"
    start_simulator "$name" --flood 200000 || return
    start_program "$name" "$work/$name"
    if ! find_window 20; then
        fail "$what: no window within 20 s: $(cat "$work/$name.err")"
        return
    fi
    local main=$window
    if ! wait_for 20 log_has "$work/$name.log" "tx: flood 200000 bytes"; then
        fail "$what: the flood did not end within 20 s: $(cat "$work/$name.log")"
        return
    fi
    click "$RECIBIR_X" "$RECIBIR_Y"
    if ! find_window 20 "$main"; then
        fail "$what: no warning within 20 s: $(cat "$work/$name.err")"
        return
    fi
    end_by TERM 0 "$what" "$name"
}

during_lost_line_message() {
    local name=vanish what="SIGTERM over the lost-line message"
    start_simulator "$name" --close-after 1 || return
    start_program "$name" "$work/$name"
    if ! find_window 20; then
        fail "$what: no window within 20 s: $(cat "$work/$name.err")"
        return
    fi
    local main=$window
    click "$RECIBIR_X" "$RECIBIR_Y"
    if ! wait_for 10 log_has "$work/$name.log" "closed" || ! find_window 20 "$main"; then
        fail "$what: no message after the line closed: $(cat "$work/$name.err")"
        return
    fi
    end_by TERM 1 "$what" "$name"
}

during_open_failure_message() {
    local name=missing what="SIGTERM over the open failure's message"
    devices+=("$name")
    start_program "$name" "$work/$name"
    if ! find_window 20; then
        fail "$what: no message within 20 s: $(cat "$work/$name.err")"
        return
    fi
    end_by TERM 1 "$what" "$name"
}

# A signal ignored at start is discarded when sent, so the program's state right after kill
# returns shows whether it was kept ignored.
under_nohup() {
    local name=nohup what="under nohup"
    start_simulator "$name" --silent || return
    start_program "$name" "$work/$name" nohup
    if ! find_window 20; then
        fail "$what: no window within 20 s: $(cat "$work/$name.err")"
        return
    fi
    kill -HUP "$program_pid"
    if is_running "$program_pid" && find_window 1; then
        pass "$what: SIGHUP is ignored, the window stays"
    else
        fail "$what: SIGHUP ended the program or took its window; stderr: $(cat "$work/$name.err")"
        return
    fi
    end_by TERM 0 "$what" "$name"
}

# A held key repeats about 25 times a second; 5,000 repeats are over three minutes of it. The
# program once died after about 2,800, each press waiting inside the one before it until the
# stack ran out. How many repeats become clicks depends on the machine (Qt reads a release and
# press that come together as the key's own repeat, and a slower machine sees more of them
# together; under emulation 2,133 of 5,000 did), so the check counts none: every press that came
# through sent one whole request, in order, before the byte typed and sent after the repeats,
# which shows that the window still answered once they were all handled; and the program lives.
readonly HELD_REPEATS=5000
readonly TEXT6_X=288 TEXT6_Y=188 ENVIAR_X=200 ENVIAR_Y=188

held_key() {
    local name=held what="the space bar held on Recibir" bytes requests
    start_simulator "$name" --silent || return
    start_program "$name" "$work/$name"
    if ! find_window 20; then
        fail "$what: no window within 20 s: $(cat "$work/$name.err")"
        return
    fi
    # The focus starts on Salir; Tab takes it to Recibir.
    DISPLAY=$display xdotool key --window "$window" Tab
    DISPLAY=$display xdotool key --window "$window" --delay 0 --repeat "$HELD_REPEATS" space
    # The X server delivers in order: once Z is on the line, every repeat before it was handled.
    click "$TEXT6_X" "$TEXT6_Y"
    DISPLAY=$display xdotool key --window "$window" Z
    click "$ENVIAR_X" "$ENVIAR_Y"
    if ! wait_for 120 grep -q '5A' "$work/$name.log"; then
        fail "$what: the byte sent after the repeats did not arrive within 120 s;" \
            "stderr: $(cat "$work/$name.err")"
        return
    fi
    bytes=$(received "$work/$name.log")
    requests=$(grep -o 'FE 18' <<<"$bytes" | wc -l)
    if [[ "$bytes " =~ ^(FE\ 18\ )+5A\ $ ]] && is_running "$program_pid" && find_window 1; then
        pass "$what: each of the $requests presses that came through sent its request, in order," \
            "then Enviar its byte; the window stays"
    else
        fail "$what: the device received ${bytes:0:60}...${bytes: -60} (whole requests, then 5A," \
            "expected), running: $(is_running "$program_pid" && echo yes || echo no);" \
            "stderr: $(cat "$work/$name.err")"
        return
    fi
    end_by TERM 0 "$what" "$name"
}

need_tools Xvfb:xvfb xdpyinfo:x11-utils xdotool:xdotool nohup:coreutils

mkdir -m 700 "$work/runtime"
if ! start_xvfb 190 1280x1024x24 15 "$work/xvfb.log"; then
    fail "no X server"
    finish
fi
echo "X server at $display, files in $work"

# Each scenario leaves nothing running for the next one, also when it stopped half way.
for scenario in each_signal during_lost_bytes_warning during_lost_line_message \
    during_open_failure_message under_nohup held_key; do
    program_pid=
    simulator_pid=
    "$scenario"
    for pid in $program_pid $simulator_pid; do
        stop "$pid"
    done
done

finished=true
finish
