#!/usr/bin/env bash
# Installs what the build needs, then: the format check, clang's lock
# analysis, the layer check, the debug and sanitizer (ASan + UBSan) presets
# with every test, the Debian packages, the evdev VM test, the fuzz targets
# for a short while, and ThreadSanitizer on the library and backends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

echo "== format"
bash scripts/check-format.sh
echo "== thread safety"
bash scripts/check-thread-safety.sh
echo "== layers"
/usr/bin/python3 scripts/check-layers.py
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

# The evdev backend on a real kernel: scripts/vm-evdev-test.sh boots one in
# qemu (a few minutes under TCG; VM_ACCEL=tcg skips trying KVM). Set
# MIRLA_SKIP_VM_TEST=1 to leave it out.
if [ -z "${MIRLA_SKIP_VM_TEST:-}" ]; then
    echo "== evdev VM test"
    bash scripts/vm-evdev-test.sh build/vm-evdev
fi

# Fuzz targets (clang, ASan + UBSan): a short fixed time each from the seeds
# in fuzz/corpus; longer by hand with bash fuzz/run.sh SECONDS.
echo "== fuzz"
bash fuzz/run.sh 25

# ThreadSanitizer on the library, the backends and the end-to-end tests (the
# tsan preset builds only those: Qt is not built for it).
echo "== tsan"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
