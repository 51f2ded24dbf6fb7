#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window under Xvfb, after one exchange with the simulator.
# Needs a build (scripts/build.sh) and the packages that scripts/install-deps.sh installs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/docs/screenshot.png}
program=$build/recepcion-serial
simulator=$build/simulator/recepcion-sim
for tool in Xvfb xdotool import xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
[ -x "$program" ] && [ -x "$simulator" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Polls a condition every 50 ms for at most the given seconds.
wait_for() {
    local seconds=$1; shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

display=:71
while [ -e "/tmp/.X11-unix/X${display#:}" ] || [ -e "/tmp/.X${display#:}-lock" ]; do
    display=:$(( ${display#:} + 1 ))
done
Xvfb "$display" -screen 0 640x400x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
wait_for 10 xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }

"$simulator" --link "$work/pty" --log "$work/sim.log" --reply "48 6F 6C 61 21" >/dev/null &
pids+=($!)
wait_for 10 test -e "$work/pty"

RECEPCION_COM1=$work/pty "$program" 2>"$work/program.log" &
program_pid=$!
pids+=("$program_pid")
find_window() { window=$(xdotool search --onlyvisible --name "Recepcion Serial" 2>/dev/null | head -n 1); [ -n "$window" ]; }
wait_for 10 find_window || { echo "the window did not appear" >&2; cat "$work/program.log" >&2; exit 1; }

import -window "$window" "$work/before.png"
# "Recibir" stands at 168,8 and measures 89 x 25 pixels.
xdotool mousemove --window "$window" 212 20 click 1
wait_for 10 grep -q "tx: 48 6F 6C 61 21" "$work/sim.log"
# The reply has gone out; the picture is taken once the window has painted it.
changed() {
    import -window "$window" "$work/after.png"
    ! cmp -s <(convert "$work/before.png" rgb:-) <(convert "$work/after.png" rgb:-)
}
wait_for 10 changed || { echo "the window never showed the reply" >&2; exit 1; }
# Move the pointer away so that no hover highlight stays on the button.
xdotool mousemove --window "$window" 5 215
# The hover repaint follows within a frame or two; nothing signals it from outside.
sleep 0.2
import -window "$window" "$out"
echo "wrote $out"
# "Salir" (168,40, 89 x 25) ends the program the way a person does, releasing the port's lock.
xdotool mousemove --window "$window" 212 52 click 1
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_for 10 ended || echo "the program did not end on Salir" >&2
