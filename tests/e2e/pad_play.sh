#!/bin/bash
# Plays Tumbrik with a gamepad alone, in a private X server: Back starts a
# game, the stick held left slides the piece and it stops when let go, A
# turns it, Start pauses and Start again resumes, the pad does nothing
# while another window has the focus, the d-pad held right slides the
# piece, B lands it; B until the game is over, and Back starts another.
# On sdl12-compat the pad is then unplugged while its stick holds a slide,
# and the slide ends. Each step is checked on screenshots of the window.
#
#   pad_play.sh <tumbrik binary> <repository root> <artefacts folder>
#
# The pad (tests/e2e/testpad.cpp, loaded into the game from
# TUMBRIK_TEST_PAD_SHIM) is on the classic SDL 1.2 a FIFO that SDL opens
# as a Linux joystick device, fed here with js_event records, its d-pad
# two axes; on sdl12-compat (TUMBRIK_SDL_KIND=compat) one of SDL 2's
# virtual joysticks, driven by lines written to a FIFO, its d-pad a hat.
set -u
[ $# -eq 3 ] || { echo "usage: $0 <tumbrik binary> <repository root> <artefacts folder>" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
mkdir -p "$3" && art=$(cd "$3" && pwd)
rm -f "$art"/*.png
session=x11
# shellcheck source=xplay.sh
. "$here/xplay.sh"

started=$(now_ms)
need_tools
[ -f "${TUMBRIK_TEST_PAD_SHIM:-}" ] || die "TUMBRIK_TEST_PAD_SHIM names no pad library"

# ==== The pad ====

# The FIFO stays open for reading and writing here, so that neither SDL's
# open nor the pad's thread waits for a writer.
fifo=$art/pad.fifo
rm -f "$fifo"
mkfifo "$fifo" || die "couldn't make $fifo"
exec 3<>"$fifo"
compat=""
[ "${TUMBRIK_SDL_KIND:-}" = compat ] && compat=yes
game_env=(LD_PRELOAD="$TUMBRIK_TEST_PAD_SHIM"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0")
if [ -n "$compat" ]; then
    game_env+=(TUMBRIK_TEST_PAD="$fifo")
else
    game_env+=(SDL_JOYSTICK_DEVICE="$fifo")
fi

# One Linux js_event: time, value, type (1 a button, 2 an axis), number.
js_event() {
    local v=$(( $3 & 0xFFFF ))
    # shellcheck disable=SC2059
    printf "$(printf '\\x00\\x00\\x00\\x00\\x%02x\\x%02x\\x%02x\\x%02x' \
        $((v & 255)) $((v >> 8)) "$1" "$2")" >&3 || die "couldn't write to the pad"
}

# pad_button N 1|0, pad_axis N VALUE: one change of the pad.
pad_button() {
    if [ -n "$compat" ]; then echo "button $1 $2" >&3; else js_event 1 "$1" "$2"; fi
}
pad_axis() {
    if [ -n "$compat" ]; then echo "axis $1 $2" >&3; else js_event 2 "$1" "$2"; fi
}
# A button pressed and let go.
pad_press() {
    pad_button "$1" 1
    sleep 0.05
    pad_button "$1" 0
}
# The d-pad right, or let go: axis 6 on the classic SDL 1.2, the hat on
# sdl12-compat.
dpad() {
    local v=0
    [ "$1" = right ] && v=1
    if [ -n "$compat" ]; then echo "hat 0 $((v * 2))" >&3; else js_event 2 6 $((v * 32767)); fi
}
A=0 B=1 BACK=6 START=7

# The piece's columns twice, 400 ms apart, must be the same: no slide.
expect_still() {
    local cols
    sleep 0.15
    shot "$1"
    cols=$(board "$SHOT" | shape cols B)
    sleep 0.4
    shot "$1-later"
    [ "$(board "$SHOT" | shape cols B)" = "$cols" ] || die "the piece slid on from columns $cols$(show_board)"
}

# ==== Start ====

step "start: Xvfb, the game with its pad, its window"
start_x
start_game
find_window
expect_pictures
until_shot 15 title is_title || die "$why"

# ==== The steps ====

step "Back: a new game"
pad_press $BACK
until_shot 5 new-game is_fresh_game || die "$why"
until_shot 5 piece-in-view blue_cells 4 || die "the piece did not come fully into view: $why$(show_board)"

step "the stick held left for a second: the piece slides left, and stops when let go"
read -r lo hi <<<"$(board "$SHOT" | shape cols B)"
pad_axis 0 -32767
sleep 1
pad_axis 0 0
shot stick-left
leftmost_below $((lo - 2)) || die "the piece went only from columns $lo..$hi to $(board "$SHOT" | shape cols B)$(show_board)"
expect_still stick-let-go

step "A: the piece turns"
before=$(board "$SHOT" | shape norm B)
pad_press $A
if [ "$before" = "$SQUARE" ]; then
    echo "$tag: the piece is the square, which looks the same turned"
else
    until_shot 3 turned pattern_not "$before" || die "the piece kept its shape $before$(show_board)"
fi

step "Start: the pause picture; Start again: it goes"
pad_press $START
until_shot 3 paused pause_shown || die "the pause picture is not at (100, 100)"
pad_press $START
until_shot 3 resumed pause_gone || die "the pause picture stayed"

step "another window takes the focus: the game pauses, and the pad does nothing"
xmessage -name tumbrik-other -geometry +700+500 "another window" 2>>"$art/xmessage.log" &
other_pid=$!
other=$(timeout 10 xdotool search --sync --limit 1 --classname '^tumbrik-other$' 2>/dev/null | head -n 1)
[ -n "$other" ] || die "xmessage showed no window within 10 s"
timeout 10 xdotool windowfocus --sync "$other" || die "the other window would not take the focus"
until_shot 3 unfocused pause_shown || die "the game did not pause when it lost the focus"
pad_press $START
pad_axis 0 -32767
sleep 0.3
pad_axis 0 0
shot unfocused-pad
pause_shown || die "Start on the pad resumed a game without the focus"

step "the focus back: Start resumes"
timeout 10 xdotool windowfocus --sync "$win" || die "the window would not take the focus back"
kill "$other_pid"
wait "$other_pid" 2>/dev/null
pad_press $START
until_shot 3 refocused pause_gone || die "the pause picture stayed"

step "the d-pad held right: the piece slides right, and stops when let go"
read -r lo hi <<<"$(board "$SHOT" | shape cols B)"
dpad right
until_shot 3 dpad-right rightmost_above "$hi" || die "the piece stayed in columns $lo..$hi$(show_board)"
dpad none
expect_still dpad-let-go

step "B: the piece lands"
pad_press $B
until_shot 3 landed landed || die "no piece of four green cells on the bottom row$(show_board)"

# ==== To the end, and again ====

step "B until the game is over"
over=""
until_shot 5 next-in-view blue_cells 4 || die "the next piece did not come into view: $why$(show_board)"
for _ in $(seq 40); do
    greens=$(board "$SHOT" | shape n G)
    pad_press $B
    until_shot 5 drop after_drop "$greens" || die "no landing and no game-over picture$(show_board)"
    [ -n "$over" ] && break
done
[ -n "$over" ] || die "no game-over picture after 40 drops$(show_board)"

step "Back: a new game after the game over"
pad_press $BACK
until_shot 5 again is_fresh_game || die "$why$(show_board)"
until_shot 5 again-in-view blue_cells 4 || die "the piece did not come fully into view: $why$(show_board)"

if [ -n "$compat" ]; then
    step "the pad unplugged while its stick holds a slide: the slide ends"
    read -r lo hi <<<"$(board "$SHOT" | shape cols B)"
    pad_axis 0 -32767
    until_shot 3 unplug-sliding leftmost_below "$lo" || die "the stick slid nothing$(show_board)"
    echo unplug >&3
    expect_still unplugged
fi

step "Esc on the keyboard: the game ends"
key Escape
wait_exit 10 || die "the game was still running 10 s after Esc"
[ "$status" = 0 ] || die "the game exited with status $status"
if grep -E -n 'Sanitizer|runtime error:|testpad:' "$art/game.stderr" >&2; then
    die "the game's stderr has sanitizer or pad reports"
fi

echo "$tag: passed in $(( ($(now_ms) - started) / 1000 )) s"
