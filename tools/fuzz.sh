#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a number of seconds (default 60).
# Usage: tools/fuzz.sh [seconds] [target...]; FUZZ_BUILD_DIR overrides the build folder (build-fuzz).
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
wanted=${*:-"fuzz_gzip fuzz_png fuzz_imageext fuzz_sprite fuzz_tables fuzz_font fuzz_text fuzz_settings"}
targets=
for target in $wanted; do
    if [ -f "$root/tests/fuzz/$target.cpp" ]; then
        targets="$targets $target"
    else
        echo "$target: skipped, tests/fuzz/$target.cpp does not exist"
    fi
done

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVYRNOX_FUZZ=ON >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
for target in $targets; do
    cmake --build "$build" -j8 --target "$target" >"$build/build-$target.log" 2>&1 ||
        { cat "$build/build-$target.log"; exit 1; }
done

# A fresh corpus starts from valid PNGs and picture elements, which random bytes rarely reach.
mkdir -p "$build/corpus-fuzz_png" "$build/corpus-fuzz_imageext"
if [ -z "$(ls -A "$build/corpus-fuzz_png")" ] && [ -z "$(ls -A "$build/corpus-fuzz_imageext")" ]; then
    python3 "$root/tools/fuzz-seeds/make_seeds.py" "$build/corpus-fuzz_png" "$build/corpus-fuzz_imageext"
fi
# The shipped elements of the compiled packs (gzip members, sprites, pictures, game data, fonts, texts) join every
# run's corpora, so a changed asset is fuzzed too.
cmake --build "$build" -j8 --target vyrnox-packs >"$build/build-packs.log" 2>&1 || { cat "$build/build-packs.log"; exit 1; }
python3 "$root/tools/fuzz-seeds/make_seeds.py" --packs "$build/resources" "$build"

for target in $targets; do
    corpus="$build/corpus-$target"
    mkdir -p "$corpus"
    # Targets that know valid inputs of their formats write them into an empty corpus.
    if [ -z "$(ls -A "$corpus")" ]; then
        (cd "$build" && VYRNOX_FUZZ_SEEDS="$corpus" "./$target" -runs=0 >/dev/null 2>&1) || true
    fi
    log="$build/$target.log"
    echo "== $target: ${seconds}s, corpus $corpus, log $log"
    status=0
    # A unit that runs 25 seconds is a hang: libFuzzer would wait 20 minutes.
    (cd "$build" && "./$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 "$corpus") >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "$target: ${runs:-?} executions, exit status $status"
    if [ "$status" -ne 0 ]; then
        grep -E "ERROR|SUMMARY|Test unit written" "$log" || true
    fi
done
