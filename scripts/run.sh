#!/usr/bin/env bash
# Installs what the build needs, builds the release preset and starts the
# editor zelta on the default configuration file (~/.config/zelta/ZELTA.INI).
# When that file does not exist yet, the editor offers to begin with the
# example maps (examples/zelta.ini) or an empty file. Arguments go to the
# editor (zelta --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
config_dir="${XDG_CONFIG_HOME:-$HOME/.config}/zelta"
# Where the window comes up, so that nobody looks for it in vain.
config="$config_dir/$(ls "$config_dir" 2>/dev/null | grep -ix 'zelta.ini' | head -n 1)"
show=""
if [ $# -eq 0 ] && [ -f "$config" ] && [ -r "$config" ]; then
    show=$(sed -n 's/^[[:space:]]*ShowWindow[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/Ip' "$config" | tail -n 1)
fi
if [ $# -eq 0 ] && [ ! -f "$config" ]; then show="first"; fi
case "$show" in
    first) where="in its normal size, after it offers the example maps or an empty file" ;;
    0) where="hidden (after Hide): run this again to bring it up" ;;
    1) where="in its normal size near the top left corner of the screen" ;;
    "") where="as ShowWindow in its configuration file says (default 2: minimized, on the panel)" ;;
    2) where="minimized: restore it from the panel, or run this again" ;;
    *) where="as the show command ShowWindow=$show says" ;;
esac
# Without a display zelta says so itself, and how to run it without one.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: starting zelta on display ${DISPLAY:-$WAYLAND_DISPLAY}; its window comes up $where"
fi
exec build/release/bin/zelta "$@"
