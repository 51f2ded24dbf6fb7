#!/usr/bin/env bash
# The Windows build's network line under Wine (RECEPCION_WINE: 8 or 10) against Debian's ser2net
# on Linux, which serves the simulated device on a pseudo-terminal (tst_remoteline.cpp says what
# is checked). Everything runs in the Wine runs' private namespaces (winelib.sh), with a network
# namespace of its own where only loopback is up, so that the server's ports are nobody else's
# and nobody else reaches them.
#   test_wine_networkline.sh WINE-RUN... PROGRAM.exe
# (Without WINE-RUN, a Linux build of the same program runs as it is.)
# Environment (set by ctest): RECEPCION_SIMULATOR_BUILT or RECEPCION_SIMULATOR, the Linux
# build's recepcion-sim. Without ser2net, the simulator or the namespace: one line, status 77.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly SKIP=77 TELNET_PORT=7000 RAW_PORT=7001 LEAVING_PORT=7002

skip() {
    echo "SKIP: $*"
    exit "$SKIP"
}

simulator=${RECEPCION_SIMULATOR_BUILT:-${RECEPCION_SIMULATOR:-}}
ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)
[[ -x $ser2net ]] || skip "ser2net is not installed: scripts/install-deps.sh installs it"
[[ -x $simulator ]] || skip "no Linux recepcion-sim: set RECEPCION_SIMULATOR to a Linux build's"

if [[ ${RECEPCION_WINE_NAMESPACE:-} != 1 ]]; then
    user=()
    ((EUID == 0)) || user=(--map-root-user)
    unshare "${user[@]}" --net true 2>/dev/null || skip "no network namespace can be made here"
fi
# shellcheck source-path=SCRIPTDIR
source "$here/winelib.sh"
# shellcheck source-path=SCRIPTDIR/../../scripts
source "$here/../../scripts/ser2netconfig.sh"
# The namespaces are the Wine runs' (WINE-RUN, wine-run.sh, finds itself inside them), with a
# network namespace of the test's own.
enter_wine_test --network "${BASH_SOURCE[0]}" "$@" || { fail "loopback did not come up in the test's network namespace"; finish; }
begin_work recepcion-wine-net

every_byte=$(for ((b = 0; b < 256; b++)); do printf '%02X ' "$b"; done)
start_simulator device --reply "$every_byte" --settings || finish
# A second device, which goes away after its first reply, behind a raw port of its own.
start_simulator leaving --close-after 1 || finish
pty=${device_targets[$work/device]}
ser2net_config "telnet:telnet:$TELNET_PORT:$pty" "raw:raw:$RAW_PORT:$pty" \
    "leaving:raw:$LEAVING_PORT:${device_targets[$work/leaving]}" >"$work/ser2net.yaml" \
    || { fail "no configuration for ser2net"; finish; }
# -d: its complaints come on its output, kept in the work folder, not to a syslog.
"$ser2net" -n -u -d -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.out" 2>&1 &
started+=("$!")
# Polled by wait_for, which shellcheck does not follow.
# shellcheck disable=SC2317
listening() {
    local port
    for port in "$TELNET_PORT" "$RAW_PORT" "$LEAVING_PORT"; do
        ss -Hltn "sport = :$port" | grep -q . || return 1
    done
}
wait_for 10 listening || fail "ser2net did not listen on $TELNET_PORT, $RAW_PORT and $LEAVING_PORT: $(cat "$work/ser2net.out")"
((failed == 0)) || finish

# The program is the last argument; under Wine, the device's log is read through drive Z:.
program=${*: -1}
log=$work/device.log
(($# == 1)) || log=$(windows_path "$log")
if "${@:1:$#-1}" "$program" "$TELNET_PORT" "$RAW_PORT" "$LEAVING_PORT" "$log"; then
    pass "the network line under Wine ${RECEPCION_WINE:-8}"
else
    fail "the network line under Wine ${RECEPCION_WINE:-8} (the device's log: $(tr '\n' '|' <"$work/device.log"))"
fi
finished=true
finish
