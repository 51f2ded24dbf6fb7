#!/usr/bin/env bash
# The query mode over lines across the network, against ser2net (Debian's) serving the simulated
# device's pseudo-terminal on ports of 127.0.0.1:
#   1. The worked exchange over rfc2217:// and socket://, by --puerto and by RECEPCION_COM1,
#      each field read exactly; --veces over both; every byte value in one reply.
#   2. --velocidad 19200 --parada 2 over rfc2217:// reaches the device's line.
#   3. The wrong scheme for a port: rfc2217:// to a raw port suggests socket://, socket:// to a
#      Telnet port suggests rfc2217:// and shows nothing as a reply; nothing listening names
#      HOST:PORT, and so does a server that never answers the connection, after the line's 5 s; a
#      server that hangs up with its reason ("Port already in use", "Device open failure: ...")
#      is quoted, and nothing it said is a reply. Each is status 1.
#   4. Malformed names, in --puerto and in RECEPCION_COM1, and a setting asked of a socket://
#      line: one line on stderr, status 2.
# Without ser2net the test says so and is skipped (status 77), except under CI=true, where that
# is a failure. Needs RECEPCION_PROGRAM and RECEPCION_SIMULATOR (ctest sets them).
# The polled conditions and the clean-up are called through a helper or a trap, which the
# checker does not follow.
# shellcheck disable=SC2317
set -uo pipefail

program=${RECEPCION_PROGRAM:?RECEPCION_PROGRAM must name the built recepcion-serial}
simulator=${RECEPCION_SIMULATOR:?RECEPCION_SIMULATOR must name the built recepcion-sim}

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"
# shellcheck source-path=SCRIPTDIR/../scripts
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/ser2netconfig.sh"

if ! command -v ser2net >/dev/null; then
    if [[ ${CI:-} == true ]]; then
        fail "ser2net is missing: install the Debian package ser2net (scripts/install-deps.sh)"
        finish
    fi
    echo "SKIP: ser2net is missing: install the Debian package ser2net (scripts/install-deps.sh)"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/recepcion-network.XXXXXX")
trap leave_work EXIT
# Port 1 names no device unless a case says otherwise: a fault that reached for a local port
# could never touch the machine's own.
export RECEPCION_COM1=$work/no-such-device
export LC_ALL=C.UTF-8

