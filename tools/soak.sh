#!/bin/bash
# Soak campaign: the runner's bot plays from a cold start through the menus in every set-up, watched for sanitizer reports, failures and stuck states.
#
#   tools/soak.sh [--sim PATH] [--runs "D:P:M ..."] [--seeds N] [--jobs N] [--out DIR] FRAMES
#
# Without --sim it builds the sanitizer build (build-asan) and uses its runner. Each run is one
# difficulty D (0..3), player count P (1, 2) and touch mode M (0..2), chosen as a new player would:
# the bot taps through the sound question, the title and the new-game menu (where it sets D and P)
# and plays FRAMES frames; every game over leads it back to a new game. Default: all 24 set-ups,
# one run each with the bot seed D*100 + P*10 + M + 1. With --seeds N every set-up is played N
# times, run k (0..N-1) with the seed D*100 + P*10 + M + 1 + 1000*k, each its own run of FRAMES
# frames, so that a campaign of short runs covers hundreds of different games; the table then
# gives one line per set-up and one per failed run.
# A run fails on
#   - a sanitizer report in its stderr (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer
#     at exit) or a non-zero exit,
#   - a stuck state: the phase, game state, player state, score, menu and menu position all unchanged
#     for more than STILL_LIMIT frames (a bot game changes one of them every ~100 to 600 frames; a
#     final assault in which the bot misses every shot held them for 1,094 frames once in 960 runs),
#   - no progress: no new stage and no game over for more than STALL_LIMIT frames (in 960 bot runs
#     the longest such stretch was ~3,000 frames),
#   - no finished game in a run of at least GAME_FRAMES frames in difficulties 0 to 2 (a bot game
#     lasts about 3,000 to 15,000 frames; with challenging stages only nothing shoots at the ship,
#     so such a game goes on from stage to stage and the stall rule watches it instead).
# A stuck or stalled run names its seed, its set-up and the first frame of the stretch, with the
# runner's command line that plays it again.
set -u
cd "$(dirname "$0")/.."

STILL_LIMIT=2000
STALL_LIMIT=5000
GAME_FRAMES=30000
PHASE_GAME=60
PHASE_MENU=50
MENU_INGAME=8

sim="" runs="" seeds="" jobs=8 out="" frames=""
while [ $# -gt 0 ]; do
    case "$1" in
    --sim) sim="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --seeds) seeds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    -h|--help) sed -n '2,4p' "$0"; exit 0 ;;
    *) frames="$1"; shift ;;
    esac
done
usage='usage: tools/soak.sh [--sim PATH] [--runs "D:P:M ..."] [--seeds N] [--jobs N] [--out DIR] FRAMES'
case "$frames" in
''|*[!0-9]*) echo "$usage" >&2; exit 2 ;;
esac
case "$seeds" in
'') ;;
*[!0-9]*|0) echo "soak: --seeds needs a count of 1 or more; $usage" >&2; exit 2 ;;
esac
if [ -z "$runs" ]; then
    for d in 0 1 2 3; do for p in 1 2; do for m in 0 1 2; do runs="$runs $d:$p:$m"; done; done; done
fi
if [ -z "$sim" ]; then
    cmake -S . -B build-asan -DVYRNOX_SANITIZE=ON >/dev/null || exit 1
    cmake --build build-asan --target vyrnox-sim -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null || exit 1
    sim=build-asan/vyrnox-sim
fi
[ -x "$sim" ] || { echo "soak: no runner at $sim" >&2; exit 2; }
[ -n "$out" ] || out="$(dirname "$sim")/soak"
mkdir -p "$out" || exit 2

# Any report stops the run with its own exit code; leaks are looked for at exit.
export ASAN_OPTIONS="halt_on_error=1:exitcode=23:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=24:print_stacktrace=1"
export LSAN_OPTIONS="exitcode=25"

# The runs: one per set-up D:P:M, or with --seeds N the runs D:P:M:K, K = 0..N-1.
all=""
for r in $runs; do
    if [ -z "$seeds" ]; then
        all="$all $r"
    else
        for ((k = 0; k < seeds; k++)); do all="$all $r:$k"; done
    fi
done

seed_of() { echo $(( $1 * 100 + $2 * 10 + $3 + 1 + 1000 * ${4:-0} )); } # D P M [K]
name_of() { # D P M [K]: the files of a run are $out/NAME.*
    if [ -n "${4:-}" ]; then echo "d$1-p$2-m$3-s$(seed_of "$@")"; else echo "d$1-p$2-m$3"; fi
}
replay_of() { # D P M [K]: the runner's command line that plays the run again
    echo "$sim --bot $(seed_of "$@") --difficulty $1 --players $2 --touch-mode $3 --frames $frames --trace replay.tsv"
}

