#!/usr/bin/env bash
# The Windows packages as a Windows user gets them, run under Wine on Xvfb (no window manager):
#   1. The ZIP unpacked into an empty folder holds the program, its console companion
#      recepcion-serial.com and what they need, nothing more. Redirected, the program writes in
#      UTF-8; through cmd, a bare "recepcion-serial" runs the companion, which answers --help and
#      the query mode with their status and starts the window without waiting for it, and
#      refuses a platform that Qt does not have, found among the plugins beside it.
#      That copy, with COM1 on the device simulator's pseudo-terminal, shows its window; Recibir
#      puts FE 18 on the line; a character typed into the send box and Enviar put its byte on
#      the line; Salir ends it with status 0 and leaves no process behind.
#   2. COM1 on a path that does not exist: the Spanish message names Com 1 and COM1, and after
#      Aceptar the program ends with status 1.
#   3. In Wine's virtual desktop, a value typed into a list, a click beside the window and one
#      click on Salir end the program. The installer, run silently, installs for every user
#      with Spanish Start menu entries and an entry among the installed programs, carries a
#      version resource, and installs again over its copy; the installed copy starts and ends;
#      the silent uninstaller leaves nothing behind.
#   4. The query mode of the ZIP copy, with no display at all: a bad value is refused in one
#      UTF-8 line with status 2; on a silent COM1 the request goes out and the wait for the reply
#      ends with status 3.
# With RECEPCION_WINE=10 (Debian 13's Wine 10, which receives; winelib.sh) the reply too, each
# field read exactly through the clipboard: the worked example; all 256 byte values; a reply in
# pieces; two presses on a silent device, then two replies; a speed and stop bits chosen in the
# panel reaching the line; the device going away; and the installed copy receiving.
#   5. Port 1 across the network, under both Wines (Wine 8 receives over TCP): with
#      RECEPCION_COM1=rfc2217://127.0.0.1:PORT and socket://127.0.0.1:PORT, against Debian's
#      ser2net on Linux serving the simulator's pseudo-terminal, Recibir shows the worked example,
#      each field read exactly; a speed chosen in the panel over rfc2217:// reaches the device's
#      line; the query mode over both schemes writes its CSV row of a whole reply.
# Everything runs in private namespaces in which the machine's serial ports are covered, with a
# network namespace of its own where only loopback is up; COM1 is mapped explicitly in each
# scenario (winelib.sh).
# Environment (set by ctest): RECEPCION_PACKAGES, the packages' path less .zip/.exe, and
# RECEPCION_SIMULATOR_BUILT or RECEPCION_SIMULATOR, the Linux build's recepcion-sim.
# The scenarios and polled conditions are called by name, which shellcheck does not follow.
# shellcheck disable=SC2317
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/winelib.sh"
enter_wine_test --network "${BASH_SOURCE[0]}" "$@" || { fail "no network for the test's server"; finish; }
# shellcheck source-path=SCRIPTDIR/../../scripts
source "$here/../../scripts/ser2netconfig.sh"

packages=${RECEPCION_PACKAGES:?RECEPCION_PACKAGES must name the packages, less .zip and .exe}
simulator=${RECEPCION_SIMULATOR_BUILT:-${RECEPCION_SIMULATOR:-}}
readonly FOLDER=$(basename "$packages")
readonly INSTALL_DIR="Recepción Serial"
readonly UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Recepción Serial'
# Where the send box (Text6) and Enviar (Command3) sit inside the window, in pixels.
readonly TEXT6_X=288 TEXT6_Y=188
readonly ENVIAR_X=200 ENVIAR_Y=188
# The centres of the fields Decimal, Hexadecimal, Binario, Octal and Ascii (Text1..Text5).
readonly FIELD_X=116
readonly -A FIELD_Y=([Decimal]=33 [Hexadecimal]=57 [Binario]=81 [Octal]=105 [Ascii]=129)
# Where the lists Velocidad (Combo1) and Parada (Combo4) take typed text.
readonly COMBO_X=350
readonly VELOCIDAD_Y=58 PARADA_Y=130
# ser2net's ports, in the run's own network namespace: a Telnet port that speaks RFC 2217 and a
# raw TCP port, both serving one simulated device.
readonly TELNET_PORT=7000 RAW_PORT=7001

begin_work recepcion-wine-e2e

# Every byte the simulator received, joined: Wine hands each write to the line on its own.
received() {
    sed -n 's/^rx: //p' "$1" | tr '\n' ' ' | sed 's/ *$//'
}

received_is() {
    [[ $(received "$1") == "$2" ]]
}

# copy_field NAME FILE: the field's whole text as the program holds it, through the clipboard
# (a click into the field, Ctrl+A, Ctrl+C), into FILE.
copy_field() {
    DISPLAY=$display xdotool mousemove --window "$window" "$FIELD_X" "${FIELD_Y[$1]}" click 1 \
        key ctrl+a key ctrl+c
    DISPLAY=$display timeout 5 xclip -o -selection clipboard >"$2" 2>/dev/null
}

field_is() {
    copy_field "$1" "$work/field.txt" && [[ $(<"$work/field.txt") == "$2" ]]
}

