#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"$(nproc)" >> build.log 2>&1 || { tail -60 build.log; exit 1; }
cd build
exec ctest --output-on-failure -j"$(nproc)" --timeout 600
