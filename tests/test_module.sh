#!/usr/bin/env bash
# Where the program finds its window module: only at the place fixed when it was built. A
# module planted beside a build folder, or in the current folder, is never loaded; an installed
# tree may move as a whole; and a program that cannot know its own folder says so and ends with
# status 1. The planted module leaves a marker file when it is loaded.
# Environment (set by ctest): RECEPCION_PROGRAM, the built program; RECEPCION_BUILD, its build
# folder; RECEPCION_PLANTED_MODULE, the planted module; RECEPCION_WINDOW_MODULE_DIR, the module's
# folder in an installed tree (lib/<arch>/recepcion-serial).
set -uo pipefail

: "${RECEPCION_PROGRAM:?}" "${RECEPCION_BUILD:?}" "${RECEPCION_PLANTED_MODULE:?}"
: "${RECEPCION_WINDOW_MODULE_DIR:?}"

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"

need_tools unshare:util-linux mount:mount

tmp=$(mktemp -d "${TMPDIR:-/tmp}/test_module.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
marker=$tmp/planted-module-ran

# plant FOLDER: the planted module in FOLDER, under the module's own name.
plant() {
    mkdir -p "$1" && cp "$RECEPCION_PLANTED_MODULE" "$1/recepcion-window.so"
}

# A folder of the test's own, as /tmp/build would be: the built program in it, and the module
# planted where an installed module would be above it, and in the current folder, where a
# program that took that folder for its own would look, both beside and above.
build=$tmp/build
mkdir -p "$build"
cp "$RECEPCION_PROGRAM" "$build/recepcion-serial"
plant "$tmp/$RECEPCION_WINDOW_MODULE_DIR"
plant "$build/cwd"
plant "$build/$RECEPCION_WINDOW_MODULE_DIR"

# run_window FOLDER COMMAND...: runs COMMAND in FOLDER as the window would start, with a port
# that cannot be opened, so that a program that loaded its own window gets as far as the
# window's own message, which waits for its Aceptar; an end signal answers it so. Sets $status
# and leaves standard error in $tmp/err.
run_window() {
    local folder=$1 pid deadline
    shift
    rm -f "$marker"
    (cd "$folder" && exec env RECEPCION_COM1="/dev/recepcion-no-such-device-$$" \
        QT_QPA_PLATFORM=offscreen RECEPCION_PLANTED_MARKER="$marker" "$@") \
        2>"$tmp/err" >/dev/null &
    pid=$!
    # A deadline by the clock, not a count of short sleeps: an emulated program takes seconds
    # to start, and a sleep that fails at once under load would end a count early.
    deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)); do
        grep -q "No se pudo abrir el puerto Com 1" "$tmp/err" || ! kill -0 "$pid" 2>/dev/null \
            && break
        sleep 0.05
    done
    kill -TERM "$pid" 2>/dev/null
    status=0
    wait "$pid" || status=$?
}

# reached_own_window NAME: the last run loaded the program's own module and no planted one.
reached_own_window() {
    if [[ -e $marker ]] || grep -q "planted window module" "$tmp/err"; then
        fail "$1: the planted module was loaded"
    elif ((status == 1)) && grep -q "No se pudo abrir el puerto Com 1" "$tmp/err" \
        && ! grep -q "no se pudo cargar la ventana" "$tmp/err"; then
        pass "$1"
        return
    else
        fail "$1: status $status, not the window's own message"
    fi
    sed 's/^/    /' "$tmp/err"
}

run_window "$build/cwd" "$build/recepcion-serial"
reached_own_window "a built program in another folder loads its build folder's module, not one planted above it or in the current folder"

# The installed tree, moved as a whole after it was installed, and started through a link in
# the folder with the planted modules: its own real folder is the one that counts.
prefix=$tmp/installed/usr
if ! cmake --install "$RECEPCION_BUILD" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    fail "cmake --install into a temporary prefix"
    sed 's/^/    /' "$tmp/install.log"
    finish
fi
mv "$tmp/installed" "$tmp/moved"
prefix=$tmp/moved/usr
ln -s "$prefix/bin/recepcion-serial" "$build/linked-recepcion-serial"
run_window "$build/cwd" "$build/linked-recepcion-serial"
reached_own_window "an installed tree moved as a whole, started through a link beside planted modules, loads its own module"

# Without /proc the installed program cannot know its folder, which its module's place is
# counted from: it must say so and end, and never load a module from the current folder. A
# private mount namespace covers /proc with an empty folder; unshare runs the program itself,
# so the end signal reaches it.
as_root=()
((EUID == 0)) || as_root=(--map-root-user)
if ldd "$prefix/bin/recepcion-serial" 2>/dev/null | grep -q 'libasan\|libubsan'; then
    # The sanitizers' runtime reads /proc/self/maps before the program's first line runs, and
    # hangs without it: this case says nothing of the program there.
    echo "SKIP: without /proc, under the sanitizers' runtime"
elif ! unshare --mount "${as_root[@]}" -- true 2>/dev/null; then
    # In a root whose / is no mount point (a chroot made for a test) no mount namespace can be
    # made private, and a /proc covered in one would be covered for every other process.
    echo "SKIP: without /proc: no private mount namespace here (a root whose / is no mount point?)"
else
    run_window "$build/cwd" unshare --mount "${as_root[@]}" -- sh -c \
        'mount -t tmpfs recepcion-no-proc /proc && exec "$0"' "$prefix/bin/recepcion-serial"
    if [[ -e $marker ]] || grep -q "planted window module" "$tmp/err"; then
        fail "without /proc the installed program loaded the module planted in the current folder"
        sed 's/^/    /' "$tmp/err"
    elif ((status == 1)) && grep -q "no se sabe en qué carpeta está el programa" "$tmp/err"; then
        pass "without /proc the installed program says it cannot know its folder, status 1"
    else
        fail "without /proc: status $status, not the message that the program's folder is unknown"
        sed 's/^/    /' "$tmp/err"
    fi
fi

finish
