#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the game in a 480 x 800 window.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"$(nproc)" >> build.log 2>&1 || { tail -60 build.log; exit 1; }
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display is available (DISPLAY and WAYLAND_DISPLAY are unset), so the game cannot open its window; use the headless runner build/vyrnox-sim instead." >&2
  exit 1
fi
exec build/vyrnox "$@"