# check_fields WHAT DECIMAL HEXADECIMAL BINARIO OCTAL [ASCII]: the fields, read exactly.
check_fields() {
    local what=$1 name expected got=() all=true
    shift
    local -a names=(Decimal Hexadecimal Binario Octal Ascii) values=("$@")
    for ((i = 0; i < ${#values[@]}; i++)); do
        name=${names[i]}
        expected=${values[i]}
        if wait_for 10 field_is "$name" "$expected"; then
            got+=("$name $expected")
        else
            all=false
            fail "$what: $name shows '$(cat "$work/field.txt")', expected '$expected'"
        fi
    done
    [[ $all == false ]] || pass "$what: ${got[*]}"
}

# The UTF-8 text that our Windows-1252 table makes of the bytes 00..FF: Latin-1, but for the
# printable characters that Windows-1252 puts at 80..9F (the five it leaves free stay as they are).
all_bytes_as_text() {
    local -a high=(20AC 0081 201A 0192 201E 2026 2020 2021 02C6 2030 0160 2039 0152 008D 017D 008F
        0090 2018 2019 201C 201D 2022 2013 2014 02DC 2122 0161 203A 0153 009D 017E 0178)
    local byte
    printf '\0'
    for ((byte = 1; byte < 256; byte++)); do
        if ((byte >= 0x80 && byte <= 0x9F)); then
            printf "\\u${high[byte - 0x80]}"
        else
            printf "\\u$(printf %04X "$byte")"
        fi
    done
}

# type_into_list Y TEXT: types TEXT into the list at height Y and presses Enter.
type_into_list() {
    DISPLAY=$display xdotool mousemove --window "$window" "$COMBO_X" "$1" click 1 \
        key ctrl+a type "$2"
    DISPLAY=$display xdotool key Return
}

# start_windows_program NAME EXE: runs EXE under Wine on the X server, output in $work/NAME.*.
start_windows_program() {
    local name=$1 exe=$2
    DISPLAY=$display env -u RECEPCION_COM1 wine "$exe" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
    program_pid=$!
    started+=("$program_pid")
}

# Wine's X windows carry no process id of the program, so windows are found by their title.
find_titled() {
    local seconds=$1 except=${2:-} id
    window=
    local deadline=$((SECONDS + seconds))
    while ((SECONDS < deadline)) && is_running "$program_pid"; do
        for id in $(DISPLAY=$display xdotool search --all --onlyvisible --name "$WINDOW_NAME" 2>/dev/null); do
            if [[ $id != "$except" ]]; then
                window=$id
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

no_program_left() {
    ! pgrep -f 'recepcion-serial\.exe' >/dev/null
}

check_exit() {
    local expected=$1 what=$2
    if ! wait_exit 20; then
        fail "$what: the program was still running 20 s later (killed it)"
    elif [[ $status == "$expected" ]]; then
        pass "$what: exit status $expected"
    else
        fail "$what: exit status $status, expected $expected"
    fi
}

check_nothing_left() {
    local what=$1
    if wait_for 10 no_program_left; then
        pass "$what: no process of the program left"
    else
        fail "$what: left behind: $(pgrep -af 'recepcion-serial\.exe')"
    fi
}

# packaged_files: every file that the packages put in the program's folder, one a line.
packaged_files() {
    printf '%s\n' GPL-3.0.txt LGPL-3.0.txt LICENSE.txt Qt.txt Qt6Core.dll Qt6Gui.dll Qt6Network.dll \
        Qt6SerialPort.dll Qt6Widgets.dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll \
        platforms/qwindows.dll recepcion-serial.com recepcion-serial.exe styles/qwindowsvistastyle.dll \
        translations/qtbase_es.qm translations/qtserialport_es.qm | LC_ALL=C sort
}

unpacked_folder() {
    local what="ZIP"
    mkdir "$work/unpacked"
    if ! (cd "$work/unpacked" && cmake -E tar xf "$packages.zip"); then
        fail "$what: $packages.zip does not unpack"
        return 1
    fi
    local expected got
    expected=$(packaged_files)
    got=$(cd "$work/unpacked/$FOLDER" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    if [[ $got == "$(LC_ALL=C sort <<<"$expected")" ]]; then
        pass "$what: one folder $FOLDER with the program, its DLLs, plugins, catalogues and licences, nothing else"
    else
        fail "$what: the folder holds other files than expected:"
        diff <(LC_ALL=C sort <<<"$expected") <(echo "$got") | sed 's/^/      /'
    fi
}

# has_utf16 FILE TEXT: FILE holds TEXT (Latin-1 letters) as Windows' resources keep it, UTF-16.
has_utf16() {
    local pattern= i char
    for ((i = 0; i < ${#2}; i++)); do
        char=${2:i:1}
        pattern+=$(printf '\\x%02x\\x00' "'$char")
    done
    LC_ALL=C grep -qaP "$pattern" "$1"
}

# What Explorer's Properties show about the program, and its manifest.
program_resources() {
    local what="the program's resources" exe=$work/unpacked/$FOLDER/recepcion-serial.exe field missing=()
    for field in "ProductName" "Recepción Serial" "FileVersion" "1.0.0" "LegalCopyright" \
        "Copyright (c) 2026 Recepción Serial developers"; do
        has_utf16 "$exe" "$field" || missing+=("'$field'")
    done
    if ((${#missing[@]} == 0)); then
        pass "$what: a version resource with the name, version 1.0.0 and copyright"
    else
        fail "$what: the version resource lacks ${missing[*]}"
    fi
    if LC_ALL=C grep -qa 'requestedExecutionLevel level="asInvoker"' "$exe" \
        && LC_ALL=C grep -qa '<dpiAwareness' "$exe"; then
        pass "$what: a manifest (runs as its user, scales per screen)"
    else
        fail "$what: no manifest with requestedExecutionLevel and dpiAwareness"
    fi
}

# pe_subsystem FILE: the subsystem in FILE's PE header, 2 for a windowed program, 3 for a console one.
pe_subsystem() {
    local header
    header=$(od -An -t u4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ') || return 1
    od -An -t u2 -j $((header + 92)) -N 2 "$1" 2>/dev/null | tr -d ' '
}

# crlf_lines FILE: every line of FILE ends in CR LF.
crlf_lines() {
    [[ -s $1 && $(grep -c $'\r$' "$1") == "$(wc -l <"$1")" ]]
}

# Redirected, the windowed program writes as the query mode does: UTF-8 with Windows' line ends.
help_redirected() {
    local what="recepcion-serial.exe redirected" exe=$work/unpacked/$FOLDER/recepcion-serial.exe status=0
    wine "$exe" --help >"$work/help.out" 2>"$work/help.err" </dev/null || status=$?
    if [[ $status == 0 ]] && iconv -f UTF-8 -t UTF-8 "$work/help.out" >/dev/null 2>&1 \
        && grep -q 'por una línea serie' "$work/help.out" && crlf_lines "$work/help.out"; then
        pass "$what: --help with status 0, in UTF-8 with CR LF"
    else
        fail "$what: --help with status $status: $(head -c 300 "$work/help.out" | od -c | head -3)"
    fi
    status=0
    wine "$exe" --bogus >"$work/bogus.out" 2>"$work/bogus.err" </dev/null || status=$?
    local err
    err=$(grep -v -e '^[0-9a-f]*:fixme:' -e '^wine: ' "$work/bogus.err")
    if [[ $status == 2 && $err == *"Opción desconocida «bogus»"* ]]; then
        pass "$what: a bad option refused in UTF-8, status 2"
    else
        fail "$what: a bad option gave status $status and: $(od -c <<<"$err" | head -3)"
    fi
    # A platform that Qt does not have, looked for where the ZIP puts Qt's: platforms/.
    status=0
    wine "$exe" -platform bogus >"$work/platform.out" 2>"$work/platform.err" </dev/null || status=$?
    err=$(grep -v -e '^[0-9a-f]*:fixme:' -e '^wine: ' "$work/platform.err")
    if [[ $status == 2 && $err == *"Qt no tiene la plataforma «bogus»"* && $err == *"windows"* ]]; then
        pass "$what: a platform that Qt does not have refused, naming Qt's, status 2"
    else
        fail "$what: -platform bogus gave status $status and: $err"
    fi
}

# The console companion, run as a prompt runs a bare "recepcion-serial": .COM comes first in
# PATHEXT. Through cmd /c even a windowed program is waited for, so that the companion is what
# ran shows in its PE header and in the window's start, which returns at once.
companion_at_a_prompt() {
    local what="recepcion-serial at a prompt" folder=$work/unpacked/$FOLDER status
    if [[ $(pe_subsystem "$folder/recepcion-serial.com") == 3 && $(pe_subsystem "$folder/recepcion-serial.exe") == 2 ]]; then
        pass "$what: the ZIP has recepcion-serial.com, a console program, beside the windowed .exe"
    else
        fail "$what: subsystems .com $(pe_subsystem "$folder/recepcion-serial.com"), .exe $(pe_subsystem "$folder/recepcion-serial.exe"); expected 3 and 2"
    fi
    # A batch file of two lines, as typed at a prompt: cmd expands %ERRORLEVEL% when it reads a
    # line, so on the command's own line it would still hold the status from before (so does
    # Wine 10's cmd; Wine 8's expanded it later). Wine 8's cmd finds a batch file by its full
    # path only.
    prompt_run() {
        printf '@echo off\r\n%s\r\necho status=%%ERRORLEVEL%%\r\n' "$1" >"$folder/prompt.bat"
        (cd "$folder" && env -u DISPLAY -u RECEPCION_COM1 XDG_RUNTIME_DIR="$work/runtime" timeout 120 \
            wine cmd /c "$(windows_path "$folder/prompt.bat")" </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^status=//p')
    }
    mkdir -p -m 700 "$work/runtime"
    status=$(prompt_run 'recepcion-serial --help > prompt-help.txt')
    if [[ $status == 0 ]] && grep -q 'Consulta sin ventana, para scripts' "$folder/prompt-help.txt" \
        && iconv -f UTF-8 -t UTF-8 "$folder/prompt-help.txt" >/dev/null 2>&1 && grep -q 'línea serie' "$folder/prompt-help.txt"; then
        pass "$what: --help in UTF-8, %ERRORLEVEL% 0"
    else
        fail "$what: --help gave %ERRORLEVEL% '$status' and: $(head -c 200 "$folder/prompt-help.txt" 2>&1)"
    fi
    status=$(prompt_run 'recepcion-serial --consultar --velocidad veloz 2> prompt-refused.txt')
    if [[ $status == 2 ]] && grep -q '«veloz» no es una velocidad' "$folder/prompt-refused.txt"; then
        pass "$what: --consultar with a bad speed refused in UTF-8, %ERRORLEVEL% 2"
    else
        fail "$what: --consultar gave %ERRORLEVEL% '$status' and: $(cat "$folder/prompt-refused.txt" 2>&1)"
    fi
    start_simulator com1-prompt --silent || return
    map_com 1 "$work/com1-prompt" || { fail "$what: could not map COM1"; return; }
    status=$(prompt_run 'recepcion-serial --consultar --espera 500 > prompt-query.txt 2>&1')
    if [[ $status == 3 ]] && grep -q 'La consulta 1 de 1 no tuvo respuesta' "$folder/prompt-query.txt" \
        && received_is "$work/com1-prompt.log" "FE 18"; then
        pass "$what: --consultar on a silent COM1 sent FE 18 and waited, %ERRORLEVEL% 3"
    else
        fail "$what: --consultar gave %ERRORLEVEL% '$status', line '$(received "$work/com1-prompt.log")': $(cat "$folder/prompt-query.txt" 2>&1)"
    fi
    # Without an option of its own the companion starts the window and returns at once.
    stop "$simulator_pid"
    start_simulator com1-prompt-window --silent || return
    map_com 1 "$work/com1-prompt-window" || { fail "$what: could not map COM1"; return; }
    program_pid=
    printf '@echo off\r\nrecepcion-serial\r\necho status=%%ERRORLEVEL%%\r\n' >"$folder/prompt.bat"
    (cd "$folder" && DISPLAY=$display env -u RECEPCION_COM1 timeout 120 wine cmd /c "$(windows_path "$folder/prompt.bat")" \
        </dev/null >"$work/prompt-window.out" 2>/dev/null) &
    local prompt=$!
    started+=("$prompt")
    # The prompt's status while the window is on screen: cmd did not wait for the window.
    window_while_prompt_ended() {
        grep -q 'status=0' "$work/prompt-window.out" \
            && [[ -n $(DISPLAY=$display xdotool search --all --onlyvisible --name "$WINDOW_NAME" 2>/dev/null) ]]
    }
    if wait_for 60 window_while_prompt_ended; then
        pass "$what: without options the window starts and the prompt goes on at once, %ERRORLEVEL% 0"
        window=$(DISPLAY=$display xdotool search --all --onlyvisible --name "$WINDOW_NAME" 2>/dev/null | head -1)
        click "$SALIR_X" "$SALIR_Y"
        check_nothing_left "$what, Salir"
    else
        fail "$what: without options, the prompt said '$(tr -d '\r' <"$work/prompt-window.out")' with the window $(DISPLAY=$display xdotool search --all --onlyvisible --name "$WINDOW_NAME" 2>/dev/null | xargs)"
    fi
    stop "$prompt"
    stop "$simulator_pid"
}

zip_copy_on_com1() {
    local what="ZIP copy on COM1"
    unpacked_folder || return
    program_resources
    help_redirected
    companion_at_a_prompt
    start_simulator com1 --silent || return
    map_com 1 "$work/com1" || { fail "$what: could not map COM1"; return; }
    start_windows_program zip "$work/unpacked/$FOLDER/recepcion-serial.exe"
    if ! find_titled 60; then
        fail "$what: no window named '$WINDOW_NAME' within 60 s: $(cat "$work/zip.err")"
        return
    fi
    pass "$what: the window is on screen"

    click "$RECIBIR_X" "$RECIBIR_Y"
    if wait_for 10 received_is "$work/com1.log" "FE 18"; then
        pass "$what: Recibir sent FE 18"
    else
        fail "$what: the simulator got '$(received "$work/com1.log")' within 10 s, expected 'FE 18'"
        return
    fi
    # Wine 8.0 never tells Qt's Windows serial backend that bytes arrived on a pseudo-terminal
    # (its overlapped WaitCommEvent posts nothing to the completion port Qt waits on), so the
    # reply cannot reach the window here; the simulator stays silent and the exchange waits,
    # which is where Enviar and Salir are checked.
    [[ $(wine_version) == 10 ]] \
        || echo "NOT CHECKED: the reply reaching the window (Wine 8.0 delivers no received bytes to Qt's serial backend)"

    DISPLAY=$display xdotool mousemove --window "$window" "$TEXT6_X" "$TEXT6_Y" click 1 \
        type A
    click "$ENVIAR_X" "$ENVIAR_Y"
    if wait_for 10 received_is "$work/com1.log" "FE 18 41"; then
        pass "$what: A typed into the send box and Enviar put 41 on the line"
    else
        fail "$what: after A and Enviar the simulator got '$(received "$work/com1.log")', expected 'FE 18 41'"
    fi
    # Keys beyond ASCII that xdotool types (ñ) never reach a Wine window here; the byte of ñ
    # (F1) is checked by tst_text's Windows-1252 table, which runs under Wine too.
    echo "NOT CHECKED: a character beyond ASCII typed into the send box (xdotool's ñ does not reach Wine's window)"

    click "$SALIR_X" "$SALIR_Y"
    check_exit 0 "$what, Salir while Recibir waits"
    check_nothing_left "$what"
}

# receiving NAME SIMULATOR-ARGS...: COM1 on a simulator started with these arguments, and the ZIP
# copy's window on screen; false (after a failure) when either does not come.
receiving() {
    local name=$1
    shift
    start_simulator "$name" "$@" || return 1
    map_com 1 "$work/$name" || { fail "$name: could not map COM1"; return 1; }
    start_windows_program "$name" "$work/unpacked/$FOLDER/recepcion-serial.exe"
    if ! find_titled 60; then
        fail "$name: no window within 60 s: $(cat "$work/$name.err")"
        return 1
    fi
}

press_recibir() {
    click "$RECIBIR_X" "$RECIBIR_Y"
}

worked_example() {
    local what="worked example"
    receiving example --reply "41 42" || return
    press_recibir
    check_fields "$what, reply 41 42" 65 41 01000001 101 AB
    click "$SALIR_X" "$SALIR_Y"
    check_exit 0 "$what, Salir after the reply"
    check_nothing_left "$what"
}

every_byte() {
    local what="every byte value"
    receiving bytes --reply "$(printf '%02X ' $(seq 0 255))" || return
    press_recibir
    all_bytes_as_text >"$work/bytes.expected"
    check_fields "$what, first byte 00" 0 0 00000000 0
    if wait_for 10 eval 'copy_field Ascii "$work/bytes.got" && cmp -s "$work/bytes.got" "$work/bytes.expected"'; then
        pass "$what: Ascii holds all 256 bytes 00..FF exactly, NUL included, as Windows-1252 text"
    else
        fail "$what: Ascii differs from the 256 bytes' text: $(cmp "$work/bytes.got" "$work/bytes.expected" 2>&1)"
    fi
}

in_pieces() {
    local what="reply in pieces"
    receiving pieces --reply "41 42 43" --pieces 3 --gap 400 || return
    press_recibir
    check_fields "$what, the first piece completes the exchange" 65 41 01000001 101 A
    wait_for 10 log_has_tx "$work/pieces.log" 3
    press_recibir
    check_fields "$what, the next press shows the pieces that came after" 66 42 01000010 102 BC
}

log_has_tx() {
    (($(grep -c '^tx: ' "$1") >= $2))
}

two_presses() {
    local what="two presses on a silent device"
    # Silent to the requests; 3 s after start the device sends X, and again 2 s later.
    receiving twice --silent --unasked 58 --unasked-after 3000 --unasked-every 2000 || return
    press_recibir
    press_recibir
    if wait_for 10 received_is "$work/twice.log" "FE 18 FE 18"; then
        pass "$what: both presses sent their request"
    else
        fail "$what: the device got '$(received "$work/twice.log")', expected 'FE 18 FE 18'"
    fi
    wait_for 20 log_has_tx "$work/twice.log" 2
    check_fields "$what, then two replies" 88 58 01011000 130 X
    # Both presses were answered: a third reply waits for the next press and shows at once.
    press_recibir
    wait_for 10 log_has_tx "$work/twice.log" 3
    check_fields "$what, a third press" 88 58 01011000 130 X
}

options_reach_the_line() {
    local what="options"
    receiving options --reply "4F 4B" --settings || return
    type_into_list "$VELOCIDAD_Y" 2400
    type_into_list "$PARADA_Y" "2 Bit"
    if wait_for 10 grep -q 'settings: 2400 8N2' "$work/options.log"; then
        pass "$what: 2400 bit/s and 2 stop bits chosen in the panel reached the line"
    else
        fail "$what: the line's settings: $(grep settings "$work/options.log" | tail -1)"
    fi
    press_recibir
    check_fields "$what, the next exchange" 79 4F 01001111 117 OK
}

device_goes_away() {
    local what="device goes away"
    receiving away --reply "41" --close-after 1 || return
    local main=$window
    press_recibir
    if ! find_titled 20 "$main"; then
        fail "$what: no message within 20 s (stderr: $(cat "$work/away.err"))"
        return
    fi
    local err
    err=$(iconv -f WINDOWS-1252 -t UTF-8 "$work/away.err" 2>/dev/null || cat "$work/away.err")
    if [[ $(grep -c 'Se perdió la comunicación' <<<"$err") == 1 ]]; then
        pass "$what: one message says the communication was lost"
    else
        fail "$what: expected one 'Se perdió la comunicación' on stderr: $err"
    fi
    DISPLAY=$display xdotool windowfocus "$window" key Return
    check_exit 1 "$what, after Aceptar"
    check_nothing_left "$what"
}

missing_com1() {
    local what="COM1 on a missing device"
    map_com 1 "$work/no-such-device" || { fail "$what: could not map COM1"; return; }
    start_windows_program missing "$work/unpacked/$FOLDER/recepcion-serial.exe"
    if ! find_titled 60; then
        fail "$what: no message box within 60 s (stderr: $(cat "$work/missing.err"))"
        return
    fi
    local err
    err=$(iconv -f WINDOWS-1252 -t UTF-8 "$work/missing.err" 2>/dev/null || cat "$work/missing.err")
    # Windows answers "file not found" for a COM port that leads nowhere, and the message then
    # says the device does not exist; Wine 8.0 answers "Invalid function", which the message
    # passes on as what the system said.
    if [[ $err == *"No se pudo abrir el puerto Com 1 (COM1)."* && $err == *"Compruebe"* ]]; then
        pass "$what: the Spanish message names Com 1 and COM1 and says what to check"
    else
        fail "$what: the message lacks 'No se pudo abrir el puerto Com 1 (COM1).' or 'Compruebe': $err"
    fi
    if [[ -n $(DISPLAY=$display xdotool search --all --onlyvisible --name "$WINDOW_NAME" 2>/dev/null | grep -vx "$window") ]]; then
        fail "$what: a second window of the program is on screen beside the message"
    else
        pass "$what: only the message is on screen, no main window"
    fi
    DISPLAY=$display xdotool windowfocus "$window" key Return
    check_exit 1 "$what, after Aceptar"
    check_nothing_left "$what"
}

# Wine's virtual desktop activates windows as a Windows desktop does (on a bare X server no
# window is ever active): a value typed into a list and not applied, a click on the desktop
# beside the window, which takes the focus from the window, and then one click on Salir end the
# program at once and apply nothing, with no message in between.
salir_on_a_desktop() {
    local what="Salir on a desktop"
    start_simulator desktop --silent || return
    map_com 1 "$work/desktop" || { fail "$what: could not map COM1"; return; }
    DISPLAY=$display env -u RECEPCION_COM1 wine explorer /desktop=escritorio,800x600 \
        "$work/unpacked/$FOLDER/recepcion-serial.exe" >"$work/desktop.out" 2>"$work/desktop.err" </dev/null &
    program_pid=$!
    started+=("$program_pid")
    if ! find_titled 60; then
        fail "$what: no window within 60 s: $(cat "$work/desktop.err")"
        return
    fi
    # On the desktop the window has Wine's frame: its border and title bar come before the
    # places inside the window.
    local size width height border title
    size=$(DISPLAY=$display xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    width=${size%x*} height=${size#*x}
    border=$(((width - 428) / 2))
    title=$((height - 224 - border))
    DISPLAY=$display xdotool mousemove --window "$window" $((COMBO_X + border)) $((VELOCIDAD_Y + title)) \
        click 1 key ctrl+a type abc
    DISPLAY=$display xdotool mousemove 40 40 click 1
    DISPLAY=$display xdotool mousemove --window "$window" $((SALIR_X + border)) $((SALIR_Y + title)) click 1
    if wait_for 15 no_program_left; then
        pass "$what: with 'abc' typed into Velocidad and a click beside the window, one click on Salir ended the program, no message shown"
    else
        fail "$what: the program was still there 15 s after one click on Salir"
    fi
}

# query_run NAME ARGS...: the ZIP copy's query mode with no display, output in $work/NAME.*;
# sets $status.
# On Windows closing a port cancels a write still in progress: Enviar's byte, held by a device
# that stopped the flow, must still leave once the flow goes on while the program ends. The flow
# goes on just after Salir's click, within the time the program gives a byte to leave.
last_byte_at_close() {
    local what="the last byte at the end"
    receiving lastbyte --silent --hold-output || return
    DISPLAY=$display xdotool mousemove --window "$window" "$TEXT6_X" "$TEXT6_Y" click 1 \
        type A
    click "$ENVIAR_X" "$ENVIAR_Y"
    click "$SALIR_X" "$SALIR_Y"
    kill -USR1 "$simulator_pid"
    check_exit 0 "$what, Salir"
    if wait_for 10 received_is "$work/lastbyte.log" "41"; then
        pass "$what: Enviar's byte, held by the device until Salir, left before the port closed"
    else
        fail "$what: the simulator got '$(received "$work/lastbyte.log")', expected '41'"
    fi
    check_nothing_left "$what"
}

query_run() {
    local name=$1
    shift
    status=0
    # With no X display Wine 10 looks for a Wayland one, and the Wayland library complains on
    # standard error when there is no runtime folder to look in.
    mkdir -p -m 700 "$work/runtime"
    env -u DISPLAY -u RECEPCION_COM1 XDG_RUNTIME_DIR="$work/runtime" timeout 120 wine "$work/unpacked/$FOLDER/recepcion-serial.exe" \
        --consultar "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || status=$?
}

query_mode() {
    local what="query mode"
    query_run query-refused --velocidad rápida
    local err
    err=$(grep -v -e '^[0-9a-f]*:fixme:' -e '^wine: ' "$work/query-refused.err")
    if [[ $status == 2 && $err == "recepcion-serial: «rápida» no es una velocidad."* \
        && $(wc -l <<<"$err") == 1 && ! -s $work/query-refused.out ]]; then
        pass "$what: a bad speed is refused in one UTF-8 line, status 2"
    else
        fail "$what: status $status (expected 2), stderr: $err"
    fi
    start_simulator com1-query --silent || return
    map_com 1 "$work/com1-query" || { fail "$what: could not map COM1"; return; }
    query_run query-silent --espera 500
    err=$(grep -v -e '^[0-9a-f]*:fixme:' -e '^wine: ' "$work/query-silent.err")
    if [[ $status == 3 && $err == *"La consulta 1 de 1 no tuvo respuesta"* ]] \
        && wait_for 10 received_is "$work/com1-query.log" "FE 18"; then
        pass "$what: on a silent COM1 the request FE 18 goes out and the wait ends with status 3"
    else
        fail "$what: status $status (expected 3), line '$(received "$work/com1-query.log")', stderr: $err"
    fi
}

# serve_network_device: the simulated device behind a ser2net of the test's own, on TELNET_PORT
# and RAW_PORT; false (after a failure) when the server does not listen.
serve_network_device() {
    start_simulator network --reply "41 42" --settings || return 1
    network_device=${device_targets[$work/network]}
    ser2net_config "telnet:telnet:$TELNET_PORT:$network_device" "raw:raw:$RAW_PORT:$network_device" \
        >"$work/ser2net.yaml" || { fail "no configuration for ser2net"; return 1; }
    # -d: its complaints come on its output, kept in the work folder, not to a syslog.
    "$ser2net" -n -u -d -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.out" 2>&1 &
    server_pid=$!
    started+=("$server_pid")
    if ! wait_for 10 listening "$TELNET_PORT" "$RAW_PORT"; then
        fail "ser2net did not listen on 127.0.0.1:$TELNET_PORT and $RAW_PORT: $(cat "$work/ser2net.out")"
        return 1
    fi
}

# ser2net lets the device go a moment after a connection ends, and turns away a connection that
# comes sooner ("Port's device already in use"); the device is free once the server holds no
# descriptor of it.
device_free() {
    local fd
    for fd in "/proc/$server_pid/fd/"*; do
        [[ $(readlink "$fd") != "$network_device" ]] || return 1
    done
}

# window_gone ID: the window ID is no longer on screen.
window_gone() {
    ! DISPLAY=$display xdotool search --all --onlyvisible --name "$WINDOW_NAME" 2>/dev/null | grep -qx "$1"
}

# over_the_network SCHEME PORT: the ZIP copy's window with port 1 on SCHEME://127.0.0.1:PORT.
over_the_network() {
    local scheme=$1 port=$2 what="window over $1://"
    wait_for 10 device_free || true
    DISPLAY=$display RECEPCION_COM1="$scheme://127.0.0.1:$port" \
        wine "$work/unpacked/$FOLDER/recepcion-serial.exe" >"$work/net-$scheme.out" 2>"$work/net-$scheme.err" </dev/null &
    program_pid=$!
    started+=("$program_pid")
    if ! find_titled 60; then
        fail "$what: no window within 60 s: $(cat "$work/net-$scheme.err")"
        return 1
    fi
    local main=$window
    if [[ $scheme == rfc2217 ]]; then
        # ser2net answers no DTR on a pseudo-terminal: once the line is open, a notice says so.
        if find_titled 20 "$main"; then
            local notice=$window
            DISPLAY=$display xdotool windowfocus "$notice" key Return
            # The notice is modal: the window takes clicks once it has gone.
            if wait_for 10 window_gone "$notice"; then
                pass "$what: the notice that the server answered no DTR, dismissed"
            else
                fail "$what: the notice of the unanswered DTR was still on screen 10 s after Enter"
            fi
        else
            fail "$what: no notice of the unanswered DTR within 20 s (stderr: $(cat "$work/net-$scheme.err"))"
        fi
        window=$main
    fi
    local speed=
    if [[ $scheme == rfc2217 ]]; then
        # The exchange then runs at the speed chosen.
        type_into_list "$VELOCIDAD_Y" 2400
        if wait_for 10 grep -q '^settings: 2400 8N1$' "$work/network.log"; then
            pass "$what: 2400 bit/s chosen in the panel reached the device's line"
        else
            fail "$what: the device's line: $(grep '^settings: ' "$work/network.log" | tail -1)"
        fi
        speed=" at 2400 bit/s"
    fi
    press_recibir
    check_fields "$what, worked example$speed" 65 41 01000001 101 AB
    click "$SALIR_X" "$SALIR_Y"
    check_exit 0 "$what, Salir"
    check_nothing_left "$what"
}

network_window() {
    serve_network_device || return
    over_the_network rfc2217 "$TELNET_PORT"
    over_the_network socket "$RAW_PORT"
}

network_query() {
    local scheme port name
    serve_network_device || return
    for scheme in rfc2217 socket; do
        port=$RAW_PORT
        [[ $scheme == socket ]] || port=$TELNET_PORT
        wait_for 10 device_free || true
        query_run "query-$scheme" --puerto "$scheme://127.0.0.1:$port" --formato csv
        name="query mode over $scheme://"
        # A header and one row, a whole reply of the bytes 41 42.
        if [[ $status == 0 && $(tr -d '\r' <"$work/query-$scheme.out" | grep -c ',41 42,.*,completa') == 1 \
            && $(wc -l <"$work/query-$scheme.out") == 2 ]]; then
            pass "$name: a CSV row of the whole reply 41 42, status 0"
        else
            fail "$name: status $status, stdout '$(cat "$work/query-$scheme.out")', stderr '$(cat "$work/query-$scheme.err")'"
        fi
    done
}

installer() {
    local what="installer"
    local program_files=$WINEPREFIX/drive_c/Program\ Files
    local menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/$INSTALL_DIR
    wine "$packages.exe" /S >"$work/install.out" 2>&1
    local install_status=$?
    wineserver -w
    if [[ $install_status == 0 && -f "$program_files/$INSTALL_DIR/recepcion-serial.exe" ]]; then
        pass "$what: /S installed the program into Program Files\\$INSTALL_DIR"
    else
        fail "$what: /S ended with $install_status; Program Files holds: $(ls "$program_files")"
        return
    fi
    # The files of the ZIP's folder (Qt6Network.dll for the lines across the network among them),
    # and the uninstaller.
    local installed zipped
    installed=$(cd "$program_files/$INSTALL_DIR" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    zipped=$( (packaged_files; echo Uninstall.exe) | LC_ALL=C sort)
    if [[ $installed == "$zipped" ]]; then
        pass "$what: the installed folder holds the ZIP's files, Qt6Network.dll among them, and the uninstaller"
    else
        fail "$what: the installed folder differs from the ZIP's:"
        diff <(echo "$zipped") <(echo "$installed") | sed 's/^/      /'
    fi
    if [[ $(pe_subsystem "$program_files/$INSTALL_DIR/recepcion-serial.com") == 3 ]]; then
        pass "$what: recepcion-serial.com, a console program, beside the installed .exe"
    else
        fail "$what: the installed recepcion-serial.com is no console program (subsystem '$(pe_subsystem "$program_files/$INSTALL_DIR/recepcion-serial.com")')"
    fi
    local entries
    entries=$(cd "$menu" 2>/dev/null && ls | LC_ALL=C sort | tr '\n' ';')
    if [[ $entries == "Desinstalar $INSTALL_DIR.lnk;$INSTALL_DIR.lnk;" ]]; then
        pass "$what: the Start menu of every user has '$INSTALL_DIR' and 'Desinstalar $INSTALL_DIR', nothing in English"
    else
        fail "$what: the common Start menu's folder holds '$entries'"
    fi
    local field missing=()
    for field in "ProductName" "Recepción Serial" "FileDescription" "Instalador de Recepción Serial" \
        "FileVersion" "1.0.0" "LegalCopyright"; do
        has_utf16 "$packages.exe" "$field" || missing+=("'$field'")
    done
    if ((${#missing[@]} == 0)); then
        pass "$what: the installer has a version resource with its name, version 1.0.0 and copyright"
    else
        fail "$what: the installer's version resource lacks ${missing[*]}"
    fi
    # Over the installed copy, the installer first uninstalls it (silently, without asking).
    wine "$packages.exe" /S >"$work/reinstall.out" 2>&1
    install_status=$?
    wineserver -w
    if [[ $install_status == 0 && -f "$program_files/$INSTALL_DIR/recepcion-serial.exe" \
        && -f "$program_files/$INSTALL_DIR/Uninstall.exe" && -f "$menu/$INSTALL_DIR.lnk" ]]; then
        pass "$what: installing again over the installed copy replaces it"
    else
        fail "$what: installing again ended with $install_status; the folder holds: $(ls "$program_files/$INSTALL_DIR" 2>&1 | xargs)"
    fi
    local entry
    entry=$(wine reg query "$UNINSTALL_KEY" 2>/dev/null | tr -d '\r')
    if [[ $entry == *DisplayVersion*1.0.0* && $entry == *UninstallString* && $entry == *DisplayIcon* ]]; then
        pass "$what: an entry among the installed programs with version, icon and uninstaller"
    else
        fail "$what: the uninstall entry lacks DisplayVersion 1.0.0, DisplayIcon or UninstallString: $entry"
    fi

    start_simulator com1-installed --reply "41 42" || return
    map_com 1 "$work/com1-installed" || { fail "$what: could not map COM1"; return; }
    start_windows_program installed "$program_files/$INSTALL_DIR/recepcion-serial.exe"
    if find_titled 60; then
        pass "$what: the installed copy shows its window"
        if [[ $(wine_version) == 10 ]]; then
            press_recibir
            check_fields "$what, installed copy receives" 65 41 01000001 101 AB
        fi
        click "$SALIR_X" "$SALIR_Y"
        check_exit 0 "$what, installed copy"
    else
        fail "$what: the installed copy showed no window within 60 s: $(cat "$work/installed.err")"
    fi
    stop "$simulator_pid"

    wine "$program_files/$INSTALL_DIR/Uninstall.exe" /S >"$work/uninstall.out" 2>&1
    # The uninstaller runs on from a copy of itself; wineserver -w waits for that copy too.
    wineserver -w
    if [[ ! -e "$program_files/$INSTALL_DIR" && ! -e $menu ]] \
        && ! wine reg query "$UNINSTALL_KEY" >/dev/null 2>&1; then
        pass "$what: the silent uninstaller removed the folder, the Start menu entry and the uninstall entry"
    else
        fail "$what: left behind: $(find "$program_files/$INSTALL_DIR" "$menu" 2>/dev/null | xargs) $(wine reg query "$UNINSTALL_KEY" 2>/dev/null | tr -d '\r')"
    fi
}

need_tools wine:wine wineserver:wine Xvfb:xvfb xdpyinfo:x11-utils xdotool:xdotool \
    import:imagemagick iconv:libc-bin xclip:xclip
ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)
[[ -x $ser2net ]] || fail "ser2net is missing: install the Debian package ser2net (scripts/install-deps.sh)"
for file in "$packages.zip" "$packages.exe"; do
    [[ -f $file ]] || fail "$file is missing: make it with scripts/build-windows.sh (or cpack in the Windows build)"
done
[[ -x $simulator ]] || fail "no device simulator: set RECEPCION_SIMULATOR to a Linux build's recepcion-sim (scripts/test.sh does)"
((failed == 0)) || finish

if [[ $(wine_version) == 10 ]]; then
    # A pty answers no modem-line requests, and Wine 10 then cancels every wait for received
    # bytes; the simulator's library answers them for its pty as a real adapter does.
    export RECEPCION_WINE_PRELOAD=$(dirname "$simulator")/librecepcion-modemlines.so
    [[ -f $RECEPCION_WINE_PRELOAD ]] || { fail "$RECEPCION_WINE_PRELOAD is missing: build the Linux tree"; finish; }
fi
ready_wine "$packages.zip" ${RECEPCION_WINE_PRELOAD:+"$RECEPCION_WINE_PRELOAD"} || { fail "$wine_trouble"; finish; }
if ! start_xvfb 190 1280x1024x24 15 "$work/xvfb.log"; then
    fail "no X server"
    finish
fi
echo "X server at $display, files in $work"

scenarios=(zip_copy_on_com1)
# Wine 8.0 delivers no received bytes to Qt's serial backend: the reply is seen under Wine 10 only.
[[ $(wine_version) != 10 ]] \
    || scenarios+=(worked_example every_byte in_pieces two_presses options_reach_the_line device_goes_away
        last_byte_at_close)
# Wine's virtual desktop runs last: after it, under Wine 10, the clipboard of the next program
# answered nothing (seen twice, with the installed copy's fields read through it).
scenarios+=(network_window network_query missing_com1 installer query_mode salir_on_a_desktop)
echo "Wine: $(wine --version 2>/dev/null)"
for scenario in "${scenarios[@]}"; do
    program_pid=
    simulator_pid=
    server_pid=
    "$scenario"
    # The server goes before the simulator: it holds the simulator's pseudo-terminal open.
    for pid in $program_pid $server_pid $simulator_pid; do
        stop "$pid"
    done
    end_wine
done

finished=true
finish
