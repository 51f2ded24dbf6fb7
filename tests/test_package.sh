#!/usr/bin/env bash
# Builds the Debian package with cpack (into a temporary folder, not the build folder), checks
# its control data, unpacks it, and runs the unpacked program under its own X server against
# the device simulator until its "Salir" button ends it.
# Environment (set by ctest): RECEPCION_BUILD (the build folder), RECEPCION_PROGRAM (the built
# program, whose libraries name the packages the .deb must depend on), RECEPCION_SIMULATOR,
# RECEPCION_SOURCE (the source tree, whose LICENSE the copyright file must carry).
set -uo pipefail

: "${RECEPCION_BUILD:?RECEPCION_BUILD must name the build folder}"
: "${RECEPCION_PROGRAM:?RECEPCION_PROGRAM must name the built program}"
: "${RECEPCION_SIMULATOR:?RECEPCION_SIMULATOR must name the device simulator}"
: "${RECEPCION_SOURCE:?RECEPCION_SOURCE must name the source tree}"

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/test_package.XXXXXX")
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    stop_started
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

show() { sed 's/^/    /' "$1"; }

need_tools cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev readelf:binutils Xvfb:xvfb \
    xdpyinfo:x11-utils xdotool:xdotool lintian:lintian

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

# Debian's own judge of a package. Any error or warning fails; the informational tags are shown
# but pass.
lintian --display-info "$deb" >"$tmp/lintian.log" 2>"$tmp/lintian.err"
lintian_status=$?
if ((lintian_status == 0)) && ! grep -q '^[EW]: ' "$tmp/lintian.log"; then
    pass "lintian reports no error and no warning"
else
    fail "lintian reports no error and no warning (status $lintian_status)"
    show "$tmp/lintian.err"
fi
show "$tmp/lintian.log"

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

# The package's architecture is the program's: the one of the C library whose loader the
# program names (a cross-built program's, not the build machine's).
loader=$(readelf -l "$RECEPCION_PROGRAM" | sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p')
loader_owner=$(dpkg -S "$loader" 2>/dev/null | head -n 1)
architecture=$(sed -n 's/^[^:]*:\([^:]*\): .*/\1/p' <<<"$loader_owner")
if [[ -n $architecture ]]; then
    field_is Architecture "$architecture"
else
    fail "the program's loader $loader belongs to no package of a known architecture ($loader_owner)"
fi

# The packages that hold the Qt libraries that the program and its window module link directly,
# by their names on this system: each must be in Depends. The program's own loader lists its
# libraries: the build machine's ldd cannot read a cross-built program (under an emulator the
# arm64 loader can).
declare -A qt_packages=()
window_module=$(dirname "$RECEPCION_PROGRAM")/recepcion-window.so
for binary in "$RECEPCION_PROGRAM" "$window_module"; do
    qt_libraries=$(readelf -d "$binary" | sed -n 's/.*Shared library: \[\(libQt6[^]]*\)\].*/\1/p')
    for library in $qt_libraries; do
        path=$("$loader" --list "$binary" | awk -v lib="$library" '$1 == lib { print $3 }')
        owner=
        [[ $path ]] && owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1)
        if [[ $owner ]]; then
            qt_packages[$library]=${owner%%:*}
        else
            fail "$library ($path) belongs to no Debian package: build against Debian's Qt to test the package"
        fi
    done
done
for library in libQt6Core.so.6 libQt6Widgets.so.6 libQt6SerialPort.so.6; do
    [[ -v qt_packages[$library] ]] || fail "the program or its window links $library"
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

# The licence of LICENSE, word for word, in the copyright file's machine-readable form (its
# text indented by one space, with "." for an empty line).
copyright=$root/usr/share/doc/recepcion-serial/copyright
sed -n '/^Permission/,$p' "$RECEPCION_SOURCE/LICENSE" >"$tmp/licence.expected"
sed -n '/^License: /,/^$/{/^ /p}' "$copyright" 2>/dev/null | sed 's/^ //; s/^\.$//' \
    | sed -n '/^Permission/,$p' >"$tmp/licence.shipped"
if [[ -s $tmp/licence.expected ]] && diff "$tmp/licence.expected" "$tmp/licence.shipped" \
    >"$tmp/licence.diff"; then
    pass "the copyright file carries the licence text of LICENSE"
else
    fail "the copyright file carries the licence text of LICENSE"
    show "$tmp/licence.diff"
fi
if grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$copyright" 2>/dev/null; then
    pass "the copyright file is in Debian's machine-readable format"
else
    fail "the copyright file is in Debian's machine-readable format"
fi

# --- The unpacked program runs ---------------------------------------------------------------

# A display of our own, from :70 up: the end-to-end test takes its numbers from :90 up.
if start_xvfb 70 1024x768x24 20 "$tmp/xvfb.log"; then
    pass "Xvfb runs on $display"
else
    fail "Xvfb runs on a free display from :70 up"
    finish
fi

"$RECEPCION_SIMULATOR" --link "$tmp/pty" --log "$tmp/sim.log" >"$tmp/sim.out" 2>&1 &
started+=("$!")
if ! wait_for 10 test -e "$tmp/pty"; then
    fail "the simulator makes its line $tmp/pty"
    show "$tmp/sim.out"
    finish
fi

env DISPLAY="$display" QT_QPA_PLATFORM=xcb RECEPCION_COM1="$tmp/pty" \
    "$program" >"$tmp/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")
if find_window 30; then
    pass "the unpacked program shows its window"
else
    fail "the unpacked program shows its window"
    show "$tmp/program.log"
    finish
fi

click "$SALIR_X" "$SALIR_Y"
if wait_exit 30; then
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
