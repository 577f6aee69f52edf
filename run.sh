#!/usr/bin/env bash
# Builds the game alone into build/ (installing what is missing) and starts it in its window.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'TEXT'
run.sh: no display to open (DISPLAY and WAYLAND_DISPLAY are not set), so the game's window cannot show.
Start it in a desktop session, over `ssh -X`, or on a virtual display (`Xvfb :99 & DISPLAY=:99 ./run.sh`);
the headless runner plays without one: `tools/build.sh vyrnox-sim && build/vyrnox-sim --help`.
TEXT
  exit 1
fi
./tools/build.sh vyrnox
echo "starting build/vyrnox"
exec build/vyrnox "$@"
