#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./tools/build.sh
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
echo "testing with $jobs jobs"
cd build
exec ctest --output-on-failure -j"$jobs" --timeout 600
