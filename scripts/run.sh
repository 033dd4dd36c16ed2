#!/usr/bin/env bash
# Installs what the build needs, builds the release preset and starts the
# editor zelta on the default configuration file (~/.config/zelta/ZELTA.INI).
# On the first run, when that file does not exist yet, it starts as a copy of
# examples/zelta.ini. Arguments go to the editor (zelta --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
config_dir="${XDG_CONFIG_HOME:-$HOME/.config}/zelta"
if [ $# -eq 0 ] && ! ls "$config_dir" 2>/dev/null | grep -qix 'zelta.ini'; then
    mkdir -p "$config_dir"
    chmod 700 "$config_dir"
    cp examples/zelta.ini "$config_dir/ZELTA.INI"
    echo "run.sh: first start: $config_dir/ZELTA.INI made from examples/zelta.ini"
fi
exec build/release/editor/app/zelta "$@"
