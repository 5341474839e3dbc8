#!/bin/sh
# The Windows game under Wine, as a player of the zip runs it: builds it
# with win/build.sh into build-bench/win (the libraries cached there),
# unpacks the zip, makes a fresh Wine prefix and under a private Xvfb
# measures
#   - the time from process start to the mapped window (tumbrik_startup),
#     9 runs, each from cold: Wine's server starts with the game;
#   - passes per second on the title screen, counted as the calls of GDI's
#     BitBlt, which is SDL 1.2's flip on Windows, through Wine's relay
#     trace of that one function (RelayInclude), over 10 s;
#   - the CPU share of the game, of Wine's server and of the X server over
#     10 s on the title screen, in a run without the trace.
# Prints one table against the budgets; exit status 1 when one is missed.
# Scratch files go to build-bench/perf/wine. See docs/performance.md.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/benchmarks/common.sh"
. "$root/win/tests/wine.sh"
out="$build/perf/wine"
seconds=10

need_tools Xvfb xdotool wine wineserver unzip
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
game=
trap 'kill $game 2>/dev/null || true; wineserver -k 2>/dev/null || true; stop_xvfb' EXIT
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
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            { echo "$p"; return 0; }
    done
    return 1
}

# run LABEL: the game on its title screen, its stderr in LABEL.log; sets game.
run() {
    wine tumbrik.exe >"$out/$1.out" 2>"$out/$1.log" &
    game=$!
    win=$(window 20) || { echo "wine.sh: no window within 20 s; see $out/$1.log" >&2; exit 2; }
    xdotool windowfocus --sync "$win"
    xdotool mousemove --window "$win" 200 200
    sleep 2
}

# end: Escape, and the game gone.
end() {
    xdotool key Escape
    wait "$game" || { echo "wine.sh: the game did not end with status 0" >&2; exit 2; }
    game=
    wineserver -w
}

echo "Measuring the CPU shares ($seconds s on the title screen) ..."
run cpu
wserver=$(server) || { echo "wine.sh: no wineserver for $WINEPREFIX" >&2; exit 2; }
g0=$(ticks "$game") s0=$(ticks "$wserver") x0=$(ticks "$XVFB_PID") t0=$(now_ns)
sleep "$seconds"
g1=$(ticks "$game") s1=$(ticks "$wserver") x1=$(ticks "$XVFB_PID") t1=$(now_ns)
end
cpu=$(awk -v g=$((g1 - g0)) -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) -v hz="$hz" \
    'BEGIN { d = t / 1e9 * hz / 100; printf "%.1f %.1f %.1f", g / d, s / d, x / d }')

echo "Counting passes ($seconds s on the title screen) ..."
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d gdi32.BitBlt /f >/dev/null 2>&1
WINEDEBUG=-all,+relay run passes
count() { grep -c 'Call gdi32.BitBlt(' "$out/passes.log" || :; }
f0=$(count) t0=$(now_ns)
sleep "$seconds"
f1=$(count) t1=$(now_ns)
end
passes=$(awk -v f=$((f1 - f0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.1f", f / (t / 1e9) }')

# ==== The table ====
echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
    "$(. /etc/os-release && echo "$PRETTY_NAME"), $(wine --version)"
echo "Load average before the run: $load"
echo "SDL.dll: $(grep -m1 'SDL.dll is SDL' "$game_dir/README.txt" | sed 's/,.*//')"
echo
row measure figure budget verdict
set -- $cpu
row "title: passes a second" "$passes/s" "" ""
row "title: CPU of the game, server, X server" "$1 %, $2 %, $3 %" "" ""
set -- $(awk '{ sub(/ ms,/, "", $4); print $4 }' "$out/startup.txt" | sort -n |
    awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)], t[NR] }')
check "$2" "<=" 3000
row "window mapped after process start" "median $1, max $2 ms" "max <= 3000" "$v"
exit "$missed"
