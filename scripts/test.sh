#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Linux build's, the same Linux build
# with ASan and UBSan (build/sanitize/), then the Windows build's under Debian 12's Wine 8 and
# Debian 13's Wine 10 (scripts/build-windows.sh, tests/wine/make-wine10-root.sh), then the arm64
# build's under emulation, in a Debian 12 root (scripts/build-arm64.sh, scripts/arm64-root.sh).
# Extra arguments go to every ctest run, e.g.
#   scripts/test.sh -R tst_receive
# Needs no display: the Qt tests draw offscreen and the end-to-end tests start their own Xvfb.
# Without Qt for Windows (or Wine, or MinGW-w64) the Windows tests are left out with a note, and
# so are the arm64 tests where the root or its emulator cannot be made (not root, no
# binfmt_misc, no network the first time); with CI=true either is a failure.
# At the end it checks that no process the tests started is still running: each one left is a
# failure, named by its process id and command line, and is ended.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/buildlib.sh
source "$source_dir/scripts/buildlib.sh"
build_dir=$linux_build_dir
# Every ctest run gets this mark in its environment, and so every process its tests start, unless
# one clears its environment (the Wine 10 root's Wine keeps the RECEPCION_* variables; what runs
# in the arm64 root ends with its PID namespace). It is this run's own, so that another run on
# the machine and the tools around this one do not carry it; this script is not marked itself.
run_mark=RECEPCION_TEST_RUN=$$.$(date +%s%N)

bash "$source_dir/scripts/install-deps.sh"
bash "$source_dir/scripts/build.sh"
linux_status=0
env "$run_mark" ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "$@" || linux_status=$?

# --- The Linux build again, with AddressSanitizer and UndefinedBehaviorSanitizer ---------------
# The program, its module, the simulator and the Linux tests, built in build/sanitize/ (Debug),
# every one of them halting at its first report, with a status of its own (86) that no test takes
# for the program's 0, 1 or 2. Left out: test_vm, the virtual machine, which checks the program
# against the kernel's drivers and would add its 7 minutes on 2 cores again; the Windows build is
# not sanitized. Leak reports are off: leaks are no undefined behaviour, and
# the ones seen are libdbus's (through Qt's accessibility bridge) and the port list's search
# thread, which a window that ends while the system holds that search leaves on purpose.
sanitize_dir=$sanitize_build_dir
sanitize_flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
build_generator "$sanitize_dir"
sanitize_status=0
if cmake -S "$source_dir" -B "$sanitize_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="$sanitize_flags" -DCMAKE_C_FLAGS="$sanitize_flags" >/dev/null \
    && cmake --build "$sanitize_dir" --parallel "$(nproc)"; then
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:exitcode=86 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=86 \
        env "$run_mark" ctest --test-dir "$sanitize_dir" --output-on-failure -j"$(nproc)" -E '^test_vm$' "$@" \
        || sanitize_status=$?
else
    sanitize_status=1
fi
# --- end of the sanitized build -----------------------------------------------------------------

windows_status=0
WINDOWS_BUILD_DIR=$windows_build_dir RECEPCION_SIMULATOR=$build_dir/simulator/recepcion-sim \
    bash "$source_dir/scripts/build-windows.sh" --no-package || windows_status=$?
case $windows_status in
0)
    # The Debian 13 root with Wine 10 (made once, about a minute, then kept in the cache folder),
    # before the tests and their time limits; without it the Wine 10 tests say why and are
    # skipped, except under CI=true, where they fail.
    bash "$source_dir/tests/wine/make-wine10-root.sh" >/dev/null || true
    env "$run_mark" ctest --test-dir "$windows_build_dir" --output-on-failure -j"$(nproc)" "$@" || windows_status=$?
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

# The arm64 build, cross-built and tested in its Debian 12 root, in namespaces of its own, its
# programs run by qemu-user (scripts/arm64-root.sh); its package is made by test_package.
arm64_status=0
ARM64_BUILD_DIR=$arm64_build_dir bash "$source_dir/scripts/build-arm64.sh" --no-package ||
    arm64_status=$?
case $arm64_status in
0)
    env "$run_mark" bash "$source_dir/scripts/arm64-root.sh" --run \
        ctest --test-dir "$arm64_build_dir" --output-on-failure -j"$(nproc)" "$@" || arm64_status=$?
    ;;
3)
    if [[ ${CI:-} == true ]]; then
        echo "test: the arm64 tests cannot run (see above), and CI must run them" >&2
    else
        echo "test: arm64 tests not run: no root for arm64 or no emulator (see above)" >&2
        arm64_status=0
    fi
    ;;
esac

# --- What the tests left running ------------------------------------------------------------------
# left_running: "PID command line" of each process that carries the mark, one a line.
left_running() {
    local environ pid command
    for environ in $(grep -lzxF "$run_mark" /proc/[0-9]*/environ 2>/dev/null || true); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        # One that has ended since is not left running.
        command=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || continue
        echo "$pid $command"
    done
}
# A test's processes may still be on their way out (a PID namespace's last ones, ended by the
# kernel with its first): 10 s for them to go.
leftover_status=0
deadline=$((SECONDS + 10))
while [[ -n $(left_running) ]] && ((SECONDS < deadline)); do
    sleep 0.2
done
left=$(left_running)
if [[ -n $left ]]; then
    echo "test: processes that the tests started are still running (ended now):" >&2
    sed 's/^/    /' <<<"$left" >&2
    # By force: the first process of a PID namespace of its own gets no SIGTERM it has no
    # handler for. Each is checked for the mark again, as its process id may have been given to
    # another process since.
    while read -r pid _; do
        if grep -qzxF "$run_mark" "/proc/$pid/environ" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done <<<"$left"
    leftover_status=1
fi
((linux_status == 0 && sanitize_status == 0 && windows_status == 0 && arm64_status == 0 && leftover_status == 0))