run_one() { # D P M [K]: one run, its trace, stderr and exit code in $out
    local name seed
    name=$(name_of "$@") seed=$(seed_of "$@")
    rm -f "$out/$name".*
    "$sim" --bot "$seed" --difficulty "$1" --players "$2" --touch-mode "$3" --frames "$frames" \
        --trace "$out/$name.tsv" >"$out/$name.out" 2>"$out/$name.err"
    echo $? >"$out/$name.rc"
}

# Games finished, highest stage, longest still stretch and longest stretch without progress, each
# stretch with the frame it began in.
judge_trace() {
    awk -F'\t' -v game="$PHASE_GAME" -v menu="$PHASE_MENU" -v ingame="$MENU_INGAME" '
        NR == 1 { next }
        {
            key = $2 " " $3 " " $4 " " $6 " " $10 " " $11
            if (key != lastKey) {
                if (NR > 2 && $1 - keyFrom > still) { still = $1 - keyFrom; stillFrom = keyFrom }
                lastKey = key; keyFrom = $1
            }
            ended = phase == game && $2 != game && !($2 == menu && $10 == ingame)
            if (ended) games++
            if (ended || $5 != level) {
                if ($1 - progressFrom > stall) { stall = $1 - progressFrom; stallFrom = progressFrom }
                progressFrom = $1
            }
            if ($5 > top) top = $5
            level = $5; phase = $2; frame = $1
        }
        END {
            if (frame - keyFrom > still) { still = frame - keyFrom; stillFrom = keyFrom }
            if (frame - progressFrom > stall) { stall = frame - progressFrom; stallFrom = progressFrom }
            printf "%d %d %d %d %d %d %d\n", frame, games, top, still, stillFrom, stall, stallFrom
        }' "$1"
}

start=$(date +%s)
for r in $all; do
    IFS=: read -r d p m k <<<"$r"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    run_one "$d" "$p" "$m" $k &
done
wait

# One line per run (per set-up with --seeds, where only failed runs get a line of their own).
if [ -z "$seeds" ]; then
    printf "%-12s %8s %6s %6s  %s\n" run frames games stage result
else
    printf "%-12s %5s %10s %6s %6s %7s\n" set-up runs frames games stage failed
fi
failed=0 totalFrames=0 totalGames=0 totalTop=0
for r in $runs; do
    IFS=: read -r d p m <<<"$r"
    setFrames=0 setGames=0 setTop=0 setFailed=0 failures=""
    for ((k = 0; k < ${seeds:-1}; k++)); do
        kk=""; [ -n "$seeds" ] && kk=$k
        name=$(name_of "$d" "$p" "$m" $kk)
        rc=$(cat "$out/$name.rc" 2>/dev/null || echo missing)
        read -r reached games top still stillFrom stall stallFrom < <(judge_trace "$out/$name.tsv")
        result=ok
        if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer" "$out/$name.err"; then
            result="sanitizer report ($out/$name.err)"
        elif [ "$rc" != 0 ]; then
            result="exit $rc ($out/$name.err)"
        elif [ "${reached:-0}" -ne "$frames" ]; then
            result="trace ends at frame ${reached:-0}"
        elif [ "$still" -gt "$STILL_LIMIT" ]; then
            result="stuck: nothing changed for $still frames from frame $stillFrom"
        elif [ "$stall" -gt "$STALL_LIMIT" ]; then
            result="stalled: no new stage or game over for $stall frames from frame $stallFrom"
        elif [ "$d" -lt 3 ] && [ "$frames" -ge "$GAME_FRAMES" ] && [ "$games" -eq 0 ]; then
            result="no game finished"
        fi
        if [ "$result" != ok ]; then
            setFailed=$((setFailed + 1))
            result="$result; seed $(seed_of "$d" "$p" "$m" $kk), set-up d$d p$p m$m; replay: $(replay_of "$d" "$p" "$m" $kk)"
            failures="$failures$(printf "  %-20s %s" "$name" "$result")"$'\n'
        fi
        setFrames=$((setFrames + ${reached:-0})) setGames=$((setGames + ${games:-0}))
        [ "${top:-0}" -gt "$setTop" ] && setTop=${top:-0}
        [ -z "$seeds" ] && printf "%-12s %8d %6d %6d  %s\n" "$name" "${reached:-0}" "${games:-0}" "${top:-0}" "$result"
    done
    if [ -n "$seeds" ]; then
        printf "%-12s %5d %10d %6d %6d %7d\n" "d$d-p$p-m$m" "$seeds" "$setFrames" "$setGames" "$setTop" "$setFailed"
        printf "%s" "$failures"
    fi
    failed=$((failed + setFailed)) totalFrames=$((totalFrames + setFrames)) totalGames=$((totalGames + setGames))
    [ "$setTop" -gt "$totalTop" ] && totalTop=$setTop
done
printf "total: %d runs, %d frames, %d games finished, highest stage %d, %d failed, %d s (runner %s)\n" \
    "$(wc -w <<<"$all")" "$totalFrames" "$totalGames" "$totalTop" "$failed" "$(( $(date +%s) - start ))" "$sim"
[ "$failed" -eq 0 ]
