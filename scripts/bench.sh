#!/usr/bin/env bash
# Builds the program in Release and prints its speed and memory figures as a Markdown table.
# Arguments go to the bench, e.g.
#   scripts/bench.sh --quick              fewer runs, for a smoke run
#   scripts/bench.sh --only latency,flood only these figures
#   scripts/bench.sh --only network       the query across the network beside pyserial, through
#                                         a ser2net of the bench's own (python3-serial, ser2net)
# Runs on a virtual X display of its own: the start-up figures need a bare X server, with no
# window manager in between, and none of them should depend on what else is on the screen.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source-path=SCRIPTDIR/..
source "$source_dir/tests/scriptlib.sh"
# shellcheck source=scripts/buildlib.sh
source "$source_dir/scripts/buildlib.sh"
build_dir=$release_build_dir

if [[ -f $source_dir/scripts/install-deps.sh ]]; then
    bash "$source_dir/scripts/install-deps.sh"
fi

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" --target recepcion-bench recepcion-emptywindow recepcion-controlswindow >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/recepcion-bench.XXXXXX")
cleanup() {
    stop_started
    rm -rf "$work"
}
trap cleanup EXIT

# A display that no server holds, in this root or another (tests/scriptlib.sh says how).
if ! start_xvfb 60 1280x1024x24 10 "$work/xvfb.log"; then
    echo "bench: Xvfb did not start" >&2
    exit 1
fi

mkdir -m 700 "$work/runtime"
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime \
    "$build_dir/bench/recepcion-bench" "$@"
