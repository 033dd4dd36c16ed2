#!/usr/bin/env bash
# Builds the library, the keyboard backends and zelta-cli with clang's
# thread-safety analysis (-Wthread-safety -Werror, the thread-safety preset):
# fails when a lock annotation of common/thread_annotations.h is broken.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset thread-safety >/dev/null
cmake --build --preset thread-safety -j "$(nproc)"
echo "thread safety: the annotated locks are held where they must be"
