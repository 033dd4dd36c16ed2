#!/usr/bin/env bash
# libzeltalib.so loads none of the evdev backend's libraries, directly
# (its NEEDED entries) or through another; the evdev module needs them, which
# shows that the check reads the entries at all.
#   needed_libraries_test.sh LIBZELTALIB LIBZELTAEVDEV
set -euo pipefail
library=$1
module=$2
evdev_only=(libwayland-client libxkbregistry libxml2 libffi)

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
closure() { ldd "$1" | awk '{ print $1 }'; }

failed=0
for lib in "${evdev_only[@]}"; do
    if needed "$library" | grep -q "^$lib\.so"; then
        echo "$library needs $lib (NEEDED), which only the evdev module should"
        failed=1
    elif closure "$library" | grep -q "^$lib\.so"; then
        echo "$library loads $lib through another library, which only the evdev module should"
        failed=1
    fi
done
if ! needed "$module" | grep -q '^libxkbregistry\.so'; then
    echo "$module does not need libxkbregistry: readelf's entries were not read"
    failed=1
fi
exit "$failed"
