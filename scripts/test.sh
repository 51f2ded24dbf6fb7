#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Linux build's, then the Windows
# build's under Debian 12's Wine 8 and Debian 13's Wine 10 (scripts/build-windows.sh,
# tests/wine/make-wine10-root.sh). Extra arguments go to both ctest runs, e.g.
#   scripts/test.sh -R tst_receive
# Needs no display: the Qt tests draw offscreen and the end-to-end tests start their own Xvfb.
# Without Qt for Windows (or Wine, or MinGW-w64) the Windows tests are left out with a note;
# with CI=true that is a failure.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build}
windows_build_dir=${WINDOWS_BUILD_DIR:-$source_dir/build-windows}

bash "$source_dir/scripts/install-deps.sh"
bash "$source_dir/scripts/build.sh"
linux_status=0
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "$@" || linux_status=$?

windows_status=0
WINDOWS_BUILD_DIR=$windows_build_dir RECEPCION_SIMULATOR=$build_dir/simulator/recepcion-sim \
    bash "$source_dir/scripts/build-windows.sh" --no-package || windows_status=$?
case $windows_status in
0)
    # The Debian 13 root with Wine 10 (made once, about a minute, then kept in the cache folder),
    # before the tests and their time limits; without it the Wine 10 tests say why and are
    # skipped, except under CI=true, where they fail.
    bash "$source_dir/tests/wine/make-wine10-root.sh" >/dev/null || true
    ctest --test-dir "$windows_build_dir" --output-on-failure -j"$(nproc)" "$@" || windows_status=$?
    ;;
3 | 4)
    if [[ ${CI:-} == true ]]; then
        echo "test: the Windows tests cannot run (see above), and CI must run them" >&2
    else
        echo "test: Windows tests not run: no Qt for Windows, Wine or MinGW-w64 (see above)" >&2
        windows_status=0
    fi
    ;;
esac
((linux_status == 0 && windows_status == 0))
