#!/usr/bin/env bash
# Checks the packages in build/deb/: unpacks them into an empty root, checks
# the file list, removes usr/share/doc (which minimal and container systems
# leave out) and proves that the unpacked editor still finds its manual and
# example maps, and runs the unpacked zelta-cli on the unpacked example.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for deb in build/deb/mirla_*.deb build/deb/mirla-dev_*.deb; do
    dpkg-deb -x "$deb" "$root"
done
libdir=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=(
    usr/bin/zelta
    usr/bin/zelta-cli
    "usr/lib/$libdir/libzeltalib.so.1"
    "usr/lib/$libdir/libzeltalib.so"
    "usr/lib/$libdir/mirla/libzeltactl3d.so"
    "usr/lib/$libdir/mirla/libzeltaevdev.so"
    "usr/lib/$libdir/pkgconfig/zeltalib.pc"
    usr/include/zeltalib.h
    usr/include/zelta_keyboard.h
    usr/share/applications/io.github.mirla.Mirla.desktop
    usr/share/metainfo/io.github.mirla.Mirla.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/io.github.mirla.Mirla.svg
    usr/share/icons/hicolor/48x48/apps/io.github.mirla.Mirla.png
    usr/lib/udev/rules.d/70-mirla.rules
    usr/lib/modules-load.d/mirla.conf
    usr/lib/systemd/user/mirla-translate.service
    usr/share/bash-completion/completions/zelta-cli
    usr/share/man/man1/zelta.1.gz
    usr/share/man/man1/zelta-cli.1.gz
    usr/share/man/man5/zelta.ini.5.gz
    usr/share/doc/mirla/copyright
    usr/share/doc/mirla/examples/zelta.ini
    usr/share/doc/mirla/manual/index.md
    usr/share/mirla/examples/zelta.ini
    usr/share/mirla/manual/index.md
    usr/share/mirla/manual/images/main-window.png
)
failed=0
for path in "${expected[@]}"; do
    if [ ! -e "$root/$path" ]; then
        echo "missing from the packages: /$path"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1

export LD_LIBRARY_PATH="$root/usr/lib/$libdir"
# Nothing the programs need may live in the doc folder.
rm -rf "$root/usr/share/doc"
help=$("$root/usr/bin/zelta" --help)
for wanted in "$root/usr/share/mirla/manual/index.md" "$root/usr/share/mirla/examples/zelta.ini"; do
    if ! grep -qF ": $wanted" <<<"$help"; then
        echo "the unpacked zelta does not find $wanted without usr/share/doc:"
        echo "$help" | tail -n 2
        exit 1
    fi
done
cli="$root/usr/bin/zelta-cli"
example="$root/usr/share/mirla/examples/zelta.ini"
"$cli" --version
# The example is clean: check exits 0 only then.
"$cli" check --ini "$example" >/dev/null
printf 'status 1\n' | "$cli" simulate --ini "$(cp "$example" "$root/try.ini" && echo "$root/try.ini")" >/dev/null
ldd "$root/usr/bin/zelta" | grep -q "$root/usr/lib/$libdir/libzeltalib.so.1"
# The library leaves the evdev backend's libraries to its module.
bash tests/hooklib/needed_libraries_test.sh "$root/usr/lib/$libdir/libzeltalib.so.1" \
    "$root/usr/lib/$libdir/mirla/libzeltaevdev.so"
# ... and finds that module where the package puts it when evdev is chosen.
python3 - "$root/usr/lib/$libdir" <<'PY'
import ctypes, sys
library = ctypes.CDLL(sys.argv[1] + "/libzeltalib.so.1")
module = sys.argv[1] + "/mirla/libzeltaevdev.so"
if library.ZeltaSelectKeyboard(b"evdev") != 0 or module not in open("/proc/self/maps").read():
    sys.exit("the unpacked library does not load " + module + " for evdev")
PY
for page in zelta.1 zelta-cli.1 zelta.ini.5; do
    section=${page##*.}
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man$section/$page.gz" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "man $page: $warnings"
        exit 1
    fi
done
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.mirla.Mirla.metainfo.xml" >/dev/null
desktop-file-validate "$root/usr/share/applications/io.github.mirla.Mirla.desktop"
echo "package check: file list, manual and examples without usr/share/doc, zelta-cli, manual pages and metadata all right"
