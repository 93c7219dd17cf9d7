#!/usr/bin/env bash
# Builds KELP and starts it in ~/kelp-files (or $KELP_FILES): bash run.sh
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
kelp_need "${KELP_BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
# Captures and movies go to the working directory: start in a folder of
# their own rather than in the source tree.
files="${KELP_FILES:-$HOME/kelp-files}"
mkdir -p "$files"
program="$PWD/build/kelp"
cd "$files"
exec "$program"
