#!/usr/bin/env bash
# The built program's standard streams as a script meets them:
#   1. A write that fails is a failure: --help, --version and the query's replies into a full
#      device (/dev/full) or a closed standard output (>&-) end with status 5 and say so on
#      standard error; the query ends at a write that failed, with its port closed and its lock
#      removed, and a warning that cannot be written to standard error ends it too.
#   2. With all three standard streams closed the query still makes every exchange it was asked
#      for, on its own port, and ends with 5; also where /dev/null cannot be opened (a sandbox's
#      minimal /dev), in a private mount namespace.
#   3. A reader that goes away (| head -n 1) ends the query with 5, its lock removed, and not by
#      SIGPIPE.
#   4. A reader that stops reading leaves the query blocked in a write to a full pipe: SIGTERM,
#      SIGINT and SIGHUP still end it at once with 128 + n, its port closed and its lock removed.
#      So does SIGTERM end the window whose message waits to be written to standard error, as
#      the message's Aceptar does, Qt's own messages after it too.
# Needs RECEPCION_PROGRAM and RECEPCION_SIMULATOR (ctest sets them).
# The clean-up is called through a trap, which shellcheck does not follow.
# shellcheck disable=SC2317
set -uo pipefail

program=${RECEPCION_PROGRAM:?RECEPCION_PROGRAM must name the built recepcion-serial}
simulator=${RECEPCION_SIMULATOR:?RECEPCION_SIMULATOR must name the built recepcion-sim}

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/recepcion-streams.XXXXXX")
trap leave_work EXIT
trap 'echo "interrupted"; exit 1' INT TERM HUP

# Port 1 names a device that does not exist unless a case names its own.
export RECEPCION_COM1=$work/no-such-device
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

readonly WRITE_FAILED=5
readonly SAID="no se pudo escribir en la salida estándar"

# run_with REDIRECTIONS ARGS...: the program with ARGS and these redirections of its own (such as
# '>&-' or '>/dev/full 2>FILE'), at most 20 s; sets $status.
run_with() {
    local redirections=$1
    shift
    status=0
    timeout 20 bash -c "exec \"\$0\" \"\$@\" </dev/null $redirections" "$program" "$@" || status=$?
}

# 1a. --help and --version, in both modes, into a full device and into a closed stream.
for words in "--help" "--version" "--consultar --help"; do
    read -ra args <<<"$words"
    for into in ">/dev/full" ">&-"; do
        run_with "$into 2>\"$work/err\"" "${args[@]}"
        err=$(cat "$work/err")
        if [[ $status == "$WRITE_FAILED" && $err == *"$SAID"* ]]; then
            pass "'$words $into': status $WRITE_FAILED, said on stderr: $err"
        else
            fail "'$words $into': status $status (expected $WRITE_FAILED), stderr '$err'"
        fi
    done
done

# exchanges_were WHAT NAME COUNT EXPECTED_STATUS: checks the status of the last run, that the device
# NAME got COUNT requests (every one it got, within 10 s) and that no lock is left for it.
exchanges_were() {
    local what=$1 name=$2 count=$3 expected=$4 requests=() line left i
    for ((i = 0; i < count; i++)); do
        requests+=("FE 18")
    done
    wait_for 10 received_is "$work/$name.log" "${requests[*]}"
    line=$(received "$work/$name.log")
    left=$(lock_files "$(lock_name "$work/$name")" | xargs)
    if [[ $status == "$expected" && $line == "${requests[*]}" && -z $left ]]; then
        pass "$what: status $expected, $count request(s) on the line, no lock left"
    else
        fail "$what: status $status (expected $expected), line '$line' (expected" \
            "'${requests[*]}'), locks '$left', stderr: $(cat "$work/$name.stderr" 2>/dev/null)"
    fi
}

# 1b. The query's replies into a full device end the run at the first, with its port closed.
if start_simulator full; then
    RECEPCION_COM1=$work/full run_with ">/dev/full 2>\"$work/full.stderr\"" --consultar --veces 3
    exchanges_were "--consultar --veces 3 >/dev/full" full 1 "$WRITE_FAILED"
    grep -qF "$SAID" "$work/full.stderr" || fail "--consultar >/dev/full: nothing said on stderr"
    stop "$simulator_pid"
fi

# 1c. A warning that cannot be written ends the run as well: a device that never answers.
if start_simulator silent --silent; then
    RECEPCION_COM1=$work/silent run_with "2>/dev/full" --consultar --veces 3 --espera 100
    exchanges_were "--consultar --veces 3 2>/dev/full, no reply" silent 1 "$WRITE_FAILED"
    stop "$simulator_pid"
fi

# run_without_null REDIRECTIONS ARGS...: as run_with, in a private mount namespace where /dev/null
# is on a mount that allows no devices, so that opening it fails as where there is none.
as_root=()
((EUID == 0)) || as_root=(--map-root-user)
run_without_null() {
    local redirections=$1
    shift
    status=0
    timeout 20 unshare --mount --propagation private "${as_root[@]}" bash -c \
        "mount --bind /dev/null /dev/null && mount -o remount,bind,nodev /dev/null &&
        ! : 2>/dev/null </dev/null && exec \"\$0\" \"\$@\" $redirections" "$program" "$@" ||
        status=$?
}

