#!/usr/bin/env bash
# Installs the Debian packages that building, testing, the demo, screenshots and packaging
# need (ser2net serves the network lines' tests, iproute2 brings up loopback in their network
# namespaces, pyserial is the benchmark's yardstick), when some are missing. Says nothing when
# all of them are there already. Never reads standard input, so CI can run it unattended.
#   install-deps.sh [PACKAGE...]   also these packages (the Windows build names its own)
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev qt6-translations-l10n
    xvfb xauth xdotool x11-utils imagemagick dbus at-spi2-core python3-pyatspi
    desktop-file-utils appstream dpkg-dev file procps
    lintian man-db groff-base
    qemu-system-x86 busybox-static cpio kmod python3 xclip
    ser2net python3-serial iproute2
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ $status != "install ok installed" ]]; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

if ((EUID == 0)); then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    # -n: a password prompt would hang a run without a terminal; fail instead.
    as_root=(sudo -n)
    if [[ -t 0 ]]; then
        as_root=(sudo)
    fi
else
    echo "install-deps: these packages are missing: ${missing[*]}" >&2
    echo "install-deps: install them as root with:" >&2
    echo "    apt-get install ${missing[*]}" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
# Recommended packages come along too (the X server's fonts, Qt's platform theme): the tests
# were written and run on machines set up that way.
"${as_root[@]}" apt-get update </dev/null
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y "${missing[@]}" </dev/null
