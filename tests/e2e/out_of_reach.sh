#!/bin/bash
# Fullscreen and a window out of the player's reach, in a private X server
# of 1920 x 1080 with the window manager openbox, on the SDL 1.2 library
# the test runs on (TUMBRIK_SDL_KIND, real or compat; tests/sdllib.sh):
#
# - on sdl12-compat with no window manager yet, F11 leaves the window as
#   it was;
# - a window moved to another window and back, or minimised and back, on
#   the title, while playing, while paused and on game over: only a
#   running game is paused, and F3 resumes it;
# - F11 and Alt+Enter in and out: the screen filled to its height by the
#   frame, sharp (sampled back it is the frame, no colour it lacks), black
#   bars, and back the window as it was with the same score and piece;
# - minimised while fullscreen and back: paused, and F11 gives the window;
# - Esc in fullscreen ends the game;
# - on sdl12-compat, on Wayland in Weston (which tells no client that it
#   is minimised): another client taking the focus leaves the title and
#   pauses a running game.
#
#   out_of_reach.sh <tumbrik binary> <repository root> <artefacts folder>
set -u
[ $# -eq 3 ] || { echo "usage: $0 <tumbrik binary> <repository root> <artefacts folder>" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
mkdir -p "$3" && art=$(cd "$3" && pwd)
rm -f "$art"/*.png
library=${TUMBRIK_SDL_KIND:-}
case $library in
real | compat) ;;
*) echo "$0: TUMBRIK_SDL_KIND is '$library', not real or compat" >&2; exit 2 ;;
esac
session=x11
x_screen=1920x1080x24
# shellcheck source=xplay.sh
. "$here/xplay.sh"

need_tools
for t in openbox xprop xmessage; do
    command -v "$t" >/dev/null 2>&1 || die "missing tool: $t (./deps.sh test installs it)"
done

# The frame scaled to the screen's height with sharp pixels on
# sdl12-compat (1566 x 1080), and left at its size in the middle on the
# real SDL 1.2, which cannot scale and whose mode Xvfb cannot change.
if [ "$library" = compat ]; then box=1566x1080+177+0; else box=580x400+670+340; fi

other_pid=""
trap '[ -n "$other_pid" ] && stop_process "$other_pid" 5; cleanup' EXIT

# ==== The desktop ====

# Another window to give the focus to: `other`.
start_other() {
    xmessage -geometry +0+0 elsewhere >"$art/xmessage.log" 2>&1 &
    other_pid=$!
    other=$(timeout 15 xdotool search --sync --limit 1 --class '^Xmessage$' 2>/dev/null | head -n 1)
    [ -n "$other" ] || die "xmessage showed no window"
}

# The game's window out of reach and back: another window active, or the
# game's minimised; then the game's active with the keyboard's focus.
back() {
    timeout 10 xdotool windowactivate --sync "$win" >/dev/null 2>&1 || die "the game's window would not come back"
    timeout 10 xdotool windowfocus --sync "$win" || die "the game's window would not take the focus"
    sleep 0.3
}
away_and_back() {
    timeout 10 xdotool windowactivate --sync "$other" || die "the other window would not take the focus"
    sleep 0.5
    back
}
minimise_and_back() {
    timeout 10 xdotool windowminimize --sync "$win" || die "the game's window would not minimise"
    sleep 0.5
    back
}

# ==== Pictures ====

size() { xwininfo -id "$win" | awk '/ Width:/ { w = $2 } / Height:/ { h = $2 } END { print w "x" h }'; }

# The whole screen into $SHOT.
root_shot() {
    shot_no=$((shot_no + 1))
    SHOT=$(printf '%s/%03d-%s.png' "$art" "$shot_no" "$1")
    import -window root "$SHOT" 2>>"$art/import.log" || { expect_alive; die "import could not take the screen"; }
}

# The window as it was in $frame: its size, and the same picture.
same_window() {
    [ "$(size)" = 580x400 ] || { why="the window is $(size), not 580x400"; return 1; }
    [ "$(differ "$SHOT" 580x400+0+0 "$frame" 580x400+0+0)" = 0 ] || { why="the window is not the frame it was"; return 1; }
}

# The screen filled by $frame: the box sampled back is the frame, black
# around it, no colour the frame lacks, and on sdl12-compat the window
# the size of the screen.
fullscreen() {
    local x0 y0 w h
    IFS='x+' read -r w h x0 y0 <<<"$box"
    [ "$library" = real ] || [ "$(size)" = 1920x1080 ] || { why="the window is $(size), not 1920x1080"; return 1; }
    "$IM" "$SHOT" -crop "$box" +repage -sample '580x400!' "$art/box.png"
    [ "$(differ "$art/box.png" 580x400+0+0 "$frame" 580x400+0+0)" = 0 ] ||
        { why="the screen's $box sampled to 580x400 is not the frame"; return 1; }
    [ "$("$IM" "$SHOT" -fill black -draw "rectangle $x0,$y0 $((x0 + w - 1)),$((y0 + h - 1))" \
        -format '%[fx:maxima]' info:)" = 0 ] || { why="the screen is not black around $box"; return 1; }
    # shellcheck disable=SC2046
    [ "$(others "$SHOT" 1920x1080+0+0 000000 $(hist "$frame" 580x400+0+0 | cut -d' ' -f2))" = 0 ] ||
        { why="the screen has colours the frame lacks"; return 1; }
}

# The screen filled by a game that moves: on sdl12-compat a window the
# size of the screen, on the real SDL 1.2 black around the frame's box and
# the window's grey inside it.
fullscreen_size() {
    local x0 y0 w h
    IFS='x+' read -r w h x0 y0 <<<"$box"
    [ "$library" = real ] || [ "$(size)" = 1920x1080 ] || { why="the window is $(size), not 1920x1080"; return 1; }
    [ "$(pixel "$SHOT" 0 0)" = 000000 ] || { why="no black bar"; return 1; }
    [ "$(pixel "$SHOT" $((x0 + w * 415 / 580)) $((y0 + h * 395 / 400)))" = AAAAAA ] ||
        { why="no grey of the window in $box"; return 1; }
}

# KEYS in and out of fullscreen over a still frame.
in_and_out() {
    key "$@"
    until_root 5 fullscreen fullscreen || die "$* did not fill the screen: $why"
    key "$@"
    until_shot 5 windowed same_window || die "$* did not bring the window back: $why"
}

# until_root SECONDS NAME PREDICATE: until_shot of the whole screen.
until_root() { shooter=root_shot until_shot "$@"; }

still() { shot "$1"; cp "$SHOT" "$art/frame.png"; frame=$art/frame.png; }
unchanged() { sleep 0.5; shot "$1"; same_window || die "$2: $why"; }
resumes() {
    local was
    key F3
    until_shot 5 resumed pause_gone || die "F3 did not resume the game"
    was=$(board "$SHOT")
    until_shot 3 falling board_not "$was" || die "the piece does not fall after F3$(show_board)"
}
board_not() { [ "$(board "$SHOT")" != "$1" ]; }
paused_still() {
    until_shot 5 "$1" pause_shown || die "$2: the game is not paused"
    still "$1-still"
    unchanged "$1-later" "$2: the paused game moved"
}

# ==== No window manager ====

step "start: Xvfb 1920 x 1080, no window manager yet"
start_x
expect_pictures
if [ "$library" = compat ]; then
    step "sdl12-compat without a window manager: F11 and Alt+Enter leave the window as it was"
    start_game
    find_window
    key F2
    key F3
    until_shot 5 paused pause_shown || die "F3 did not pause"
    still paused
    for keys in F11 alt+Return; do
        key "$keys"
        sleep 1
        unchanged "$keys-none" "$keys with no window manager"
        key "$keys"
        sleep 1
        unchanged "$keys-none-again" "$keys twice with no window manager"
    done
    key Escape
    wait_exit 5 || die "Esc did not end the game"
    [ "$status" = 0 ] || die "the game ended with status $status"
fi

# ==== With a window manager ====

step "openbox, another window, the game"
start_wm
start_other
start_game
find_window

step "the title, away and back, minimised and back: still the title"
until_shot 15 title is_title || die "$why"
away_and_back
minimise_and_back
until_shot 5 title-back is_title || die "after away and back: $why"

step "playing, away and back: paused, F3 resumes"
key F2
until_shot 5 playing is_fresh_game || die "$why$(show_board)"
away_and_back
paused_still away "away and back"
resumes

step "playing, minimised and back: paused, F3 resumes"
minimise_and_back
paused_still minimised "minimised and back"
resumes

step "paused, away and back, minimised and back: still paused"
key F3
until_shot 5 paused pause_shown || die "F3 did not pause"
still paused
away_and_back
unchanged paused-away "paused, away and back"
minimise_and_back
unchanged paused-minimised "paused, minimised and back"

step "F11 and Alt+Enter, in and out: the screen filled sharply, then the window with the same score and piece"
in_and_out F11
in_and_out alt+Return

step "minimised while fullscreen, and back: paused; F11 gives the window"
resumes
key F11
until_root 5 running-fullscreen fullscreen_size || die "F11 did not fill the screen"
minimise_and_back
# The real SDL 1.2 leaves fullscreen when it loses the focus and comes
# back to it 1.5 s after it regains it.
[ "$library" = compat ] || sleep 2
key F11
until_shot 5 windowed-paused pause_shown || die "minimised in fullscreen and back: the game is not paused"
[ "$(size)" = 580x400 ] || die "F11 did not bring the 580x400 window back: $(size)"
resumes

step "game over, away and back, minimised and back: still game over, F2 plays"
for _ in $(seq 40); do
    key space
    sleep 0.3
    shot drop
    is_game_over && break
done
is_game_over || die "no game-over picture after 40 hard drops$(show_board)"
still over
away_and_back
unchanged over-away "game over, away and back"
minimise_and_back
unchanged over-minimised "game over, minimised and back"
key F2
until_shot 5 again is_fresh_game || die "$why$(show_board)"
was=$(board "$SHOT")
until_shot 3 again-falling board_not "$was" || die "the new game does not run$(show_board)"

step "Esc in fullscreen ends the game"
key F11
until_root 5 last-fullscreen fullscreen_size || die "F11 did not fill the screen"
key Escape
wait_exit 5 || die "Esc did not end the game in fullscreen"
[ "$status" = 0 ] || die "the game ended with status $status"

# ==== Wayland ====

# Another Wayland client shown for a moment takes the keyboard's focus
# from the game; a click gives it back.
wayland_away_and_back() {
    XDG_RUNTIME_DIR=$wl_runtime WAYLAND_DISPLAY=$wl_socket weston-flower >"$art/flower.log" 2>&1 &
    other_pid=$!
    sleep 1
    stop_process "$other_pid" 5
    other_pid=""
    xdotool mousemove --window "$win" 577 200 click 1 || die "xdotool could not click into Weston"
    sleep 0.3
}

if [ "$library" = compat ]; then
    step "Wayland, in Weston: another client taking the focus leaves the title, pauses a running game"
    command -v weston-flower >/dev/null 2>&1 || die "missing tool: weston-flower (./deps.sh test installs weston)"
    session=wayland
    # The pointer out of Weston's window, which openbox puts in the middle
    # of the screen: inside, Weston would draw it over the game's corner.
    xdotool mousemove 1910 1070 || die "xdotool could not move the pointer"
    start_weston
    start_game
    find_window
    until_shot 15 wayland-title is_title || die "$why"
    wayland_away_and_back
    until_shot 5 wayland-title-back is_title || die "after away and back: $why"
    key F2
    until_shot 5 wayland-playing is_fresh_game || die "$why$(show_board)"
    wayland_away_and_back
    paused_still wayland-away "Wayland, away and back"
    resumes
    key Escape
    wait_exit 5 || die "Esc did not end the game on Wayland"
fi
echo "$tag: passed"
