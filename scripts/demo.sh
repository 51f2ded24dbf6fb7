#!/usr/bin/env bash
# Builds the program and runs it against the device simulator, on this display.
#   scripts/demo.sh                              the simulator answers 41 42 ("AB")
#   scripts/demo.sh -- --reply "48 6F 6C 61"     arguments after -- go to the simulator
# Without a display: xvfb-run scripts/demo.sh
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build}
command_line=("$0" "$@")

simulator_args=()
while (($# > 0)); do
    case $1 in
    --)
        shift
        simulator_args=("$@")
        break
        ;;
    -h | --help)
        sed -n '2,5s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
        exit 0
        ;;
    *)
        echo "demo: unknown argument '$1' (simulator options go after --)" >&2
        exit 2
        ;;
    esac
done

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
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

stop_simulator() {
    if [[ -n $simulator_pid ]] && kill -0 "$simulator_pid" 2>/dev/null; then
        kill "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
    fi
}
trap stop_simulator EXIT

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
        stop_simulator
        rm -rf "$work"
        exit 1
    fi
    sleep 0.05
done

echo "demo: simulated device at $link"
status=0
RECEPCION_COM1=$link "$build_dir/recepcion-serial" || status=$?
stop_simulator
echo "demo: simulator log: $log"
echo "demo: recepcion-serial exited with status $status"
exit "$status"
