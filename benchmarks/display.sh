#!/bin/sh
# The game on the display, on both SDL 1.2 libraries: builds the Release
# configuration into build-bench (as run.sh does) and the Debian package
# into build-bench/deb, fetches sdl12-compat into build-bench/sdl12-compat,
# and under a private Xvfb measures
#   - passes per second, the game's waits for the display's next frame
#     per second, and the CPU share of the game and of the X server, over
#     10 s on the title screen and 10 s on the playing screen: the real
#     SDL 1.2 with the game's wait (its default) and without it
#     (SDL12COMPAT_SYNC_TO_VBLANK=0), sdl12-compat with its flip waiting
#     for nothing (SDL12COMPAT_SYNC_TO_VBLANK=0) and sdl12-compat with its
#     flip in step with the display (the game's default there); both
#     libraries as the game sets them up on an Xorg server with the dummy
#     driver at a mode of 75 Hz (xserver-xorg-video-dummy; as root only,
#     since Xorg takes no -config path from another user); on a screen of
#     3840 x 2160, sdl12-compat with its window unscaled
#     (SDL12COMPAT_WINDOW_SCALING=1) and scaled twice (the game's choice
#     there); and the packaged game started by its launcher on Debian 12
#     with libsdl1.2-compat and without it (tests/package/private_folder.sh);
#     and with a gamepad plugged in and idle, on both libraries (the test's
#     pad, tests/e2e/testpad.cpp: a FIFO joystick device on the real SDL
#     1.2, SDL 2's virtual joystick on sdl12-compat);
#   - the time from process start to the mapped window on both libraries
#     (tumbrik_startup, 15 runs each).
# Passes are counted as page flips, and waits as sleeps to a point on the
# monotonic clock, by a preloaded counter (benchmarks/flipcount.cpp); CPU
# time is read from /proc/PID/stat.
# Prints one table against the budgets; exit status 1 when one is missed.
# Scratch files go to build-bench/perf/libraries. See docs/performance.md.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/benchmarks/common.sh"
. "$root/tests/sdllib.sh"
out="$build/perf/libraries"
seconds=10

need_tools Xvfb xdotool apt-get dpkg-deb pkg-config unshare
build_release tumbrik tumbrik_startup tumbrik_flipcount testpad
sh "$root/tests/compat/fetch.sh" "$build/sdl12-compat" >/dev/null ||
    { echo "display.sh: could not fetch sdl12-compat" >&2; exit 2; }
compat="$build/sdl12-compat/lib"
real="$(pkg-config --variable=libdir sdl)/libSDL-1.2.so.0"
# Debian's libsdl1.2-compat keeps sdl12-compat here, beside the real one.
private="$(dirname "$real")/sdl12-compat"
echo "Building the Debian package into build-bench/deb ..."
rm -rf "$build/deb/root"
"$root/dist/deb.sh" "$build/deb" >"$build/deb.log" 2>&1 &&
    dpkg-deb -x "$build"/deb/tumbrik_*.deb "$build/deb/root" ||
    { echo "display.sh: could not build and unpack the package; see $build/deb.log" >&2; exit 2; }
mkdir -p "$build/deb/layer"
counter="$build/benchmarks/libtumbrik_flipcount.so"
mkdir -p "$out"
cd "$root"
load=$(cut -d' ' -f1-3 /proc/loadavg)

# start_xorg: an Xorg server on the dummy driver, its one screen a
# 1024 x 768 mode of exactly 75 Hz (78.72 MHz over 1312 x 800 pixels),
# reading no configuration but its own, on a display number it chooses
# itself. Sets XORG_PID and exports DISPLAY; says why and returns false
# when it did not start within 15 s.
XORG_PID=
start_xorg() {
    need_tools Xorg
    mkdir -p "$out/xorg.conf.d"
    cat >"$out/xorg.conf" <<'EOF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
EndSection
Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 30.0-100.0
    VertRefresh 50.0-120.0
    Modeline "1024x768_75" 78.72 1024 1040 1136 1312 768 769 772 800 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1024x768_75"
    EndSubSection
EndSection
EOF
    rm -f "$out/xorg-display"
    Xorg -config "$out/xorg.conf" -configdir "$out/xorg.conf.d" -logfile "$out/xorg.log" \
        -nolisten tcp -noreset -displayfd 3 3>"$out/xorg-display" >"$out/xorg.out" 2>&1 &
    XORG_PID=$!
    for _ in $(seq 300); do
        if grep -q '^[0-9][0-9]*$' "$out/xorg-display" 2>/dev/null; then
            DISPLAY=:$(head -n 1 "$out/xorg-display")
            export DISPLAY
            return 0
        fi
        kill -0 "$XORG_PID" 2>/dev/null || break
        sleep 0.05
    done
    echo "Xorg did not start (its output, $out/xorg.out, and log, $out/xorg.log):"
    cat "$out/xorg.out"
    return 1
}

