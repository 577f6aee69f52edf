#!/bin/bash
# Golden demos: recorded sessions in tests/demos replayed by the runner and compared with their digests, frame for frame.
#
#   tools/demos.sh [--sim PATH] [--out DIR] [--demos DIR] [--reference PATH] check [NAME...]
#   tools/demos.sh [--sim PATH] record NAME [--about TEXT] RUNNER-OPTIONS...
#   tools/demos.sh [--sim PATH] rebless NAME... | --all
#
# A demo is a folder tests/demos/NAME holding
#   about         one line: what the session plays,
#   input.txt.gz  the session in the runner's input format, gzip-compressed (zcat shows it),
#   args          the runner's options for it (--frames N, and --size, --touch-mode, --sound, --language,
#                 --start-game ... as the session was played), on one line,
#   home/         optionally, the settings the session starts from (home/.config/Orbek/Vyrnox.conf),
#                 copied afresh for every replay, as the game saves into it,
#   digest        the expected digest: a line `FRAME HASH` per 32 frames (vyrnox-sim --digest).
# check replays each demo (all without names) and compares. On a mismatch it names the first differing
# frame, the fields that differ there by their DG_, OBJ_, BUL_, FX_, menu and setting names with the
# value blessed and the value now, and writes both pictures of that frame into the output folder
# (default build/demos). The blessed values come from the runner of the commit that last wrote the
# demo's digest, built once into build-demos-ref/COMMIT, or from the runner --reference names.
# --demos names another corpus folder than tests/demos.
# record makes a demo from a runner run: with --bot SEED the bot's events become input.txt.gz (its
# --difficulty and --players choices are made in the menus it taps, so they stay out of args); with
# --input FILE that file (a `vyrnox --record` session, say) becomes input.txt.gz; with --home DIR that
# folder's settings become the demo's home. Then it writes the digest.
# rebless rewrites the digests of the demos named, on purpose only: the commit that carries it says
# which behaviour changed and why.
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
demos="$root/tests/demos"
settings_path=".config/Orbek/Vyrnox.conf"

sim="" out="" reference=""
while [ $# -gt 0 ]; do
    case "$1" in
    --sim) sim="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --demos) demos=$(cd "$2" && pwd) || exit 2; shift 2 ;;
    --reference) reference="$2"; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) break ;;
    esac
done
command="${1:-}"
[ $# -gt 0 ] && shift
usage() { sed -n '4,6p' "$0" | sed 's/^#  *//' >&2; exit 2; }
case "$command" in check|record|rebless) ;; *) usage ;; esac

if [ -z "$sim" ]; then
    { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build --target vyrnox-sim -j"$(nproc)"; } >/dev/null ||
        { echo "demos: cannot build build/vyrnox-sim" >&2; exit 2; }
    sim="$root/build/vyrnox-sim"
fi
[ -x "$sim" ] || { echo "demos: no runner at $sim" >&2; exit 2; }
sim=$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")
[ -n "$out" ] || out="$root/build/demos"
mkdir -p "$out" || exit 2
out=$(cd "$out" && pwd)

# Replays demo $1 with runner $2 into $3 (a fresh folder), adding the options that follow.
replay() {
    local name="$1" runner="$2" work="$3"
    shift 3
    rm -rf "$work" && mkdir -p "$work/home" || return 2
    [ -d "$demos/$name/home" ] && cp -R "$demos/$name/home/." "$work/home/"
    # shellcheck disable=SC2046 # args holds the demo's options, split into words on purpose
    "$runner" $(cat "$demos/$name/args") --input "$demos/$name/input.txt.gz" --home "$work/home" "$@" \
        >"$work/stdout" 2>"$work/stderr"
}

# The names the game gives its record's indices, fields, phases and menus, read from its own headers.
field_names() {
    grep -h -o -E '\b(DG|OBJ|BUL|FX|PHASE|MENU)_[A-Z0-9_]+ = -?[0-9]+' \
        src/game/GameRecord.h src/shell/GameLoop.h src/menus/MenuIds.h |
        grep -v -E '^(DG_RECORD_SIZE|OBJ_FIELDS|BUL_FIELDS|FX_FIELDS|MENU_TYPE_[A-Z]+) '
}

