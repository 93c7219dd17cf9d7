#!/usr/bin/env bash
# Builds KELP and runs every test: bash test.sh
# With KELP_SANITIZE=ON the suite is built and run with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan/. With KELP_LTO=ON the build uses
# link-time optimisation and checks the one-definition rule (-Wodr).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
kelp_need "${KELP_BUILD_PACKAGES[@]}" "${KELP_TEST_PACKAGES[@]}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
sanitize=${KELP_SANITIZE:-OFF}
lto=${KELP_LTO:-OFF}
dir=build
type=Release
if [ "$sanitize" = "ON" ]; then dir=build-asan; type=RelWithDebInfo; fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=$type -DKELP_WERROR=$werror -DKELP_SANITIZE=$sanitize -DKELP_LTO=$lto >/dev/null
cmake --build "$dir" -j"$(nproc)"
cd "$dir"
ctest --output-on-failure
