# shellcheck shell=bash
# Helpers that the shell tests and the scripts which drive the program under Xvfb share. They
# source this file rather than run it. Its name stays clear of test_*.sh because ctest runs
# every file of that name as a test.
# The variables set here are read by the scripts that source this file, and some helpers read
# the script's own: $work, its folder, and $simulator, the device simulator it runs.
# shellcheck disable=SC2034,SC2154

# Where Command2 (Recibir) and Command1 (Salir) sit inside the window, in pixels: the centres of
# 168,8 89x25 and 168,40 89x25.
readonly RECIBIR_X=212 RECIBIR_Y=20
readonly SALIR_X=212 SALIR_Y=52
readonly WINDOW_NAME="Recepcion Serial"
# Where Qt SerialPort may put its lock file, the first writable one of these on Debian.
LOCK_DIRS=(/run/lock /var/lock /var/tmp /tmp)

passed=0
failed=0
display=     # the X server that start_xvfb started, as :NUMBER
program_pid= # the program that find_window and wait_exit are about
window=      # the window that find_window found
started=()   # every process the script started, ended by id on the way out
devices=()   # every simulated device that start_simulator made, by name under $work
declare -A device_targets=()   # the pseudo-terminal behind each of those links, by link
shots=       # when set to a folder, each failure also keeps a picture of the screen there
finished=false # set by a script that ran to its end, so that leave_work may remove $work

pass() {
    echo "PASS: $*"
    passed=$((passed + 1))
}

fail() {
    echo "FAIL: $*"
    failed=$((failed + 1))
    if [[ -n $shots && -n $display ]]; then
        local shot=$shots/failure-$failed.png
        if DISPLAY=$display timeout 10 import -window root "$shot" 2>/dev/null; then
            echo "      screenshot: $shot"
        fi
    fi
}

# finish: the closing count, then the end of the script, with status 0 only when nothing failed.
finish() {
    echo "$passed passed, $failed failed"
    ((failed == 0))
    exit
}

# need_tools COMMAND:PACKAGE...: a failure for each command that is not installed, naming the
# Debian package that has it, and then the end of the script if any was missing.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "${tool%%:*}" >/dev/null; then
            fail "${tool%%:*} is missing: install the Debian package ${tool#*:} (apt-get install ${tool#*:})"
        fi
    done
    ((failed == 0)) || finish
}

# wait_for SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds; false after SECONDS.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        if ((SECONDS >= deadline)); then
            return 1
        fi
        sleep 0.05
    done
}

# free_ports N: N TCP ports of 127.0.0.1 that nothing listens on, one a line, chosen by the
# system. They are free once the sockets that found them close; ser2net takes them at once.
free_ports() {
    python3 - "$1" <<'EOF'
import socket, sys
sockets = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in sockets:
    s.bind(("127.0.0.1", 0))
for s in sockets:
    print(s.getsockname()[1])
EOF
}

# listening PORT...: whether something listens on each TCP PORT of 127.0.0.1, as the kernel's
# table says, without connecting (a connection to ser2net opens the device).
listening() {
    local port hex
    for port in "$@"; do
        printf -v hex '0100007F:%04X' "$port"
        awk -v local="$hex" '$2 == local && $4 == "0A" { found = 1 } END { exit !found }' \
            /proc/net/tcp || return 1
    done
}

# received LOG: every byte the simulator logged as received, joined into one line of hex: the
# program's one write may reach the device in more than one read, each a line of its own.
received() {
    sed -n 's/^rx: //p' "$1" | tr '\n' ' ' | sed 's/ *$//'
}

# received_is LOG HEX: whether the device has received exactly these bytes, so far.
received_is() {
    [[ $(received "$1") == "$2" ]]
}

