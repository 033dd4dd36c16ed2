#!/usr/bin/env bash
# Builds the Debian packages mirla and mirla-dev from the working tree into
# build/deb/, and checks them with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# dpkg-buildpackage refuses to start without build-essential.
need=(build-essential debhelper lintian dpkg-dev)
missing=()
for pkg in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# dpkg-buildpackage writes its results beside the source folder, so the
# source is copied into a folder of its own, without the build trees.
work="$root/build/package"
rm -rf "$work"
mkdir -p "$work/mirla" "$root/build/deb"
tar -C "$root" --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$work/mirla" -xf -
(cd "$work/mirla" && dpkg-buildpackage -b -us -uc -j"$(nproc)")

echo "== lintian"
lintian --fail-on error,warning --info "$work"/*.changes
rm -f "$root"/build/deb/*.deb
mv "$work"/mirla_*.deb "$work"/mirla-dev_*.deb "$root/build/deb/"
echo "== packages in build/deb/"
ls -1 "$root"/build/deb/*.deb
