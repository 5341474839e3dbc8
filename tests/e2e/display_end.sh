#!/bin/bash
# The display going away under a running game: the game must end within a
# second, with status 1 and one line on stderr naming the display, and
# leave no process behind. Each run starts a fresh X server (and, for
# wayland, a Weston compositor inside it, the game seeing only
# WAYLAND_DISPLAY), waits for the title screen, and kills the server the
# game draws on: Xvfb, or Weston. Odd runs kill it with SIGKILL, as a
# crash would, even runs with SIGTERM, as a server shutting down in order
# does; the second counts from the server's end, which its own shut-down
# may take a while to reach. Then the game is ended by SIGTERM and by SIGINT with its display
# still there: at once, with status 0 and nothing said.
#
#   display_end.sh <tumbrik binary> <repository root> <artefacts folder> [x11|wayland] [runs]
#
# runs is 20 by default. Screenshots and the game's output stay in the
# artefacts folder.
set -u
usage="usage: $0 <tumbrik binary> <repository root> <artefacts folder> [x11|wayland] [runs]"
[ $# -ge 3 ] && [ $# -le 5 ] || { echo "$usage" >&2; exit 2; }
case ${4:-x11} in
x11 | wayland) session=${4:-x11} ;;
*) echo "$usage" >&2; exit 2 ;;
esac
runs=${5:-20}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
mkdir -p "$3" && art=$(cd "$3" && pwd)
rm -f "$art"/*.png
# shellcheck source=xplay.sh
. "$here/xplay.sh"
need_tools

# The game on the title screen of a fresh display; the length of what it
# has said so far in $said_before.
start_run() {
    start_x
    [ "$session" = wayland ] && start_weston
    start_game
    find_window
    until_shot 15 title is_title || die "$why"
    said_before=$(stat -c %s "$art/game.stderr")
}

# The time at which process $1, a child of this shell, has ended (or is
# a zombie), at most 5 s after it is called.
ended_at() {
    local end state
    end=$(( $(now_ms) + 5000 ))
    while [ "$(now_ms)" -lt "$end" ]; do
        state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)
        [ -z "$state" ] || [ "$state" = Z ] && break
        sleep 0.01
    done
    now_ms
}

# Send signal $2 to process $1 and hold the game's end against the
# budget: status $3 within a second of the signal, or of the server's end
# when SIGTERM has a server shut down in order, stderr since the title
# screen exactly $4 (a line, or nothing), no child of the game left.
expect_end() {
    local children sent ms said
    children=$(pgrep -P "$game_pid")
    kill "-$2" "$1"
    sent=$(now_ms)
    [ "$2" = TERM ] && [ "$1" != "$game_pid" ] && sent=$(ended_at "$1")
    wait_exit 5 || die "the game still ran 5 s after SIG$2"
    ms=$(( $(now_ms) - sent ))
    [ "$ms" -ge 0 ] || ms=0
    said=$(tail -c +$((said_before + 1)) "$art/game.stderr")
    [ "$status" = "$3" ] || die "the game ended with status $status, not $3"
    [ "$said" = "$4" ] || die "the game said \"$said\", not \"$4\""
    [ "$ms" -le 1000 ] || die "the game took $ms ms to end, more than a second"
    for child in $children; do
        kill -0 "$child" 2>/dev/null && die "process $child of the game outlived it"
    done
    echo "$tag: ended with status $status after $ms ms${4:+: $4}"
}

# The servers of a run that are still there go, and so do the ones killed.
end_run() {
    [ -n "$weston_pid" ] && { stop_process "$weston_pid" 5; wait "$weston_pid" 2>/dev/null; }
    weston_pid=""
    stop_xvfb
    [ -n "$wl_runtime" ] && rm -rf "$wl_runtime"
    wl_runtime=""
}

for run in $(seq "$runs"); do
    signal=KILL
    [ $((run % 2)) = 0 ] && signal=TERM
    step "run $run of $runs: the display killed with SIG$signal under the title screen"
    start_run
    if [ "$session" = wayland ]; then
        expect_end "$weston_pid" "$signal" 1 \
            "Couldn't go on: the Wayland compositor of WAYLAND_DISPLAY $wl_socket has gone"
        wait "$weston_pid" 2>/dev/null
    else
        expect_end "$XVFB_PID" "$signal" 1 "Couldn't go on: the X server of DISPLAY $DISPLAY has gone"
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    fi
    end_run
done

for signal in TERM INT; do
    step "SIG$signal to the game, its display still there"
    start_run
    expect_end "$game_pid" "$signal" 0 ""
    end_run
done
