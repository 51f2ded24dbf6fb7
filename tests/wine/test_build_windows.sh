#!/usr/bin/env bash
# scripts/build-windows.sh with a Qt for Windows that is missing or broken: one clear message,
# exit status 3, and nothing left in the build folder that a later run would take for Qt.
# Environment (set by ctest): RECEPCION_SOURCE, the source tree.
set -uo pipefail

source_dir=${RECEPCION_SOURCE:?RECEPCION_SOURCE must name the source tree}
# shellcheck source-path=SCRIPTDIR/..
source "$(dirname "${BASH_SOURCE[0]}")/../scriptlib.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/test_build_windows.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# run_build NAME QT: build-windows.sh into $tmp/NAME with RECEPCION_WINDOWS_QT=QT; sets $status
# and leaves its standard error in $tmp/NAME.err.
run_build() {
    status=0
    WINDOWS_BUILD_DIR=$tmp/$1 RECEPCION_WINDOWS_QT=$2 \
        bash "$source_dir/scripts/build-windows.sh" --no-package >"$tmp/$1.out" 2>"$tmp/$1.err" </dev/null \
        || status=$?
}

# check NAME WHAT SAYING: exit status 3, a message containing SAYING, and no Qt, no configured
# build and no half-unpacked folder in the build folder.
check() {
    local name=$1 what=$2 saying=$3 left
    if [[ $status == 3 ]]; then
        pass "$what: exit status 3"
    else
        fail "$what: exit status $status, expected 3: $(cat "$tmp/$name.err")"
    fi
    if grep -qF -- "$saying" "$tmp/$name.err"; then
        pass "$what: says '$saying'"
    else
        fail "$what: the message lacks '$saying': $(cat "$tmp/$name.err")"
    fi
    left=$(find "$tmp/$name" -mindepth 1 \( -name CMakeCache.txt -o -path '*/qt-windows/*' \) 2>/dev/null | head -3)
    if [[ -z $left ]]; then
        pass "$what: nothing built or unpacked is left behind"
    else
        fail "$what: left behind: $left"
    fi
}

# A copy of the scripts in a tree with no ../shared beside it, and no RECEPCION_WINDOWS_QT.
mkdir -p "$tmp/tree/scripts"
cp "$source_dir/scripts/build-windows.sh" "$source_dir/scripts/buildlib.sh" "$source_dir/scripts/install-deps.sh" \
    "$tmp/tree/scripts/"
status=0
env -u RECEPCION_WINDOWS_QT WINDOWS_BUILD_DIR="$tmp/none" \
    bash "$tmp/tree/scripts/build-windows.sh" --no-package >"$tmp/none.out" 2>"$tmp/none.err" </dev/null \
    || status=$?
check none "no Qt for Windows anywhere" "no Qt for Windows: set RECEPCION_WINDOWS_QT"
if [[ $(wc -l <"$tmp/none.err") == 1 ]]; then
    pass "no Qt for Windows anywhere: the message is one line"
else
    fail "no Qt for Windows anywhere: the message has $(wc -l <"$tmp/none.err") lines"
fi

run_build missing "$tmp/no-such-qt.tar.xz"
check missing "a Qt that does not exist" "RECEPCION_WINDOWS_QT names $tmp/no-such-qt.tar.xz, which does not exist"

# The first half of a real tarball, as an interrupted download leaves it.
real=$source_dir/../shared/windows-qt/qt-6.4.2-win64-mingw.tar.xz
if [[ -f $real ]]; then
    head -c "$(($(stat -c %s "$real") / 2))" "$real" >"$tmp/cut.tar.xz"
else
    head -c 100000 /dev/urandom >"$tmp/cut.tar.xz"
fi
run_build cut "$tmp/cut.tar.xz"
check cut "a tarball cut in half" "is not a complete .tar.xz"

# A tarball of something else entirely.
mkdir -p "$tmp/other/lib"
echo "not Qt" >"$tmp/other/lib/readme.txt"
tar -C "$tmp" -cJf "$tmp/other.tar.xz" other
run_build other "$tmp/other.tar.xz"
check other "a tarball without Qt" "holds no Qt 6 for Windows"

run_build folder "$tmp/other"
check folder "a folder without Qt" "is no Qt 6 prefix for Windows"

finish
