#!/usr/bin/env bash
# Runs one Windows test program under Wine, the way CMake's cross-compiling emulator is called:
#   wine-run.sh --dlls DIR[:DIR...] --plugins DIR [--screen DPI] -- PROGRAM.exe [ARGS...]
# DLLs are found in the --dlls folders and Qt's plugins in the --plugins folder. The run has its
# own namespaces and a temporary Wine prefix (see winelib.sh), with COM1 mapped to a path that
# does not exist: the programs run here need no device. With --screen, the program draws on an X
# server of its own (Xvfb, no window manager) with Wine's screen at DPI dots per inch, as Windows'
# display scaling sets it (96 is 100 %, 144 is 150 %). RECEPCION_WINE=10 runs Wine 10 (winelib.sh).
# Ends with the program's exit status.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/winelib.sh"
enter_wine_test "${BASH_SOURCE[0]}" "$@"

dlls=
plugins=
dpi=
while (($# > 0)); do
    case $1 in
    --dlls) dlls=$2; shift 2 ;;
    --plugins) plugins=$2; shift 2 ;;
    --screen) dpi=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
    esac
done
if (($# == 0)); then
    echo "wine-run: no program to run" >&2
    exit 2
fi
for tool in wine wineserver; do
    if ! command -v "$tool" >/dev/null; then
        echo "wine-run: $tool is missing: install Debian's wine and wine64 (scripts/build-windows.sh does)" >&2
        exit 2
    fi
done

IFS=: read -ra folders <<<"$dlls"
begin_work recepcion-wine
ready_wine "$1" "${folders[@]}" "$plugins" || { echo "wine-run: $wine_trouble" >&2; exit 2; }
map_com 1 "$work/no-such-device" || exit 2
if [[ -n $dpi ]]; then
    start_xvfb 290 1280x1024x24 15 "$work/xvfb.log" || exit 2
    export DISPLAY=$display
    # Where Wine keeps the screen's dots per inch, old and new.
    for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || exit 2
    done
    wineserver -w
fi

winepath=
for folder in "${folders[@]}"; do
    winepath+="${winepath:+;}$(windows_path "$folder")"
done
export WINEPATH=$winepath
[[ -z $plugins ]] || export QT_PLUGIN_PATH=$(windows_path "$plugins")
# Qt's offscreen platform on Windows reads fonts from a folder, by default one this Qt does not
# have; Wine's own fonts are the ones a Windows program sees under Wine.
if [[ -z ${QT_QPA_FONTDIR:-} && -d ${RECEPCION_WINE_ROOT:-}/usr/share/wine/fonts ]]; then
    export QT_QPA_FONTDIR=$(windows_path /usr/share/wine/fonts)
fi
pass_qt_variables

# Under Wine, Qt Test's log on standard output is lost (Qt writes it as debugger output when it
# sees no console), so a Qt test writes its log to a file, shown once the program has ended.
program=$1
shift
log=
if [[ " $* " != *" -o "* ]]; then
    log=$work/log.txt
    set -- "$@" -o "$(windows_path "$log"),txt"
fi
# In the background, so that a signal to stop reaches this script at once and not only once the
# program has ended.
wine "$program" "$@" &
wait $!
status=$?
[[ -z $log || ! -f $log ]] || cat "$log"
# The folder goes with the run: what a failed program said is in its log, shown above.
finished=true
exit "$status"
