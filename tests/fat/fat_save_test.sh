#!/usr/bin/env bash
# Saving onto FAT and exFAT, which have neither O_TMPFILE nor
# RENAME_NOREPLACE: an image of each is made and mounted through FUSE (the
# kernel here need not know either file system): fusefat for FAT16 (its
# FAT32 is many times slower to write, and the calls a save makes are the
# same), and exfat-fuse on a loop device (as root it mounts block devices
# only). The save tests then run in a folder of each. Exits 77 (skipped) when this
# machine cannot mount them: not root, no /dev/fuse or loop device, or the
# tools missing (scripts/install-deps.sh test installs them).
#
# usage: fat_save_test.sh <kvarnis_fat_tests>
set -euo pipefail
tests=$1
export PATH="$PATH:/usr/sbin:/sbin"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "mounting an image needs root"
[ -c /dev/fuse ] || skip "no /dev/fuse"
for tool in mkfs.vfat mkfs.exfat fusefat mount.exfat-fuse losetup mountpoint; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done

work=$(mktemp -d)
loop=""
cleanup() {
  for m in "$work/fat" "$work/exfat"; do
    if mountpoint -q "$m"; then umount "$m" || umount -l "$m" || true; fi
  done
  if [ -n "$loop" ]; then losetup -d "$loop" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/fat" "$work/exfat"
truncate -s 96M "$work/fat.img" "$work/exfat.img"
mkfs.vfat -F 16 "$work/fat.img" >/dev/null
mkfs.exfat "$work/exfat.img" >/dev/null
fusefat -o rw+ "$work/fat.img" "$work/fat" >/dev/null 2>&1 || skip "fusefat cannot mount here"
loop=$(losetup -f --show "$work/exfat.img" 2>/dev/null) || skip "no free loop device"
mount.exfat-fuse "$loop" "$work/exfat" >/dev/null 2>&1 || skip "exfat-fuse cannot mount here"

status=0
for fs in fat exfat; do
  echo "== $fs ($(findmnt -n -o FSTYPE "$work/$fs"))"
  KV_SAVE_FOLDER="$work/$fs" "$tests" || status=1
done
exit $status
