#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time on a
# seed corpus made by our own tools; fails on any finding.
# Usage: bash fuzz/run.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelp_need clang-14 libclang-rt-14-dev "${KELP_BUILD_PACKAGES[@]}"
seconds=${1:-60}
# Edges the fuzzed inputs must reach beyond those of an empty input.
min_gain=10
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
# Object-file seeds: the bitmap demo's mask as a project load converts it
# (the batch runner loads the project and runs no step), and a short copy of
# it whose missing rows the reader fills in.
rm -f "$dir/datas/objs/"*.obj
"$dir/kelp-run" bitmap_mask --steps 0 --quiet --threads 1 --out "$dir" >/dev/null
/usr/bin/python3 - "$dir/datas/objs" "$seeds/objfile" <<'PY'
import glob, os, struct, sys
objs, out = sys.argv[1], sys.argv[2]
for path in glob.glob(os.path.join(objs, "*.obj")):
    data = open(path, "rb").read()
    name = os.path.basename(path)
    open(os.path.join(out, name), "wb").write(data)
    rows = data[5:5 + 801 * 4 * 3]
    open(os.path.join(out, "short_" + name), "wb").write(data[:1] + struct.pack("<I", len(rows)) + rows)
PY
for kind in picture blockfile project objfile; do
  n=$(find "$seeds/$kind" -type f | wc -l)
  echo "seeds for $kind: $n"
  [ "$n" -gt 0 ] || { echo "no seeds for $kind" >&2; exit 1; }
done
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
  # The coverage reached: libFuzzer's last report of edges (cov), features
  # (ft) and corpus. An empty input alone reaches the harness and the
  # reader's first refusal; a target whose inputs never get further (its
  # reader not reached, its seeds missing) stays there, and fails.
  report=$(grep -E '^#[0-9]+.*cov: [0-9]+' "$dir/$name.log" | tail -n 1 || true)
  edges=$(printf '%s\n' "$report" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  empty_dir="$dir/fuzz-empty/$name"
  rm -rf "$empty_dir" && mkdir -p "$empty_dir"
  "$target" -runs=0 "$empty_dir" > "$dir/$name.empty.log" 2>&1 || true
  floor=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$dir/$name.empty.log" | tail -n 1)
  echo "$name coverage: $(printf '%s\n' "$report" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+' || echo none)" \
    "(an empty input reaches ${floor:-?} edges)"
  if [ -z "$edges" ] || [ -z "$floor" ] || [ "$edges" -lt $((floor + min_gain)) ]; then
    echo "LOW COVERAGE in $name: ${edges:-no} edges, an empty input alone reaches ${floor:-?}"; status=1
  fi
done
exit $status