# Prints the fields of two --dump files that differ, by name, with the blessed value and the value now.
diff_dumps() {
    awk -v names="$1" '
        BEGIN {
            while ((getline line < names) > 0) {
                split(line, w, " = ")
                prefix = w[1]; sub(/_.*/, "", prefix)
                if (!((prefix, w[2]) in name)) name[prefix, w[2]] = w[1]
            }
        }
        function label(prefix, n) { return ((prefix, n) in name) ? name[prefix, n] : prefix "_" n }
        function keep(key, value) {
            if (FILENAME == ARGV[1]) { blessed[key] = value; order[++count] = key }
            else now[key] = value
        }
        $1 == "dg" { keep(label("DG", $2), $3); next }
        $1 == "obj" || $1 == "bullet" || $1 == "effect" {
            prefix = $1 == "obj" ? "OBJ" : $1 == "bullet" ? "BUL" : "FX"
            for (f = 3; f <= NF; ++f) keep($1 " " $2 " " label(prefix, f - 3), $f)
            next
        }
        $1 == "phase" { keep("phase", label("PHASE", $2)); next }
        $1 == "menu" { keep("menu", label("MENU", $2)); next }
        $1 == "setting" { keep("setting " $2, $3); next }
        { keep($1, $2) }
        END {
            for (i = 1; i <= count; ++i) {
                key = order[i]
                if (blessed[key] != now[key]) { printf "    %s: blessed %s, now %s\n", key, blessed[key], now[key]; ++differ }
            }
            exit differ == 0
        }' "$2" "$3"
}

# The runner that blessed demo $1: --reference, or the one of the commit that last wrote its digest,
# built on first use; prints its path.
reference_runner() {
    local commit dir
    [ -z "$reference" ] || { echo "$reference"; return 0; }
    commit=$(git log -1 --format=%H -- "$demos/$1/digest" 2>/dev/null) || return 1
    [ -n "$commit" ] && git diff --quiet "$commit" -- "$demos/$1/digest" 2>/dev/null || return 1
    dir="$root/build-demos-ref/$commit"
    if [ ! -x "$dir/build/vyrnox-sim" ]; then
        echo "  building the runner of $commit, which blessed it, into $dir" >&2
        rm -rf "$dir" && mkdir -p "$dir" && git archive "$commit" | tar -x -C "$dir" || return 1
        { cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
          cmake --build "$dir/build" --target vyrnox-sim -j"$(nproc)"; } >"$dir/build.log" 2>&1 || return 1
    fi
    echo "$dir/build/vyrnox-sim"
}

