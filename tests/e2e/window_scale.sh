#!/bin/bash
# The game's window on screens of many sizes, and under a compositor that
# scales windows itself, on the SDL 1.2 library the test runs on
# (TUMBRIK_SDL_KIND, real or compat; tests/sdllib.sh): each row of the
# table below is one start of the game on its title screen, in a private
# X server of the row's size, held against the row.
#
#   window_scale.sh <tumbrik binary> <repository root> <artefacts folder>
#
# Screenshots and logs of each row stay in a folder of the row's name.
set -u
[ $# -eq 3 ] || { echo "usage: $0 <tumbrik binary> <repository root> <artefacts folder>" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
mkdir -p "$3" && out=$(cd "$3" && pwd)
library=${TUMBRIK_SDL_KIND:-}
case $library in
real | compat) ;;
*) echo "$0: TUMBRIK_SDL_KIND is '$library', not real or compat" >&2; exit 2 ;;
esac

#   name      one start's name, and its folder
#   library   real, compat or both: the libraries the row runs on
#   server    x         the game in Xvfb with a screen of the row's size
#             wayland   the game on Wayland, in Weston with an output
#                       scale of 2 that runs as a window of the row's size
#                       in Xvfb: a 4K screen whose desktop is 1920 x 1080
#             xwayland  the game on the XWayland of that Weston
#             wayland1, xwayland1: the same with an output scale of 1
#   screen    the size of the Xvfb screen
#   setting   a variable the player set, or -
#   window    the size of the game's X window, or - (Wayland)
#   shown     on an X server of its own: sharp (the window shows its 580 x
#             400 frame, the title screen, scaled by point sampling) or
#             smooth (scaled, but not so); under Weston: the factor by
#             which the game's frame shows on Weston's 4K window, measured
#             by the title's green against the same in an X row's frame
#             (Weston or the game scales it, never both)
#
# The rows of a library run in order, and a sharp x row runs before the
# Weston rows, which measure against its frame.
rows='
# name                 library  server     screen     setting                          window     shown
fullhd                 compat   x          1920x1080  -                                580x400    sharp
qhd                    compat   x          2560x1440  -                                580x400    sharp
uhd                    compat   x          3840x2160  -                                1160x800   sharp
uhd_real               real     x          3840x2160  -                                580x400    sharp
eight_k                compat   x          7680x4320  -                                2320x1600  sharp
player_one             compat   x          3840x2160  SDL12COMPAT_WINDOW_SCALING=1     580x400    sharp
player_three           compat   x          3840x2160  SDL12COMPAT_WINDOW_SCALING=3     1740x1200  sharp
player_linear          compat   x          3840x2160  SDL12COMPAT_SCALE_METHOD=linear  1160x800   smooth
weston_wayland         compat   wayland    3840x2160  -                                -          2
weston_xwayland        both     xwayland   3840x2160  -                                580x400    2
weston1_wayland        compat   wayland1   3840x2160  -                                -          2
weston1_xwayland       compat   xwayland1  3840x2160  -                                1160x800   2
weston1_xwayland_real  real     xwayland1  3840x2160  -                                580x400    1
'
# shellcheck source=xplay.sh
. "$here/xplay.sh"

# Weston's settings for the rows under it: no panel, a black background.
cat >"$out/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
background-color=0xff000000
panel-position=none
EOF

# The width and height of the title's green in picture $1 (the pile, the
# blocks over the logo, the emblem and the badge), as "WxH".
green_size() {
    "$IM" "$1" -fill black +opaque '#00FF00' -trim -format '%wx%h' info: 2>/dev/null
}

# The title's pile on the board, read at the middle of each cell, where
# a smoothed picture keeps the frame's colours.
title_pile() { [ "$(board "$SHOT" | sed -n '15,19p')" = "$PILE" ]; }

# Wait up to 20 s for window `win` to show the title screen by predicate
# $1: its screenshot in shown.png, and the 580 x 400 frame sampled from it
# in frame.png and $SHOT.
wait_title() {
    local end
    end=$(( $(now_ms) + 20000 ))
    while :; do
        expect_alive
        DISPLAY=$game_display import -window "$win" "$art/shown.png" 2>>"$art/import.log" &&
            "$IM" "$art/shown.png" -sample 580x400! "$art/frame.png" && SHOT=$art/frame.png &&
            "$1" && return 0
        [ "$(now_ms)" -lt "$end" ] || die "no title screen within 20 s: $why"
        sleep 0.2
    done
}

