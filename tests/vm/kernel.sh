#!/usr/bin/env bash
# Fetches Debian 12's kernel for the virtual machine, once, into a cache folder, and prints the
# folder that holds it: vmlinuz and lib/modules/VERSION/. What it caches is checked on every run
# against the checksums written when it was unpacked, and a cache that fails them is fetched
# again.
#   kernel.sh [CACHE]   CACHE defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/recepcion-serial/vm
# The package is the one that Debian's linux-image-amd64 names; apt-get checks it against the
# archive's signed lists as it downloads. Ends with status 1 and one line on standard error
# when it cannot.
set -euo pipefail

cache=${1:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/recepcion-serial/vm}

say() {
    echo "kernel: $*" >&2
}

# Runs that start together check and fetch one at a time.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

newest() {
    apt-cache depends linux-image-amd64 2>/dev/null \
        | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1
}
package=$(newest)
# A fresh machine may have no package lists yet; root can fetch them.
if [[ -z $package && $EUID == 0 ]] && ! find "$cache" -mindepth 1 -maxdepth 1 -name 'linux-image-*' 2>/dev/null | grep -q .; then
    say "apt knows no linux-image-amd64: updating its lists"
    apt-get update </dev/null >/dev/null 2>&1 || true
    package=$(newest)
fi
if [[ -z $package ]]; then
    # Without apt's lists, or on another system, a cache already made still serves.
    package=$(find "$cache" -mindepth 1 -maxdepth 1 -name 'linux-image-*' -printf '%f\n' 2>/dev/null \
        | sort -V | tail -n 1)
    if [[ -z $package ]]; then
        say "apt knows no linux-image-amd64 and nothing is cached in $cache"
        exit 1
    fi
fi
folder=$cache/$package

if [[ -f $folder/SHA256SUMS ]] && (cd "$folder" && sha256sum --quiet --strict -c SHA256SUMS) >/dev/null 2>&1; then
    echo "$folder"
    exit 0
fi

if [[ -e $folder ]]; then
    say "the cached $package fails its checksums: fetching it again"
fi
staging=$(mktemp -d "$cache/.fetch.XXXXXX")
trap 'rm -rf "$staging"' EXIT
if ! (cd "$staging" && apt-get download "$package" </dev/null >download.log 2>&1); then
    say "apt-get download $package failed: $(tail -n 1 "$staging/download.log")"
    exit 1
fi
deb=$(find "$staging" -maxdepth 1 -name '*.deb' | head -n 1)
if [[ -z $deb ]] || ! dpkg-deb -x "$deb" "$staging/unpacked"; then
    say "could not unpack $package"
    exit 1
fi
version=$(find "$staging/unpacked/lib/modules" -mindepth 1 -maxdepth 1 -printf '%f\n' | head -n 1)
mkdir -p "$staging/$package/lib/modules"
mv "$staging/unpacked/boot/vmlinuz-$version" "$staging/$package/vmlinuz"
mv "$staging/unpacked/lib/modules/$version" "$staging/$package/lib/modules/"
(cd "$staging/$package" && find . -type f -print0 | sort -z | xargs -0 sha256sum) \
    >"$staging/SHA256SUMS"
mv "$staging/SHA256SUMS" "$staging/$package/SHA256SUMS"
rm -rf "$folder"
mv "$staging/$package" "$folder"
echo "$folder"