# query ARGS...: the query mode with ARGS, at most 20 s; sets $status, $out and $err.
# ser2net lets a device go a moment after a connection ends, and turns away a connection that
# comes sooner with "Port's device already in use", as a script running queries one after another
# finds: each query here waits for it first, unless a query of the test's own holds the device.
server_lets_go() {
    local fd target
    for fd in /proc/"$server"/fd/*; do
        target=$(readlink "$fd") || continue
        if [[ $target == "${device_targets[$work/dev]}" || $target == "${device_targets[$work/every]}" ]]; then
            return 1
        fi
    done
}

query() {
    if [[ -n ${server:-} ]] && ! is_running "${holder:-}"; then
        wait_for 5 server_lets_go || true
    fi
    status=0
    timeout 20 "$program" --consultar "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

worked=$'Decimal: 65\nHexadecimal: 41\nBinario: 01000001\nOctal: 101\nAscii: AB\nBytes: 41 42'
# The reply without its time, which differs from run to run.
fields() {
    grep -v '^Tiempo: ' <<<"$out"
}

all_bytes=$(for ((i = 0; i < 256; i++)); do printf '%02X ' "$i"; done)
all_bytes=${all_bytes% }

start_simulator dev --settings || finish
start_simulator every --reply "$all_bytes" || finish
# Through a file: a fresh root may have no /dev/fd for a process substitution.
free_ports 6 >"$work/ports"
mapfile -t ports <"$work/ports"
telnet=${ports[0]} raw=${ports[1]} every_telnet=${ports[2]} every_raw=${ports[3]}
nobody=${ports[4]} missing=${ports[5]}
ser2net_config "telnet:telnet:$telnet:${device_targets[$work/dev]}" "raw:raw:$raw:${device_targets[$work/dev]}" \
    "everytelnet:telnet:$every_telnet:${device_targets[$work/every]}" \
    "everyraw:raw:$every_raw:${device_targets[$work/every]}" \
    "missing:telnet:$missing:$work/no-such-device" >"$work/ser2net.yaml" \
    || { fail "no configuration for ser2net"; finish; }
ser2net -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.out" 2>&1 &
server=$!
started+=("$server")
if ! wait_for 10 listening "$telnet" "$raw" "$every_telnet" "$every_raw" "$missing"; then
    fail "ser2net did not listen on 127.0.0.1:$telnet, $raw, $every_telnet, $every_raw and $missing" \
        "within 10 s: $(cat "$work/ser2net.out")"
    finish
fi

# 1. The worked exchange, each way of naming the line.
for name in "rfc2217://127.0.0.1:$telnet" "socket://127.0.0.1:$raw" "SOCKET://127.0.0.1:$raw"; do
    query --puerto "$name"
    if [[ $status == 0 && $(fields) == "$worked" && $out == *$'\nTiempo: '* ]]; then
        pass "--puerto $name: the worked exchange, each field exact, status 0"
    else
        fail "--puerto $name: status $status, stdout '$out', stderr '$err'"
    fi
    RECEPCION_COM1=$name query
    if [[ $status == 0 && $(fields) == "$worked" ]]; then
        pass "RECEPCION_COM1=$name: port 1 is that line, the worked exchange, status 0"
    else
        fail "RECEPCION_COM1=$name: status $status, stdout '$out', stderr '$err'"
    fi
done

for name in "rfc2217://127.0.0.1:$telnet" "socket://127.0.0.1:$raw"; do
    query --puerto "$name" --veces 3 --formato csv
    rows=$(grep -c ',41 42,.*,completa' <<<"$out")
    if [[ $status == 0 && $rows == 3 && $(wc -l <<<"$out") == 4 ]]; then
        pass "$name --veces 3: three whole replies in the table, status 0"
    else
        fail "$name --veces 3: status $status, stdout '$out', stderr '$err'"
    fi
done

for name in "rfc2217://127.0.0.1:$every_telnet" "socket://127.0.0.1:$every_raw"; do
    query --puerto "$name" --bytes 256
    if [[ $status == 0 && $out == *$'\nBytes: '"$all_bytes"$'\n'* && $out == 'Decimal: 0'$'\n'* ]]; then
        pass "$name: all 256 byte values in one reply, in order, 0xFF too"
    else
        fail "$name --bytes 256: status $status, stdout '$out', stderr '$err'"
    fi
done

# 2. The settings asked over rfc2217:// are the device's line's while the exchange runs.
query --puerto "rfc2217://127.0.0.1:$telnet" --velocidad 19200 --parada 2 --veces 2 --intervalo 200
if [[ $status == 0 ]] && wait_for 5 grep -q '^settings: 19200 8N2$' "$work/dev.log"; then
    pass "rfc2217:// --velocidad 19200 --parada 2: the device's line ran at 19200 8N2"
else
    fail "rfc2217:// at 19200 8N2: status $status, stderr '$err', the device's settings:" \
        "$(grep '^settings: ' "$work/dev.log" | tr '\n' ' ')"
fi

# 3. A port of the other kind, and no server at all.
query --puerto "rfc2217://127.0.0.1:$raw" --espera 500
if [[ $status == 1 && -z $out && $err == *"socket://127.0.0.1:$raw"* && $err == *"RFC 2217"* ]]; then
    pass "rfc2217:// to a raw port: status 1, the message suggests socket://127.0.0.1:$raw"
else
    fail "rfc2217:// to a raw port: status $status, stdout '$out', stderr '$err'"
fi

query --puerto "socket://127.0.0.1:$telnet"
if [[ $status == 1 && $out != *Bytes:* && $out != *Ascii:* && $err == *"rfc2217://127.0.0.1:$telnet"* ]]; then
    pass "socket:// to a Telnet port: status 1, nothing shown as a reply, suggests rfc2217://"
else
    fail "socket:// to a Telnet port: status $status, stdout '$out', stderr '$err'"
fi

for scheme in rfc2217 socket; do
    query --puerto "$scheme://127.0.0.1:$nobody"
    if [[ $status == 1 && -z $out && $err == *"$scheme://127.0.0.1:$nobody"* \
        && $err == *"no acepta conexiones"* ]]; then
        pass "$scheme:// with nothing listening: status 1, the message names 127.0.0.1:$nobody"
    else
        fail "$scheme:// with nothing listening: status $status, stdout '$out', stderr '$err'"
    fi
done

# A connection that nobody answers: a listener whose queue one connection of its own fills, and
# which accepts none, so that Linux drops the SYNs that come after it. The line gives up after
# its own 5 s, not the system's two minutes. It writes its port to FILE once its queue is full,
# and runs until it is ended: as the background job itself, so that its process id is $!.
unanswering_listener() {
    exec python3 - "$1" <<'EOF'
import os, select, signal, socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(0)
filler = socket.create_connection(listener.getsockname(), timeout=5)
if not select.select([listener], [], [], 5)[0]:
    sys.exit("the system queued no connection to 127.0.0.1 within 5 s")
with open(sys.argv[1] + ".new", "w") as port:
    print(listener.getsockname()[1], file=port)
os.rename(sys.argv[1] + ".new", sys.argv[1])
signal.pause()
EOF
}
unanswering_listener "$work/silent.port" 2>"$work/silent.err" &
silent=$!
started+=("$silent")
if wait_for 10 test -s "$work/silent.port"; then
    silent_port=$(<"$work/silent.port")
    query --puerto "rfc2217://127.0.0.1:$silent_port"
    if [[ $status == 1 && -z $out && $err == *"rfc2217://127.0.0.1:$silent_port"* \
        && $err == *"El servidor 127.0.0.1:$silent_port no respondió a la conexión en 5 s"* ]]; then
        pass "a connection that nobody answers: status 1 after the line's bound, the message names 127.0.0.1:$silent_port"
    else
        fail "a connection that nobody answers: status $status, stdout '$out', stderr '$err'"
    fi
else
    fail "no listener that answers no connection: $(cat "$work/silent.err")"
fi
stop "$silent"

query --puerto "socket://no-such-host.invalid:$raw"
if [[ $status == 1 && -z $out && $err == *"socket://no-such-host.invalid:$raw"* \
    && $err == *"«no-such-host.invalid»"* ]]; then
    pass "a server name that does not resolve: status 1, the message names it"
else
    fail "a server name that does not resolve: status $status, stdout '$out', stderr '$err'"
fi

# A server that refuses the line in words and hangs up: its words, never a reply.
query --puerto "rfc2217://127.0.0.1:$missing"
if [[ $status == 1 && -z $out && $err == *"«Device open failure: Value or file not found»"* ]]; then
    pass "a server that cannot open its device: status 1, its words in the message"
else
    fail "a server that cannot open its device: status $status, stdout '$out', stderr '$err'"
fi
# A query that holds the device: a request the simulator does not answer, and a long wait.
"$program" --consultar --puerto "rfc2217://127.0.0.1:$telnet" --peticion 01 --espera 8000 \
    >"$work/holder.out" 2>"$work/holder.err" </dev/null &
holder=$!
started+=("$holder")
if wait_for 10 grep -q '^rx: 01$' "$work/dev.log"; then
    for busy in "rfc2217://127.0.0.1:$telnet Port already in use" \
        "socket://127.0.0.1:$raw Port's device already in use"; do
        query --puerto "${busy%% *}"
        if [[ $status == 1 && -z $out && $err == *"«${busy#* }»"* ]]; then
            pass "${busy%% *} while another client holds the device: status 1, «${busy#* }»"
        else
            fail "${busy%% *} while another client holds the device: status $status," \
                "stdout '$out', stderr '$err'"
        fi
    done
else
    fail "the holding query's request never reached the device: $(cat "$work/holder.err")"
fi
stop "$holder"

# 4. Refused before any connection: a name that is no network line's, and settings that a raw
# line cannot take.
malformed=(
    "rfc2217://127.0.0.1"
    "socket://127.0.0.1:"
    "socket://:$raw"
    "rfc2217://[::1:$telnet"
    "socket://127.0.0.1:0"
    "socket://127.0.0.1:65536"
    "rfc2217://127.0.0.1:puerto"
)
for name in "${malformed[@]}"; do
    query --puerto "$name"
    if [[ $status == 2 && -z $out && $(wc -l <<<"$err") == 1 \
        && $err == *"«$name» no nombra ninguna línea de red"* ]]; then
        pass "--puerto '$name': refused in one line naming it, status 2"
    else
        fail "--puerto '$name': status $status, stdout '$out', stderr '$err'"
    fi
    RECEPCION_COM1=$name query
    if [[ $status == 2 && -z $out && $err == *RECEPCION_COM1*"«$name» no nombra ninguna línea de red"* ]]; then
        pass "RECEPCION_COM1='$name': refused naming the variable, status 2"
    else
        fail "RECEPCION_COM1='$name': status $status, stdout '$out', stderr '$err'"
    fi
done

for setting in "--velocidad 19200" "--paridad par" "--datos 7" "--parada 2" "--flujo rts-cts" \
    "--velocidad 9600"; do
    read -ra words <<<"$setting"
    query --puerto "socket://127.0.0.1:$raw" "${words[@]}"
    if [[ $status == 2 && -z $out && $err == *"${words[0]}"* && $err == *"rfc2217://127.0.0.1:$raw"* ]]; then
        pass "socket:// $setting: refused, status 2"
    else
        fail "socket:// $setting: status $status, stdout '$out', stderr '$err'"
    fi
done
# 5. Last, as it ends the server: a connection that closes during the run is a lost line. The
# server starts again for each case, with the same configuration.
start_server() {
    ser2net -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.out" 2>&1 &
    server=$!
    started+=("$server")
    wait_for 10 listening "$telnet" "$raw"
}
for name in "rfc2217://127.0.0.1:$telnet" "socket://127.0.0.1:$raw"; do
    if ! is_running "$server" && ! start_server; then
        fail "ser2net did not listen again on 127.0.0.1:$telnet and $raw"
        continue
    fi
    before=$(grep -c '^rx: 01$' "$work/dev.log")
    asked() { (($(grep -c '^rx: 01$' "$work/dev.log") > before)); }
    "$program" --consultar --puerto "$name" --peticion 01 --espera 8000 \
        >"$work/lost.out" 2>"$work/lost.err" </dev/null &
    program_pid=$!
    started+=("$program_pid")
    if wait_for 10 asked; then
        stop "$server"
        wait_exit 10
        lost=$(cat "$work/lost.err")
        if [[ $status == 1 && $lost == *"Se perdió la comunicación con el puerto $name"* ]]; then
            pass "$name: the server going away during the run is a lost line, status 1"
        else
            fail "$name, the server ended during the run: status ${status:-still running}," \
                "stderr '$lost'"
        fi
    else
        fail "$name: the request never reached the device: $(cat "$work/lost.err")"
        stop "$program_pid"
    fi
done

finished=true
finish
