#!/usr/bin/env bash
# Draws the README's screenshots with the headless runner: the title, the main menu and a busy game moment.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
build=${BUILD_DIR:-build}

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j8 --target vyrnox-sim >/dev/null
mkdir -p "$out"
script=$(mktemp)
trap 'rm -f "$script"' EXIT

# A new player's start: no sound (Enter on the question's first answer in frame 20), the logo, the
# title (drawn in frame 95), then a key on the title opens the main menu (drawn in frame 110).
printf '20 key 16777220\n20 keyup 16777220\n100 key 16777220\n100 keyup 16777220\n' >"$script"
"$build/vyrnox-sim" --frames 110 --input "$script" --shot "95=$out/title.png" --shot "110=$out/main-menu.png" 2>/dev/null

# The first stage's entry flights under the runner's player, seed 7, in frame 250.
"$build/vyrnox-sim" --start-game --bot 7 --frames 250 --shot "250=$out/game.png" 2>/dev/null

ls -l "$out"
