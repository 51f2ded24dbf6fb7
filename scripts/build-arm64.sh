#!/usr/bin/env bash
# Cross-builds the program, the simulator and the tests for 64-bit ARM Linux (arm64, as a Debian
# 12 bench board runs them) and packages it: build/arm64/recepcion-serial_<version>_arm64.deb.
#   ARM64_BUILD_DIR   where to build (default: build/arm64/ in the source tree)
#   BUILD_TYPE        CMake build type (default: RelWithDebInfo)
#   --no-package      build only; the package is left to cpack (or ctest's test_package)
# The build runs in a Debian 12 root with the cross compiler and Qt for arm64, made once and kept
# (scripts/arm64-root.sh, about 3 minutes and 1.8 GB): the machine itself gets only debootstrap.
# Needs root. Exit status 3: the root or its emulator could not be made (the reason above);
# nothing was built then.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/buildlib.sh
source "$source_dir/scripts/buildlib.sh"
build_dir=$arm64_build_dir
build_arguments "${BASH_SOURCE[0]}" "$@"

case $build_dir in
"$source_dir"/*) ;;
*)
    # Only the source tree is seen in the root, at its own path.
    echo "build-arm64: ARM64_BUILD_DIR must be inside the source tree $source_dir" >&2
    exit 2
    ;;
esac

bash "$source_dir/scripts/arm64-root.sh" >/dev/null || exit $?

build_generator "$build_dir"
commands="cmake -S '$source_dir' -B '$build_dir' ${generator[*]} \
    -DCMAKE_TOOLCHAIN_FILE='$source_dir/cmake/aarch64-linux-gnu.cmake' \
    -DCMAKE_BUILD_TYPE='${BUILD_TYPE:-RelWithDebInfo}' \
    && cmake --build '$build_dir' --parallel $(nproc)"
if $package; then
    commands+=" && cd '$build_dir' && cpack -G DEB"
fi
bash "$source_dir/scripts/arm64-root.sh" --run bash -c "$commands"
