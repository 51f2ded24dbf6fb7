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
cache=${XDG_CACHE_HOME:-$HOME/.cache}/recepcion-serial
root=${RECEPCION_WINE10_ROOT:-$cache/wine10-root}
# What the root was made with: a root whose stamp differs is made again.
stamp_text="trixie minbase: ${PACKAGES[*]}"

say() {
    echo "wine10 root: $*" >&2
}

# In a chroot whose root is no mount point (a fresh root made for a test) the root cannot be
# made private in a new mount namespace; the namespace then keeps the propagation it had.
propagation=private
unshare --mount --propagation private true 2>/dev/null || propagation=unchanged

# ready: the stamp of a finished root and a Wine 10 that starts in it.
ready() {
    [[ -f $root/.recepcion-stamp && $(<"$root/.recepcion-stamp") == "$stamp_text" ]] || return 1
    local version
    # Wine finds its own files through /proc: in namespaces of their own, with the root's /proc.
    # shellcheck disable=SC2016 # expanded by the inner shell
    version=$(unshare --mount --propagation "$propagation" --pid --fork --kill-child sh -c '
        mount -t proc proc "$1/proc" && exec chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin \
            wine --version' sh "$root" 2>/dev/null) || return 1
    [[ $version == wine-10.* ]]
}

# mirror: the Debian archive of the machine's own apt sources, both formats.
mirror() {
    if [[ -n ${RECEPCION_DEBIAN_MIRROR:-} ]]; then
        echo "$RECEPCION_DEBIAN_MIRROR"
        return
    fi
    local url
    url=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
        /^URIs:/ { uris = $2 }
        /^Suites:/ { for (i = 2; i <= NF; i++) if ($i !~ /-security$/) ok = 1 }
        /^$/ { if (ok && uris ~ /\/debian\/?$/) { print uris; exit } uris = ""; ok = 0 }
        END { if (ok && uris ~ /\/debian\/?$/) print uris }' | head -1)
    [[ -n $url ]] || url=$(grep -hE '^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?[a-z]+://[^ ]*/debian/?[[:space:]]' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
        | sed -E 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?//' | awk '{ print $1; exit }')
    echo "${url:-http://deb.debian.org/debian}"
}

if ((EUID != 0)); then
    say "needs root (debootstrap and chroot)"
    exit 1
fi
if [[ ${1:-} == --check ]]; then
    ready && echo "$root"
    exit
fi
mkdir -p "$(dirname "$root")" || { say "cannot make $(dirname "$root")"; exit 1; }
# One maker at a time: parallel tests wait here for the first one's root.
exec 9>"$root.lock"
flock 9
if ready; then
    echo "$root"
    exit 0
fi

for tool in debootstrap:debootstrap flock:util-linux; do
    command -v "${tool%%:*}" >/dev/null && continue
    if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${tool#*:}"; } >&2; then
        say "${tool%%:*} is missing and could not be installed (apt-get install ${tool#*:})"
        exit 1
    fi
done

url=$(mirror)
say "making it in $root from $url (about 2 minutes, once)"
new=$root.new
rm -rf "$new" "$root"
log=$(dirname "$root")/wine10-root.log
if ! debootstrap --variant=minbase trixie "$new" "$url" >"$log" 2>&1; then
    say "debootstrap trixie from $url failed: $(tail -1 "$log") (all of it in $log)"
    rm -rf "$new"
    exit 1
fi
# openpty inside the root needs /dev/ptmx to lead to the devpts that is bound there.
rm -f "$new/dev/ptmx" && ln -s pts/ptmx "$new/dev/ptmx"
# In namespaces of its own, so that its /proc and any process it leaves go with it.
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation "$propagation" --pid --fork --kill-child sh -c '
    mount -t proc proc "$1/proc" && exec chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive sh -c "apt-get update -qq && apt-get install -y -qq \
        --no-install-recommends $2 && apt-get clean"' sh "$new" "${PACKAGES[*]}" >>"$log" 2>&1
installed=$?
if ((installed != 0)); then
    say "installing Wine in the root failed: $(tail -1 "$log") (all of it in $log)"
    rm -rf "$new"
    exit 1
fi
echo "$stamp_text" >"$new/.recepcion-stamp"
mv "$new" "$root"
if ! ready; then
    say "Wine 10 does not start in the new root $root (see $log)"
    exit 1
fi
echo "$root"
