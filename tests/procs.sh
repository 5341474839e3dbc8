# Sourced (POSIX sh, also by bash scripts) by the tests and benchmarks that
# run the real game: the private X server it runs in, and the ending of a
# process they started.

# Start Xvfb in the background, screen $2 (640x480x24 by default), on a
# display number it chooses itself, so that runs side by side never meet;
# any further arguments are options of Xvfb's own. Its display number and
# log go into folder $1. No client has connected when it returns. Sets
# XVFB_PID and exports DISPLAY; says why and returns false when it did not
# start within 15 s.
start_xvfb() {
    xvfb_dir=$1 xvfb_screen=${2:-640x480x24}
    shift
    [ $# -gt 0 ] && shift
    rm -f "$xvfb_dir/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$xvfb_screen" "$@" \
        3>"$xvfb_dir/display" >"$xvfb_dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    xvfb_tries=0
    until grep -q '^[0-9][0-9]*$' "$xvfb_dir/display" 2>/dev/null; do
        xvfb_tries=$((xvfb_tries + 1))
        if [ $xvfb_tries -gt 300 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "Xvfb did not start (its log, $xvfb_dir/xvfb.log):"
            cat "$xvfb_dir/xvfb.log"
            return 1
        fi
        sleep 0.05
    done
    DISPLAY=:$(head -n 1 "$xvfb_dir/display")
    export DISPLAY
}

stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] || return 0
    stop_process "$XVFB_PID" 5
    XVFB_PID=
}

# Ask process $1 to end, and make it after $2 seconds: SDL turns SIGTERM
# into a quit event, which a game stuck before its next pass never reads.
# Nothing a test started outlives it.
stop_process() {
    kill "$1" 2>/dev/null || return 0
    stop_ticks=0
    while kill -0 "$1" 2>/dev/null && [ $stop_ticks -lt $(($2 * 10)) ]; do
        stop_ticks=$((stop_ticks + 1))
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null || :
    wait "$1" 2>/dev/null || :
}
