#!/usr/bin/env bash
# Builds the guest's initramfs (a newc cpio, gzip-compressed): busybox, the guest's init and the
# kernel modules the guest needs, with every module they depend on, in an order that loads.
#   initramfs.sh KERNEL_FOLDER OUTPUT
# KERNEL_FOLDER is what kernel.sh prints.
set -euo pipefail

kernel=$1
output=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
modules=$(find "$kernel/lib/modules" -mindepth 1 -maxdepth 1 -type d | head -n 1)

# What the guest loads itself: the 9p shares over virtio, the xHCI controller with the FTDI
# adapter, and the virtio serial port that carries the guest's shell.
wanted=(virtio_pci 9pnet_virtio 9p xhci_pci usbserial ftdi_sio virtio_console)

busybox=$(command -v busybox || true)
if [[ -z $busybox ]] || ! file -L "$busybox" 2>/dev/null | grep -q 'statically linked'; then
    busybox=/bin/busybox
fi
if ! [[ -x $busybox ]]; then
    echo "initramfs: busybox is missing: install busybox-static" >&2
    exit 1
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/recepcion-initramfs.XXXXXX")
trap 'rm -rf "$root"' EXIT

# module_file NAME: the module's file; its name may have - where the module has _.
module_file() {
    local pattern=${1//_/[-_]}
    find "$modules" -name "$pattern.ko" -o -name "$pattern.ko.xz" | head -n 1
}

ordered=()
visit() {
    local name=${1//-/_} file dependency
    local loaded
    for loaded in "${ordered[@]}"; do
        [[ ${loaded%%:*} == "$name" ]] && return 0
    done
    file=$(module_file "$name")
    if [[ -z $file ]]; then
        # Built into the kernel.
        grep -q "/${1//_/[-_]}\.ko\$" "$modules/modules.builtin" 2>/dev/null && return 0
        echo "initramfs: no module $name in $modules" >&2
        exit 1
    fi
    for dependency in $(modinfo -F depends "$file" | tr ',' ' '); do
        visit "$dependency"
    done
    ordered+=("$name:$file")
}
for name in "${wanted[@]}"; do
    visit "$name"
done

mkdir -p "$root/.busybox" "$root/modules"
cp "$busybox" "$root/.busybox/busybox"
: >"$root/modules/order"
for entry in "${ordered[@]}"; do
    file=${entry#*:}
    base=$(basename "$file")
    if [[ $base == *.xz ]]; then
        xz -dc "$file" >"$root/modules/${base%.xz}"
        base=${base%.xz}
    else
        cp "$file" "$root/modules/$base"
    fi
    echo "$base" >>"$root/modules/order"
done
cp "$here/init" "$root/init"
chmod 755 "$root/init"
(cd "$root" && find . -print0 | cpio --null -o -H newc --quiet | gzip -1) >"$output"
