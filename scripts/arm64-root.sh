#!/usr/bin/env bash
# Makes, or checks and keeps, the Debian 12 root in which the program is cross-built for arm64
# and its tests run under emulation, and runs commands in it:
#   arm64-root.sh [--check]          make it when it is missing; print its path
#   arm64-root.sh --run COMMAND...   run COMMAND in it (making it first when it is missing)
# The root lives in the cache folder (${XDG_CACHE_HOME:-$HOME/.cache}/recepcion-serial/arm64-root,
# or RECEPCION_ARM64_ROOT) and is kept between runs; one that is incomplete or made for another
# package list is made again. It holds arm64 multiarch with the cross compiler and Qt's arm64
# development packages, the amd64 tools that the tests drive the program with (Xvfb, xdotool,
# lintian...), and the arm64 emulator: qemu-user-static 10 from bookworm-backports, because
# Debian 12's own 7.2 refuses the clone(CLONE_PIDFD) with which Qt starts child processes. The
# machine itself needs only debootstrap (installed when missing).
# The kernel runs arm64 programs through the emulator by a binfmt_misc format, which is
# machine-wide: this script registers one of its own, recepcion-aarch64, with the emulator of the
# root opened once at registration (flag F), so that it works inside the root and out. A
# registration lasts until the machine restarts; each run checks it and makes it again.
# COMMAND runs in private mount, PID and network namespaces (X servers' abstract sockets are
# per network namespace: without one of its own, Xvfb and xcb in the root meet the machine's
# other X servers), with a fresh /proc, /tmp and /dev: /dev holds null, zero, full, random,
# urandom, tty, and a devpts of its own behind /dev/ptmx, and no serial device at all. The source
# tree is there at its own path; the command ends with the namespaces, and so does every process
# that it leaves.
# Needs root. --check only looks: status 0 when the root and its emulator are ready, else 1.
# Status 0: ready (or COMMAND's status). 3: the root or its emulator could not be made (the
# reason in one line on standard error).
set -uo pipefail

# The cross compiler and Qt for arm64; the build machine's own CMake, Ninja and Qt host tools
# (moc, rcc, uic come with qt6-base-dev-tools, which qt6-base-dev:arm64 depends on); Qt's
# platform plugins (offscreen for the Qt tests, xcb for the program's window) and texts; and
# what the script tests use (ser2net serves the network lines' tests, an amd64 program as Xvfb is).
readonly PACKAGES=(crossbuild-essential-arm64 cmake ninja-build pkg-config dpkg-dev file
    qt6-base-dev:arm64 qt6-serialport-dev:arm64 qt6-qpa-plugins:arm64 qt6-translations-l10n
    xvfb xauth xdotool x11-utils imagemagick dbus at-spi2-core python3-pyatspi python3 xclip
    desktop-file-utils appstream procps lintian man-db groff-base binutils fonts-dejavu-core
    iproute2 ser2net)
readonly BACKPORTS_PACKAGES=(qemu-user-static)
readonly FORMAT=recepcion-aarch64
readonly BINFMT=/proc/sys/fs/binfmt_misc
readonly NO_ROOT_STATUS=3
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/rootlib.sh
source "$source_dir/scripts/rootlib.sh"
root_setup arm64 "${RECEPCION_ARM64_ROOT:-$root_cache/arm64-root}" \
    "bookworm minbase, arm64; backports: ${BACKPORTS_PACKAGES[*]}; ${PACKAGES[*]}"
propagation=$(root_propagation)

# emulator: the root's qemu for arm64, as Debian registers it (argv[0] kept, flag P).
emulator() {
    local path
    for path in /usr/libexec/qemu-binfmt/aarch64-binfmt-P /usr/bin/qemu-aarch64-static; do
        if [[ -e $1$path ]]; then
            echo "$path"
            return 0
        fi
    done
    return 1
}

# registered: this script's format is there, enabled, with this root's emulator.
registered() {
    local path
    path=$(emulator "$root") || return 1
    [[ -f $BINFMT/$FORMAT ]] && grep -qx enabled "$BINFMT/$FORMAT" &&
        grep -qx "interpreter $root$path" "$BINFMT/$FORMAT"
}

# register: (again) the format for arm64 ELF programs, from the magic and mask that the root's
# qemu-user-static gives systemd, under this script's name and with the root's emulator.
register() {
    local path line
    path=$(emulator "$root") || { root_say "the root has no qemu-aarch64"; return 1; }
    if [[ ! -w $BINFMT/register ]]; then
        mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null || {
            root_say "cannot mount binfmt_misc on $BINFMT"
            return 1
        }
    fi
    line=$(grep -h '^:qemu-aarch64:' "$root/usr/lib/binfmt.d/qemu-aarch64.conf" 2>/dev/null) || {
        root_say "the root's qemu-user-static has no /usr/lib/binfmt.d/qemu-aarch64.conf"
        return 1
    }
    # :name:type:offset:magic:mask:interpreter:flags. F opens the emulator now, so that the
    # kernel finds it whatever root a program runs in.
    IFS=: read -r _ _ type offset magic mask _ _ <<<"$line"
    [[ ! -e $BINFMT/$FORMAT ]] || echo -1 >"$BINFMT/$FORMAT"
    if ! printf ':%s:%s:%s:%s:%s:%s:PF' "$FORMAT" "$type" "$offset" "$magic" "$mask" \
        "$root$path" >"$BINFMT/register"; then
        root_say "the kernel refused the binfmt_misc format $FORMAT"
        return 1
    fi
}

