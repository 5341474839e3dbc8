#!/bin/sh
# Fullscreen on sdl12-compat: builds the Release game into build-bench,
# fetches sdl12-compat into build-bench/sdl12-compat, and in a private
# Xvfb of 1920 x 1080 with the window manager openbox times 10 presses of
# F11 on the playing screen, from the key to
#   - the game's window the size of the screen (xwininfo), and
#   - the picture shown on the screen (a screenshot of the whole screen
#     with the window's grey where the scaled frame puts it; the time of
#     one screenshot is in the figure);
# then F11 again back to the window. Prints the median and the slowest of
# each against the budget of 0.5 s; exit status 1 when it is missed.
# Scratch files go to build-bench/perf/fullscreen. See docs/performance.md.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/benchmarks/common.sh"
out="$build/perf/fullscreen"
runs=10

need_tools Xvfb xdotool xwininfo xprop import openbox
build_release tumbrik
sh "$root/tests/compat/fetch.sh" "$build/sdl12-compat" >/dev/null ||
    { echo "fullscreen.sh: could not fetch sdl12-compat" >&2; exit 2; }
mkdir -p "$out/wm"
cd "$root"

game= wm=
trap 'kill $game $wm 2>/dev/null || true; stop_xvfb' EXIT
start_xvfb "$out" 1920x1080x24 >&2 || exit 2
HOME=$out/wm XDG_CONFIG_HOME=$out/wm XDG_CACHE_HOME=$out/wm openbox >"$out/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
LD_LIBRARY_PATH="$build/sdl12-compat/lib" SDL_AUDIODRIVER=dummy "$build/tumbrik" >"$out/game.log" 2>&1 &
game=$!
win=$(window 20) || { echo "fullscreen.sh: no window within 20 s; see $out/game.log" >&2; exit 2; }
xdotool windowfocus --sync "$win"
xdotool key F2
sleep 1

width() { xwininfo -id "$win" | awk '/ Width:/ { print $2 }'; }
# The grey at (415, 395) of the frame, scaled to 1566 x 1080 from x 177.
shown() {
    [ "$(import -window root -crop 1x1+1298+1066 -depth 8 -format '%[hex:p{0,0}]' info: | cut -c1-6)" = AAAAAA ]
}
ms_since() { echo $((($(now_ns) - $1) / 1000000)); }

rm -f "$out/times.txt"
for _ in $(seq $runs); do
    t0=$(now_ns)
    xdotool key F11
    until [ "$(width)" = 1920 ]; do :; done
    sized=$(ms_since "$t0")
    until shown; do :; done
    echo "$sized $(ms_since "$t0")" >>"$out/times.txt"
    sleep 0.5
    xdotool key F11
    until [ "$(width)" = 580 ]; do :; done
    sleep 0.5
done
end_game fullscreen.sh

# The median and the slowest of column $1.
figures() {
    sort -n -k"$1" "$out/times.txt" | awk -v c="$1" '{ v[NR] = $c } END {
        printf "median %d, max %d ms", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[NR] }'
}
slowest=$(sort -n -k2 "$out/times.txt" | tail -n 1 | cut -d' ' -f2)
verdict=ok
[ "$slowest" -le 500 ] || verdict=MISSED
printf '%-40s %-28s %-12s %s\n' measure figure budget verdict
printf '%-40s %-28s %-12s %s\n' "F11 to the window at 1920 x 1080" "$(figures 1)" "" ""
printf '%-40s %-28s %-12s %s\n' "F11 to the picture on the screen" "$(figures 2)" "max <= 500" "$verdict"
[ "$verdict" = ok ]
