#!/usr/bin/env bash
# The built program's command line, as a user meets it in a terminal:
#   1. --version and -v print the name and the project's version; --help and -h the Spanish help.
#      The query's help, within 79 columns, lists the values of --paridad, --flujo and --formato
#      that the program takes, and the README and both manual pages name the same ones.
#   2. A bad option or an argument: one line on stderr, status 2, before any window or port;
#      with no display at all, and with Qt's offscreen platform, where a window could be made.
#   3. Qt's standard options still reach Qt, also with a value after '=': the program runs with
#      them and opens its port.
#   4. A window with no display for the platform Qt would pick: one Spanish sentence on stderr
#      and status 1, before Qt loads its platform (which aborts with 134 and English advice);
#      a platform that needs no display, named by -platform or QT_QPA_PLATFORM, still runs.
#   5. A platform that Qt does not have, named by -platform or QT_QPA_PLATFORM: a bad command
#      line, one Spanish line naming it and the platforms Qt has, status 2, before Qt loads
#      (which aborts with 134 and English advice); a list of which Qt has one still runs.
# No display is used: --help, --version and a refusal must not need one.
# Needs RECEPCION_PROGRAM, RECEPCION_SIMULATOR, RECEPCION_BUILD and RECEPCION_SOURCE (ctest sets
# them).
# The polled condition and the clean-up are called through a helper or a trap, which the
# checker does not follow.
# shellcheck disable=SC2317
set -uo pipefail

program=${RECEPCION_PROGRAM:?RECEPCION_PROGRAM must name the built recepcion-serial}
simulator=${RECEPCION_SIMULATOR:?RECEPCION_SIMULATOR must name the built recepcion-sim}
build=${RECEPCION_BUILD:?RECEPCION_BUILD must name the build folder}
source_dir=${RECEPCION_SOURCE:?RECEPCION_SOURCE must name the source tree}
# A folder whose one platform plugin is "wayland", for a machine without Qt's own.
fixture_platforms=${RECEPCION_FIXTURE_PLATFORMS:?RECEPCION_FIXTURE_PLATFORMS must name the test platform folder}

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/scriptlib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/recepcion-cli.XXXXXX")
cleanup() {
    stop_started
    lock_files "$(lock_name "$work/com1")" | xargs -r rm -f
    if ((failed == 0)); then
        rm -rf "$work"
    else
        echo "files kept in $work"
    fi
}
trap cleanup EXIT

