#!/bin/bash
# Who waits for the display's next frame: on the classic SDL 1.2, whose
# flip waits for nothing, the game waits after every pass; on sdl12-compat,
# whose flip keeps in step with the display, never (a second wait would
# halve the frames); with SDL12COMPAT_SYNC_TO_VBLANK=0, on neither. Seen
# from outside, without timing anything: a counter preloaded into the game
# (benchmarks/flipcount.cpp) counts its page flips and its sleeps to a
# point on the monotonic clock over two seconds of the title screen.
#
#   frame_wait.sh <tumbrik binary> <repository root> <artefacts folder> <flip counter>
#
# The library is the one the test runs the game on (TUMBRIK_SDL_KIND,
# tests/sdllib.sh): real or compat.
set -u
usage="usage: $0 <tumbrik binary> <repository root> <artefacts folder> <flip counter>"
[ $# -eq 4 ] || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
mkdir -p "$3" && art=$(cd "$3" && pwd)
counter=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
rm -f "$art"/*.png
session=x11
# shellcheck source=xplay.sh
. "$here/xplay.sh"
need_tools

# The flips and the waits counted so far.
counts() { od -An -tu8 -N16 "$art/counts"; }

# expect_waits ENV YES|NO: the game on the title screen with ENV in its
# environment; YES when it must wait after every pass, NO when never.
expect_waits() {
    local flips0 waits0 flips1 waits1 flips waits
    step "${1:-no setting}: $([ "$2" = YES ] && echo a wait after every pass || echo no wait)"
    rm -f "$art/counts"
    export LD_PRELOAD=$counter TUMBRIK_FLIPS=$art/counts
    # A preloaded library comes before the sanitizer's runtime, which by
    # default insists on being first.
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
    [ -n "$1" ] && export "${1?}"
    start_game
    unset LD_PRELOAD TUMBRIK_FLIPS SDL12COMPAT_SYNC_TO_VBLANK
    find_window
    until_shot 15 title is_title || die "$why"
    read -r flips0 waits0 <<<"$(counts)"
    sleep 2
    read -r flips1 waits1 <<<"$(counts)"
    stop_process "$game_pid" 5
    game_pid=""
    flips=$((flips1 - flips0)) waits=$((waits1 - waits0))
    echo "$tag: $flips passes and $waits waits in 2 s ($waits1 waits since the start)"
    [ "$flips" -ge 20 ] || die "only $flips passes in 2 s"
    if [ "$2" = YES ]; then
        [ "$waits" -ge $((flips - 1)) ] && [ "$waits" -le $((flips + 1)) ] ||
            die "$waits waits for $flips passes, not one a pass"
    else
        [ "$waits1" = 0 ] || die "$waits1 waits where the game must not wait"
    fi
}

start_x
case ${TUMBRIK_SDL_KIND:-} in
real) expect_waits "" YES ;;
compat) expect_waits "" NO ;;
*) die "TUMBRIK_SDL_KIND is '${TUMBRIK_SDL_KIND:-}', not real or compat" ;;
esac
expect_waits SDL12COMPAT_SYNC_TO_VBLANK=0 NO
