#!/bin/bash
# Performance report: callgrind instructions per frame of the runner, and the resident memory of the real window under Xvfb.
#
#   tools/perf.sh [--no-window | --window-only] [--game PATH]
#
# Builds the ordinary build (build/) and measures, each against its target:
#   - start-up to the first menu frame: the instructions of a runner that stops after the first
#     frame in the menus, from the process's first instruction to the window's destruction
#     (dynamic linking, Qt, loading and that frame; not the exit);
#   - per frame, as (I(b) - I(a)) / (b - a) of two runs stopping after frames a and b, so start-up
#     and exit cancel out: a menu frame (the cold start idling in the sound question), a stage
#     entry (the longest stretch of the entry flights), a busy attack (the longest stretch of play
#     with at least 3 divers) and the results screen, all from one seeded bot game (--start-game),
#     and all with --flush, so each frame includes the update, the paint, the HUD text and the 2x
#     flush onto the window picture;
#   - the real window (build/vyrnox on Xvfb, clicked through with xdotool): its resident memory at
#     the first menu, and its peak (VmHWM) over a whole game with sound on, heard by a PulseAudio
#     daemon of its own, played without input until the game over leads back to the title
#     (--game: another build's window). Skipped with --no-window or without Xvfb/xdotool;
#     --window-only measures nothing else.
set -u
cd "$(dirname "$0")/.."
source tools/window-session.sh

MENU_MAX=1000000
FRAME_MAX=2000000
STARTUP_MAX=50000000
MENU_RSS_MAX_KB=40960
GAME_RSS_MAX_KB=49152
# The trace's columns and the states the ranges are taken from.
PHASE_MENU=50 PHASE_GAME=60 GS_ENTRY=-2 GS_PLAY=-1 GS_RESULTS=2 BUSY_DIVERS=3
GAME_ARGS=(--start-game --bot 1 --touch-mode 1 --flush)
GAME_FRAMES=12000

window=1 counts=1 game=build/vyrnox
while [ $# -gt 0 ]; do
    case "$1" in
    --no-window) window=0; shift ;;
    --window-only) counts=0; shift ;;
    --game) game="$2"; shift 2 ;;
    *) sed -n '3,4p' "$0" >&2; exit 2 ;;
    esac
done
if [ $counts = 1 ] && ! command -v valgrind >/dev/null; then
    echo "perf: valgrind is not installed (tools/install-deps.sh installs it)" >&2
    exit 2
fi
cmake -S . -B build >/dev/null && cmake --build build --target vyrnox vyrnox-sim -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null || exit 1
sim=build/vyrnox-sim out=build/perf
mkdir -p "$out"

# Instructions of one runner under callgrind up to the window's destruction (the exit is left out):
# NAME FRAMES ARGS... The profile up to there is the file's part 1, for callgrind_annotate.
instructions() {
    local name=$1 frames=$2 file="$out/callgrind.$1.$2"; shift 2
    rm -f "$file" "$file".*
    valgrind --tool=callgrind --dump-before='Widget::~Widget*' --callgrind-out-file="$file" "$sim" "$@" \
        --frames "$frames" >/dev/null 2>"$file.log" || { echo "callgrind run $name $frames failed" >&2; return 1; }
    sed -n 's/^totals: *//p' "$file.1"
}

# First and last frame of the longest stretch of trace lines matching an awk condition.
longest() {
    awk -F'\t' "NR > 1 { if ($2) { if (!run) from = \$1; run++; if (run > best) { best = run; a = from; b = \$1 } } else run = 0 }
                END { print a + 0, b + 0 }" "$1"
}


