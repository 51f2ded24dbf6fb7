#!/bin/bash
# Regenerates the PNG and ICO icons from the SVG drawings in this folder.
# Needs rsvg-convert (librsvg) and ImageMagick. The generated files are kept
# in the repository, so the build itself does not run this script.
set -euo pipefail

cd "$(dirname "$0")"

if command -v magick >/dev/null 2>&1; then
    im=(magick)
else
    im=(convert)
fi

rsvg-convert -w 16 -h 16 recepcion-serial-16.svg -o recepcion-serial-16.png
rsvg-convert -w 32 -h 32 recepcion-serial.svg -o recepcion-serial-32.png

"${im[@]}" recepcion-serial-16.png recepcion-serial-32.png recepcion-serial.ico

echo "icons regenerated in $(pwd)"
