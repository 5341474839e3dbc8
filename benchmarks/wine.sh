#!/bin/sh
# The Windows game under Wine, as a player of the zip runs it: builds it
# with win/build.sh into build-bench/win (the libraries cached there),
# unpacks the zip, makes a fresh Wine prefix and measures
#   - the time from process start to the mapped window (tumbrik_startup),
#     9 runs, each from cold: Wine's server starts with the game;
#   - in a private Xvfb (whose screen Wine reports without a rate, so the
#     game keeps to 60 Hz), over 10 s on the title screen and 10 s on the
#     playing screen: passes per second, counted as the calls of GDI's
#     BitBlt, which is SDL 1.2's flip on Windows, through Wine's relay
#     trace of that one function (RelayInclude), and the times between
#     them from the trace's time stamps; and in a run without the
#     trace the CPU share of the game, of Wine's server and of the X
#     server; once more the passes on the title screen with the player's
#     SDL12COMPAT_SYNC_TO_VBLANK=0, which turns the game's wait off;
#   - the same in an X server whose screen runs at 75 Hz (Xorg's dummy
#     driver), where the game must read the rate and keep to it.
# Prints one table against the budgets; exit status 1 when one is missed.
# Scratch files go to build-bench/perf/wine. See docs/performance.md.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/benchmarks/common.sh"
. "$root/win/tests/wine.sh"
out="$build/perf/wine"
seconds=10

need_tools Xvfb Xorg xdotool wine wineserver unzip
build_release tumbrik_startup
echo "Building the Windows game into build-bench/win ..."
"$root/win/build.sh" "$build/win" >"$build/win.log" 2>&1 ||
    { echo "wine.sh: win/build.sh failed; see $build/win.log" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out/home"
unzip -q "$build"/win/tumbrik-*-win64.zip -d "$out" ||
    { echo "wine.sh: could not unpack the zip" >&2; exit 2; }
game_dir=$(ls -d "$out"/tumbrik-*)
sh "$root/win/tests/wine_prefix.sh" "$out/prefix" >/dev/null ||
    { echo "wine.sh: could not make a Wine prefix" >&2; exit 2; }
wine_env "$out/prefix"
# The sound opens, as on a machine with a sound card, and goes nowhere.
echo 'pcm.!default { type null }' >"$out/home/.asoundrc"
export HOME="$out/home"
load=$(cut -d' ' -f1-3 /proc/loadavg)

echo "Starting Xvfb ..."
game= xorg=
trap 'kill $game 2>/dev/null || true; wineserver -k 2>/dev/null || true; stop_xvfb
    [ -z "$xorg" ] || stop_process "$xorg" 5' EXIT
start_xvfb "$out" 1024x768x24 >&2 || exit 2
cd "$game_dir"

# Each start-up from cold, as a player's first: Wine's server is ended
# after each, so that the next run starts it again.
runs=9
echo "Timing $runs start-ups ..."
: >"$out/startup.txt"
for _ in $(seq "$runs"); do
    "$build/benchmarks/tumbrik_startup" 1 wine tumbrik.exe | grep '^run' >>"$out/startup.txt"
    wineserver -k 2>/dev/null || :
    wineserver -w
done

# Wine's server for this prefix: the wineserver whose environment names it.
server() {
    for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
        { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            { echo "$p"; return 0; }
    done
    return 1
}

# Passes are the calls of BitBlt in Wine's relay trace of that function
# alone, each stamped with its time; the CPU shares are taken in runs
# without the trace.
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d gdi32.BitBlt /f >/dev/null 2>&1
flips() { grep 'Call gdi32.BitBlt(' "$out/$label.log" || :; }

# gaps FROM TO: the median and the 95th percentile of the times between
# flips FROM and TO, in ms.
gaps() {
    flips | sed -n "$(($1 + 1)),$2p" | cut -d: -f1 | awk 'NR > 1 { print ($1 - t) * 1000 } { t = $1 }' |
        sort -n | awk '{ g[NR] = $1 } END { printf "%.1f %.1f", g[int((NR + 1) / 2)], g[int(NR * 0.95)] }'
}

# sample SCREEN: over $seconds s, the line "DISPLAY SCREEN passes N
# MEDIAN P95" (passes a second, ms between them) or "DISPLAY SCREEN cpu
# GAME SERVER X ALL" (% of a core) into figures.txt.
sample() {
    f0=$(flips | wc -l) g0=$(ticks "$game") s0=$(ticks "$wserver") x0=$(ticks "$xserver") t0=$(now_ns)
    sleep "$seconds"
    f1=$(flips | wc -l) g1=$(ticks "$game") s1=$(ticks "$wserver") x1=$(ticks "$xserver") t1=$(now_ns)
    awk -v f=$((f1 - f0)) -v g=$((g1 - g0)) -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) \
        -v hz="$hz" -v what="$name $1 $mode" -v gaps="$([ "$mode" = cpu ] || gaps "$f0" "$f1")" 'BEGIN {
            d = t / 1e9
            c = hz * d / 100
            if (what ~ / passes$/) printf "%s %.1f %s\n", what, f / d, gaps
            else printf "%s %.1f %.1f %.1f %.1f\n", what, g / c, s / c, x / c, (g + s + x) / c
        }' >>"$out/figures.txt"
}

