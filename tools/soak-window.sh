#!/bin/bash
# Window soak: the real window under Xvfb, sound on and heard by a private sound server, played by keyboard for MINUTES; memory and threads every minute.
#
#   tools/soak-window.sh [--game PATH] [--out DIR] MINUTES
#
# Builds the ordinary build's window (build/vyrnox; --game: another build's) and starts, each of
# its own: a PulseAudio daemon with one null sink (its own runtime folder, no system-wide state),
# an Xvfb server, and the game in a scratch home. The sink's monitor is recorded with parec. The
# game is played by keyboard through xdotool as a player who never lets go: YES to the sound
# question, then over and over fire (Space) while moving left, fire while moving right, which also
# taps the title and selects NEW GAME and START after each game over. Every minute it prints the
# window's VmRSS, VmHWM, the highest thread count seen that minute (sampled every few seconds),
# and the loudness of what the sink played that minute (RMS, sox). Targets:
#   - VmRSS at the end <= VmRSS after 2 minutes + 2 MB;
#   - threads never above their count after the first game's first sound + 2;
#   - peak RSS (VmHWM) of the whole run <= 48 MB (49,152 kB);
#   - sound heard in every minute (RMS above the floor below).
# Exits 0 when all are met, 1 when one is missed, 2 when the set-up fails.
set -u
cd "$(dirname "$0")/.."

RSS_BASE_MINUTE=2
RSS_GROWTH_MAX_KB=2048
THREAD_MARGIN=2
PEAK_RSS_MAX_KB=49152
HEARD_RMS_MIN=0.005
SAMPLE_SECONDS=5
# The monitor's recording: 8 kHz mono 16-bit, enough to tell sound from silence.
RATE=8000
# A player's rhythm: each half cycle holds one direction and taps fire this often.
HOLD_SECONDS=1.5 TAP_GAP=0.12 TAPS_PER_HOLD=6

game="" out=build/soak-window
while [ $# -gt 1 ]; do
    case "$1" in
    --game) game="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) break ;;
    esac
done
minutes=${1:-}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt $((RSS_BASE_MINUTE + 1)) ]; then
    sed -n '3,4p' "$0" >&2
    echo "MINUTES must be at least $((RSS_BASE_MINUTE + 1))" >&2
    exit 2
fi
for tool in Xvfb xdotool pulseaudio pactl parec sox; do
    command -v "$tool" >/dev/null || { echo "soak-window: $tool is not installed (tools/install-deps.sh installs it)" >&2; exit 2; }
done
if [ -z "$game" ]; then
    cmake -S . -B build >/dev/null && cmake --build build --target vyrnox -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null || exit 2
    game=build/vyrnox
fi
mkdir -p "$out"
work=$(mktemp -d)
source tools/window-session.sh
trap 'endSession; rm -rf "$work"' EXIT
fail() { echo "soak-window: $*" >&2; exit 2; }

startSoundServer "$work" "$out/pulse.log" || fail "the sound server did not start (see $out/pulse.log)"
parec -d session.monitor --rate=$RATE --channels=1 --format=s16le >"$out/sink.raw" 2>/dev/null &
sessionPids+=($!)
startXvfb "$work" 640x900x24 || fail "Xvfb named no display"
log="$out/window.log"
startWindow "$work" "$log" "$game"
waitForLog() { # TEXT SECONDS
    for _ in $(seq $(($2 * 10))); do grep -q "$1" "$log" && return 0; sleep 0.1; done
    return 1
}

# Loading reads the text pack last; the sound question follows.
waitForLog "OPEN txts0.bar" 120 || fail "the window never finished loading (see $log)"
win=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1)
[ -n "$win" ] || fail "the game's window never showed"
xdotool windowfocus --sync "$win"
sleep 1
xdotool key Down sleep 0.3 key space # YES, sound on

# Fire while moving left, then while moving right, for as long as the soak lasts.
taps=()
for _ in $(seq $TAPS_PER_HOLD); do taps+=(key space sleep $TAP_GAP); done
player() {
    while kill -0 "$pid" 2>/dev/null; do
        xdotool keydown Left "${taps[@]}" keyup Left keydown Right "${taps[@]}" keyup Right 2>/dev/null
    done
}
player &
sessionPids+=($!)

# The first game opens the sounds' pack as it starts; the start tune is its first sound.
waitForLog "OPEN snd0.bar" 120 || fail "no game started (see $log)"
sleep $SAMPLE_SECONDS
baseThreads=$(windowStatus Threads)
start=$(date +%s)

echo "window soak: $game, $minutes minutes, sound on (private PulseAudio, null sink)"
echo "threads after the first game's first sound: $baseThreads"
printf "%6s %10s %10s %8s %8s\n" minute "VmRSS kB" "VmHWM kB" threads "sink RMS"
rssBase=0 rss=0 peak=0 maxThreads=0 silentMinutes=0
for minute in $(seq "$minutes"); do
    minuteThreads=0
    while [ $(( $(date +%s) - start )) -lt $((minute * 60)) ]; do
        kill -0 "$pid" 2>/dev/null || { echo "the game ended in minute $minute (see $log)"; exit 1; }
        t=$(windowStatus Threads)
        [ "${t:-0}" -gt $minuteThreads ] && minuteThreads=$t
        sleep $SAMPLE_SECONDS
    done
    rss=$(windowStatus VmRSS) peak=$(windowStatus VmHWM)
    [ "$minute" = $RSS_BASE_MINUTE ] && rssBase=$rss
    [ $minuteThreads -gt $maxThreads ] && maxThreads=$minuteThreads
    rms=$(sox -t raw -r $RATE -e signed -b 16 -c 1 "$out/sink.raw" -n trim $(( (minute - 1) * 60 )) 60 stat 2>&1 |
          awk '/^RMS +amplitude/ { print $3 }')
    awk -v r="${rms:-0}" -v m=$HEARD_RMS_MIN 'BEGIN { exit !(r < m) }' && silentMinutes=$((silentMinutes + 1))
    printf "%6d %10d %10d %8d %8s\n" "$minute" "$rss" "$peak" "$minuteThreads" "${rms:-?}"
done

report "VmRSS after $minutes minutes" "$rss" $((rssBase + RSS_GROWTH_MAX_KB)) kB
report "highest thread count" "$maxThreads" $((baseThreads + THREAD_MARGIN)) threads
report "peak RSS of the run (VmHWM)" "$peak" $PEAK_RSS_MAX_KB kB
report "minutes without sound" "$silentMinutes" 0 minutes
exit $failed
