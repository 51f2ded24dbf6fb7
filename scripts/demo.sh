#!/usr/bin/env bash
# Builds the program and runs it against the device simulator, on this display.
#   scripts/demo.sh                              the simulator answers 41 42 ("AB")
#   scripts/demo.sh -- --reply "48 6F 6C 61"     arguments after -- go to the simulator
#   scripts/demo.sh --red                        the query mode's worked example across the
#                                                network, over rfc2217:// and socket://,
#                                                through a ser2net of the demo's own; no display
# Without a display: xvfb-run scripts/demo.sh
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build}
command_line=("$0" "$@")
# shellcheck source-path=SCRIPTDIR/..
source "$source_dir/tests/scriptlib.sh"
# shellcheck source-path=SCRIPTDIR
source "$source_dir/scripts/ser2netconfig.sh"

network=false
simulator_args=()
while (($# > 0)); do
    case $1 in
    --)
        shift
        simulator_args=("$@")
        break
        ;;
    --red)
        network=true
        shift
        ;;
    -h | --help)
        sed -n '2,8s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
        exit 0
        ;;
    *)
        echo "demo: unknown argument '$1' (simulator options go after --)" >&2
        exit 2
        ;;
    esac
done

# The network demo runs the query mode, which needs no display.
if [[ $network == false && -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "demo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    suggestion=$(printf '%q ' "${command_line[@]}")
    echo "demo: run it on a virtual display instead:  xvfb-run -a ${suggestion% }" >&2
    exit 1
fi

bash "$source_dir/scripts/install-deps.sh"
bash "$source_dir/scripts/build.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/recepcion-demo.XXXXXX")
link=$work/com1
log=$work/simulator.log
simulator_pid=
server_pid=

# The server goes first: it holds the simulator's pseudo-terminal open.
stop_demo() {
    stop "$server_pid"
    stop "$simulator_pid"
}
trap stop_demo EXIT

"$build_dir/simulator/recepcion-sim" --link "$link" --log "$log" "${simulator_args[@]}" >/dev/null &
simulator_pid=$!

deadline=$((SECONDS + 10))
until [[ -L $link ]]; do
    if ! kill -0 "$simulator_pid" 2>/dev/null; then
        wait "$simulator_pid" || true
        echo "demo: the simulator did not start (see the message above)" >&2
        rm -rf "$work"
        exit 1
    fi
    if ((SECONDS >= deadline)); then
        echo "demo: the simulator made no link $link within 10 s" >&2
        stop_demo
        rm -rf "$work"
        exit 1
    fi
    sleep 0.05
done

echo "demo: simulated device at $link"
status=0
if [[ $network == false ]]; then
    RECEPCION_COM1=$link "$build_dir/recepcion-serial" || status=$?
    stop_demo
    echo "demo: simulator log: $log"
    echo "demo: recepcion-serial exited with status $status"
    exit "$status"
fi

# ser2net serves the simulator's pseudo-terminal on two ports of 127.0.0.1 that the system gave
# as free: a Telnet port with RFC 2217's COM Port Control and a raw TCP port.
free_ports 2 >"$work/ports"
mapfile -t ports <"$work/ports"
telnet=${ports[0]} raw=${ports[1]}
device=$(readlink -f "$link")
ser2net_config "telnet:telnet:$telnet:$device" "raw:raw:$raw:$device" >"$work/ser2net.yaml"
# -n: in the foreground, as the demo's child; -u: no lock file in the machine's lock folder;
# -P: a PID file of its own, not the machine's.
ser2net -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.log" 2>&1 &
server_pid=$!
if ! wait_for 10 listening "$telnet" "$raw"; then
    echo "demo: ser2net did not listen on 127.0.0.1:$telnet and $raw within 10 s:" >&2
    cat "$work/ser2net.log" >&2
    exit 1
fi
echo "demo: ser2net serves it on 127.0.0.1:$telnet (rfc2217) and 127.0.0.1:$raw (raw TCP)," \
    "configuration $work/ser2net.yaml"

# device_free: ser2net lets the device go a moment after a connection ends, and turns away a
# connection that comes sooner ("Port's device already in use"); it is free again once the
# server holds no descriptor of it. Called through wait_for, which the checker does not follow.
# shellcheck disable=SC2317
device_free() {
    local fd
    for fd in "/proc/$server_pid/fd/"*; do
        [[ $(readlink "$fd") != "$device" ]] || return 1
    done
}

for line in "rfc2217://127.0.0.1:$telnet" "socket://127.0.0.1:$raw"; do
    wait_for 5 device_free || true
    echo
    echo "\$ recepcion-serial --consultar --puerto $line"
    query_status=0
    "$build_dir/recepcion-serial" --consultar --puerto "$line" </dev/null || query_status=$?
    echo "demo: status $query_status"
    if ((status == 0)); then
        status=$query_status
    fi
done
echo
stop_demo
echo "demo: simulator log: $log"
echo "demo: ser2net's log: $work/ser2net.log"
exit "$status"
