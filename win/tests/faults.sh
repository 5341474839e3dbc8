#!/bin/bash
# A broken start of the Windows game under Wine, in a private X server:
#
#   nopix     started in a folder without pix/: a message box titled
#             "Tumbrik" says "Couldn't load <folder>\pix\Tahoma10.bmp: No
#             such file or directory", the same line goes to stderr, and
#             the game exits 1 once the box is closed;
#   novideo   SDL_VIDEODRIVER names no driver SDL has: the same with
#             "Couldn't start the video driver: <SDL's reason>";
#   nosound   no audio device: one warning on stderr, the window all the
#             same, exit 0 on Esc.
#
# Either way nothing is written into the game's folder: SDL 1.2's entry
# wrapper, built otherwise, would leave stdout.txt and stderr.txt there.
#
#   faults.sh ROW <game folder> <wine prefix> <artefacts folder>
set -u
usage="usage: $0 nopix|novideo|nosound <game folder> <wine prefix> <artefacts folder>"
[ $# -eq 4 ] || { echo "$usage" >&2; exit 2; }
row=$1
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$2" && pwd)
mkdir -p "$4" && art=$(cd "$4" && pwd)
. "$here/wine.sh"
. "$here/../../tests/procs.sh"
wine_env "$(cd "$3" && pwd)"
tag=win_fault.$row

fail() {
    echo "$tag: FAILED: $*" >&2
    [ -s "$art/game.stderr" ] && { echo "$tag: --- the game's stderr ---" >&2; cat "$art/game.stderr" >&2; }
    echo "$tag: screenshots and logs are in $art" >&2
    exit 1
}
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && stop_process "$game_pid" 5
    wineserver -k 2>/dev/null
    stop_xvfb
}
trap cleanup EXIT
trap 'exit 2' HUP INT TERM
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The game's window (or box) named $1, within $2 seconds; its id in win.
find_named() {
    win=$(timeout "$2" xdotool search --sync --limit 1 --name "$1" 2>/dev/null | head -n 1)
    [ -n "$win" ] || { kill -0 "$game_pid" 2>/dev/null || fail "the game exited before a window named $1"; fail "no window named $1 within $2 s"; }
}

# The game's exit status within 10 s, in status.
wait_game() {
    local end=$(( $(now_ms) + 10000 ))
    while kill -0 "$game_pid" 2>/dev/null; do
        [ "$(now_ms)" -lt "$end" ] || fail "the game was still running 10 s later"
        sleep 0.05
    done
    wait "$game_pid"
    status=$?
    game_pid=""
}

# What the game itself said on stderr, its Windows line ends (CR LF) made
# Unix ones: Wine's traces (WINEDEBUG) and ALSA's complaints about the
# missing sound card, which Wine's sound driver prints, left out.
said() { tr -d '\r' <"$art/game.stderr" | grep -v -e '^[0-9a-f]*:trace:' -e '^ALSA lib '; }

before=$(cd "$folder" && find . | sort)
rm -f "$art"/*.png
start_xvfb "$art" 1024x768x24 || fail "Xvfb did not start"
# A home of the game's own. ALSA finds no sound card here; its default
# device is made one that takes the sound and drops it, except where the
# row wants no device at all.
rm -rf "$art/home" "$art/empty"
mkdir -p "$art/home" "$art/empty"
[ "$row" = nosound ] || echo 'pcm.!default { type null }' >"$art/home/.asoundrc"

# The game started in folder $1 with environment $2... says line $want in
# a message box titled Tumbrik and on stderr, and exits 1 once the box is
# closed. Wine's message-box trace gives the box's text for the check.
expect_box() {
    local dir=$1
    shift
    (cd "$dir" && exec env HOME="$art/home" WINEDEBUG=-all,+msgbox "$@" wine "$folder/tumbrik.exe") \
        >"$art/game.stdout" 2>"$art/game.stderr" &
    game_pid=$!
    find_named '^Tumbrik$' 30
    size=$(xwininfo -id "$win" | awk '/ Width:/ { w = $2 } / Height:/ { h = $2 } END { print w "x" h }')
    [ "$size" != 580x400 ] || fail "the window named Tumbrik is the game's, not a message box"
    sleep 0.5
    import -window "$win" "$art/box.png" 2>/dev/null || fail "import could not take a screenshot of the box"
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while its box was up"
    timeout 10 xdotool windowfocus --sync "$win" && xdotool key Return || fail "xdotool could not close the box"
    wait_game
    [ "$status" = 1 ] || fail "the game exited with status $status, not 1"
    [ "$(said)" = "$want" ] || fail "stderr is not the one line: $want"
    # The box's text in the trace, backslashes doubled: L"<text>".
    boxed=$(sed -n 's/^[0-9a-f]*:trace:msgbox:[^ ]* L"\(.*\)"$/\1/p' "$art/game.stderr" |
        head -n 1 | sed 's/\\\\/\\/g')
    [ "$boxed" = "$want" ] || fail "the box says '$boxed', not: $want"
    echo "$tag: the box and stderr say: $want"
}

case $row in
nopix)
    want="Couldn't load $(wine_path "$art/empty/pix/Tahoma10.bmp"): No such file or directory"
    expect_box "$art/empty"
    ;;
novideo)
    want="Couldn't start the video driver: No available video device"
    expect_box "$folder" SDL_VIDEODRIVER=none
    ;;
nosound)
    (cd "$folder" && exec env HOME="$art/home" wine "$folder/tumbrik.exe") \
        >"$art/game.stdout" 2>"$art/game.stderr" &
    game_pid=$!
    find_named '^Tumbrik$' 30
    timeout 10 xdotool windowfocus --sync "$win" || fail "the window would not take the focus"
    sleep 0.5
    import -window "$win" "$art/window.png" 2>/dev/null || fail "import could not take a screenshot"
    xdotool key Escape || fail "xdotool could not type Escape"
    wait_game
    [ "$status" = 0 ] || fail "the game exited with status $status, not 0"
    [ "$(said | wc -l)" = 1 ] && said | grep -q "^Couldn't open the audio device: .*; playing without sound$" ||
        fail "stderr is not the one warning about the audio device"
    echo "$tag: $(said)"
    ;;
*) echo "$usage" >&2; exit 2 ;;
esac

[ "$(cd "$folder" && find . | sort)" = "$before" ] ||
    fail "the game's folder changed: $(cd "$folder" && find . | sort | diff - <(echo "$before"))"
[ -z "$(ls "$art/empty")" ] || fail "the game wrote into the folder it started in: $(ls "$art/empty")"
echo "$tag: passed"
