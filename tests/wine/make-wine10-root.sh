#!/usr/bin/env bash
# Makes, or checks and keeps, the Debian 13 root in which the Windows tests run a second time,
# under Debian 13's Wine 10 (Debian 12 has Wine 8 only, which cannot receive on a serial port):
#   make-wine10-root.sh [--check]
# Prints the root's path on standard output. The root lives in the cache folder
# (${XDG_CACHE_HOME:-$HOME/.cache}/recepcion-serial/wine10-root, or RECEPCION_WINE10_ROOT) and is
# kept between runs; one that is incomplete, broken or made for another package list is made
# again. It is made with debootstrap from the Debian archive that the machine's apt already uses
# (RECEPCION_DEBIAN_MIRROR chooses another) and holds Wine and its fonts only: the X server and
# the tools that drive the window are the machine's own.
# Needs root. --check only looks: status 0 when the root is ready, else 1, and makes nothing.
# Status 0: ready. 1: it could not be made (the reason in one line on standard error).
set -uo pipefail

# Wine, its own fonts (without them there are no Windows faces), Liberation for Arial's metrics,
# and the X libraries that Wine loads by name (without libxcursor1 every message box logs that
# its icon failed).
readonly PACKAGES=(wine wine64 libwine fonts-wine fonts-liberation libfreetype6 libfontconfig1
    libxcursor1 libxrender1 libxrandr2 libxi6 libxfixes3 libxinerama1 libxcomposite1 libxext6)
# shellcheck source=scripts/rootlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/rootlib.sh"
# What the root was made with: a root whose stamp differs is made again.
root_setup wine10 "${RECEPCION_WINE10_ROOT:-$root_cache/wine10-root}" "trixie minbase: ${PACKAGES[*]}"
propagation=$(root_propagation)

# ready: the stamp of a finished root and a Wine 10 that starts in it.
ready() {
    root_stamped || return 1
    local version
    # Wine finds its own files through /proc: in namespaces of their own, with the root's /proc.
    # shellcheck disable=SC2016 # expanded by the inner shell
    version=$(unshare --mount --propagation "$propagation" --pid --fork --kill-child sh -c '
        mount -t proc proc "$1/proc" && exec chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin \
            wine --version' sh "$root" 2>/dev/null) || return 1
    [[ $version == wine-10.* ]]
}

root_needs_root "debootstrap and chroot" || exit 1
if [[ ${1:-} == --check ]]; then
    ready && echo "$root"
    exit
fi
root_lock || exit 1
if ready; then
    echo "$root"
    exit 0
fi

root_begin trixie "about 2 minutes, once" || exit 1
new=$root.new
# openpty inside the root needs /dev/ptmx to lead to the devpts that is bound there.
rm -f "$new/dev/ptmx" && ln -s pts/ptmx "$new/dev/ptmx"
# In namespaces of its own, so that its /proc and any process it leaves go with it.
# shellcheck disable=SC2016 # expanded by the inner shell
if ! unshare --mount --propagation "$propagation" --pid --fork --kill-child sh -c '
    mount -t proc proc "$1/proc" && exec chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive sh -c "apt-get update -qq && apt-get install -y -qq \
        --no-install-recommends $2 && apt-get clean"' sh "$new" "${PACKAGES[*]}" >>"$(root_log)" 2>&1; then
    root_failed "installing Wine in the root"
    exit 1
fi
root_finish
if ! ready; then
    root_say "Wine 10 does not start in the new root $root (see $(root_log))"
    exit 1
fi
echo "$root"
