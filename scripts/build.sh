#!/usr/bin/env bash
# Configures and builds the program, the device simulator and the tests.
#   BUILD_DIR   where to build (default: build/ in the source tree)
#   BUILD_TYPE  CMake build type (default: RelWithDebInfo)
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build}

generator=()
# A build folder keeps the generator it was first configured with; asking for another
# one there is an error, so name Ninja only for a new folder.
if [[ ! -f $build_dir/CMakeCache.txt ]]; then
    generator=(-G Ninja)
fi

cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build_dir" --parallel "$(nproc)"
