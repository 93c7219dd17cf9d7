#!/usr/bin/env bash
# Inside a mount namespace of its own: lays an overlay with a memory upper
# layer over this system, installs the package there with dpkg -i, makes a
# plain user and runs the user's part as that user, then compares /usr in
# the upper layer before and after.
# Run as: unshare --mount bash fresh_root.sh WORK USER_SCRIPT COMMON_SH
set -euo pipefail
work=$1 user_script=$2 common=$3
fail() { echo "FAIL: $*"; exit 1; }
layer=$work/layer root=$work/root
mkdir -p "$layer" "$root"
mount -t tmpfs -o size=2g kelp_layer "$layer"
mkdir -p "$layer/upper" "$layer/work"
mount -t overlay kelp_root -o "lowerdir=/,upperdir=$layer/upper,workdir=$layer/work" "$root"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t tmpfs -o mode=1777 kelp_tmp "$root/tmp"
mount -t tmpfs kelp_home "$root/home"
! chroot "$root" dpkg -s kelp >/dev/null 2>&1 || fail "the fresh root has kelp installed already"
cp "$work/kelp.deb" "$user_script" "$common" "$root/tmp/"
chroot "$root" dpkg -i /tmp/kelp.deb >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
chroot "$root" useradd -m -s /bin/bash kelpuser
usr_files() { (cd "$layer/upper" && find usr -printf '%p %s %T@\n' 2>/dev/null | sort); }
usr_files >"$work/usr_before"
grep -q '^usr/bin/kelp ' "$work/usr_before" || fail "dpkg -i put no /usr/bin/kelp into the fresh root"
chroot "$root" runuser -u kelpuser -- env -i HOME=/home/kelpuser PATH=/usr/bin:/bin LANG=C.UTF-8 \
  bash /tmp/user.sh /tmp/common.sh
usr_files >"$work/usr_after"
diff "$work/usr_before" "$work/usr_after" || fail "the user's run wrote under /usr"