# measure DISPLAY MODE SCREENS [ENV...]: the game with ENV on the title
# screen and, when SCREENS is both, after F2 on the playing screen,
# sampled for MODE (passes or cpu); then Escape, and the game gone.
measure() {
    name=$1 mode=$2 screens=$3 label=$1-$2
    shift 3
    echo "Measuring $label ($seconds s on each screen) ..."
    trace=-all
    [ "$mode" = passes ] && trace=-all,+relay,+timestamp
    env "$@" WINEDEBUG="$trace" wine tumbrik.exe >"$out/$label.out" 2>"$out/$label.log" &
    game=$!
    win=$(window 20) || { echo "wine.sh: no window within 20 s; see $out/$label.log" >&2; exit 2; }
    wserver=$(server) || { echo "wine.sh: no wineserver for $WINEPREFIX" >&2; exit 2; }
    xdotool windowfocus --sync "$win"
    xdotool mousemove --window "$win" 200 200
    sleep 2
    sample title
    if [ "$screens" = both ]; then
        xdotool key F2
        sleep 2
        sample playing
    fi
    xdotool key Escape
    wait "$game" || { echo "wine.sh: the game did not end with status 0" >&2; exit 2; }
    game=
    wineserver -w
}

# An X server whose screen runs at 75 Hz: Xorg's dummy driver with the
# 1024 x 768 mode at 75.03 Hz, read from its own configuration alone.
# Sets xorg and exports DISPLAY.
start_xorg75() {
    mkdir -p "$out/xorg.d"
    printf '%s\n' 'Section "Device"' '    Identifier "dummy"' '    Driver "dummy"' \
        '    VideoRam 16384' 'EndSection' 'Section "Monitor"' '    Identifier "monitor"' \
        '    HorizSync 30-90' '    VertRefresh 50-100' \
        '    Modeline "1024x768_75" 78.75 1024 1040 1136 1312 768 769 772 800 +hsync +vsync' \
        'EndSection' 'Section "Screen"' '    Identifier "screen"' '    Device "dummy"' \
        '    Monitor "monitor"' '    DefaultDepth 24' '    SubSection "Display"' \
        '        Depth 24' '        Modes "1024x768_75"' '    EndSubSection' 'EndSection' \
        >"$out/xorg.conf"
    rm -f "$out/xorg.display"
    Xorg -config "$out/xorg.conf" -configdir "$out/xorg.d" -logfile "$out/xorg.log" \
        -nolisten tcp -noreset -displayfd 3 3>"$out/xorg.display" >"$out/xorg.out" 2>&1 &
    xorg=$!
    for _ in $(seq 150); do
        grep -q '^[0-9][0-9]*$' "$out/xorg.display" 2>/dev/null && break
        kill -0 "$xorg" 2>/dev/null || break
        sleep 0.1
    done
    grep -q '^[0-9][0-9]*$' "$out/xorg.display" 2>/dev/null ||
        { echo "wine.sh: Xorg did not start (it needs root); see $out/xorg.log" >&2; exit 2; }
    DISPLAY=:$(head -n 1 "$out/xorg.display")
    export DISPLAY
}

rm -f "$out/figures.txt"
xserver=$XVFB_PID
measure xvfb cpu both
measure xvfb passes both
measure xvfb-nowait passes title SDL12COMPAT_SYNC_TO_VBLANK=0
stop_xvfb
start_xorg75
xserver=$xorg
measure xorg75 passes both
measure xorg75 cpu title
stop_process "$xorg" 5
xorg=

# ==== The table ====
echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
    "$(. /etc/os-release && echo "$PRETTY_NAME"), $(wine --version)"
echo "Load average before the run: $load"
echo "SDL.dll: $(grep -m1 'SDL.dll is SDL' "$game_dir/README.txt" | sed 's/,.*//')"
echo
row measure figure budget verdict
while read -r name screen mode a b c d; do
    budget="" v=""
    case $name-$mode in
    xvfb-passes) check "$a" ">=" 55 && budget=">= 55/s" ;;
    xorg75-passes)
        check "$a" ">=" 73 && v1=$v && check "$a" "<=" 77
        [ "$v1" = ok ] || v=MISSED
        budget="75 +- 2/s" ;;
    xvfb-cpu) check "$d" "<=" 20 && budget="all <= 20 %" ;;
    esac
    if [ "$mode" = passes ]; then
        row "$name $screen: passes a second" "$a/s, apart $b (95 %: $c) ms" "$budget" "$v"
    else
        row "$name $screen: CPU of game, server, X, all" "$a, $b, $c, $d %" "$budget" "$v"
    fi
done <"$out/figures.txt"
set -- $(awk '{ sub(/ ms,/, "", $4); print $4 }' "$out/startup.txt" | sort -n |
    awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)], t[NR] }')
check "$2" "<=" 3000
row "window mapped after process start" "median $1, max $2 ms" "max <= 3000" "$v"
exit "$missed"
