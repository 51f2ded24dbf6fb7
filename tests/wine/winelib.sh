# shellcheck shell=bash
# What every Wine run of the tests shares. Sourced, never run.
#
# Wine maps COM ports to the machine's serial devices by itself, and /dev/ttyS0 on the machines
# that run the tests is the machine's own console. So every Wine run happens in a private mount
# namespace in which each /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* is covered by /dev/null, and
# in a private PID namespace, so that every Wine process ends with the run however it ends (a
# failed check, a timeout, a kill). Each run has its own temporary Wine prefix, and its COM ports
# are mapped explicitly. A Wine test's script begins so:
#   source "$here/winelib.sh"             # this file, and the tests' own library with it
#   enter_wine_test "${BASH_SOURCE[0]}" "$@"
#   begin_work recepcion-wine-NAME        # $work, and the clean-up on the way out
#   ready_wine PATH... || { fail "$wine_trouble"; finish; }

# shellcheck source-path=SCRIPTDIR/..
source "$(dirname "${BASH_SOURCE[0]}")/../scriptlib.sh"

# enter_wine_test [--network] SCRIPT ARGS...: the start of a Wine test, with its script's path and
# arguments: finds the Wine 10 root when the run is for Wine 10 (need_wine_root), and runs the
# script again inside the private namespaces (enter_private_namespaces), where it returns.
enter_wine_test() {
    need_wine_root
    enter_private_namespaces "$@"
}

# begin_work NAME: inside the namespaces; the run's folder $work (make_work_dir), where a failure's
# picture of the screen is kept too, and the way out of the script, however it ends: what the
# script started ends, and Wine's processes with it, the Wine prefix goes, and the folder too once
# the script has run to its end with nothing failed (leave_work).
begin_work() {
    work=$(make_work_dir "$1") || exit 2
    shots=$work
    trap end_work EXIT
    trap 'echo "interrupted"; exit 143' INT TERM HUP
}

end_work() {
    stop_started
    end_wine
    rm -rf "$work/prefix"
    leave_work
}

# ready_wine PATH...: inside the namespaces, after begin_work: covers the machine's serial ports
# (cover_serial_devices), readies the Wine 10 root with each PATH shared into it (enter_wine_root,
# share_with_root), and makes the run's own Wine prefix in $work/prefix (new_prefix). False, with
# wine_trouble saying which step failed.
wine_trouble=
# shellcheck disable=SC2034 # wine_trouble is read by the scripts that source this file
ready_wine() {
    if ! cover_serial_devices; then
        wine_trouble="the machine's serial ports could not be covered"
    elif ! enter_wine_root "$work" || ! share_with_root "$@"; then
        wine_trouble="the Wine 10 root could not be readied"
    elif ! new_prefix "$work/prefix"; then
        wine_trouble="no Wine prefix"
    else
        return 0
    fi
    return 1
}

