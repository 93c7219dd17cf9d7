#!/usr/bin/env bash
# Builds KELP and starts it: bash run.sh
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
kelp_need "${KELP_BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
exec ./build/kelp
