# shellcheck shell=bash
# What the build scripts share: where each build goes, and the arguments and CMake generator of a
# build script. Sourced, never run; the sourcing script sets source_dir, its source tree.
#
# Every build lives under build/ in the source tree: the Linux build in build/ itself, as
# `ctest --test-dir build` and `build/recepcion-serial` expect, and each other build in a folder
# of its own below it (windows/, arm64/, sanitize/, release/). CTest runs only the tests of the
# folders that the Linux build's CMake adds, and CMake reconfigures only its own folder, so one
# build never reaches into another. BUILD_DIR, WINDOWS_BUILD_DIR, ARM64_BUILD_DIR and
# SANITIZE_BUILD_DIR choose other folders.

# shellcheck disable=SC2034,SC2154 # for the sourcing scripts; source_dir is theirs
{
    linux_build_dir=${BUILD_DIR:-$source_dir/build}
    windows_build_dir=${WINDOWS_BUILD_DIR:-$source_dir/build/windows}
    arm64_build_dir=${ARM64_BUILD_DIR:-$source_dir/build/arm64}
    sanitize_build_dir=${SANITIZE_BUILD_DIR:-$source_dir/build/sanitize}
    release_build_dir=$source_dir/build/release
}

# build_arguments SCRIPT ARGS...: a build script's arguments. Sets package to false for
# --no-package; --help prints SCRIPT's opening comment and ends the script with status 0; any
# other argument ends it with status 2.
build_arguments() {
    local script=$1 argument
    shift
    package=true
    for argument in "$@"; do
        case $argument in
        --no-package) package=false ;;
        -h | --help)
            sed -n '2,/^\([^#]\|$\)/s/^# \{0,1\}//p' "$script"
            exit 0
            ;;
        *)
            echo "$(basename "$script" .sh): unknown argument '$argument'" >&2
            exit 2
            ;;
        esac
    done
}

# build_generator DIR: sets generator to the CMake options that name the generator for DIR. A
# build folder keeps the generator it was first configured with, and asking for another one there
# is an error, so Ninja is named only for a new folder.
build_generator() {
    generator=()
    [[ -f $1/CMakeCache.txt ]] || generator=(-G Ninja)
}
