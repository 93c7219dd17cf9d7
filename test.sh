#!/usr/bin/env bash
# Builds KELP and runs every test: bash test.sh
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
kelp_need "${KELP_BUILD_PACKAGES[@]}" "${KELP_TEST_PACKAGES[@]}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKELP_WERROR=$werror >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure
