#!/usr/bin/env bash
# Renders the PNG sizes of the icon from zelta.svg (needs rsvg-convert, from
# librsvg2-bin). Run after changing the SVG and commit the results.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" zelta.svg -o "zelta-$size.png"
done
