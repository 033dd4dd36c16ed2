#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not formatted as .clang-format says.
# With --fix, formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${sources[@]}"
    exit 0
fi
if ! clang-format --dry-run -Werror "${sources[@]}" 2>/tmp/clang-format.$$; then
    grep -E '^[^ ].*: (error|warning):' /tmp/clang-format.$$ | cut -d: -f1 | sort -u |
        sed 's/^/not formatted: /'
    rm -f /tmp/clang-format.$$
    echo "run: bash scripts/check-format.sh --fix"
    exit 1
fi
rm -f /tmp/clang-format.$$
echo "format: every tracked source is formatted"
