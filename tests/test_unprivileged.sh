#!/usr/bin/env bash
# The message for a device the user may not open is one root never meets, and CI runs as root.
# There the link's check runs again as the unprivileged user nobody; for anyone else the plain
# run of the link tests has covered it already. So is a stale lock of root's in the sticky
# /run/lock, which nobody may not remove: the program says that it is stale and who may.
# Environment (set by ctest): RECEPCION_BUILD, the build folder; RECEPCION_PROGRAM and
# RECEPCION_SIMULATOR, the built program and device simulator.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"

: "${RECEPCION_BUILD:?RECEPCION_BUILD must name the build folder}"
what="no permission to open the device"
if ((EUID != 0)); then
    pass "$what: not root, so the link tests ran this check themselves"
    finish
fi
need_tools setpriv:util-linux unshare:util-linux

# The build folder may lie where nobody cannot reach (under /root, say): the test program goes
# into a folder of its own that nobody may read.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/test_unprivileged.XXXXXX")
work=$tmp
# Read by start_simulator.
# shellcheck disable=SC2034
simulator=${RECEPCION_SIMULATOR:?RECEPCION_SIMULATOR must name the built recepcion-sim}
trap 'stop_started; rm -rf "$tmp"' EXIT
cp "$RECEPCION_BUILD/tests/tst_link" "${RECEPCION_PROGRAM:?RECEPCION_PROGRAM must name the built recepcion-serial}" "$tmp/"
chmod 755 "$tmp" "$tmp/tst_link" "$tmp/recepcion-serial"

output=$(cd "$tmp" && setpriv --reuid=65534 --regid=65534 --clear-groups \
    env HOME="$tmp" QT_QPA_PLATFORM=offscreen ./tst_link openWithoutPermission 2>&1)
status=$?
if ((status == 0)) && [[ $output == *"PASS   : TestLink::openWithoutPermission()"* ]]; then
    pass "$what: the message was checked as user nobody"
else
    fail "$what: as user nobody the check did not pass (status $status):"$'\n'"$output"
fi

what="a stale lock of root's that nobody may not remove"
if ! unshare -m --propagation private true 2>/dev/null; then
    # In a root whose / is no mount point (a chroot made for a test) no mount namespace can be
    # made private, and a /run/lock covered in one would be covered for every other process.
    echo "SKIP: $what: no private mount namespace here (a root whose / is no mount point?)"
elif start_simulator com1; then
    device=$(readlink -f "$work/com1")
    chown 65534 "$device"
    true &
    gone=$!
    wait "$gone"
    # Planted in a /run/lock of this test's own, sticky as the real one, in a mount namespace.
    status=0
    # The arguments expand in the confined shell.
    # shellcheck disable=SC2016
    output=$(timeout -k 5 20 unshare -m --propagation private bash -c \
        'mount -t tmpfs -o mode=1777 tmpfs /run/lock && printf "%10d\n" "$1" >"/run/lock/$2" &&
         exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/ "$3" --consultar --puerto "$4"' \
        confined "$gone" "$(lock_name "$device")" "$tmp/recepcion-serial" "$device" 2>&1 </dev/null) || status=$?
    missing=()
    for part in "/run/lock/$(lock_name "$device")" "ya no existe" "($gone)" "administrador (root)"; do
        [[ $output == *"$part"* ]] || missing+=("'$part'")
    done
    if ((status == 1)) && ((${#missing[@]} == 0)) && [[ $output != *"Otro programa"* ]]; then
        pass "$what: the program says it is stale and that root may remove it"
    else
        fail "$what: status $status, lacks ${missing[*]:-nothing}:"$'\n'"$output"
    fi
fi
finish