# One row, in a subshell of its own that ends its processes.
run_row() {
    local name=$1 server=$2 screen=$3 setting=$4 window=$5 shown=$6 size got game_display output_scale
    art=$out/$name
    mkdir -p "$art" && rm -f "$art"/*.png
    trap cleanup EXIT
    step "$name: $server, $screen, $setting"
    [ "$setting" = - ] || export "${setting?}"
    x_screen=${screen}x24
    start_x
    case $server in
    x) session=x11 ;;
    *)
        session=${server%1} output_scale=2
        [ "$session" = "$server" ] || output_scale=1
        start_weston --config="$out/weston.ini" --shell=desktop-shell.so --xwayland \
            --width=$((${screen%x*} / output_scale)) --height=$((${screen#*x} / output_scale)) \
            --scale=$output_scale ;;
    esac
    [ "$session" != xwayland ] || [ -n "$xw_display" ] || die "Weston started no XWayland (weston.log)"
    start_game
    game_display=$DISPLAY
    [ "$session" = xwayland ] && game_display=$xw_display
    if [ "$session" != wayland ]; then
        win=$(DISPLAY=$game_display search_window) ||
            { expect_alive; die "no window named Tumbrik within 30 s"; }
        size=$(DISPLAY=$game_display xwininfo -id "$win" |
            awk '/ Width:/ { w = $2 } / Height:/ { h = $2 } END { print w "x" h }')
        [ "$size" = "$window" ] || die "the window is $size, not $window"
    fi
    case $shown in
    sharp | smooth)
        if [ "$shown" = sharp ]; then wait_title is_title; else wait_title title_pile; fi
        "$IM" "$art/frame.png" -sample "$size!" "$art/resampled.png"
        got=$("$CMP" -metric AE "$art/shown.png" "$art/resampled.png" null: 2>&1 | cut -d' ' -f1)
        if [ "$shown" = sharp ]; then
            [ "$got" = 0 ] || die "the window is not its frame scaled by point sampling ($got pixels differ)"
        else
            [ "$got" != 0 ] || die "the window is its frame scaled by point sampling, not smoothed"
        fi
        [ "$shown" = smooth ] || green_size "$art/frame.png" >"$out/title-green" ;;
    *)
        [ -s "$out/title-green" ] || die "no x row before this one measured the title's green"
        size=$(cat "$out/title-green")
        wait_weston_title "$((${size%x*} * shown))" "$((${size#*x} * shown))" ;;
    esac
    expect_sdl "$(sdl_in_maps "$game_pid")" || die "the game runs on the wrong libSDL-1.2"
    echo "$tag: $name: ${window/-/no X window}, shown $shown, as the row says"
}

# Under Weston: wait up to 20 s for the title's green on Weston's window
# to be $1 x $2 pixels, give or take two on each side (Weston smooths the
# edges of what it scales).
wait_weston_title() {
    local end got
    end=$(( $(now_ms) + 20000 ))
    while :; do
        expect_alive
        import -window "$weston_win" "$art/weston.png" 2>>"$art/import.log"
        got=$(green_size "$art/weston.png")
        awk -v g="$got" -v w="$1" -v h="$2" 'BEGIN {
            split(g, s, "x"); d = s[1] - w; e = s[2] - h
            exit !(d >= -4 && d <= 4 && e >= -4 && e <= 4) }' && return 0
        [ "$(now_ms)" -lt "$end" ] || die "the title's green on Weston's window is $got, not about $1x$2"
        sleep 0.2
    done
}

need_tools
command -v weston >/dev/null && command -v Xwayland >/dev/null ||
    die "missing tools: weston, Xwayland (./deps.sh test installs them)"
unset SDL12COMPAT_WINDOW_SCALING SDL12COMPAT_SCALE_METHOD
rm -f "$out/title-green"
failed=""
while read -r name libs server screen setting window shown; do
    case $name in '' | '#'*) continue ;; esac
    [ "$libs" = both ] || [ "$libs" = "$library" ] || continue
    (run_row "$name" "$server" "$screen" "$setting" "$window" "$shown") || failed="$failed $name"
done <<<"$rows"
[ -z "$failed" ] || { echo "$tag: rows that failed:$failed (see $out)"; exit 1; }
echo "$tag: every row as it says"