stop_xorg() {
    [ -n "$XORG_PID" ] || return 0
    stop_process "$XORG_PID" 5
    XORG_PID=
}

echo "Starting Xvfb ..."
game=
trap 'kill $game 2>/dev/null || true; stop_xvfb; stop_xorg' EXIT
start_xvfb "$out" 1024x768x24 >&2 || exit 2
server=$XVFB_PID
unset SDL_VIDEODRIVER WAYLAND_DISPLAY SDL12COMPAT_SYNC_TO_VBLANK SDL12COMPAT_WINDOW_SCALING \
    SDL12COMPAT_SCALE_METHOD TUMBRIK_SDL
export SDL_AUDIODRIVER=dummy
# SDL 2's OpenGL renderer (sdl12-compat) keeps its caches here, not in the
# user's home.
mkdir -p "$out/cache"
export XDG_CACHE_HOME="$out/cache"

# counts: the flips and the waits counted so far, as "FLIPS WAITS".
counts() { od -An -tu8 -N16 "$out/flips" | awk '{ print $1, $2 }'; }

# sample SCREEN: passes and waits per second and CPU shares of the
# running game and of the X server ($server) over $seconds s, as a line
# "LIBRARY SCREEN PASSES GAME% X% WAITS".
sample() {
    c0=$(counts) g0=$(ticks "$game") x0=$(ticks "$server") t0=$(now_ns)
    sleep "$seconds"
    c1=$(counts) g1=$(ticks "$game") x1=$(ticks "$server") t1=$(now_ns)
    echo "$c0 $c1" | awk -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) \
        -v hz="$hz" -v lib="$label" -v screen="$1" '{
            s = t / 1e9
            printf "%s %s %.1f %.1f %.1f %.1f\n", lib, screen, ($3 - $1) / s, 100 * g / hz / s,
                100 * x / hz / s, ($4 - $2) / s
        }' >>"$out/load.txt"
}

