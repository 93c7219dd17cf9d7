#!/usr/bin/env bash
# The Debian package as a user gets it: builds it with cpack, checks what it
# holds and what it depends on, installs it with dpkg -i into a fresh root
# and, as a plain user there, runs kelp-run on a shipped demo from /usr/bin,
# starts kelp under Xvfb, saves a project, finds it in ~/.local/share/kelp and
# checks that nothing was written under /usr. The fresh root is this system
# seen through an overlay in a mount namespace of its own: dpkg writes into
# a memory layer above it, so the system itself is never changed and nothing
# is downloaded. Needs root (for the namespace); exits 77 (skipped) without.
# Run as: bash package.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "SKIP: installing into a fresh root needs root and unshare"
  exit 77
fi
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "SKIP: no mount namespace can be made here (a container without CAP_SYS_ADMIN?)"
  exit 77
fi
work=$(mktemp -d /tmp/kelp_package.XXXXXX)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/deb/kelp_*.deb)
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) kB"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/kelp /usr/bin/kelp-run /usr/share/kelp/datas/saves/intro.sv1 /usr/share/kelp/datas/saves/double_slit.sv5 \
  /usr/share/kelp/datas/fnd.bmm /usr/share/kelp/datas/about.bml /usr/share/kelp/datas/boutons/ /usr/share/kelp/imagesbmp/ \
  /usr/share/applications/org.kelp.Kelp.desktop /usr/share/metainfo/org.kelp.Kelp.metainfo.xml \
  /usr/share/icons/hicolor/128x128/apps/org.kelp.Kelp.png /usr/share/man/man1/kelp.1.gz /usr/share/man/man1/kelp-run.1.gz; do
  grep -qx -- "$f" "$work/contents" || fail "the package lacks $f"
done
! grep -E '/objs/|autosave|\.tmp$|\.commit$' "$work/contents" || fail "the package holds files a run makes"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libc6 libsdl2-2.0-0 libavcodec libavformat libswscale libstdc++6; do
  [[ "$depends" == *"$lib"* ]] || fail "the package does not depend on $lib"
done

cp "$deb" "$work/kelp.deb"
unshare --mount --propagation private bash "$here/fresh_root.sh" "$work" "$here/user.sh" "$here/../e2e/common.sh"
echo "package: installed in a fresh root, used by a plain user, /usr untouched"
