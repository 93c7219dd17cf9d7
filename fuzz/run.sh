#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time on a
# seed corpus made by our own tools; fails on any finding.
# Usage: bash fuzz/run.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelp_need clang-14 libclang-rt-14-dev "${KELP_BUILD_PACKAGES[@]}"
seconds=${1:-60}
dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELP_FUZZ=ON -DKELP_BUILD_APP=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
seeds="$dir/fuzz-seeds"
rm -rf "$seeds"
mkdir -p "$seeds/picture" "$seeds/blockfile" "$seeds/project" "$seeds/objfile"
# Seeds: the program's own pictures, masks and project files.
find "$dir/datas" "$dir/imagesbmp" -maxdepth 2 -type f \( -iname '*.bmp' -o -name '*.bmm' -o -name '*.bml' \) 2>/dev/null |
  head -n 60 | while read -r f; do cp "$f" "$seeds/picture/"; done
find "$dir/datas/saves" -type f -name '*.sv*' 2>/dev/null | head -n 40 | while read -r f; do cp "$f" "$seeds/blockfile/"; done
# A project seed is its five files, each behind a 32-bit little-endian length.
/usr/bin/python3 - "$dir/datas/saves" "$seeds/project" <<'PY'
import glob, os, struct, sys
saves, out = sys.argv[1], sys.argv[2]
for sv1 in glob.glob(os.path.join(saves, "*.sv1")):
    base = sv1[:-4]
    blob = b""
    for n in range(1, 6):
        path = "%s.sv%d" % (base, n)
        data = open(path, "rb").read() if os.path.exists(path) else b""
        blob += struct.pack("<I", len(data)) + data
    open(os.path.join(out, os.path.basename(base)), "wb").write(blob)
PY
find "$dir/datas/objs" -type f -name '*.obj' 2>/dev/null | head -n 2 | while read -r f; do cp "$f" "$seeds/objfile/"; done
status=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$seeds/${name#fuzz_}"
  mkdir -p "$corpus" "$dir/fuzz-findings/$name"
  echo "fuzzing $name for $seconds s"
  if ! "$target" -max_total_time="$seconds" -max_len=3000000 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$dir/fuzz-findings/$name/" "$corpus" > "$dir/$name.log" 2>&1; then
    echo "FINDING in $name:"; tail -n 40 "$dir/$name.log"; status=1
  fi
  grep -E 'stat::number_of_executed_units' "$dir/$name.log" | sed "s/^/$name /" || true
done
exit $status
