#!/usr/bin/env bash
# Installs what the build needs, builds the release preset and runs Mirla.
# Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
if [ $# -eq 0 ]; then
    exec build/release/tools/cli/zelta-cli check --ini "$PWD/examples/zelta.ini"
fi
exec build/release/tools/cli/zelta-cli "$@"
