#!/bin/bash
# The Windows game on a desktop, under Wine in a private X server with a
# window manager (openbox), as a player meets it:
#
#   fullscreen  a game paused, then F11 and Alt+Enter each into fullscreen
#               and back: fullscreen is the whole screen, black but for
#               the game's 580 x 400 frame in its middle, exactly the
#               frame the window showed (score and piece unchanged); back
#               in the window it is 580 x 400 and the same frame again.
#               In fullscreen F3 resumes, Space drops, F3 pauses, and Esc
#               ends the game with status 0.
#   focus       on the title screen, the focus going to another window and
#               the window minimised change nothing: F2 then starts a game
#               that runs. While the game runs, either pauses it: the
#               pause picture shows once the window is back, the frame
#               stays still, and F3 resumes. A game already paused stays
#               paused.
#
#   desktop.sh ROW <game folder> <wine prefix> <artefacts folder>
set -u
usage="usage: $0 fullscreen|focus <game folder> <wine prefix> <artefacts folder>"
[ $# -eq 4 ] || { echo "$usage" >&2; exit 2; }
row=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$2" && pwd)
bin=$root/tumbrik.exe
mkdir -p "$4" && art=$(cd "$4" && pwd)
rm -f "$art"/*.png
session=wine
# shellcheck source=../../tests/e2e/xplay.sh
. "$here/../../tests/e2e/xplay.sh"
. "$here/wine.sh"
wine_env "$(cd "$3" && pwd)"
tag=win_desktop.$row
need_tools
command -v openbox >/dev/null && command -v xprop >/dev/null && command -v xmessage >/dev/null ||
    die "openbox, xprop and xmessage are needed (./deps.sh test installs them)"

# The game's window is W x H: "WxH".
window_size() { xwininfo -id "$win" | awk '/ Width:/ { w = $2 } / Height:/ { h = $2 } END { print w "x" h }'; }

# The frame of $SHOT is the one in file $1, pixel for pixel.
same_as() {
    [ "$(differ "$SHOT" 580x400+0+0 "$1" 580x400+0+0)" = 0 ] || { why="the frame is not $1"; return 1; }
}

# No pause picture over the well.
pause_gone() {
    [ "$(others "$SHOT" $PAUSE 111111 0000FF 00FF00)" = 0 ] || { why="the pause picture shows"; return 1; }
}

# ==== Fullscreen ====

# in_window PREDICATE [ARGS]: the window is 580 x 400, and PREDICATE holds
# for its screenshot.
in_window() {
    local size
    size=$(window_size)
    [ "$size" = 580x400 ] || { why="the window is $size, not 580x400"; return 1; }
    "$@"
}

# in_box PREDICATE [ARGS]: the window covers the screen; its screenshot is
# black but for a 580 x 400 box in its middle, which becomes $SHOT for
# PREDICATE.
in_box() {
    local size full=$SHOT x y
    size=$(window_size)
    [ "$size" = "$screen_size" ] || { why="the window is $size, not the screen's $screen_size"; return 1; }
    x=$(( (${screen_size%x*} - 580) / 2 )) y=$(( (${screen_size#*x} - 400) / 2 ))
    "$IM" "$full" -fill '#FF00FF' -draw "rectangle $x,$y $((x + 579)),$((y + 399))" "$art/outside.png" ||
        die "could not mask $full"
    [ "$(others "$art/outside.png" "${screen_size}+0+0" 000000 FF00FF)" = 0 ] ||
        { why="the screen outside the box at $x,$y is not all black"; return 1; }
    SHOT=${full%.png}.box.png
    "$IM" "$full" -crop "580x400+$x+$y" +repage "$SHOT" || die "could not crop $full"
    "$@"
}

# toggle KEY PLACE FRAME: KEY switches the game to PLACE (in_box for
# fullscreen, in_window for the window), which shows FRAME within 10 s.
# A key that showed nothing in 3 s is pressed once more, as a player
# would: under a loaded machine Wine has been seen to lose one while the
# window changes. A key that was only slow then toggles twice and fails.
toggle() {
    press_toggle "$1"
    until_shot 3 "$1-${2#in_}" "$2" same_as "$3" && return
    echo "$tag: $1 showed nothing in 3 s ($why); pressed once more"
    press_toggle "$1"
    until_shot 10 "$1-${2#in_}" "$2" same_as "$3" || die "after $1: $why"
}

# The key to the game's window once it has the focus; Alt held a moment
# before Enter, as a player's hand does, for Wine to know of it.
press_toggle() {
    timeout 10 xdotool windowfocus --sync "$win" || die "the window took no focus before $1"
    if [ "$1" = alt+Return ]; then
        xdotool keydown alt && sleep 0.1 && xdotool key Return && xdotool keyup alt ||
            die "xdotool could not type Alt+Enter"
    else
        key "$1"
    fi
}

# The well's lowest row holds the four cells of the dropped piece, and
# the score is the frame's in file $1.
dropped() {
    [ "$(board "$SHOT" | shape n G)" = 4 ] && [ "$(board "$SHOT" | sed -n 19p | grep -c G)" = 1 ] ||
        { why="the dropped piece is not four green cells on the floor$(show_board)"; return 1; }
    [ "$(differ "$SHOT" $SCORE "$1" $SCORE)" = 0 ] || { why="the score changed"; return 1; }
}

fullscreen() {
    screen_size=${x_screen%x*}
    step "a game, paused in the window"
    key F2
    until_shot 5 new-game is_fresh_game || die "$why"
    until_shot 5 piece-in-view blue_cells 4 || die "the piece did not come fully into view: $why"
    key F3
    until_shot 5 paused pause_shown || die "F3 showed no pause picture"
    cp "$SHOT" "$art/frame-paused.png"

    step "F11 into fullscreen and back, Alt+Enter into fullscreen"
    toggle F11 in_box "$art/frame-paused.png"
    toggle F11 in_window "$art/frame-paused.png"
    toggle alt+Return in_box "$art/frame-paused.png"

    step "in fullscreen: F3 resumes, Space drops, F3 pauses"
    key F3
    until_shot 5 full-running in_box pause_gone || die "F3 did not resume: $why"
    key space
    until_shot 5 full-dropped in_box dropped "$art/frame-paused.png" || die "after Space: $why"
    key F3
    until_shot 5 full-paused in_box pause_shown || die "F3 showed no pause picture"
    cp "$SHOT" "$art/frame-dropped.png"

    step "Alt+Enter back to the window, F11 into fullscreen"
    toggle alt+Return in_window "$art/frame-dropped.png"
    toggle F11 in_box "$art/frame-dropped.png"

    step "Esc in fullscreen"
    key Escape
    wait_exit 10 || die "the game did not end on Esc"
    [ "$status" = 0 ] || die "the game ended with status $status, not 0"
}

# ==== Focus ====

# lose HOW [PREDICATE [ARGS]]: the game's window loses the keyboard's
# focus to another window (focus) or is minimised (minimise); then it is
# made the active window again, with the focus. Wine hears of the focus
# loss only at the game's next look at its messages, which a loaded
# machine can put off: given a predicate, the other window keeps the
# focus until the game's window (still in view beside it) shows it.
# lost HOW names it for the steps.
lose() {
    local other end how=$1
    shift
    if [ "$how" = focus ]; then
        xmessage -geometry +600+500 'another window' >/dev/null 2>&1 &
        other=$!
        end=$(( $(now_ms) + 10000 ))
        until [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = xmessage ]; do
            [ "$(now_ms)" -lt "$end" ] || { kill "$other"; die "the other window took no focus"; }
            sleep 0.05
        done
        if [ $# -gt 0 ]; then
            until_shot 10 away "$@" || { kill "$other"; die "away: $why"; }
        else
            sleep 1
        fi
        kill "$other"
        wait "$other" 2>/dev/null
    else
        xdotool windowminimize --sync "$win" || die "xdotool could not minimise the window"
        sleep 1
    fi
    # Wine can take a moment to show a minimised window again, longer
    # than xdotool's wait on a loaded machine: asked again until it shows.
    end=$(( $(now_ms) + 15000 ))
    until timeout 10 xdotool windowactivate --sync "$win" 2>/dev/null &&
        xwininfo -id "$win" 2>/dev/null | grep -q IsViewable; do
        [ "$(now_ms)" -lt "$end" ] || die "the window did not come back"
        sleep 0.2
    done
    timeout 10 xdotool windowfocus --sync "$win" || die "the window took no focus"
}

lost() { [ "$1" = focus ] && echo "the focus lost" || echo "the window minimised"; }

# The frame in $SHOT is still the one in file $1 half a second on.
stays() {
    sleep 0.5
    shot still
    same_as "$1" || die "the paused game moved on"
}

focus() {
    local how
    for how in focus minimise; do
        step "title screen, $(lost $how)"
        lose $how
        sleep 0.5
        until_shot 5 title-$how is_title || die "the title changed: $why"
    done
    step "F2: a game that runs"
    key F2
    until_shot 5 new-game is_fresh_game || die "$why"
    until_shot 5 piece-in-view blue_cells 4 || die "the game does not run: $why"
    for how in focus minimise; do
        step "a running game, $(lost $how): paused"
        if [ $how = focus ]; then lose focus pause_shown; else lose minimise; fi
        until_shot 5 paused-$how pause_shown || die "no pause picture once the window was back"
        stays "$SHOT"
        key F3
        until_shot 5 resumed-$how pause_gone || die "F3 did not resume: $why"
    done
    step "a paused game, minimised: still paused"
    key F3
    until_shot 5 paused pause_shown || die "F3 showed no pause picture"
    lose minimise
    sleep 0.5
    shot paused-again
    pause_shown || die "the paused game was resumed"
    key F3
    until_shot 5 resumed pause_gone || die "F3 did not resume: $why"
    key Escape
    wait_exit 10 || die "the game did not end on Esc"
    [ "$status" = 0 ] || die "the game ended with status $status, not 0"
}

# ==== The run ====

case $row in
fullscreen | focus) ;;
*) echo "$usage" >&2; exit 2 ;;
esac
step "start: Xvfb, openbox, the game under Wine"
start_x
start_wm --config-file /dev/null
start_game
find_window
expect_pictures
until_shot 15 title is_title || die "$why"
$row
echo "$tag: passed"
