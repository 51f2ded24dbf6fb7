#!/bin/bash
# Regenerates the PNG, ICO and RGBA icons from the SVG drawings in this folder.
# Needs rsvg-convert (Debian package librsvg2-bin) and ImageMagick (imagemagick).
# The generated files are kept in the repository, so the build itself does not
# run this script, and scripts/install-deps.sh does not install rsvg-convert.
set -euo pipefail

cd "$(dirname "$0")"

command -v rsvg-convert >/dev/null 2>&1 || {
    echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
    exit 1
}

if command -v magick >/dev/null 2>&1; then
    im=(magick)
else
    im=(convert)
fi

rsvg-convert -w 16 -h 16 recepcion-serial-16.svg -o recepcion-serial-16.png
rsvg-convert -w 32 -h 32 recepcion-serial.svg -o recepcion-serial-32.png
# Drawn again at twice the size, not scaled up, for screens at 200 %.
rsvg-convert -w 64 -h 64 recepcion-serial.svg -o recepcion-serial-64.png

"${im[@]}" recepcion-serial-16.png recepcion-serial-32.png recepcion-serial-64.png recepcion-serial.ico
# The window takes its drawings as plain pixels, 8-bit R, G, B and alpha, row by row.
for size in 16 32 64; do
    "${im[@]}" recepcion-serial-$size.png -depth 8 rgba:recepcion-serial-$size.rgba
done

echo "icons regenerated in $(pwd)"
