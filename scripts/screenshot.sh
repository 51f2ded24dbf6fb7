#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window under Xvfb, after one exchange with the simulator.
# Needs a build (scripts/build.sh) and the packages that scripts/install-deps.sh installs.
#   SCALE=2 scripts/screenshot.sh /tmp/shot-200.png   the window at 200 % (QT_SCALE_FACTOR=2)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR/..
source "$root/tests/scriptlib.sh"
build=${BUILD_DIR:-$root/build}
out=${1:-$root/docs/screenshot.png}
scale=${SCALE:-1}
[[ $scale =~ ^[1-4]$ ]] || { echo "SCALE must be a whole factor from 1 to 4" >&2; exit 1; }
program=$build/recepcion-serial
simulator=$build/simulator/recepcion-sim
for tool in Xvfb xdotool import xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
if [ ! -x "$program" ] || [ ! -x "$simulator" ]; then
    echo "build first: scripts/build.sh" >&2
    exit 1
fi

work=$(mktemp -d)
cleanup() {
    stop_started
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 71 "$((640 * scale))x$((400 * scale))x24" 10 "$work/xvfb.log" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=$display

"$simulator" --link "$work/pty" --log "$work/sim.log" --reply "48 6F 6C 61 21" >/dev/null &
started+=("$!")
wait_for 10 test -e "$work/pty"

QT_SCALE_FACTOR=$scale RECEPCION_COM1=$work/pty "$program" 2>"$work/program.log" &
program_pid=$!
started+=("$program_pid")
find_window 10 || { echo "the window did not appear" >&2; cat "$work/program.log" >&2; exit 1; }

import -window "$window" "$work/before.png"
click "$((RECIBIR_X * scale))" "$((RECIBIR_Y * scale))"
wait_for 10 grep -q "tx: 48 6F 6C 61 21" "$work/sim.log"
# The reply has gone out; the picture is taken once the window has painted it.
changed() {
    import -window "$window" "$work/after.png"
    ! cmp -s <(convert "$work/before.png" rgb:-) <(convert "$work/after.png" rgb:-)
}
wait_for 10 changed || { echo "the window never showed the reply" >&2; exit 1; }
# Move the pointer away so that no hover highlight stays on the button.
xdotool mousemove --window "$window" "$((5 * scale))" "$((215 * scale))"
# The hover repaint follows within a frame or two; nothing signals it from outside.
sleep 0.2
import -window "$window" "$out"
echo "wrote $out"
# Salir ends the program the way a person does, releasing the port's lock.
click "$((SALIR_X * scale))" "$((SALIR_Y * scale))"
wait_for 10 program_ended || echo "the program did not end on Salir" >&2
