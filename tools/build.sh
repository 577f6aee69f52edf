#!/usr/bin/env bash
# Installs what is missing, configures build/ and builds the targets named (all of them without), a line per stage.
set -euo pipefail
cd "$(dirname "$0")/.."
# CMake's and CTest's own variables choose the number of jobs; every core by default.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
./tools/install-deps.sh
echo "configuring build/ (the whole log goes to build.log)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.log 2>&1 || { cat build.log; exit 1; }
echo "building ${*:-everything} with $jobs jobs"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
# The build's progress lines on the terminal, everything in the log.
cmake --build build -j"$jobs" "${targets[@]}" 2>&1 | tee -a build.log | awk '/^\[ *[0-9]+%\]/ { print "  " $0; fflush() }' ||
  { tail -60 build.log; exit 1; }