# measure LABEL KIND LIBRARY ENV...: the game on the title screen, then
# after F2 on the playing screen, with ENV in its environment; it must run
# on LIBRARY, an SDL 1.2 of KIND real or compat (tests/sdllib.sh), or the
# figures would be another library's. The game is the build's, or the
# command in `start` (the package's launcher); `pad`, when set, is
# preloaded beside the counter.
start=
pad=
measure() {
    label=$1
    TUMBRIK_SDL_KIND=$2
    TUMBRIK_SDL_LIB=$3
    shift 3
    echo "Measuring $label ($seconds s on each screen) ..."
    rm -f "$out/flips"
    env "$@" LD_PRELOAD="$counter${pad:+ $pad}" TUMBRIK_FLIPS="$out/flips" ${start:-"$build/tumbrik"} \
        >"$out/$label.log" 2>&1 &
    game=$!
    win=$(window 20) || { echo "$label: no window within 20 s; see $out/$label.log" >&2; exit 2; }
    loaded=$(expect_sdl "$(sdl_in_namespace "$game" "$private")") ||
        { echo "$label: $loaded" >&2; exit 2; }
    loaded=${loaded#libSDL-1.2 loaded: }
    echo "$label ${loaded%, as meant}" >>"$out/libraries.txt"
    xdotool windowfocus --sync "$win"
    xdotool mousemove --window "$win" 200 200
    sleep 2
    sample title
    xdotool key F2
    sleep 2
    sample playing
    end_game "$label"
}

rm -f "$out/load.txt" "$out/libraries.txt"
measure real real "$real"
measure real-nosync real "$real" SDL12COMPAT_SYNC_TO_VBLANK=0
measure compat-nosync compat "$compat/libSDL-1.2.so.0" \
    LD_LIBRARY_PATH="$compat" SDL12COMPAT_SYNC_TO_VBLANK=0
measure compat-sync compat "$compat/libSDL-1.2.so.0" LD_LIBRARY_PATH="$compat"

# The package's launcher as Debian 12 runs it, with libsdl1.2-compat's
# private folder and without (whatever this machine has), from another
# folder than the game's.
for folder in there absent; do
    start="$root/tests/package/private_folder.sh $folder $private $compat $build/deb/layer
        $build/deb/root/usr/games/tumbrik"
    if [ $folder = there ]; then
        measure package-compat compat "$compat/libSDL-1.2.so.0"
    else
        measure package-classic real "$real"
    fi
done
start=

# A gamepad plugged in and idle: its FIFO held open here, so that no open
# of it waits for a writer.
pad="$build/tests/e2e/libtestpad.so"
rm -f "$out/pad.fifo"
mkfifo "$out/pad.fifo"
exec 3<>"$out/pad.fifo"
measure real-pad real "$real" SDL_JOYSTICK_DEVICE="$out/pad.fifo"
measure compat-sync-pad compat "$compat/libSDL-1.2.so.0" LD_LIBRARY_PATH="$compat" \
    TUMBRIK_TEST_PAD="$out/pad.fifo"
exec 3>&-
pad=

# A 4K screen, where sdl12-compat shows the game's window scaled twice.
stop_xvfb
start_xvfb "$out" 3840x2160x24 >&2 || exit 2
server=$XVFB_PID
measure compat-4k-unscaled compat "$compat/libSDL-1.2.so.0" LD_LIBRARY_PATH="$compat" \
    SDL12COMPAT_WINDOW_SCALING=1
measure compat-4k-scaled compat "$compat/libSDL-1.2.so.0" LD_LIBRARY_PATH="$compat"
stop_xvfb

# A display of 75 Hz: the classic library must wait at that rate, read
# from the mode's timings, and sdl12-compat keep in step on its own.
if [ "$(id -u)" = 0 ]; then
    echo "Starting Xorg on the dummy driver at 75 Hz ..."
    start_xorg >&2 || exit 2
    server=$XORG_PID
    measure real-xorg75 real "$real"
    measure compat-xorg75 compat "$compat/libSDL-1.2.so.0" LD_LIBRARY_PATH="$compat"
    stop_xorg
else
    echo "The 75 Hz display is left out: Xorg takes a configuration of its own only from root."
fi
start_xvfb "$out" 1024x768x24 >&2 || exit 2

runs=15
echo "Timing $runs start-ups on each library ..."
"$build/benchmarks/tumbrik_startup" "$runs" "$build/tumbrik" >"$out/startup-real.txt"
LD_LIBRARY_PATH="$compat" "$build/benchmarks/tumbrik_startup" "$runs" "$build/tumbrik" \
    >"$out/startup-compat.txt"

# ==== The table ====
echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
    "$(. /etc/os-release && echo "$PRETTY_NAME")"
echo "Load average before the run: $load"
while read -r label lib; do
    echo "$label: $lib"
done <"$out/libraries.txt"
echo
row measure figure budget verdict
# all "A OP B"...: v is ok when every check holds, else MISSED.
all() {
    verdict=ok
    for c in "$@"; do
        # shellcheck disable=SC2086
        check $c
        [ "$v" = ok ] || verdict=MISSED
    done
    v=$verdict
}

while read -r label screen passes gameCpu xCpu waits; do
    budget="" v=""
    both=$(awk -v g="$gameCpu" -v x="$xCpu" 'BEGIN { printf "%.1f", g + x }')
    case $label in
    real | real-pad | package-classic)
        all "$passes >= 55" "$both <= 10"
        budget=">= 55/s, game+X <= 10 %" ;;
    real-xorg75)
        all "$passes >= 74.5" "$passes <= 75.5"
        budget="75.0/s" ;;
    compat-sync | compat-sync-pad | compat-4k-scaled)
        cpu=25
        [ "$label" = compat-4k-scaled ] && cpu=30
        all "$gameCpu <= $cpu" "$passes >= 55" "$waits == 0"
        budget=">= 55/s, <= $cpu %, no wait" ;;
    compat-xorg75)
        all "$waits == 0"
        budget="no wait" ;;
    package-compat)
        all "$gameCpu <= 25" "$waits == 0"
        budget="<= 25 %, no wait" ;;
    esac
    row "$label $screen: passes, waits, game CPU" \
        "$passes/s, $waits/s, $gameCpu % (X: $xCpu %)" "$budget" "$v"
done <"$out/load.txt"
for lib in real compat; do
    set -- $(awk '$1 == "summary" && $2 == "mapped" { print $3, $4 }' "$out/startup-$lib.txt")
    check "$1" "<=" 150
    row "$lib: window mapped after process start" "median $1, max $2 ms" "median <= 150" "$v"
done
exit "$missed"
