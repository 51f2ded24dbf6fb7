#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows with MinGW-w64 and packages it: a ZIP of the folder
# that runs on Windows and an NSIS installer, both in the build folder.
#   WINDOWS_BUILD_DIR   where to build (default: build/windows/ in the source tree)
#   RECEPCION_WINDOWS_QT  Qt for Windows: a Qt prefix folder or its .tar.xz (default: the tarball in
#                       ../shared/windows-qt/ beside the source tree, when it is there)
#   --no-package        build only; the packages are left to cpack (or ctest, which makes them)
# Installs what is missing of MinGW-w64, Wine, NSIS and Debian's Qt host tools. Exit status 3
# means no Qt for Windows was found, 4 that those tools are missing and could not be installed;
# nothing was built then.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/buildlib.sh
source "$source_dir/scripts/buildlib.sh"
build_dir=$windows_build_dir
default_qt=$source_dir/../shared/windows-qt/qt-6.4.2-win64-mingw.tar.xz
readonly NO_QT_STATUS=3 NO_TOOLS_STATUS=4

build_arguments "${BASH_SOURCE[0]}" "$@"

say() { echo "build-windows: $*" >&2; }

# find_qt: sets qt_source to what RECEPCION_WINDOWS_QT names, or to the shared tarball.
find_qt() {
    qt_source=${RECEPCION_WINDOWS_QT:-}
    if [[ -z $qt_source ]]; then
        if [[ -f $default_qt ]]; then
            qt_source=$default_qt
            return 0
        fi
        say "no Qt for Windows: set RECEPCION_WINDOWS_QT to a Qt 6 prefix for 64-bit MinGW" \
            "(a folder with lib/cmake/Qt6) or to its .tar.xz, or put qt-6.4.2-win64-mingw.tar.xz" \
            "in $(dirname "$default_qt")/ (its build-qt.sh makes it from Debian's Qt source;" \
            "Qt's online installer gives the same folder as Qt/6.x.x/mingw_64 on Windows)"
        exit "$NO_QT_STATUS"
    fi
    if [[ ! -e $qt_source ]]; then
        say "RECEPCION_WINDOWS_QT names $qt_source, which does not exist"
        exit "$NO_QT_STATUS"
    fi
}

# qt_prefix_of FOLDER: the Qt prefix in FOLDER (itself or its one subfolder), or nothing.
qt_prefix_of() {
    local candidate
    for candidate in "$1" "$1"/*/; do
        candidate=${candidate%/}
        if [[ -f $candidate/lib/cmake/Qt6/Qt6Config.cmake && -f $candidate/bin/Qt6Core.dll ]]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

# unpack_qt TARBALL: unpacks into the build folder once per tarball content and sets qt_prefix.
# The tarball is unpacked into a temporary folder that takes its final name only once it is
# complete and checked, so an interrupted or failed unpacking is never taken for Qt later.
unpack_qt() {
    local tarball=$1 sum cache tmp
    sum=$(sha256sum "$tarball" | cut -c1-16)
    cache=$build_dir/qt-windows/$sum
    if [[ -d $cache ]] && qt_prefix=$(qt_prefix_of "$cache"); then
        return 0
    fi
    mkdir -p "$build_dir/qt-windows"
    rm -rf "$cache" "$build_dir/qt-windows/$sum".tmp.*
    tmp=$(mktemp -d "$build_dir/qt-windows/$sum.tmp.XXXXXX")
    say "unpacking $(basename "$tarball")"
    local why
    if ! why=$(tar -C "$tmp" -xJf "$tarball" 2>&1); then
        rm -rf "$tmp"
        say "$tarball is not a complete .tar.xz (tar: $(tail -n 1 <<<"$why")): fetch or rebuild it"
        exit "$NO_QT_STATUS"
    fi
    if ! qt_prefix_of "$tmp" >/dev/null; then
        rm -rf "$tmp"
        say "$tarball holds no Qt 6 for Windows (no lib/cmake/Qt6/Qt6Config.cmake and bin/Qt6Core.dll)"
        exit "$NO_QT_STATUS"
    fi
    mv "$tmp" "$cache"
    qt_prefix=$(qt_prefix_of "$cache")
}

find_qt
# qt6-base-dev-tools: moc, rcc and uic for the build machine.
bash "$source_dir/scripts/install-deps.sh" \
    g++-mingw-w64-x86-64-posix wine wine64 nsis xz-utils qt6-base-dev-tools xclip debootstrap || true
missing=()
for tool in x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix wine:wine /usr/lib/wine/wine64:wine64 \
    makensis:nsis xz:xz-utils /usr/lib/qt6/libexec/moc:qt6-base-dev-tools; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if ((${#missing[@]} > 0)); then
    say "missing and not installed: ${missing[*]} (as root: apt-get install ${missing[*]})"
    exit "$NO_TOOLS_STATUS"
fi
if [[ -d $qt_source ]]; then
    if ! qt_prefix=$(qt_prefix_of "$qt_source"); then
        say "$qt_source is no Qt 6 prefix for Windows (no lib/cmake/Qt6/Qt6Config.cmake and bin/Qt6Core.dll)"
        exit "$NO_QT_STATUS"
    fi
else
    qt_source=$(cd "$(dirname "$qt_source")" && pwd)/$(basename "$qt_source")
    mkdir -p "$build_dir"
    unpack_qt "$qt_source"
fi

build_generator "$build_dir"
# The Wine tests' device is the Linux build's simulator (scripts/test.sh names it).
simulator=()
if [[ -n ${RECEPCION_SIMULATOR:-} ]]; then
    simulator=(-DRECEPCION_SIMULATOR="$RECEPCION_SIMULATOR")
fi
cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release "${simulator[@]}"
cmake --build "$build_dir" --parallel "$(nproc)"
if [[ $package == false ]]; then
    exit 0
fi
(cd "$build_dir" && cpack -G "ZIP;NSIS" >cpack.log 2>&1) || {
    cat "$build_dir/cpack.log" >&2
    say "packaging failed"
    exit 1
}
ls "$build_dir"/recepcion-serial-*-win64.zip "$build_dir"/recepcion-serial-*-win64.exe
