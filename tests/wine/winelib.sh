# shellcheck shell=bash
# What every Wine run of the tests shares. Sourced, never run.
#
# Wine maps COM ports to the machine's serial devices by itself, and /dev/ttyS0 on the machines
# that run the tests is the machine's own console. So every Wine run happens in a private mount
# namespace in which each /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* is covered by /dev/null, and
# in a private PID namespace, so that every Wine process ends with the run however it ends (a
# failed check, a timeout, a kill). Each run has its own temporary Wine prefix, and its COM ports
# are mapped explicitly.

# enter_private_namespaces SCRIPT ARGS...: runs SCRIPT again inside the namespaces, covers the
# serial devices there, and returns in the new copy; the first copy ends with the second's status.
enter_private_namespaces() {
    if [[ ${RECEPCION_WINE_NAMESPACE:-} != 1 ]]; then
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
        exec unshare "${user[@]}" --mount --propagation "$propagation" --pid --fork --mount-proc \
            --kill-child=SIGTERM \
            env LC_ALL=C.UTF-8 RECEPCION_WINE_NAMESPACE=1 RECEPCION_WINE_OWNER=$$ bash "$@"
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
    DISPLAY= wine wineboot -i >"$WINEPREFIX.boot.log" 2>&1 || {
        echo "wineboot failed:" >&2
        cat "$WINEPREFIX.boot.log" >&2
        return 1
    }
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