# The instruction counts against their targets.
instructionReport() {
    # The frame ranges, from fast traces of the same runs.
    "$sim" --flush --frames 400 --trace "$out/cold.tsv" >/dev/null 2>&1
    "$sim" "${GAME_ARGS[@]}" --frames "$GAME_FRAMES" --trace "$out/game.tsv" >/dev/null 2>&1
    firstMenu=$(awk -F'\t' -v m=$PHASE_MENU 'NR > 1 && $2 == m { print $1; exit }' "$out/cold.tsv")
    read -r menuA menuB < <(longest "$out/cold.tsv" "\$2 == $PHASE_MENU")
    menuA=$((menuA + 20)) # past the menu's first frames
    read -r entryA entryB < <(longest "$out/game.tsv" "\$2 == $PHASE_GAME && \$3 == $GS_ENTRY")
    read -r busyA busyB < <(longest "$out/game.tsv" "\$2 == $PHASE_GAME && \$3 == $GS_PLAY && \$9 >= $BUSY_DIVERS")
    read -r resultsA resultsB < <(longest "$out/game.tsv" "\$2 == $PHASE_GAME && \$3 == $GS_RESULTS")
    for v in firstMenu menuA menuB entryA entryB busyA busyB resultsA resultsB; do
        [ "${!v:-0}" -gt 0 ] || { echo "perf: no frame range for $v in $out/*.tsv" >&2; exit 1; }
    done

    # The callgrind runs, in parallel.
    declare -A ir
    jobsList="startup:$firstMenu:cold menu:$menuA:cold menu:$menuB:cold entry:$entryA:game entry:$entryB:game
              busy:$busyA:game busy:$busyB:game results:$resultsA:game results:$resultsB:game"
    for j in $jobsList; do
        IFS=: read -r name frames kind <<<"$j"
        if [ "$kind" = cold ]; then instructions "$name" "$frames" --flush >"$out/ir.$name.$frames" &
        else instructions "$name" "$frames" "${GAME_ARGS[@]}" >"$out/ir.$name.$frames" &
        fi
        while [ "$(jobs -rp | wc -l)" -ge 8 ]; do wait -n; done
    done
    wait
    for j in $jobsList; do
        IFS=: read -r name frames kind <<<"$j"
        ir[$name.$frames]=$(cat "$out/ir.$name.$frames")
        [ -n "${ir[$name.$frames]}" ] || { echo "perf: no instruction count for $name $frames" >&2; exit 1; }
    done
    perFrame() { echo $(( (ir[$1.$3] - ir[$1.$2]) / ($3 - $2) )); }

    echo "instructions (callgrind, build/vyrnox-sim, RelWithDebInfo)"
    report "start-up to the first menu frame ($firstMenu)" "${ir[startup.$firstMenu]}" $STARTUP_MAX instructions
    report "menu frame (frames $menuA-$menuB)" "$(perFrame menu "$menuA" "$menuB")" $MENU_MAX "per frame"
    report "stage entry frame ($entryA-$entryB)" "$(perFrame entry "$entryA" "$entryB")" $FRAME_MAX "per frame"
    report "busy attack frame ($busyA-$busyB)" "$(perFrame busy "$busyA" "$busyB")" $FRAME_MAX "per frame"
    report "results screen frame ($resultsA-$resultsB)" "$(perFrame results "$resultsA" "$resultsB")" $FRAME_MAX "per frame"
}
[ $counts = 1 ] && instructionReport

# The real window: Xvfb on a free display, the game in a scratch home, clicks at window points
# (twice the logical screen's, as the window opens at the handset's 480 x 800).
windowMemory() {
    local work log
    work=$(mktemp -d)
    log="$work/window.log"
    startSoundServer "$work" "$work/pulse.log" || echo "perf: no sound server of its own; the game plays silently" >&2
    startXvfb "$work" 640x900x24 || { echo "perf: Xvfb named no display" >&2; return 1; }
    startWindow "$work" "$log" "$game"
    click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
    # The first menu is up once loading has read the text pack (its last step) and a few frames ran.
    for _ in $(seq 600); do grep -q "OPEN txts0.bar" "$log" && break; sleep 0.1; done
    sleep 1
    local menuRss; menuRss=$(windowStatus VmRSS)
    win=$(xdotool search --pid "$pid" --onlyvisible 2>/dev/null | head -1)
    click 240 458                        # YES, sound on
    sleep 5                              # the logo
    for _ in 1 2 3 4 5 6; do click 240 40; sleep 0.5; done # the title, until the main menu
    click 300 178; sleep 1.5             # NEW GAME
    click 300 260                        # START
    # A whole game without input: the ships are lost, the results shown, then the title comes back.
    local started=0 rounds=0
    while kill -0 "$pid" 2>/dev/null && [ $rounds -lt 3000 ]; do
        # The game opens the sounds' pack; the title splash after its game over opens its pictures again.
        grep -q "OPEN snd0.bar" "$log" && started=1
        [ $started = 1 ] && sed -n '/OPEN snd0.bar/,$p' "$log" | grep -q "OPEN s0.bar" && break
        sleep 0.1; rounds=$((rounds + 1))
    done
    local peak; peak=$(windowStatus VmHWM)
    local gl; gl=$(grep -cE "_dri\.so|libLLVM" "/proc/$pid/maps" 2>/dev/null)
    endSession
    cp "$log" "$out/window.log"
    rm -rf "$work"
    echo "resident memory ($game on Xvfb; GL driver mappings: ${gl:-?}; game started: $started)"
    report "window RSS at the first menu" "${menuRss:-0}" $MENU_RSS_MAX_KB kB
    report "window peak RSS over a game, sound on" "${peak:-0}" $GAME_RSS_MAX_KB kB
}
if [ $window = 1 ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    windowMemory
else
    echo "resident memory: skipped (--no-window, or Xvfb/xdotool missing)"
fi
[ $failed = 0 ]
