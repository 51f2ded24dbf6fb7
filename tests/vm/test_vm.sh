#!/usr/bin/env bash
# The program against real kernel serial drivers: Debian 12's kernel in a QEMU guest (TCG, no
# KVM needed) with an FT232 adapter on USB (ftdi_sio, /dev/ttyUSB0) and a 16550 (8250,
# /dev/ttyS1), each wired to a pseudo-terminal that the host plays as the device. One boot runs
# every scenario of tests/vm/scenarios.py; docs/vm.md describes the rig.
# Needs RECEPCION_PROGRAM, RECEPCION_SOURCE and RECEPCION_BUILD (ctest sets them).
# RECEPCION_VM_ONLY=NAME,... runs only those scenarios; RECEPCION_VM_CACHE moves the kernel's
# cache. With CI=true anything missing is a failure; elsewhere a guest that cannot be started is
# one line and a skip (status 77).
set -uo pipefail

program=${RECEPCION_PROGRAM:?RECEPCION_PROGRAM must name the built recepcion-serial}
source_dir=${RECEPCION_SOURCE:?RECEPCION_SOURCE must name the source tree}
build_dir=${RECEPCION_BUILD:?RECEPCION_BUILD must name the build folder}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${RECEPCION_VM_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/recepcion-serial/vm}

# cannot_run WHY: a failure in CI, a skip elsewhere.
cannot_run() {
    if [[ ${CI:-} == true ]]; then
        echo "FAIL: the virtual machine cannot run, and CI must run it: $*"
        exit 1
    fi
    echo "SKIP: the virtual machine cannot run here: $*"
    exit 77
}

missing=()
for tool in qemu-system-x86_64:qemu-system-x86 python3:python3 cpio:cpio modinfo:kmod \
    busybox:busybox-static xclip:xclip xdotool:xdotool Xvfb:xvfb; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if ((${#missing[@]} > 0)); then
    cannot_run "missing ${missing[*]} (apt-get install ${missing[*]})"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/recepcion-vm.XXXXXX")
if ! kernel=$(bash "$here/kernel.sh" "$cache" 2>"$work/kernel.err"); then
    cannot_run "no kernel for the guest: $(tail -n 1 "$work/kernel.err")"
fi
if ! bash "$here/initramfs.sh" "$kernel" "$work/initramfs.gz" 2>"$work/initramfs.err"; then
    cannot_run "no initramfs: $(tail -n 1 "$work/initramfs.err")"
fi

shares=(--share "$source_dir")
case $build_dir/ in
"$source_dir"/*) ;;
*) shares+=(--share "$build_dir") ;;
esac
case $program in
"$source_dir"/* | "$build_dir"/*) ;;
*) shares+=(--share "$(dirname "$program")") ;;
esac

# -B: nothing written into the source tree.
python3 -B "$here/rig.py" --kernel "$kernel" --initramfs "$work/initramfs.gz" --work "$work" \
    --source "$source_dir" --program "$program" "${shares[@]}" --only "${RECEPCION_VM_ONLY:-}"
status=$?
if ((status == 0)); then
    rm -rf "$work"
elif ((status == 77)); then
    cannot_run "$(cat "$work/boot-failure") (files kept in $work)"
else
    echo "files kept in $work: qemu.log, guest-console.log, qemu-trace.log, guest/ (the program's output)"
fi
exit "$status"