# is_running PID: a child that has ended stays a zombie until it is waited for, and kill -0
# still succeeds on a zombie, so this reads its state instead.
is_running() {
    local state
    state=$(sed -n 's/^[^)]*) \(.\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n $state && $state != Z ]]
}

# stop PID: ends a process the script started, by force if it is still there 5 s later, and
# reaps it. Also for a PID that has ended already, or none at all.
stop() {
    local pid=$1
    [[ -n $pid ]] || return 0
    if is_running "$pid"; then
        kill "$pid" 2>/dev/null || true
        local deadline=$((SECONDS + 5))
        while is_running "$pid" && ((SECONDS < deadline)); do
            sleep 0.05
        done
        if is_running "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    wait "$pid" 2>/dev/null || true
}

# stop_started: stops every process in $started, the last one started first, so that the X
# server goes after the programs that use it.
stop_started() {
    local i
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        stop "${started[i]}"
    done
}

# leave_work: on the way out of a script with a folder $work: stops what it started, removes the
# lock files that a faulty run of its programs left for its simulated devices (lock_files names
# only those), and removes $work, or keeps it for a look when the script failed or did not run
# to its end.
leave_work() {
    local name
    stop_started
    for name in "${devices[@]}"; do
        lock_files "$(lock_name "$work/$name")" | xargs -r rm -f
    done
    if [[ $finished == true && $failed == 0 ]]; then
        rm -rf "$work"
    else
        echo "files kept in $work"
    fi
}

# display_free NUMBER: whether no X server holds display NUMBER, in this root or in another. A
# server in another mount namespace (a chroot, a container) leaves no lock or socket file in our
# /tmp, but its abstract socket @/tmp/.X11-unix/XNUMBER lives in the network namespace that such
# roots share with us, where X clients look first: so the lock file, the socket file and the
# abstract socket (in /proc/net/unix) must all be absent.
display_free() {
    [[ ! -e /tmp/.X$1-lock && ! -e /tmp/.X11-unix/X$1 ]] \
        && ! grep -q " @/tmp/\.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

# start_xvfb FIRST SCREEN SECONDS LOG: an X server of our own, with no window manager, one screen
# of SCREEN (such as 1280x1024x24), its output in LOG, on the first display from FIRST up that
# display_free finds free. Waits up to SECONDS for it to answer, then sets $display. A server
# that ends at once lost its number to one started side by side, and the next number is tried;
# one that found the abstract socket taken after all ("server already running": another root's
# server came in between) would not be the one its clients reach, and is stopped for the next.
# Only the server itself can say that it listens: it names its display on -displayfd once its own
# sockets are made. Until then a client on its number may reach another test's server started
# beside it, in another PID namespace, whose end would then break this test's connections.
# -noreset: the server never resets when its last client leaves, between two of a test's cases.
start_xvfb() {
    local number=$1 screen=$2 seconds=$3 log=$4 pid
    local deadline=$((SECONDS + seconds))
    for (( ; number < $1 + 1000 && SECONDS < deadline; number++)); do
        display_free "$number" || continue
        : >"$log.ready"
        Xvfb ":$number" -noreset -nolisten tcp -screen 0 "$screen" -displayfd 3 \
            >"$log" 2>&1 3>"$log.ready" &
        pid=$!
        started+=("$pid")
        while is_running "$pid"; do
            if [[ -s $log.ready ]] && DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
                if grep -q "server already running" "$log"; then
                    stop "$pid"
                    break
                fi
                display=:$number
                return 0
            fi
            if ((SECONDS >= deadline)); then
                stop "$pid"
                break
            fi
            sleep 0.05
        done
        wait "$pid" 2>/dev/null || true
    done
    echo "Xvfb did not answer on a free display from :$1 up within $seconds s:" >&2
    cat "$log" >&2
    return 1
}

# find_window SECONDS [EXCEPT]: sets $window to a visible window of the program other than
# EXCEPT; false after SECONDS, or as soon as the program has ended.
find_window() {
    local seconds=$1 except=${2:-} id
    window=
    local deadline=$((SECONDS + seconds))
    while ((SECONDS < deadline)) && is_running "$program_pid"; do
        for id in $(DISPLAY=$display xdotool search --all --onlyvisible --pid "$program_pid" \
            --name "$WINDOW_NAME" 2>/dev/null); do
            if [[ $id != "$except" ]]; then
                window=$id
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

# click X Y: a real mouse click at X,Y inside $window.
click() {
    DISPLAY=$display xdotool mousemove --window "$window" "$1" "$2" click 1
}

program_ended() {
    ! is_running "$program_pid"
}

# wait_exit SECONDS: waits for the program to end and sets $status; stops it if it does not.
wait_exit() {
    if wait_for "$1" program_ended; then
        status=0
        wait "$program_pid" || status=$?
        return 0
    fi
    stop "$program_pid"
    status=
    return 1
}

# lock_name PATH: the lock file's name for the port at PATH. The program opens a link as the
# device it points to, and Qt names the lock after that path, less a leading /dev/, with / turned
# into _. A simulator's link that is gone is looked up in what start_simulator noted.
lock_name() {
    local path=$1
    if [[ -L $path ]]; then
        path=$(readlink -f "$path")
    elif [[ -n ${device_targets[$path]:-} ]]; then
        path=${device_targets[$path]}
    fi
    path=${path#/dev/}
    echo "LCK..${path//\//_}"
}

# lock_files NAME: the lock files named NAME that a process this script started holds or left,
# each once (/var/lock is often a link to /run/lock). A lock of that name may be another test's:
# the kernel gives a pseudo-terminal's number again as soon as it is free, so a device that went
# away leaves its name to the next one, and its lock is no business of this script. Qt writes the
# owner's process id on a lock file's first line.
lock_files() {
    local dir owner pid
    for dir in "${LOCK_DIRS[@]}"; do
        [[ -e $dir/$1 ]] || continue
        owner=$(head -n 1 "$dir/$1" 2>/dev/null | tr -d '[:space:]')
        for pid in "${started[@]}"; do
            if [[ -n $owner && $owner == "$pid" ]]; then
                realpath "$dir/$1"
                break
            fi
        done
    done | sort -u
}

# start_simulator NAME ARGS...: a simulated device ($simulator) at $work/NAME, logging to
# $work/NAME.log, its output in $work/NAME.out and .err; false when it makes no link in 10 s.
start_simulator() {
    local name=$1
    shift
    devices+=("$name")
    "$simulator" --link "$work/$name" --log "$work/$name.log" "$@" \
        >"$work/$name.out" 2>"$work/$name.err" &
    simulator_pid=$!
    started+=("$simulator_pid")
    if ! wait_for 10 test -L "$work/$name"; then
        fail "the simulator made no link $work/$name: $(cat "$work/$name.err")"
        return 1
    fi
    device_targets[$work/$name]=$(readlink -f "$work/$name")
}
