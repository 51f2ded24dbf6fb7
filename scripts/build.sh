#!/usr/bin/env bash
# Configures and builds the program, the device simulator and the tests.
#   BUILD_DIR   where to build (default: build/ in the source tree)
#   BUILD_TYPE  CMake build type (default: RelWithDebInfo)
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/buildlib.sh
source "$source_dir/scripts/buildlib.sh"
build_dir=$linux_build_dir
build_generator "$build_dir"

cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build_dir" --parallel "$(nproc)"