# Says where demo $1 first parts from its digest ($2: the digest of this replay).
explain() {
    local name="$1" digest="$2" first last from ref frame side runner work="$out/$1"
    first=$(awk 'NR == FNR { blessed[FNR] = $0; lines = FNR; next } blessed[FNR] != $0 { print FNR; exit }
                 END { if (FNR < lines) print FNR + 1 }' "$demos/$name/digest" "$digest" | head -1)
    last=$(sed -n "${first}p" "$demos/$name/digest" | cut -d' ' -f1)
    [ -n "$last" ] || last=$(sed -n "${first}p" "$digest" | cut -d' ' -f1)
    from=$(sed -n "$((first - 1))p" "$demos/$name/digest" | cut -d' ' -f1)
    from=$(( ${from:-0} + 1 ))
    echo "  the digests part in frames $from to $last"
    if ! ref=$(reference_runner "$name"); then
        echo "  (no runner of the blessing commit to compare with: the fields cannot be named)"
        return
    fi
    replay "$name" "$ref" "$work/blessed" --frames "$last" --digest "$work/blessed/frames" --digest-run 1
    replay "$name" "$sim" "$work/now" --frames "$last" --digest "$work/now/frames" --digest-run 1
    frame=$(paste -d' ' "$work/blessed/frames" "$work/now/frames" | awk '$2 != $4 { print $1; exit }')
    [ -n "$frame" ] || { echo "  the runner of the blessing commit does not replay its own digest here"; return; }
    for side in blessed now; do
        runner=$ref; [ $side = now ] && runner=$sim
        replay "$name" "$runner" "$work/$side" --frames "$frame" --dump "$frame=$work/$side/dump.txt" \
            --shot "$frame=$out/$name-$frame-$side.png"
    done
    echo "  first differing frame: $frame"
    field_names >"$work/names"
    diff_dumps "$work/names" "$work/blessed/dump.txt" "$work/now/dump.txt" ||
        echo "    every field is the same: the picture differs"
    echo "  pictures: $out/$name-$frame-blessed.png, $out/$name-$frame-now.png"
}

check_one() {
    local name="$1" work="$out/$1"
    [ -f "$demos/$name/digest" ] || { echo "$name: FAIL (no digest)"; return 1; }
    if ! replay "$name" "$sim" "$work/replay" --digest "$work/replay/digest"; then
        echo "$name: FAIL (the runner failed: $(tail -1 "$work/replay/stderr"))"
        return 1
    fi
    if cmp -s "$demos/$name/digest" "$work/replay/digest"; then
        echo "$name: ok ($(tail -1 "$work/replay/digest" | cut -d' ' -f1) frames)"
        return 0
    fi
    echo "$name: FAIL"
    explain "$name" "$work/replay/digest"
    return 1
}

bless_one() {
    local name="$1" work="$out/$1"
    [ -f "$demos/$name/input.txt.gz" ] && [ -f "$demos/$name/args" ] || { echo "demos: no demo $name" >&2; return 2; }
    replay "$name" "$sim" "$work/bless" --digest "$demos/$name/digest" ||
        { echo "demos: $name: the runner failed: $(tail -1 "$work/bless/stderr")" >&2; return 1; }
    echo "blessed $name ($(tail -1 "$demos/$name/digest" | cut -d' ' -f1) frames)"
}

all_demos() { find "$demos" -mindepth 2 -maxdepth 2 -name input.txt.gz -printf '%h\n' | xargs -r -n1 basename | sort; }

case "$command" in
check)
    [ $# -gt 0 ] || set -- $(all_demos)
    failed=0
    for name in "$@"; do check_one "$name" || failed=$((failed + 1)); done
    [ $failed -eq 0 ] && echo "all $# demos replay as blessed" || echo "$failed of $# demos differ"
    [ $failed -eq 0 ]
    ;;
rebless)
    [ "${1:-}" = --all ] && set -- $(all_demos)
    [ $# -gt 0 ] || { echo "demos: rebless names the demos it rewrites (or --all)" >&2; exit 2; }
    for name in "$@"; do bless_one "$name" || exit 1; done
    echo "commit the digests with a message that says which behaviour changed and why"
    ;;
record)
    name="${1:-}"
    [ -n "$name" ] && shift || usage
    case "$name" in *[!a-z0-9-]*) echo "demos: a demo's name is lower-case letters, digits and dashes" >&2; exit 2 ;; esac
    about="" input="" home="" bot=() args=()
    # Without --start-game the bot's --difficulty and --players are choices it makes in the menus.
    bot_choices=0
    printf '%s\n' "$@" | grep -qx -- --bot && ! printf '%s\n' "$@" | grep -qx -- --start-game && bot_choices=1
    while [ $# -gt 0 ]; do
        case "$1" in
        --about) about="$2"; shift 2 ;;
        --input) input="$2"; shift 2 ;;
        --home) home="$2"; shift 2 ;;
        --bot) bot+=("$1" "$2"); shift 2 ;;
        --difficulty|--players)
            if [ $bot_choices -eq 1 ]; then bot+=("$1" "$2"); else args+=("$1" "$2"); fi
            shift 2 ;;
        --trace|--shot|--dump|--areas|--digest|--digest-run|--write-input|--dump-settings)
            echo "demos: record keeps no $1; replay the demo with it afterwards" >&2; exit 2 ;;
        *) args+=("$1"); shift ;;
        esac
    done
    [ -n "$about" ] || { echo "demos: record needs --about TEXT: what the demo plays" >&2; exit 2; }
    [ -z "$input" ] || [ ${#bot[@]} -eq 0 ] || { echo "demos: record takes --bot or --input, not both" >&2; exit 2; }
    dir="$demos/$name" work="$out/$name/record"
    rm -rf "$work" && mkdir -p "$dir" "$work/home" || exit 2
    rm -rf "$dir/home"
    if [ -n "$home" ] && [ -f "$home/$settings_path" ]; then
        mkdir -p "$dir/home/$(dirname "$settings_path")" && cp "$home/$settings_path" "$dir/home/$settings_path"
        cp -R "$dir/home/." "$work/home/"
    fi
    printf '%s\n' "${args[*]}" >"$dir/args"
    printf '%s\n' "$about" >"$dir/about"
    if [ -n "$input" ]; then
        zcat -f "$input" >"$work/input.txt" || exit 1
    else
        "$sim" "${args[@]}" "${bot[@]}" --home "$work/home" --write-input "$work/input.txt" \
            --digest "$work/digest" 2>"$work/stderr" || { echo "demos: the runner failed: $(tail -1 "$work/stderr")" >&2; exit 1; }
    fi
    # -n leaves the file's name and time out, so the same session always compresses to the same bytes.
    gzip -9 -n -c "$work/input.txt" >"$dir/input.txt.gz" || exit 1
    bless_one "$name" || exit 1
    # A bot run must replay as itself, or the demo would hold something else than what was played.
    if [ ${#bot[@]} -gt 0 ] && ! cmp -s "$work/digest" "$dir/digest"; then
        echo "demos: the bot's run and the replay of its input part: the input does not hold the run" >&2
        exit 1
    fi
    ;;
esac
