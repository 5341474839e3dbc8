#!/bin/sh
# The game as the first client of a fresh X server, many times over: each
# start gets an Xvfb of its own that resets itself when its last client
# leaves (as xvfb-run's does), and the game must open its window every
# time. Nothing else connects to the server before the game has drawn its
# title screen: the test reads the server's screen from the frame buffer
# file Xvfb keeps (-fbdir), not as an X client. Then the game is ended
# (SIGTERM, which SDL turns into a quit) and the server with it.
#
#   fresh_x.sh <game> <repository root> <scratch folder> [starts]
#
# starts is 100 by default. Every start is held against the libSDL-1.2 the
# test means (tests/sdllib.sh). Fails when any start showed no window; the
# failed starts' stderr stay in the scratch folder.
set -u
[ $# -ge 3 ] && [ $# -le 4 ] ||
    { echo "usage: $0 <game> <repository root> <scratch folder> [starts]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
game=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
mkdir -p "$3" && out=$(cd "$3" && pwd)
starts=${4:-100}
. "$here/../procs.sh"
. "$here/../sdllib.sh"
. "$here/../im6.sh"

pid=
trap '[ -n "$pid" ] && stop_process "$pid" 2; stop_xvfb' EXIT
trap 'exit 2' HUP INT TERM
rm -rf "$out/fb" "$out/failed"
mkdir -p "$out/fb" "$out/failed" "$out/cache"

unset SDL_VIDEODRIVER WAYLAND_DISPLAY
SDL_AUDIODRIVER=dummy
XDG_CACHE_HOME=$out/cache
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export SDL_AUDIODRIVER XDG_CACHE_HOME ASAN_OPTIONS

# The title screen is on the server's screen: the window's grey and the
# title's green pile, counted in the frame buffer wherever the library
# put the window.
title_drawn() {
    "$IM" "xwd:$out/fb/Xvfb_screen0" -format %c histogram:info:- 2>/dev/null | awk '
        / #AAAAAA / { grey = $1 + 0 }
        / #00FF00 / { green = $1 + 0 }
        END { exit !(grey > 50000 && green > 20000) }'
}

opened=0 failed=0 slowest=0
i=0
while [ $i -lt "$starts" ]; do
    i=$((i + 1))
    start_xvfb "$out" 640x480x24 -fbdir "$out/fb" || exit 1
    started=$(date +%s%N)
    (cd "$root" && exec "$game") >"$out/stdout" 2>"$out/stderr" </dev/null &
    pid=$!
    result= ticks=0
    while [ -z "$result" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            result=ended
        elif title_drawn; then
            result=window
        elif [ $ticks -ge 600 ]; then
            result="no window within 30 s"
        else
            ticks=$((ticks + 1))
            sleep 0.05
        fi
    done
    if [ "$result" = window ]; then
        ms=$((($(date +%s%N) - started) / 1000000))
        [ "$ms" -gt "$slowest" ] && slowest=$ms
        said=$(expect_sdl "$(sdl_in_maps "$pid")") || { echo "start $i: $said"; exit 1; }
        [ $i -eq 1 ] && echo "$said"
        opened=$((opened + 1))
        stop_process "$pid" 5
    else
        if [ "$result" = ended ]; then
            wait "$pid"
            result="the game ended with status $?"
        else
            stop_process "$pid" 5
        fi
        failed=$((failed + 1))
        cp "$out/stderr" "$out/failed/start-$i.stderr"
        echo "start $i on DISPLAY $DISPLAY: $result; its stderr:"
        cat "$out/stderr"
    fi
    pid=
    stop_xvfb
done
echo "$opened of $starts starts opened the window (the slowest title screen after $slowest ms)"
[ "$failed" -eq 0 ]