# in_root [--net] COMMAND...: COMMAND in the root, in namespaces of its own (see the top).
in_root() {
    local net=()
    if [[ $1 == --net ]]; then
        net=(--net)
        shift
    fi
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare --mount --propagation "$propagation" --pid "${net[@]}" --fork --kill-child=SIGTERM \
        bash -c '
        set -e
        root=$1 source=$2 net=$3
        shift 3
        # The root made a mount point of its own, so that a test may unshare its mount
        # namespace in it (the kernel cannot make a root that is no mount point private).
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mount -t tmpfs -o mode=755 tmpfs "$root/dev"
        for node in null zero full random urandom tty; do
            touch "$root/dev/$node"
            mount --bind "/dev/$node" "$root/dev/$node"
        done
        mkdir "$root/dev/pts" "$root/dev/shm"
        mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
        ln -s pts/ptmx "$root/dev/ptmx"
        mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
        ln -s /proc/self/fd "$root/dev/fd"
        ln -s /proc/self/fd/0 "$root/dev/stdin"
        ln -s /proc/self/fd/1 "$root/dev/stdout"
        ln -s /proc/self/fd/2 "$root/dev/stderr"
        for device in "$root"/dev/ttyS* "$root"/dev/ttyUSB* "$root"/dev/ttyACM*; do
            if [[ -e $device ]]; then
                echo "arm64 root: $device is in the root" >&2
                exit 1
            fi
        done
        mkdir -p "$root$source"
        mount --bind "$source" "$root$source"
        # D-Bus and the X server want a loopback. ser2net looks its addresses up with
        # AI_ADDRCONFIG, which finds nothing where the only addresses are on loopback: a
        # documentation address (RFC 5737) on lo gives it one more.
        if [[ $net == yes ]]; then
            chroot "$root" /sbin/ip link set lo up
            chroot "$root" /sbin/ip addr add 192.0.2.1/32 dev lo
        fi
        # The first process of a PID namespace gets no signal that it has no handler for: this
        # shell, with one, passes a stop on to the command; when it ends, so does every process
        # left in the namespace.
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
            LC_ALL=C.UTF-8 TERM=dumb ${CI:+CI=$CI} bash -c '"'"'
            cd "$0" || exit
            "$@" &
            command=$!
            trap "kill -TERM $command 2>/dev/null" TERM INT HUP
            while :; do
                wait "$command"
                status=$?
                kill -0 "$command" 2>/dev/null || exit "$status"
            done'"'"' "$source" "$@"
        ' sh "$root" "$source_dir" "${net:+yes}" "$@"
}

# ready: the stamp of a finished root, its emulator registered, and an arm64 program that runs.
ready() {
    root_stamped || return 1
    registered || return 1
    [[ $(in_root /lib/ld-linux-aarch64.so.1 --version 2>/dev/null) == "ld.so "* ]]
}

# make_root: a new root in place of any other; the emulator registered once it is in.
make_root() {
    local new=$root.new
    root_begin bookworm "about 3 minutes and 2.6 GB, once" || return 1
    # shellcheck disable=SC2154 # root_url: set by root_begin
    printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s bookworm-backports main\n' \
        "$root_url" "$root_url" "$root_url" >"$new/etc/apt/sources.list"
    # The emulator first, so that the arm64 packages' own scripts can run.
    local install="apt-get update -qq && apt-get install -y -qq --no-install-recommends"
    if ! root=$new in_root bash -c "dpkg --add-architecture arm64 && $install \
        -t bookworm-backports ${BACKPORTS_PACKAGES[*]}" </dev/null >>"$(root_log)" 2>&1; then
        root_failed "installing qemu-user-static from bookworm-backports in the root"
        return 1
    fi
    if ! root=$new register; then
        rm -rf "$new"
        return 1
    fi
    if ! root=$new in_root bash -c "DEBIAN_FRONTEND=noninteractive $install ${PACKAGES[*]} \
        && apt-get clean" </dev/null >>"$(root_log)" 2>&1; then
        root_failed "installing the packages in the root"
        return 1
    fi
    root_finish
    # The emulator moved with the root: register it at its new path.
    register
}

root_needs_root "debootstrap, chroot and binfmt_misc" || exit "$NO_ROOT_STATUS"
if [[ ${1:-} == --check ]]; then
    ready && echo "$root"
    exit
fi
root_lock || exit "$NO_ROOT_STATUS"
if ! ready; then
    if root_stamped; then
        # A root that is whole, after a restart: only its format is missing.
        register || exit "$NO_ROOT_STATUS"
    else
        make_root || exit "$NO_ROOT_STATUS"
    fi
    if ! ready; then
        root_say "arm64 programs do not start in the root $root (binfmt_misc: $(xargs <"$BINFMT/$FORMAT" 2>/dev/null))"
        exit "$NO_ROOT_STATUS"
    fi
fi
root_unlock
if [[ ${1:-} == --run ]]; then
    shift
    in_root --net "$@"
    exit
fi
echo "$root"
