#!/usr/bin/env bash
# The window's frames, fields and lists as the screen shows them, under Wine on Xvfb (no window
# manager) at 96, 120, 144 and 168 dpi (100, 125, 150 and 175 % display scaling):
#   test_wine_edges.sh --dlls DIR[:DIR...] --plugins DIR -- tst_window.exe
# tst_window's edgesOnScreen shows the window with its widest texts and says where each frame,
# field and list lies in the screen's pixels; the X server's image of the screen (import) is then
# checked for their four edges (edges.py). Qt's grab() is no judge of this: it draws the widgets
# again off screen, where a frame whose edge the screen loses is drawn whole. Each picture is left
# in the build folder (RECEPCION_EDGE_PICTURES), for a person to look at. RECEPCION_WINE=10 runs
# Wine 10 (winelib.sh).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/winelib.sh"
enter_wine_test "${BASH_SOURCE[0]}" "$@"

dlls=
plugins=
while (($# > 0)); do
    case $1 in
    --dlls) dlls=$2; shift 2 ;;
    --plugins) plugins=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
    esac
done
program=${1:?the tst_window program}
pictures=${RECEPCION_EDGE_PICTURES:-}
readonly DPIS=(96 120 144 168)

need_tools wine:wine wineserver:wine Xvfb:xvfb xdpyinfo:x11-utils import:imagemagick python3:python3
IFS=: read -ra folders <<<"$dlls"
begin_work recepcion-wine-edges
ready_wine "$program" "${folders[@]}" "$plugins" ${pictures:+"$pictures"} || { fail "$wine_trouble"; finish; }
start_xvfb 390 1280x1024x24 15 "$work/xvfb.log" || { fail "no X server"; finish; }
map_com 1 "$work/no-such-device" || { fail "could not map COM1"; finish; }
winepath=
for folder in "${folders[@]}"; do
    winepath+="${winepath:+;}$(windows_path "$folder")"
done
export WINEPATH=$winepath QT_PLUGIN_PATH=$(windows_path "$plugins") QT_QPA_PLATFORM=windows
pass_qt_variables
echo "Wine: $(wine --version 2>/dev/null), X server at $display, files in $work"

# edges_hold DPI: the screen's picture now, and whether every edge is on it.
edges_hold() {
    DISPLAY=$display import -window root -depth 8 "$work/screen-$1.ppm" 2>/dev/null \
        && python3 "$here/edges.py" "$work/screen-$1.ppm" "$work/places-$1.txt" >"$work/edges-$1.txt"
}

for dpi in "${DPIS[@]}"; do
    # Where Wine keeps the screen's dots per inch, old and new; read when Wine starts.
    for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    done
    wineserver -k 2>/dev/null
    wineserver -w
    DISPLAY=$display RECEPCION_EDGE_PLACES=$(windows_path "$work/places-$dpi.txt") \
        RECEPCION_EDGE_TAKEN=$(windows_path "$work/taken-$dpi") \
        wine "$program" edgesOnScreen -o "$(windows_path "$work/log-$dpi.txt"),txt" \
        >"$work/out-$dpi.txt" 2>&1 &
    program_pid=$!
    started+=("$program_pid")
    if ! wait_for 60 test -s "$work/places-$dpi.txt"; then
        fail "$dpi dpi: the window did not say where its widgets are within 60 s: $(cat "$work/log-$dpi.txt" 2>/dev/null)"
        stop "$program_pid"
        continue
    fi
    # The screen shows the window once it has drawn it: a picture taken too early is taken again.
    if wait_for 10 edges_hold "$dpi"; then
        pass "$dpi dpi: every frame, field and list ($(wc -l <"$work/places-$dpi.txt")) has its four edges on the screen"
    else
        fail "$dpi dpi: on the screen, $(tr '\n' ';' <"$work/edges-$dpi.txt")"
    fi
    [[ -z $pictures ]] || convert "$work/screen-$dpi.ppm" "$pictures-$dpi.png" 2>/dev/null
    touch "$work/taken-$dpi"
    if ! wait_exit 30; then
        fail "$dpi dpi: the test program did not end"
    elif [[ $status != 0 ]]; then
        fail "$dpi dpi: the test program ended with $status: $(cat "$work/log-$dpi.txt")"
    fi
done

finished=true
finish
