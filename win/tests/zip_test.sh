#!/bin/bash
# The Windows zip as a player gets it: unpacked into a fresh folder and
# played under Wine in a private X server by tests/e2e/play_through.sh in
# its wine session (the 580 x 400 window, the title screen, F2, the
# arrows, Down, Space, F3 twice, a game to its end and another, Esc with
# status 0, the SDL.dll beside the exe loaded, the sound through Wine's
# audio not silence). Then the title frame it showed against the Linux
# build's, taken here in Xvfb, pixel for pixel but for the turning demo
# piece; and nothing written into the game's folder.
#
#   zip_test.sh <linux tumbrik> <repository root> <zip> <wine prefix> <work folder>
set -u
[ $# -eq 5 ] || { echo "usage: $0 <linux tumbrik> <repository root> <zip> <wine prefix> <work folder>" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
zip=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
prefix=$(cd "$4" && pwd)
mkdir -p "$5" && work=$(cd "$5" && pwd)
rm -rf "$work/linux" "$work/game"
mkdir -p "$work/linux"
# xplay.sh keeps the Linux game's screenshots and logs in $art.
art=$work/linux
. "$root/tests/e2e/xplay.sh"
. "$here/wine.sh"
tag=win_zip
need_tools

step "unpack the zip into a fresh folder"
unzip -q "$zip" -d "$work/game" || die "unzip could not unpack $zip"
folder=$(ls -d "$work"/game/tumbrik-*)
[ -f "$folder/tumbrik.exe" ] || die "no tumbrik.exe in the zip's folder"
before=$(cd "$folder" && find . | sort)

step "the Linux build's title screen"
start_x
start_game
find_window
until_shot 15 title is_title || die "$why"
cp "$SHOT" "$work/linux-title.png"
key Escape
wait_exit 10 || die "the Linux game did not end on Esc"
stop_xvfb

step "the game under Wine, played through"
wine_env "$prefix"
bash "$root/tests/e2e/play_through.sh" "$folder/tumbrik.exe" "$folder" "$work/wine" wine ||
    die "the play-through under Wine failed (its screenshots and logs are in $work/wine)"

step "its title frame is the Linux build's, but for the demo piece"
# The last title screenshot is the one that passed is_title.
wine_title=$(ls "$work"/wine/*-title.png | tail -n 1)
# The demo piece turns on its own clock; its 60 x 60 square is painted
# over in both.
for f in "$work/linux-title.png" "$wine_title"; do
    "$IM" "$f" -fill '#FF00FF' -draw 'rectangle 208,50 267,109' "$f.masked.png" ||
        die "could not mask $f"
done
n=$("$CMP" -metric AE "$work/linux-title.png.masked.png" "$wine_title.masked.png" null: 2>&1 | cut -d' ' -f1)
[ "$n" = 0 ] || die "the title under Wine ($wine_title) differs from the Linux build's in $n pixels"

step "nothing written into the game's folder"
after=$(cd "$folder" && find . | sort)
[ "$after" = "$before" ] || die "the game's folder changed: $(diff <(echo "$before") <(echo "$after"))"
echo "$tag: passed"
