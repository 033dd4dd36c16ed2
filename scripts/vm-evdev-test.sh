#!/usr/bin/env bash
# End-to-end check of the evdev/uinput keyboard backend on a real kernel:
# builds zelta-cli and the probe of tests/evdev, packs them into an initramfs
# with busybox, the xkb data and the evdev and uinput modules, boots Debian's
# kernel in qemu (with KVM when /dev/kvm is usable) and runs the probe there
# as init. The probe prints PASS/FAIL per check and the latency figures.
#
# Usage: scripts/vm-evdev-test.sh [BUILD_DIR]     (default: build/vm-evdev)
# Installs the packages of scripts/vm-evdev-packages.txt (and of
# scripts/packages.txt, for the build) that are missing, through sudo when not
# root, without upgrading any package already installed. Exit status 0 when
# every check passed.
#
# Settings (environment):
#   VM_ACCEL=auto|kvm|tcg  auto (the default) tries KVM when /dev/kvm is usable
#                          and falls back on TCG when the kernel does not reach
#                          the probe within VM_KVM_WAIT seconds (default 20;
#                          KVM hangs inside some nested hosts); tcg skips KVM.
#   VM_TIMEOUT=SECONDS     the whole run in the VM, 900 by default.
#   KEEP_VM_DIR=1          keeps the initramfs and the log.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/vm-evdev}
accel=${VM_ACCEL:-auto}
case "$accel" in
    auto | kvm | tcg) ;;
    *) echo "VM_ACCEL must be auto, kvm or tcg, not \"$accel\"" >&2; exit 2 ;;
esac

missing=()
while read -r pkg; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' scripts/packages.txt scripts/vm-evdev-packages.txt)
if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        --no-upgrade "${missing[@]}"
fi

kernel=$(ls -1 /boot/vmlinuz-* | sort -V | tail -n 1)
kver=${kernel#/boot/vmlinuz-}
modules=/lib/modules/$kver/kernel/drivers/input

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target zelta-cli zeltaevdev evdev_vm_probe -j "$(nproc)"
cli=$(realpath "$build/tools/cli/zelta-cli")
probe=$(realpath "$build/tests/evdev/evdev_vm_probe")
module=$(realpath "$build/lib/mirla/libzeltaevdev.so")

# Under the build folder: /tmp may be cleaned while the VM runs.
work=$(mktemp -d "$(realpath "$build")/vm.XXXXXX")
[ -z "${KEEP_VM_DIR:-}" ] && trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,tmp,mirla,modules,usr/share/X11}
cp /bin/busybox "$root/bin/"
ln -s busybox "$root/bin/sh"
cp "$cli" "$probe" "$build/lib/libzeltalib.so.1" "$root/mirla/"
# The evdev module, in the library's folder's mirla/ where the library looks.
mkdir -p "$root/mirla/mirla"
cp "$module" "$root/mirla/mirla/"
# Shared libraries at the paths the loader and the RUNPATH look for.
for lib in $(ldd "$cli" "$probe" "$module" | awk '$3 ~ /^\// { print $3 } $1 ~ /^\// && $2 ~ /^\(0x/ { print $1 }' | sort -u); do
    cp --parents -L "$lib" "$root/"
done
cp -r /usr/share/X11/xkb "$root/usr/share/X11/"
for module in evdev misc/uinput; do
    src=$(ls "$modules/$module".ko* | head -n 1)
    case "$src" in
        *.xz) xz -dc "$src" >"$root/modules/$(basename "$module").ko" ;;
        *.zst) zstd -dcq "$src" >"$root/modules/$(basename "$module").ko" ;;
        *) cp "$src" "$root/modules/" ;;
    esac
done
cat >"$root/init" <<'INIT'
#!/bin/sh
/bin/busybox --install -s /bin
export LD_LIBRARY_PATH=/mirla
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
insmod /modules/evdev.ko
insmod /modules/uinput.ko
echo "VM: kernel $(uname -r), $(grep -c ^processor /proc/cpuinfo) CPUs"
/mirla/evdev_vm_probe /mirla/zelta-cli /tmp
echo "VM: probe exit $?"
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initrd.gz"

# Boots the VM with the accelerator given; returns 2 when the kernel did not
# reach our init within boot_wait seconds (KVM inside some nested hosts).
boot() {
    local accel=$1 log=$2 boot_wait=$3
    # shellcheck disable=SC2086
    timeout "${VM_TIMEOUT:-900}" qemu-system-x86_64 $accel -m 1024 -smp 2 -kernel "$kernel" \
        -initrd "$work/initrd.gz" -append "console=ttyS0 panic=-1 quiet" -nographic -no-reboot \
        </dev/null >"$log" 2>&1 &
    local pid=$! waited=0
    tail -f "$log" --pid=$pid &
    local tail_pid=$!
    while ! grep -aq 'VM: kernel' "$log"; do
        if ! kill -0 $pid 2>/dev/null || [ $waited -ge "$boot_wait" ]; then
            kill $pid 2>/dev/null || true
            wait $pid 2>/dev/null || true
            kill $tail_pid 2>/dev/null || true
            return 2
        fi
        sleep 1
        waited=$((waited + 1))
    done
    wait $pid || true
    kill $tail_pid 2>/dev/null || true
}

booted=""
if [ "$accel" != tcg ] && [ -w /dev/kvm ]; then
    if boot "-enable-kvm -cpu host" "$work/log" "${VM_KVM_WAIT:-20}"; then
        booted=kvm
    elif [ "$accel" = kvm ]; then
        echo "== the kernel did not reach init under KVM (VM_ACCEL=kvm)"
    else
        echo "== the kernel did not reach init under KVM; booting it with TCG (VM_ACCEL=tcg skips KVM)"
    fi
elif [ "$accel" = kvm ]; then
    echo "== /dev/kvm is not usable (VM_ACCEL=kvm)"
fi
[ -z "$booted" ] && [ "$accel" != kvm ] && boot "-accel tcg" "$work/log" 120 && booted=tcg
echo "== VM accelerator: ${booted:-none (the VM did not boot)}"
tr -d '\r' <"$work/log" | grep -q '^RESULT PASS'
