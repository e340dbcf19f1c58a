#!/usr/bin/env bash
# Builds the guest's initramfs: static busybox, the init script beside this
# file, and the modules that mounting the host's root needs (virtio, 9p,
# overlay) with everything they depend on, in the order to load them.
# Usage: tools/vm/make-initramfs.sh KERNEL_VERSION OUTPUT
set -euo pipefail
# modprobe lives in /usr/sbin, which an ordinary user's PATH lacks.
PATH=$PATH:/usr/sbin:/sbin
version=$1
output=$2
here=$(cd "$(dirname "$0")" && pwd)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage"/{bin,modules,proc,sys,dev}
cp /bin/busybox "$stage/bin/busybox"
cp "$here/init" "$stage/init"
chmod 755 "$stage/init"

: >"$stage/modules/order"
for module in virtio_pci 9pnet_virtio 9p overlay; do
  # Taken first, so that a failing modprobe stops the build here.
  depends=$(modprobe --show-depends -S "$version" "$module")
  # "insmod /lib/modules/.../name.ko " lines, dependencies first; built-in
  # modules give "builtin name" and need nothing.
  while read -r verb path _; do
    [[ "$verb" == insmod ]] || continue
    file=$(basename "$path")
    [[ -e "$stage/modules/$file" ]] && continue
    case "$file" in
      *.ko) ;;
      *) echo "make-initramfs: $path is compressed; busybox insmod needs plain .ko files" >&2
         exit 1 ;;
    esac
    cp "$path" "$stage/modules/$file"
    echo "$file" >>"$stage/modules/order"
  done <<<"$depends"
done

(cd "$stage" && find . -print0 | LC_ALL=C sort -z | busybox cpio -o -H newc -0 2>/dev/null) \
  | gzip -1 >"$output.tmp"
mv "$output.tmp" "$output"
