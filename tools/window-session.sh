# The measuring scripts' shared parts (sourced): the real window in an X server, a sound server and a scratch home of its own, and the verdict lines.
#
#   source tools/window-session.sh
#   startXvfb WORK SCREEN        # sets DISPLAY
#   startSoundServer WORK LOG    # sets PULSE_SERVER; the sink is "session"
#   startWindow WORK LOG GAME    # sets pid, the game's process, in a home under WORK
#   windowStatus KEY             # a number of the game's /proc status: VmRSS, VmHWM, Threads
#   report LABEL VALUE TARGET UNIT   # one verdict line; a missed target sets failed=1
#
# Each start adds its process to `sessionPids`, which endSession ends.

sessionPids=()
endSession() {
    for p in "${sessionPids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}

# Xvfb picks a free display and names it.
startXvfb() {
    Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$1/display" 2>/dev/null &
    sessionPids+=($!)
    for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
    [ -s "$1/display" ] || return 1
    export DISPLAY=":$(cat "$1/display")"
}

# PulseAudio without configuration files (-n), with only the native protocol and one null sink,
# its socket and cookie under WORK; it never exits for idling.
startSoundServer() {
    mkdir -p -m 700 "$1/runtime"
    export PULSE_SERVER="unix:$1/runtime/pulse/native"
    HOME="$1" XDG_RUNTIME_DIR="$1/runtime" XDG_CONFIG_HOME="$1/config" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        -L module-native-protocol-unix -L "module-null-sink sink_name=session" 2>"$2" &
    sessionPids+=($!)
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

# The game in a home under WORK, nothing choosing its platform or GL integration, its debug lines
# (which the scripts read) on.
startWindow() {
    mkdir -p -m 700 "$1/runtime"
    env -u QT_QPA_PLATFORM -u QT_XCB_GL_INTEGRATION HOME="$1" XDG_CONFIG_HOME="$1/config" \
        XDG_DATA_HOME="$1/data" XDG_CACHE_HOME="$1/cache" XDG_RUNTIME_DIR="$1/runtime" \
        QT_LOGGING_RULES="vyrnox.debug=true" "$3" 2>"$2" &
    pid=$!
    sessionPids+=($pid)
}

windowStatus() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$pid/status" 2>/dev/null; }

failed=0
report() {
    local verdict=met
    [ "$2" -le "$3" ] || { verdict=MISSED; failed=1; }
    printf "%-48s %12s %s   target <= %s   %s\n" "$1" "$2" "$4" "$3" "$verdict"
}
