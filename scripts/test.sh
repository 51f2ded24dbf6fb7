#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Extra arguments go to ctest, e.g.
#   scripts/test.sh -R tst_receive
# Needs no display: the Qt tests draw offscreen and the end-to-end test starts its own Xvfb.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build}

bash "$source_dir/scripts/install-deps.sh"
bash "$source_dir/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "$@"