# 1d and 2. A standard output closed at start loses every line without ending the run; with all
# three closed, the files the program opens must not take their numbers (the report would go
# into the program's own signal pipe and end it as a signal after one request), also when
# there is no /dev/null to put in their place.
for closed in ">&-" "<&- >&- 2>&-" "<&- >&- 2>&- without /dev/null"; do
    if [[ $closed == *without* ]] && ! unshare --mount "${as_root[@]}" -- true 2>/dev/null; then
        echo "SKIP: no /dev/null needs a private mount namespace (unshare(1), root)"
        continue
    fi
    if start_simulator closed; then
        rm -f "$work/closed.stderr"
        redirections=${closed% without*}
        [[ $closed == *"2>&-"* ]] || redirections+=" 2>\"$work/closed.stderr\""
        if [[ $closed == *without* ]]; then
            RECEPCION_COM1=$work/closed run_without_null "$redirections" --consultar --veces 3
        else
            RECEPCION_COM1=$work/closed run_with "$redirections" --consultar --veces 3
        fi
        exchanges_were "--consultar --veces 3 $closed" closed 3 "$WRITE_FAILED"
        if [[ -e $work/closed.stderr ]] &&
            ! grep -qF "$SAID (está cerrada)" "$work/closed.stderr"; then
            fail "--consultar $closed: stderr does not say that standard output is closed:" \
                "$(cat "$work/closed.stderr")"
        fi
        stop "$simulator_pid"
        rm -f "$work/closed.log"
    fi
done

# 3. A reader that reads one line and goes; the interval leaves it time to go before the last
# reply is written.
if start_simulator reader; then
    RECEPCION_COM1=$work/reader timeout 20 "$program" --consultar --veces 5 --intervalo 100 \
        2>"$work/reader.stderr" </dev/null | head -n 1 >"$work/reader.out"
    status=${PIPESTATUS[0]}
    left=$(lock_files "$(lock_name "$work/reader")" | xargs)
    line=$(received "$work/reader.log")
    if [[ $status == "$WRITE_FAILED" && -z $left && $(cat "$work/reader.out") == "Consulta: 1" &&
        $line != "FE 18 FE 18 FE 18 FE 18 FE 18" ]] &&
        grep -qF "$SAID" "$work/reader.stderr"; then
        pass "--consultar --veces 5 | head -n 1: status $WRITE_FAILED, ended before the last" \
            "request ($line), no lock left"
    else
        fail "--consultar --veces 5 | head -n 1: status $status (expected $WRITE_FAILED)," \
            "locks '$left', output '$(cat "$work/reader.out")', line '$line'," \
            "stderr: $(cat "$work/reader.stderr")"
    fi
    stop "$simulator_pid"
fi

# 4. A reader that holds the pipe open and never reads it. Each reply of 2000 bytes is written
# in about 8 KB, so the pipe is full after a few exchanges and the program waits in write().
# env gives SIGINT its default back, which a script's background job starts without.
reply=$(printf '41 %.0s' {1..2000})
writing_to_pipe() {
    [[ $(cat "/proc/$1/wchan" 2>/dev/null) == *pipe_write ]]
}
# idle_reader FIFO: a reader that holds FIFO open and never reads it; sets $reader_pid.
idle_reader() {
    # shellcheck disable=SC2217 # never reading its input is the point
    sleep 600 <"$1" &
    reader_pid=$!
    started+=("$reader_pid")
}
for signal in TERM:143 INT:130 HUP:129; do
    name=stuck-${signal%%:*}
    what="SIG${signal%%:*} while writing into a full pipe"
    start_simulator "$name" --reply "$reply" || continue
    mkfifo "$work/$name.pipe"
    idle_reader "$work/$name.pipe"
    RECEPCION_COM1=$work/$name env --default-signal=INT "$program" --consultar --veces 100000 \
        --bytes 2000 --pausa 1 >"$work/$name.pipe" 2>"$work/$name.stderr" </dev/null &
    program_pid=$!
    started+=("$program_pid")
    if ! wait_for 20 writing_to_pipe "$program_pid"; then
        fail "$what: the program never waited in a write to the pipe: $(cat "$work/$name.stderr")"
    elif [[ -z $(lock_files "$(lock_name "$work/$name")") ]]; then
        fail "$what: no lock file while the port is open"
    else
        kill "-${signal%%:*}" "$program_pid"
        if ! wait_exit 10; then
            fail "$what: still running 10 s after the signal (killed it)"
        else
            left=$(lock_files "$(lock_name "$work/$name")" | xargs)
            if [[ $status == "${signal#*:}" && -z $left ]]; then
                pass "$what: status $status, no lock left"
            else
                fail "$what: status $status (expected ${signal#*:}), locks '$left'," \
                    "stderr: $(cat "$work/$name.stderr")"
            fi
        fi
    fi
    stop "$program_pid"
    stop "$reader_pid"
    stop "$simulator_pid"
done

# The window on Qt's offscreen platform, with a port that cannot be opened, its standard error a
# pipe that is full already: the copy of its message waits in write().
if mkfifo "$work/window.pipe"; then
    what="SIGTERM while the window writes its message into a full pipe"
    idle_reader "$work/window.pipe"
    # Opened here first, this waits until the reader holds the pipe; dd fills it without waiting.
    exec {fill}>"$work/window.pipe"
    # Through dd's standard output, not /dev/fd, which a fresh root may not have.
    dd if=/dev/zero bs=4096 count=1000 oflag=nonblock 2>/dev/null >&"$fill"
    exec {fill}>&-
    QT_QPA_PLATFORM=offscreen "$program" 2>"$work/window.pipe" </dev/null >/dev/null &
    program_pid=$!
    started+=("$program_pid")
    if ! wait_for 20 writing_to_pipe "$program_pid"; then
        fail "$what: the program never waited in a write to the pipe"
    else
        kill -TERM "$program_pid"
        if ! wait_exit 10; then
            fail "$what: still running 10 s after the signal (killed it)"
        elif [[ $status == 1 ]]; then
            pass "$what: status 1, as after the message's Aceptar"
        else
            fail "$what: status $status (expected 1)"
        fi
    fi
    stop "$program_pid"
    stop "$reader_pid"
fi

finished=true
finish
