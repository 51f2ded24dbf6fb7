#!/usr/bin/env bash
# The message for a device the user may not open is one root never meets, and CI runs as root.
# There the link's check runs again as the unprivileged user nobody; for anyone else the plain
# run of the link tests has covered it already.
# Environment (set by ctest): RECEPCION_BUILD, the build folder.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"

: "${RECEPCION_BUILD:?RECEPCION_BUILD must name the build folder}"
what="no permission to open the device"
if ((EUID != 0)); then
    pass "$what: not root, so the link tests ran this check themselves"
    finish
fi
need_tools setpriv:util-linux

# The build folder may lie where nobody cannot reach (under /root, say): the test program goes
# into a folder of its own that nobody may read.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/test_unprivileged.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp "$RECEPCION_BUILD/tests/tst_link" "$tmp/"
chmod 755 "$tmp" "$tmp/tst_link"

output=$(cd "$tmp" && setpriv --reuid=65534 --regid=65534 --clear-groups \
    env HOME="$tmp" QT_QPA_PLATFORM=offscreen ./tst_link openWithoutPermission 2>&1)
status=$?
if ((status == 0)) && [[ $output == *"PASS   : TestLink::openWithoutPermission()"* ]]; then
    pass "$what: the message was checked as user nobody"
else
    fail "$what: as user nobody the check did not pass (status $status):"$'\n'"$output"
fi
finish
