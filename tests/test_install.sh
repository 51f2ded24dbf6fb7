#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs from it: the
# program, a valid desktop entry, valid AppStream metadata and the icons, all under one
# application id that ties them together.
# Environment (set by ctest): RECEPCION_BUILD, the build folder.
set -uo pipefail

: "${RECEPCION_BUILD:?RECEPCION_BUILD must name the build folder}"

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"

app_id=io.github.recepcion_serial.RecepcionSerial

tmp=$(mktemp -d "${TMPDIR:-/tmp}/test_install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# check NAME COMMAND...: runs COMMAND, shows its output only when it fails.
# check_loud NAME COMMAND...: the same, but always shows the output (the validators' hints).
check() {
    local name=$1
    shift
    if "$@" >"$tmp/out" 2>&1; then
        pass "$name"
        [[ ${loud:-} ]] && sed 's/^/    /' "$tmp/out"
    else
        fail "$name"
        sed 's/^/    /' "$tmp/out"
    fi
    return 0
}
check_loud() { loud=1 check "$@"; }

# The validators come from Debian packages that scripts/install-deps.sh installs.
need_tools desktop-file-validate:desktop-file-utils appstreamcli:appstream file:file man:man-db \
    groff:groff-base

prefix=$tmp/usr
if cmake --install "$RECEPCION_BUILD" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    pass "cmake --install into a temporary prefix"
else
    fail "cmake --install into a temporary prefix"
    sed 's/^/    /' "$tmp/install.log"
    finish
fi

binary=$prefix/bin/recepcion-serial
module=$(find "$prefix/lib" -path '*/recepcion-serial/recepcion-window.so' 2>/dev/null | head -n 1)
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
icons=$prefix/share/icons/hicolor
expected=(
    "$binary"
    "${module:-$prefix/lib/<arch>/recepcion-serial/recepcion-window.so}"
    "$desktop"
    "$metainfo"
    "$icons/16x16/apps/$app_id.png"
    "$icons/32x32/apps/$app_id.png"
    "$icons/64x64/apps/$app_id.png"
    "$icons/scalable/apps/$app_id.svg"
)

# The documents: the manual page in English and in Spanish, the licence as Debian's copyright
# file, and the changelog.
man_dir=$prefix/share/man
doc_dir=$prefix/share/doc/recepcion-serial
expected+=(
    "$man_dir/man1/recepcion-serial.1.gz"
    "$man_dir/es/man1/recepcion-serial.1.gz"
    "$doc_dir/copyright"
    "$doc_dir/changelog.gz"
)

# Exactly these files: nothing missing, and nothing extra such as the device simulator or a
# test program.
printf '%s\n' "${expected[@]}" | sort >"$tmp/expected"
find "$prefix" -type f -o -type l | sort >"$tmp/installed"
check "installs exactly the program, desktop entry, metainfo, icons and documents" \
    diff "$tmp/expected" "$tmp/installed"

check "the program is an executable" test -x "$binary"

# The installed program finds its window where it was installed: with a port that cannot be
# opened it gets as far as the window's own message, not the loader's. The message waits for its
# Aceptar; an end signal answers it so, and the status stays the message's 1.
# shellcheck disable=SC2317 # called through check
reaches_the_window() {
    local pid status=0 tries
    RECEPCION_COM1=/dev/recepcion-no-such-device-$$ QT_QPA_PLATFORM=offscreen \
        "$binary" 2>"$tmp/window.err" >/dev/null &
    pid=$!
    for ((tries = 0; tries < 200; tries++)); do
        grep -q "No se pudo abrir el puerto Com 1" "$tmp/window.err" || ! kill -0 "$pid" 2>/dev/null \
            && break
        sleep 0.05
    done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" || status=$?
    cat "$tmp/window.err"
    ((status == 1)) && grep -q "No se pudo abrir el puerto Com 1" "$tmp/window.err" \
        && ! grep -q "no se pudo cargar la ventana" "$tmp/window.err"
}
check "the installed program loads its window from ${module#"$prefix"/}" reaches_the_window

# file_reports PATH TEXT: `file` describes PATH with TEXT in it.
# shellcheck disable=SC2317 # called through check
file_reports() {
    local report
    report=$(file -b "$1") || return 1
    echo "$1: $report"
    [[ $report == *"$2"* ]]
}
check "16x16 icon is a 16 x 16 PNG" file_reports "$icons/16x16/apps/$app_id.png" "PNG image data, 16 x 16,"
check "32x32 icon is a 32 x 32 PNG" file_reports "$icons/32x32/apps/$app_id.png" "PNG image data, 32 x 32,"
check "64x64 icon is a 64 x 64 PNG" file_reports "$icons/64x64/apps/$app_id.png" "PNG image data, 64 x 64,"
check "scalable icon is an SVG" file_reports "$icons/scalable/apps/$app_id.svg" "SVG"

check_loud "desktop-file-validate accepts the desktop entry" desktop-file-validate "$desktop"
check_loud "appstreamcli validate accepts the metainfo" appstreamcli validate --no-net "$metainfo"

# The validators look at each file alone; these look at how they point at each other.
desktop_key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
check "the desktop entry's Icon names the installed icons" test "$(desktop_key Icon)" = "$app_id"
exec_program=$(desktop_key Exec)
exec_program=${exec_program%% *}
check "the desktop entry's Exec runs the installed program ($exec_program)" \
    test -x "$prefix/bin/$exec_program"
check "the metainfo launches the installed desktop entry" \
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"
check "the metainfo's id is the application id" grep -q "<id>$app_id</id>" "$metainfo"

# What a user types: `man recepcion-serial` finds the English page, and the Spanish one in a
# Spanish locale (-L es stands for it, since the machine may have no Spanish locale).
# man_finds LOCALE PAGE: man, asked for the page in LOCALE, picks PAGE.
# shellcheck disable=SC2317 # called through check
man_finds() {
    local found
    # Through MANPATH, not -M: man adds the language folders only to the paths it looks up itself.
    found=$(MANPATH=$man_dir man -L "$1" -w recepcion-serial) || return 1
    echo "man -L $1 picks $found"
    [[ $found == "$2" ]]
}
check "man finds the English page" man_finds C "$man_dir/man1/recepcion-serial.1.gz"
check "man finds the Spanish page for Spanish" man_finds es "$man_dir/es/man1/recepcion-serial.1.gz"

# silent COMMAND...: COMMAND succeeds and writes nothing to standard error.
# shellcheck disable=SC2317 # called through check
silent() {
    "$@" 2>"$tmp/stderr" >/dev/null
    local status=$?
    cat "$tmp/stderr"
    ((status == 0)) && [[ ! -s $tmp/stderr ]]
}
# shellcheck disable=SC2317 # called through check
groff_lint() { zcat "$1" | groff -k -ww -z -man; }
for page in "$man_dir/man1/recepcion-serial.1.gz" "$man_dir/es/man1/recepcion-serial.1.gz"; do
    # The very command lintian runs on manual pages.
    check "man -l renders ${page#"$prefix"/} without a warning" \
        silent env LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page"
    check "groff -ww finds nothing to warn about in ${page#"$prefix"/}" silent groff_lint "$page"
done

finish
