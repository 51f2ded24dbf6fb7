#!/usr/bin/env bash
# Builds the Debian package with cpack (into a temporary folder, not the build folder), checks
# its control data, unpacks it, and runs the unpacked program under its own X server against
# the device simulator until its "Salir" button ends it.
# Environment (set by ctest): RECEPCION_BUILD (the build folder), RECEPCION_PROGRAM (the built
# program, whose libraries name the packages the .deb must depend on), RECEPCION_SIMULATOR.
set -uo pipefail

: "${RECEPCION_BUILD:?RECEPCION_BUILD must name the build folder}"
: "${RECEPCION_PROGRAM:?RECEPCION_PROGRAM must name the built program}"
: "${RECEPCION_SIMULATOR:?RECEPCION_SIMULATOR must name the device simulator}"

passed=0
failed=0

pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
finish() {
    echo "$passed passed, $failed failed"
    ((failed == 0))
    exit
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/test_package.XXXXXX")
xvfb_pid=
sim_pid=
program_pid=
# stop PID: ends one process this script started and reaps it.
stop() {
    [[ $1 ]] || return 0
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
cleanup() {
    stop "$program_pid"
    stop "$sim_pid"
    stop "$xvfb_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# poll SECONDS COMMAND...: true as soon as COMMAND succeeds, false once SECONDS have passed.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

show() { sed 's/^/    /' "$1"; }

for tool in cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev readelf:binutils Xvfb:xvfb \
    xdpyinfo:x11-utils xdotool:xdotool; do
    if ! command -v "${tool%%:*}" >/dev/null; then
        fail "${tool%%:*} is missing: install the Debian package ${tool#*:} (apt-get install ${tool#*:})"
    fi
done
((failed == 0)) || finish

# --- The package ---------------------------------------------------------------------------

if cpack -G DEB --config "$RECEPCION_BUILD/CPackConfig.cmake" -B "$tmp/package" \
    >"$tmp/cpack.log" 2>&1; then
    pass "cpack -G DEB"
else
    fail "cpack -G DEB"
    show "$tmp/cpack.log"
    finish
fi
debs=("$tmp"/package/*.deb)
if ((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]]; then
    deb=${debs[0]}
    pass "cpack made one package: ${deb##*/}"
else
    fail "cpack made one package (found: ${debs[*]##*/})"
    finish
fi

dpkg-deb -I "$deb" >"$tmp/info"
show "$tmp/info"
field() { dpkg-deb -f "$deb" "$1"; }

# field_is NAME VALUE
field_is() {
    local value
    value=$(field "$1")
    if [[ $value == "$2" ]]; then
        pass "$1 is $2"
    else
        fail "$1 is $2 (it is '$value')"
    fi
}
field_is Package recepcion-serial
field_is Version 1.0.0
field_is Section electronics

# The packages that hold the Qt libraries the program links directly, by their names on this
# system: each must be in Depends.
declare -A qt_packages=()
qt_libraries=$(readelf -d "$RECEPCION_PROGRAM" | sed -n 's/.*Shared library: \[\(libQt6[^]]*\)\].*/\1/p')
for library in $qt_libraries; do
    path=$(ldd "$RECEPCION_PROGRAM" | awk -v lib="$library" '$1 == lib { print $3 }')
    owner=
    [[ $path ]] && owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1)
    if [[ $owner ]]; then
        qt_packages[$library]=${owner%%:*}
    else
        fail "$library ($path) belongs to no Debian package: build against Debian's Qt to test the package"
    fi
done
for library in libQt6Core.so.6 libQt6Widgets.so.6 libQt6SerialPort.so.6; do
    [[ -v qt_packages[$library] ]] || fail "the program links $library"
done
depends=$(field Depends)
depends_on() {
    local entry
    IFS=, read -ra entries <<<"$depends"
    for entry in "${entries[@]}"; do
        entry=${entry# }
        [[ ${entry%% *} == "$1" ]] && return 0
    done
    return 1
}
for library in "${!qt_packages[@]}"; do
    if depends_on "${qt_packages[$library]}"; then
        pass "Depends has ${qt_packages[$library]} (for $library)"
    else
        fail "Depends has ${qt_packages[$library]} (for $library); Depends: $depends"
    fi
done
if [[ $(field Recommends) == *qt6-translations-l10n* ]]; then
    pass "Recommends has qt6-translations-l10n (Qt's Spanish texts)"
else
    fail "Recommends has qt6-translations-l10n (Qt's Spanish texts); Recommends: $(field Recommends)"
fi

root=$tmp/root
if dpkg-deb -x "$deb" "$root" 2>"$tmp/unpack.log"; then
    pass "dpkg-deb -x unpacks the package"
else
    fail "dpkg-deb -x unpacks the package"
    show "$tmp/unpack.log"
    finish
fi
program=$root/usr/bin/recepcion-serial
if [[ -x $program && -f $root/usr/share/applications/io.github.recepcion_serial.RecepcionSerial.desktop ]]; then
    pass "the package holds the program and its desktop entry under /usr"
else
    fail "the package holds the program and its desktop entry under /usr; it holds:"
    dpkg-deb -c "$deb" | sed 's/^/    /'
    finish
fi

# --- The unpacked program runs ---------------------------------------------------------------

# A display of our own: the first free one from :70 up. Another test may take the same number
# at the same moment; then our server exits and the next number is tried.
display=
for ((number = 70; number < 170; number++)); do
    [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
    Xvfb ":$number" -nolisten tcp -screen 0 1024x768x24 >"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if poll 20 eval 'xdpyinfo -display ":$number" >/dev/null 2>&1 || ! kill -0 "$xvfb_pid" 2>/dev/null' &&
        kill -0 "$xvfb_pid" 2>/dev/null; then
        display=:$number
        break
    fi
    stop "$xvfb_pid"
    xvfb_pid=
done
if [[ $display ]]; then
    pass "Xvfb runs on $display"
else
    fail "Xvfb runs on a free display from :70 up"
    show "$tmp/xvfb.log"
    finish
fi

"$RECEPCION_SIMULATOR" --link "$tmp/pty" --log "$tmp/sim.log" >"$tmp/sim.out" 2>&1 &
sim_pid=$!
if ! poll 10 test -e "$tmp/pty"; then
    fail "the simulator makes its line $tmp/pty"
    show "$tmp/sim.out"
    finish
fi

program_running() { kill -0 "$program_pid" 2>/dev/null; }
find_window() {
    window=$(DISPLAY=$display xdotool search --onlyvisible --name "Recepcion Serial" 2>/dev/null | head -n 1)
    [[ $window ]] || ! program_running
}
env DISPLAY="$display" QT_QPA_PLATFORM=xcb RECEPCION_COM1="$tmp/pty" \
    "$program" >"$tmp/program.log" 2>&1 &
program_pid=$!
window=
if poll 30 find_window && [[ $window ]]; then
    pass "the unpacked program shows its window"
else
    fail "the unpacked program shows its window"
    show "$tmp/program.log"
    finish
fi

# Salir sits at 168,40 and is 89x25: click its middle.
DISPLAY=$display xdotool mousemove --window "$window" 212 52 click 1
if poll 30 eval '! program_running'; then
    wait "$program_pid"
    status=$?
    program_pid=
    if ((status == 0)); then
        pass "Salir ends the program with status 0"
    else
        fail "Salir ends the program with status 0 (status $status)"
        show "$tmp/program.log"
    fi
else
    fail "Salir ends the program"
    show "$tmp/program.log"
fi

finish