# Port 1 names a device that does not exist: a fault that opened the port could never reach
# the machine's own serial port, and would show as the open failure's message.
export RECEPCION_COM1=$work/no-such-device
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
# The help is UTF-8 whatever the locale of the run; its lines are counted in characters.
export LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# run ARGS...: the program with ARGS, at most 20 s; sets $status, $out and $err.
run() {
    status=0
    timeout 20 "$program" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

# longest_line FILE: the length of its longest line, in characters rather than bytes.
longest_line() {
    local line n=0
    while IFS= read -r line; do
        ((${#line} > n)) && n=${#line}
    done <"$1"
    echo "$n"
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for option in --version -v; do
    run "$option"
    if [[ $status == 0 && $out == "recepcion-serial $version" && -z $err ]]; then
        pass "$option prints 'recepcion-serial $version', status 0"
    else
        fail "$option: status $status, stdout '$out', stderr '$err'"
    fi
done

for option in --help -h; do
    run "$option"
    missing=()
    # The program's own parts, and Qt's own Spanish text for -v, which shows that Qt's
    # catalogues were installed before the help was made.
    for part in "Uso: " "-h, --help" "-v, --version" "Muestra la información de versión" \
        "RECEPCION_COMn" "Estado de salida:" "SIGTERM" "  0  " "  1  " "  2  "; do
        [[ $out == *"$part"* ]] || missing+=("'$part'")
    done
    for english in Usage Options: Displays; do
        [[ $out != *"$english"* ]] || missing+=("no '$english'")
    done
    longest=$(longest_line "$work/out")
    if [[ $status == 0 && -z $err && ${#missing[@]} == 0 && $longest -le 79 ]]; then
        pass "$option prints the Spanish help within 79 columns, status 0"
    else
        fail "$option: status $status, lacks ${missing[*]:-nothing}, longest line $longest," \
            "stderr '$err'; stdout:"$'\n'"$out"
    fi
done

# words_of TEXT: the words of a list ("a, b o c", "a|b|c", "a or b"), one a line.
words_of() {
    sed -e 's/, / /g; s/ o / /g; s/ or / /g; s/\\|/ /g; s/|/ /g' <<<"$1" | tr -s ' ' '\n' | sed '/^$/d'
}
# man_words PAGE OPTION: the words set in bold on the first .BR line after OPTION's tag.
man_words() {
    awk -v tag="^[.]BI .-.-$2 " '$0 ~ tag { found = 1; next }
        found && /^[.]BR / { gsub(/"[^"]*"/, " "); sub(/^[.]BR /, ""); sub(/ [.]$/, "");
                             gsub(/\\-/, "-"); print; exit }' "$1" | tr -s ' ' '\n' | sed '/^$/d'
}
run --consultar --help
cp "$work/out" "$work/query-help"
helped=(
    "paridad|$(sed -n 's/^  --paridad <p> *\(.*\)\. Por omisión.*/\1/p' "$work/query-help")"
    "flujo|$(sed -n 's/^  --flujo <f> *El control de flujo: \(.*\)\. Por$/\1/p' "$work/query-help")"
    "formato|$(sed -n 's/^  --formato <f> *\([^:]*\):.*/\1/p' "$work/query-help")"
)
longest=$(longest_line "$work/query-help")
if [[ $status == 0 && -z $err && $longest -le 79 ]]; then
    pass "--consultar --help prints the query's help within 79 columns, status 0"
else
    fail "--consultar --help: status $status, longest line $longest, stderr '$err'"
fi
for entry in "${helped[@]}"; do
    option=${entry%%|*}
    expected=$(words_of "${entry#*|}")
    readme=$(words_of "$(grep -o "\`--$option [^\`]*\`" "$source_dir/README.md" | head -n 1 |
        sed "s/^\`--$option //; s/\`$//")")
    differs=()
    where="the README and the manual pages"
    [[ -n $expected ]] || differs+=("the help lists none")
    [[ $readme == "$expected" ]] || differs+=("README.md: ${readme//$'\n'/ }")
    # The manual pages list the formats in prose of their own; the settings' words they set in
    # one line.
    if [[ $option == formato ]]; then
        where="the README"
    else
        for page in docs/man/recepcion-serial.1 docs/man/es/recepcion-serial.1; do
            named=$(man_words "$source_dir/$page" "$option")
            [[ $named == "$expected" ]] || differs+=("$page: ${named//$'\n'/ }")
        done
    fi
    if ((${#differs[@]} == 0)); then
        pass "--$option: the help and $where name ${expected//$'\n'/ }"
    else
        fail "--$option: the help names ${expected//$'\n'/ }, but ${differs[*]}"
    fi
done

# Each refusal, first with no display at all, then where Qt could make a window.
refusals=(
    "--bogus|bogus"
    "-x|x"
    "/dev/ttyUSB0|/dev/ttyUSB0"
    "--bogus --help|bogus"
    "-platform|platform"
)
for refusal in "${refusals[@]}"; do
    read -ra words <<<"${refusal%|*}"
    named=${refusal#*|}
    for prefix in "" "-platform offscreen"; do
        read -ra before <<<"$prefix"
        run "${before[@]}" "${words[@]}"
        what="'${before[*]}${before[*]:+ }${words[*]}'"
        lines=$(wc -l <"$work/err")
        if [[ $status == 2 && -z $out && $lines == 1 && $err == "recepcion-serial: "*"$named"* ]]; then
            pass "$what is refused in one line, status 2: $err"
        else
            fail "$what: status $status (expected 2), $lines lines on stderr, stdout '$out'," \
                "stderr '$err'"
        fi
    done
done

# split_case CASE: the words of CASE into $assignments, the leading NAME=VALUE words for the
# environment, and $options, the rest, for the program.
split_case() {
    local word
    assignments=()
    options=()
    read -ra words <<<"$1"
    for word in "${words[@]}"; do
        if [[ ${#options[@]} == 0 && $word =~ ^[A-Z_]+= ]]; then
            assignments+=("$word")
        else
            options+=("$word")
        fi
    done
}

# No display for the platform that Qt would pick: the last -platform, else QT_QPA_PLATFORM (a
# list separated by ';' is tried in turn), else xcb, with Wayland first in a Wayland session.
no_display=(
    "|DISPLAY"
    "QT_QPA_PLATFORM=xcb|DISPLAY"
    "QT_QPA_PLATFORM_PLUGIN_PATH=$fixture_platforms QT_QPA_PLATFORM=wayland|WAYLAND_DISPLAY"
    "QT_QPA_PLATFORM=wayland;xcb|ni DISPLAY ni WAYLAND_DISPLAY"
    "XDG_SESSION_TYPE=wayland|ni DISPLAY ni WAYLAND_DISPLAY"
    "QT_QPA_PLATFORM=offscreen -platform xcb|DISPLAY"
    "-platform offscreen --platform=xcb:nograb|DISPLAY"
)
for case in "${no_display[@]}"; do
    split_case "${case%|*}"
    named=${case#*|}
    status=0
    env "${assignments[@]}" timeout 20 "$program" "${options[@]}" >"$work/out" 2>"$work/err" \
        </dev/null || status=$?
    err=$(cat "$work/err")
    lines=$(wc -l <"$work/err")
    if [[ $status == 1 && ! -s $work/out && $lines == 1 && $err == *"$named"* &&
        $err == *"no se encontró ninguna pantalla"* && $err == *"--consultar"* ]]; then
        pass "'${case%|*}' without a display: status 1, $err"
    else
        fail "'${case%|*}' without a display: status $status (expected 1), $lines lines on" \
            "stderr (expected one naming $named): $err"
    fi
done

# A platform that Qt does not have, with or without a display: Qt would abort.
unknown_platforms=(
    "-platform bogus|«bogus» que pide -platform"
    "QT_QPA_PLATFORM=bogus|«bogus» que pide QT_QPA_PLATFORM"
    "QT_QPA_PLATFORM=offscreen --platform=bogus:x=1|«bogus:x=1» que pide -platform"
    "DISPLAY=:0 QT_QPA_PLATFORM=bogus;nada|«bogus;nada» que pide QT_QPA_PLATFORM"
)
for case in "${unknown_platforms[@]}"; do
    split_case "${case%|*}"
    named=${case#*|}
    status=0
    env "${assignments[@]}" timeout 20 "$program" "${options[@]}" >"$work/out" 2>"$work/err" \
        </dev/null || status=$?
    err=$(cat "$work/err")
    lines=$(wc -l <"$work/err")
    if [[ $status == 2 && ! -s $work/out && $lines == 1 && $err == "recepcion-serial: "*"$named"* &&
        $err == *"Sus plataformas son: "*"offscreen"* ]]; then
        pass "'${case%|*}' is refused in one line, status 2: $err"
    else
        fail "'${case%|*}': status $status (expected 2), $lines lines on stderr (expected one" \
            "naming $named): $err"
    fi
done

# Qt's own options reach Qt, with their values: the program runs on the offscreen platform,
# opens its port, and ends on SIGTERM as ever. With no display, a platform that Qt did not
# read would end the program at once (status 134), and the program would refuse a window
# that Qt was to show on X11 (status 1).
qt_options=(
    "-platform offscreen -style fusion -reverse -qwindowtitle Banco"
    "--platform=offscreen -qwindowtitle=Banco"
    "-platform offscreen -title=Banco -name banco -visual 0x21 -icon i.png -nograb -dograb -testability"
    "QT_QPA_PLATFORM=offscreen"
    "QT_QPA_PLATFORM=xcb -platform offscreen"
    "QT_QPA_PLATFORM=wayland;offscreen:nograb"
    "QT_QPA_PLATFORM=bogus;offscreen"
)
"$simulator" --link "$work/com1" --log "$work/com1.log" >"$work/sim.out" 2>"$work/sim.err" &
started+=("$!")
if wait_for 10 test -L "$work/com1"; then
    lock=$(lock_name "$work/com1")
    port_held_or_ended() {
        [[ -n $(lock_files "$lock") ]] || ! is_running "$program_pid"
    }
    for qt_case in "${qt_options[@]}"; do
        split_case "$qt_case"
        env "${assignments[@]}" RECEPCION_COM1="$work/com1" "$program" "${options[@]}" \
            >"$work/qt.out" 2>"$work/qt.err" </dev/null &
        program_pid=$!
        started+=("$program_pid")
        if wait_for 20 port_held_or_ended && is_running "$program_pid"; then
            kill -TERM "$program_pid"
            if wait_exit 10 && [[ $status == 0 && -z $(lock_files "$lock") ]]; then
                pass "with '$qt_case' the program runs, holds its port, and ends on SIGTERM"
            else
                fail "with '$qt_case': status '${status:-still running}', locks" \
                    "'$(lock_files "$lock")', stderr: $(cat "$work/qt.err")"
            fi
        else
            wait_exit 1
            fail "with '$qt_case' the program did not open its port (status ${status:-none}):" \
                "$(cat "$work/qt.err")"
        fi
    done

    # A link named in Latin-1, which no UTF-8 text spells: the program takes file names as the
    # system's bytes, from the environment and from the command line.
    latin1=$work/$'caf\xe9'
    ln -s "$work/com1" "$latin1"
    for how in variable option; do
        if [[ $how == variable ]]; then
            RECEPCION_COM1=$latin1 run --consultar
        else
            run --consultar --puerto "$latin1"
        fi
        if [[ $status == 0 && $out == *"Bytes: 41 42"* ]]; then
            pass "a device named in Latin-1 through the $how is found and asked"
        else
            fail "a device named in Latin-1 through the $how: status $status, stdout '$out'," \
                "stderr '$err'"
        fi
    done
    rm -f "$latin1"

    # A lock that cannot be made is said as it is, never as another program on the port.
    if [[ $EUID == 0 ]] && unshare -m true 2>/dev/null; then
        # run_confined SETUP ARGS...: like run, in a private mount namespace where the shell
        # commands SETUP ran first, so that /run/lock changes there only.
        run_confined() {
            local setup=$1
            shift
            status=0
            timeout 20 unshare -m --propagation private bash -c "$setup"' && exec "$@"' confined \
                "$program" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
            out=$(cat "$work/out")
            err=$(cat "$work/err")
        }
        # Out of inodes, then out of space.
        full_folders=(
            "mount -t tmpfs -o nr_inodes=1 tmpfs /run/lock"
            "mount -t tmpfs -o size=4k tmpfs /run/lock && { cat /dev/zero >/run/lock/f; :; } 2>&-"
        )
        for setup in "${full_folders[@]}"; do
            run_confined "$setup" --consultar --puerto "$work/com1"
            if [[ $status == 1 && $err == *"archivo de bloqueo en la carpeta /run/lock"* \
                && $err == *"nodos-i"* && $err != *"Otro programa"* ]]; then
                pass "a full lock folder is named as the cause ($setup)"
            else
                fail "a full lock folder ($setup): status $status, stderr '$err'"
            fi
        done
        run_confined "mount --bind /run/lock /run/lock && mount -o remount,bind,ro /run/lock" \
            --consultar --puerto "$work/com1"
        tmp_lock=/tmp/$(lock_name "$work/com1")
        if [[ $status == 0 && $err == *"quedó en $tmp_lock"* && $err == *"/run/lock"* \
            && ! -e $tmp_lock ]]; then
            pass "a lock made in /tmp, since /run/lock is read-only, is said on stderr"
        else
            fail "a read-only /run/lock: status $status, stderr '$err'"
        fi
    else
        echo "SKIP: the lock folder's faults need root and unshare(1)"
    fi
    # However few file descriptors there are, running out of them is never another program;
    # somewhere between these limits the lock file is what fails. A sanitized build's runtime
    # needs descriptors of its own (it reads the process's maps) and reports nonsense without
    # them, so these limits say nothing of the program there.
    if ldd "$program" 2>/dev/null | grep -q 'libasan\|libubsan'; then
        echo "SKIP: file descriptor limits under the sanitizers' runtime"
    else
        blamed=() lock_cause=false
        for limit in 4 5 6 7 8 9 10; do
            status=0
            (ulimit -n "$limit" && exec timeout 20 "$program" --consultar --puerto "$work/com1") \
                >"$work/out" 2>"$work/err" </dev/null || status=$?
            err=$(cat "$work/err")
            [[ $err == *"Otro programa"* ]] && blamed+=("$limit")
            [[ $err == *"ulimit -n"* ]] && lock_cause=true
        done
        if [[ ${#blamed[@]} == 0 && $lock_cause == true ]]; then
            pass "too few file descriptors are named as the cause of a lock that cannot be made"
        else
            fail "too few file descriptors: another program blamed at limits '${blamed[*]}'," \
                "the limit named: $lock_cause"
        fi
    fi
else
    fail "the simulator made no link $work/com1: $(cat "$work/sim.err")"
fi

finish
