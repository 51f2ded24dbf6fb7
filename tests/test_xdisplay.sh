#!/usr/bin/env bash
# The script tests' X server (start_xvfb) against a server of another root: one in another
# mount namespace, as in a chroot or a container, leaves no lock or socket file in our /tmp, but
# its abstract socket shares our network namespace, and X clients try that socket first. The
# test's own server must take another number, its clients must reach it and not the other, and
# it must not reset between one client and the next.
# All of it runs in a network namespace and a /tmp of the test's own, so that the other root's
# server never meets another program's X clients on this machine.
set -uo pipefail

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"

need_tools unshare:util-linux Xvfb:xvfb xdpyinfo:x11-utils xprop:x11-utils

as_root=()
((EUID == 0)) || as_root=(--map-root-user)
if [[ ${RECEPCION_XDISPLAY_ALONE:-} != yes ]]; then
    # In a root whose / is no mount point (a chroot made for a test) no mount namespace can be
    # made private, and a /tmp mounted in one would reach every other process's.
    if ! unshare --mount "${as_root[@]}" -- true 2>/dev/null; then
        echo "SKIP: no private mount namespace here (a root whose / is no mount point?)"
        exit 0
    fi
    RECEPCION_XDISPLAY_ALONE=yes exec unshare --net --mount "${as_root[@]}" -- bash "$0"
fi
if ! mount -t tmpfs recepcion-xdisplay /tmp; then
    fail "a /tmp of the test's own (mount -t tmpfs)"
    finish
fi
work=$(mktemp -d /tmp/test_xdisplay.XXXXXX)
trap stop_started EXIT

# The other root's server, on display 0, the first number that a fresh /tmp leaves free.
unshare --mount -- sh -c 'mount -t tmpfs other-root /tmp && exec Xvfb :0 -nolisten tcp -screen 0 640x480x24' \
    >"$work/other.log" 2>&1 &
started+=("$!")
other_listens() { grep -q " @/tmp/\.X11-unix/X0$" /proc/net/unix; }
if ! wait_for 15 other_listens; then
    fail "the other root's X server listens on @/tmp/.X11-unix/X0"
    sed 's/^/    /' "$work/other.log"
    finish
fi
if [[ -e /tmp/.X0-lock || -e /tmp/.X11-unix/X0 ]]; then
    fail "the other root's server left its files in its own /tmp only"
    finish
fi

if start_xvfb 0 1280x1024x24 15 "$work/xvfb.log"; then
    if [[ $display != :0 ]]; then
        pass "start_xvfb leaves display 0 to the other root's server and takes $display"
    else
        fail "start_xvfb took display 0, whose abstract socket the other root's server holds"
    fi
    dimensions=$(DISPLAY=$display xdpyinfo 2>&1 | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p')
    if [[ $dimensions == 1280x1024 ]]; then
        pass "the clients of $display reach the test's own server (1280x1024)"
    else
        fail "the clients of $display reach another server: its screen is ${dimensions:-unknown}"
        sed 's/^/    /' "$work/xvfb.log"
    fi
    # A server that resets when its last client leaves is briefly no server between two of a
    # test's cases, and loses what the first case left on it: a root window property stands for
    # that state here.
    DISPLAY=$display xprop -root -f RECEPCION_MARK 8s -set RECEPCION_MARK kept
    if DISPLAY=$display xprop -root RECEPCION_MARK | grep -q '"kept"'; then
        pass "the server keeps its state when its last client leaves (-noreset)"
    else
        fail "the server reset when its last client left"
    fi
else
    fail "start_xvfb started no server"
fi

# A server started beside ours on the same number, in another PID namespace (another test's, in
# its own namespaces), after display_free had found the number free. That moment is replayed by
# letting display_free pass once for a number whose server already runs: the test's own server
# cannot have it, and the number start_xvfb gives must be one whose server is the test's.
# unshare --fork ignores SIGTERM, and its child, the first process of the new PID namespace,
# outlives it: the server is stopped by its own process id, and --kill-child ends it should
# unshare itself be killed (a time limit's kill of the whole test).
unshare --pid --fork --kill-child -- Xvfb :5 -noreset -nolisten tcp -screen 0 640x480x24 \
    >"$work/beside.log" 2>&1 &
beside_unshare=$!
started+=("$beside_unshare")
beside_forked() {
    beside=$(cat "/proc/$beside_unshare/task/$beside_unshare/children" 2>/dev/null)
    beside=${beside%% *}
    [[ -n $beside ]]
}
if ! wait_for 15 beside_forked; then
    fail "unshare started the server beside"
    finish
fi
started+=("$beside")
beside_answers() { DISPLAY=:5 xdpyinfo >/dev/null 2>&1; }
if ! wait_for 15 beside_answers; then
    fail "the server beside answers on :5"
    sed 's/^/    /' "$work/beside.log"
    finish
fi
eval "$(declare -f display_free | sed '1s/^display_free/display_found_free/')"
replayed=
display_free() {
    if [[ $1 == 5 && -z $replayed ]]; then
        replayed=yes
        return 0
    fi
    display_found_free "$1"
}
if start_xvfb 5 1280x1024x24 15 "$work/beside-ours.log"; then
    dimensions=$(DISPLAY=$display xdpyinfo 2>&1 | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p')
    if [[ $display != :5 && $dimensions == 1280x1024 ]]; then
        pass "start_xvfb leaves :5 to the server started beside it and takes $display, its own"
    else
        fail "start_xvfb gave $display, where a ${dimensions:-unknown} server answers, not its own"
    fi
else
    fail "start_xvfb started no server beside the other one"
fi

finish
