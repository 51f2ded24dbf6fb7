# shellcheck shell=bash
# What the scripts that make and keep a Debian root in the cache folder share (the arm64 root,
# Wine 10's root). Sourced, never run.
#
# The sourcing script names its root with root_setup before it calls anything else here. A root
# is made in $root.new, by debootstrap and then the sourcing script's own steps, and takes its
# name, with its stamp, only once it is whole, so that a run cut short leaves no root that a later
# one would take for a finished one.

# The folder where every cached root lives, beside its lock and its log.
# shellcheck disable=SC2034 # for the sourcing script's default path
root_cache=${XDG_CACHE_HOME:-$HOME/.cache}/recepcion-serial

# root_setup KIND PATH STAMP: the root this script keeps. KIND is its short name ("arm64" gives
# the messages' prefix "arm64 root:" and the log arm64-root.log beside the root), PATH its folder
# and STAMP what it is made with: a root whose stamp differs is made again.
root_setup() {
    root_kind=$1 root=$2 stamp_text=$3
}

root_say() {
    echo "$root_kind root: $*" >&2
}

# root_log: the log of the last making, beside the root.
root_log() {
    echo "$(dirname "$root")/$root_kind-root.log"
}

# root_propagation: the propagation for a private mount namespace here. In a chroot whose root is
# no mount point (a fresh root made for a test) the root cannot be made private in a new mount
# namespace; the namespace then keeps the propagation it had.
root_propagation() {
    if unshare --mount --propagation private true 2>/dev/null; then
        echo private
    else
        echo unchanged
    fi
}

# root_stamped: the stamp of a finished root, made with what the sourcing script names now.
root_stamped() {
    [[ -f $root/.recepcion-stamp && $(<"$root/.recepcion-stamp") == "$stamp_text" ]]
}

# root_needs_root WHY: false, with one line saying so, when this is not run as root.
root_needs_root() {
    ((EUID == 0)) && return 0
    root_say "needs root ($1)"
    return 1
}

# root_lock: the cache folder made and this run the only maker: parallel runs wait here for the
# first one's root. The lock is held on descriptor 9 until root_unlock or the end of the script.
root_lock() {
    mkdir -p "$(dirname "$root")" || {
        root_say "cannot make $(dirname "$root")"
        return 1
    }
    exec 9>"$root.lock"
    flock 9
}

root_unlock() {
    exec 9>&-
}

# root_mirror: the Debian archive of the machine's own apt sources, both formats, unless
# RECEPCION_DEBIAN_MIRROR names another.
root_mirror() {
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

# root_begin SUITE ABOUT: a new minbase root of Debian's SUITE in $root.new, from root_mirror,
# with the tools to make it installed on the machine when they are missing; ABOUT says how long
# it takes. Sets root_url to the archive it came from, for the sourcing script's next steps.
root_begin() {
    local suite=$1 about=$2 tool log
    log=$(root_log)
    for tool in debootstrap:debootstrap flock:util-linux; do
        command -v "${tool%%:*}" >/dev/null && continue
        if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${tool#*:}"; } \
            </dev/null >&2; then
            root_say "${tool%%:*} is missing and could not be installed (apt-get install ${tool#*:})"
            return 1
        fi
    done
    root_url=$(root_mirror)
    root_say "making it in $root from $root_url ($about)"
    rm -rf "$root.new"
    if ! debootstrap --variant=minbase "$suite" "$root.new" "$root_url" >"$log" 2>&1; then
        root_failed "debootstrap $suite from $root_url"
        return 1
    fi
}

# root_failed WHAT: the new root given up, with one line saying that WHAT failed and how the log
# ends.
root_failed() {
    local log
    log=$(root_log)
    root_say "$1 failed: $(tail -1 "$log") (all of it in $log)"
    rm -rf "$root.new"
}

# root_finish: the new root, stamped, in the place of the old one.
root_finish() {
    echo "$stamp_text" >"$root.new/.recepcion-stamp"
    rm -rf "$root"
    mv "$root.new" "$root"
}
