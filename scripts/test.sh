#!/usr/bin/env bash
# Installs what the build needs, builds the debug and the sanitizer presets and
# runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in debug asan; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

# The Debian packages: built, checked by lintian, unpacked into an empty root
# and their programs run there.
echo "== package"
bash scripts/package.sh >build/package.log 2>&1 || { tail -40 build/package.log; exit 1; }
bash scripts/check-package.sh