# enter_private_namespaces [--network] SCRIPT ARGS...: runs SCRIPT again inside the namespaces
# and returns in the new copy; the first copy ends with the second's status. With --network the
# run also gets a network namespace of its own, in which only loopback is up (bring_up_loopback):
# a server that the test starts there is nobody else's, and nobody else reaches it.
enter_private_namespaces() {
    local network=()
    if [[ ${1:-} == --network ]]; then
        network=(--net)
        shift
    fi
    if [[ ${RECEPCION_WINE_NAMESPACE:-} == 1 ]]; then
        ((${#network[@]} == 0)) || bring_up_loopback
        return
    fi
    sweep_stale_work_dirs
    local user=() propagation=private
    # A user that is not root gets the namespaces through a user namespace of its own.
    ((EUID == 0)) || user=(--map-root-user)
    # In a chroot whose root is no mount point the root cannot be made private; then each
    # covered device's own mount is made private inside (cover_serial_devices).
    unshare "${user[@]}" --mount --propagation private true 2>/dev/null || propagation=unchanged
    # Wine keeps Windows file names in the Unix locale's encoding: under the POSIX locale a
    # name such as "Recepción Serial" cannot be made, and the installer silently installs
    # nothing. C.UTF-8 is in every Debian system.
    # --kill-child: should this script be killed, the namespace's first process is told to
    # end (and cleans up), and once it has ended the kernel ends every other process in the
    # namespace.
    exec unshare "${user[@]}" "${network[@]}" --mount --propagation "$propagation" --pid --fork --mount-proc \
        --kill-child=SIGTERM \
        env LC_ALL=C.UTF-8 RECEPCION_WINE_NAMESPACE=1 RECEPCION_WINE_OWNER=$$ bash "$@"
}

# bring_up_loopback: inside a network namespace of the run's own. ser2net looks its addresses up
# with AI_ADDRCONFIG, which finds nothing where the only addresses are loopback's: a
# documentation address (RFC 5737) on lo gives it one more.
bring_up_loopback() {
    if ! ip link set lo up || ! ip addr add 192.0.2.1/32 dev lo; then
        echo "bring_up_loopback: loopback did not come up in the run's network namespace" >&2
        return 1
    fi
}

# make_work_dir NAME: a temporary folder for one run, marked with the process that owns it. Its
# Wine prefix, DIR/prefix, is some 700 MB: a run killed outright (a timeout's SIGKILL) cannot
# remove it, so the next run does.
make_work_dir() {
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || return 1
    echo "${RECEPCION_WINE_OWNER:-}" >"$dir/owner"
    echo "$dir"
}

# sweep_stale_work_dirs: outside the namespaces, where the owners' process ids mean something.
sweep_stale_work_dirs() {
    local owner_file owner
    for owner_file in "${TMPDIR:-/tmp}"/recepcion-wine*.*/owner; do
        [[ -f $owner_file ]] || continue
        owner=$(<"$owner_file")
        if [[ $owner =~ ^[0-9]+$ ]] && ! kill -0 "$owner" 2>/dev/null; then
            rm -rf "$(dirname "$owner_file")/prefix"
        fi
    done
}

# cover_serial_devices: inside the namespace only; false when any device stays reachable.
cover_serial_devices() {
    local device
    [[ ${RECEPCION_WINE_NAMESPACE:-} == 1 ]] || {
        echo "cover_serial_devices: not inside the private namespaces" >&2
        return 1
    }
    for device in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
        [[ -e $device ]] || continue
        # The cover must stay inside this namespace: the mount it lands on is made private here.
        mount --make-private "$(findmnt -n -o TARGET -T "$device")" || return 1
        mount --bind /dev/null "$device" || return 1
        if [[ $(stat -L -c %t:%T "$device") != "$(stat -L -c %t:%T /dev/null)" ]]; then
            echo "cover_serial_devices: $device is still a serial device" >&2
            return 1
        fi
    done
}

# windows_path PATH: the path as a Windows program sees it, through Wine's drive Z:.
windows_path() {
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}

# new_prefix DIR: a fresh Wine prefix in DIR, with no COM port mapped yet; sets WINEPREFIX.
new_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
    # No display for wineboot's dialogs; a test that shows windows sets DISPLAY afterwards.
    # Wine 8's wineboot, with many prefixes made at once, sometimes fails to start its own
    # rundll32.exe (c0000135) in a prefix it has only begun: a second prefix is made then.
    local try
    for try in 1 2; do
        DISPLAY= wine wineboot -i >"$WINEPREFIX.boot.log" 2>&1 && break
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
        if ((try == 2)); then
            echo "wineboot failed:" >&2
            cat "$WINEPREFIX.boot.log" >&2
            return 1
        fi
        rm -rf "$WINEPREFIX"
    done
    wineserver -w
}

# map_com N DEVICE: COMN is DEVICE (a pseudo-terminal, or a path that does not exist) for the
# next Wine program; Wine makes its link when the prefix's services start again.
map_com() {
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /d "$2" /f >/dev/null 2>&1 || return 1
    wineserver -k 2>/dev/null
    wineserver -w
    rm -f "$WINEPREFIX/dosdevices/com$1"
    ln -s "$2" "$WINEPREFIX/dosdevices/com$1"
}

# end_wine: ends every Wine process of the prefix.
end_wine() {
    [[ -n ${WINEPREFIX:-} ]] || return 0
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}

# pass_qt_variables: Wine keeps the build machine's QT_* variables from Windows programs (they
# belong to Linux's Qt) and hands them over only as WINEQT_*; this hands over every QT_* variable
# set now, such as ctest's QT_QPA_PLATFORM.
pass_qt_variables() {
    local name
    for name in $(compgen -e); do
        [[ $name == QT_* ]] && export "WINE$name=${!name}"
    done
    return 0
}

# Which Wine runs the programs: Debian 12's own (8.0) unless RECEPCION_WINE is 10, which runs
# Debian 13's Wine 10 from the root that make-wine10-root.sh keeps in the cache folder.
wine_version() {
    echo "${RECEPCION_WINE:-8}"
}

# need_wine_root: outside the namespaces, before enter_private_namespaces; for Wine 10, finds the
# root, or makes it, and sets RECEPCION_WINE_ROOT. A root that cannot be had is a failure under
# CI=true and otherwise a skip (status 77) with one line saying why.
need_wine_root() {
    [[ $(wine_version) == 10 ]] || return 0
    local here root
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    if root=$(bash "$here/make-wine10-root.sh" 2>"${TMPDIR:-/tmp}/wine10-root.$$.err"); then
        rm -f "${TMPDIR:-/tmp}/wine10-root.$$.err"
        export RECEPCION_WINE_ROOT=$root
        return 0
    fi
    local reason
    reason=$(tail -1 "${TMPDIR:-/tmp}/wine10-root.$$.err")
    rm -f "${TMPDIR:-/tmp}/wine10-root.$$.err"
    if [[ ${CI:-} == true ]]; then
        echo "FAIL: no Wine 10 root, and CI must run the Wine 10 tests: $reason"
        exit 1
    fi
    echo "SKIPPED: no Wine 10 root ($reason)"
    exit 77
}

# share_with_root PATH...: inside the namespaces, for Wine 10; makes each folder (or a file's
# folder) appear in the root at the same path, so that a Windows program sees there the same
# Z: paths as on the machine. Mounts made here end with the namespace.
share_with_root() {
    local root=${RECEPCION_WINE_ROOT:-} path
    [[ -n $root ]] || return 0
    for path in "$@"; do
        [[ -n $path ]] || continue
        [[ -d $path ]] || path=$(dirname "$path")
        path=$(realpath "$path")
        # Already there through a folder shared before, or the machine's root itself.
        [[ $path != / && $(stat -c %d:%i "$path") != "$(stat -c %d:%i "$root$path" 2>/dev/null)" ]] || continue
        mkdir -p "$root$path" && mount --rbind "$path" "$root$path" || return 1
    done
}

# enter_wine_root WORK: inside the namespaces, after cover_serial_devices; for Wine 10, readies
# the root (its /proc, the machine's /dev/pts and /tmp, every serial device of its own /dev
# covered) and puts in WORK/bin a wine and a wineserver that run the root's, first on the PATH,
# with the environment that root_environment chooses. The programs that drive the window (Xvfb,
# xdotool, xclip) stay the machine's own. With RECEPCION_WINE_PRELOAD set, the root's Wine runs
# with that library preloaded.
enter_wine_root() {
    local work=$1 root=${RECEPCION_WINE_ROOT:-} device tool
    [[ -n $root ]] || return 0
    # The root becomes a private mount of its own first, so that nothing mounted inside it
    # reaches the machine's namespace, also where that one could not be made private.
    mount --bind "$root" "$root" && mount --make-rprivate "$root" || return 1
    mount -t proc proc "$root/proc" || return 1
    mount --bind /dev/pts "$root/dev/pts" || return 1
    [[ ! -d /dev/shm ]] || mount --bind /dev/shm "$root/dev/shm" || return 1
    share_with_root "${TMPDIR:-/tmp}" /tmp || return 1
    for device in "$root"/dev/ttyS* "$root"/dev/ttyUSB* "$root"/dev/ttyACM*; do
        [[ -e $device ]] || continue
        mount --bind /dev/null "$device" || return 1
        if [[ $(stat -L -c %t:%T "$device") != "$(stat -L -c %t:%T /dev/null)" ]]; then
            echo "enter_wine_root: $device is still a serial device" >&2
            return 1
        fi
    done
    mkdir -p "$work/bin" || return 1
    for tool in wine wineserver; do
        cat >"$work/bin/$tool" <<SCRIPT
#!/usr/bin/env bash
# The root's $tool, in the caller's folder when the root has it, with the environment that
# root_environment chooses and nothing else of the caller's.
source $(printf %q "$(realpath "${BASH_SOURCE[0]}")") || exit 2
root_environment
exec chroot $(printf %q "$root") /usr/bin/env -i "\${chosen_environment[@]}" \\
    sh -c 'cd "\$0" 2>/dev/null || cd /; exec "\$@"' "\$PWD" /usr/bin/$tool "\$@"
SCRIPT
        chmod +x "$work/bin/$tool" || return 1
    done
    export PATH=$work/bin:$PATH
}

# root_environment: sets chosen_environment to the whole environment of the root's Wine, as
# NAME=VALUE words, whatever the caller's is. Wine 10 in its Debian 13 root aborts in wineboot
# ("free(): invalid pointer") whenever TMPDIR is set, even to /tmp, and the machine's other
# variables (its library paths, its tools' settings, a Wine of its own) mean nothing there. So it
# gets the root's PATH, the locale that enter_private_namespaces sets, the X server, the Wine
# settings that these scripts make (new_prefix, wine-run.sh), the Qt variables that
# pass_qt_variables hands over as WINEQT_*, the runtime folder a test gives it, the tests' own
# RECEPCION_* variables (the Windows programs read some), and the preloaded library.
root_environment() {
    local name
    chosen_environment=(PATH=/usr/bin:/bin)
    for name in $(compgen -e); do
        case $name in
        LC_ALL | DISPLAY | XDG_RUNTIME_DIR | WINEPREFIX | WINEDEBUG | WINEDLLOVERRIDES | WINEPATH | WINEQT_* | RECEPCION_*)
            chosen_environment+=("$name=${!name}")
            ;;
        esac
    done
    [[ -z ${RECEPCION_WINE_PRELOAD:-} ]] || chosen_environment+=("LD_PRELOAD=$RECEPCION_WINE_PRELOAD")
}
