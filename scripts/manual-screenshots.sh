#!/bin/bash
# Takes the pictures of the user manual (docs/manual/images/*.png) on a
# private virtual X server: builds the debug preset's screenshot program and
# runs it on examples/zelta.ini. Run it again whenever a window changes.
#
# usage: scripts/manual-screenshots.sh [OUTPUT-FOLDER]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/docs/manual/images}"
cd "$root"
[ -d build/debug ] || cmake --preset debug
cmake --build --preset debug --target zelta-manual-screenshots -j "${JOBS:-6}"
# Always the same look: no desktop theme, no scaling, the US layout.
export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= QT_STYLE_OVERRIDE=Fusion QT_SCALE_FACTOR=1
unset WAYLAND_DISPLAY
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  build/debug/tools/screenshots/zelta-manual-screenshots "$out" examples/zelta.ini
