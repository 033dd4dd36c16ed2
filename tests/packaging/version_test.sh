#!/usr/bin/env bash
# One version everywhere: CMake's project(mirla VERSION ...), the Debian
# changelog, the AppStream release and what the programs print all name the
# same number.
# Usage: version_test.sh SOURCE_DIR ZELTA ZELTA_CLI
set -uo pipefail
source_dir=$1
zelta=$2
cli=$3

project=$(sed -n 's/^project(mirla VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
if command -v dpkg-parsechangelog >/dev/null; then
    changelog=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
else
    changelog=$(sed -n '1s/^mirla (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
fi
# A native package: the Debian version is the upstream version itself.
metainfo=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
    "$source_dir/packaging/io.github.mirla.Mirla.metainfo.xml" | head -n 1)
editor=$(QT_QPA_PLATFORM=offscreen "$zelta" --version | sed -n 's/^zelta (Mirla) \(.*\)$/\1/p')
tool=$("$cli" --version | sed -n 's/^zelta-cli \([^ ]*\) .*/\1/p')

failed=0
check() {
    if [ "$2" != "$project" ]; then
        echo "FAIL: $1 says \"$2\", the project is \"$project\""
        failed=1
    fi
}
[ -n "$project" ] || { echo "FAIL: no project(mirla VERSION ...) in CMakeLists.txt"; exit 1; }
check "debian/changelog" "$changelog"
check "the AppStream metadata's newest release" "$metainfo"
check "zelta --version" "$editor"
check "zelta-cli --version" "$tool"
[ "$failed" -eq 0 ] && echo "version $project everywhere"
exit "$failed"
