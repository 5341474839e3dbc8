#!/bin/bash
# Which SDL 1.2 the game runs on when a player starts it through the
# package's launcher, or through ./play.sh, which choose alike:
# sdl12-compat where its private folder has it (Debian 12 with
# libsdl1.2-compat), the system's SDL 1.2 where it has not, or when the
# player sets TUMBRIK_SDL=system. Each row starts the game on a
# 3840 x 2160 screen of a private X server, in a private mount namespace
# (private_folder.sh) in which the folder holds sdl12-compat as Debian
# ships it (unpacked by tests/compat/fetch.sh) or nothing; the title
# screen must be drawn, in a window scaled twice on sdl12-compat and
# unscaled on the classic SDL 1.2, the game must have loaded the row's
# library (its /proc/PID/maps), and Esc must end it with status 0.
# play.sh must say in one line which library it chose. A TUMBRIK_SDL of
# another value must stop either with one line.
#
#   launcher_library.sh <repository root> <sdl12-compat folder> <scratch folder> package <unpacked package root>
#   launcher_library.sh <repository root> <sdl12-compat folder> <scratch folder> play <build folder>
#
# The sdl12-compat folder is fetch.sh's: its lib/ holds libSDL-1.2.so.0.
# play.sh runs as it does once ./deps.sh and cmake have done their work:
# a copy in a scratch folder where both do nothing, with the build
# folder's game and its sdl12.sh as its build.
# Exit status 77 (skipped) where no private mount namespace can be made.
set -u
usage="usage: $0 <repository root> <sdl12-compat folder> <scratch folder> package <unpacked package root> | play <build folder>"
[ $# -eq 5 ] || { echo "$usage" >&2; exit 2; }
src=$(cd "$1" && pwd)
fetched=$(cd "$2/lib" && pwd)
mkdir -p "$3" && out=$(cd "$3" && pwd)
how=$4
here=$src/tests/package
case $how in
package)
    launcher=$(cd "$5" && pwd)/usr/games/tumbrik
    [ -x "$launcher" ] || { echo "$0: no launcher $launcher (the test deb_package unpacks it)" >&2; exit 1; } ;;
play)
    build=$(cd "$5" && pwd)
    if [ ! -x "$build/tumbrik" ] || [ ! -f "$build/sdl12.sh" ]; then
        echo "$0: no game and sdl12.sh in $build" >&2
        exit 1
    fi
    rm -rf "$out/play" "$out/stubs"
    mkdir -p "$out/play" "$out/stubs"
    cp "$src/play.sh" "$out/play/"
    ln -s "$src/pix" "$src/sound" "$out/play/"
    ln -s "$build" "$out/play/build"
    # ./deps.sh and cmake that do nothing: the build is done.
    printf '#!/bin/sh\nexit 0\n' >"$out/play/deps.sh"
    cp "$out/play/deps.sh" "$out/stubs/cmake"
    chmod +x "$out/play/deps.sh" "$out/stubs/cmake"
    PATH=$out/stubs:$PATH
    launcher=$out/play/play.sh ;;
*) echo "$usage" >&2; exit 2 ;;
esac
# The folder Debian's libsdl1.2-compat puts sdl12-compat in, beside the
# system's libSDL-1.2.so.0.
system_lib=$(pkg-config --variable=libdir sdl)/libSDL-1.2.so.0
private=$(dirname "$system_lib")/sdl12-compat
mkdir -p "$out/layer" "$out/elsewhere"
if ! "$here/private_folder.sh" there "$private" "$fetched" "$out/layer" \
    test -e "$private/libSDL-1.2.so.0" 2>"$out/namespace.log"; then
    cat "$out/namespace.log"
    echo "No private mount namespace with sdl12-compat's folder can be made here (it takes root"
    echo "or user namespaces): the launcher's choice of library is not tested."
    exit 77
fi
unset TUMBRIK_SDL TUMBRIK_SDL_LIB TUMBRIK_SDL_KIND

# name             folder  TUMBRIK_SDL  the game runs on  play.sh's line begins
rows='
compat             there   -            compat            Playing on sdl12-compat from
compat_system      there   system       real              Playing on the system'"'"'s SDL 1.2, as TUMBRIK_SDL=system asks
no_compat          absent  -            real              Playing on the system'"'"'s SDL 1.2, as there is no sdl12-compat in
no_compat_system   absent  system       real              Playing on the system'"'"'s SDL 1.2, as TUMBRIK_SDL=system asks
'

# The row's start: the launcher in the namespace, its folder as the row says.
cat >"$out/start.sh" <<EOF
#!/bin/sh
exec "$here/private_folder.sh" "\$FOLDER" "$private" "$fetched" "$out/layer" "$launcher"
EOF
chmod +x "$out/start.sh"

# One row, in a subshell of its own that ends its processes.
run_row() {
    local name=$1 folder=$2 choice=$3 library=$4 says=$5 loaded said
    art=$out/$name
    mkdir -p "$art" && rm -f "$art"/*.png
    x_screen=3840x2160x24 scale=1
    [ "$library" = real ] || scale=2
    # shellcheck source=../e2e/xplay.sh
    . "$src/tests/e2e/xplay.sh"
    step "$name: sdl12-compat's folder $folder, TUMBRIK_SDL ${choice/-/unset}"
    need_tools
    bin=$out/start.sh root=$out/elsewhere
    export FOLDER=$folder
    [ "$choice" = - ] || export TUMBRIK_SDL=$choice
    start_x
    start_game
    find_window
    until_shot 15 title is_title || die "$why"
    loaded=$(sdl_in_maps "$game_pid")
    if [ "$library" = compat ]; then
        TUMBRIK_SDL_LIB=$fetched/libSDL-1.2.so.0
    else
        TUMBRIK_SDL_LIB=$system_lib
    fi
    TUMBRIK_SDL_KIND=$library
    expect_sdl "$(sdl_in_namespace "$game_pid" "$private")" || die "the launcher ran the game on $loaded"
    key Escape
    wait_exit 10 || die "the game did not end within 10 s of Esc"
    [ "$status" = 0 ] || die "exit status $status"
    if [ "$how" = play ]; then
        said=$(cat "$art/game.stdout")
        echo "play.sh: $said"
        [ "$(wc -l <"$art/game.stdout")" = 1 ] && [[ "$said" == "$says"* ]] ||
            die "play.sh did not say in one line: $says ..."
    fi
}

failed=""
while read -r name folder choice library says; do
    [ -n "$name" ] || continue
    (run_row "$name" "$folder" "$choice" "$library" "$says") || failed="$failed $name"
done <<<"$rows"

echo "launcher_library: TUMBRIK_SDL=classic"
err=$(TUMBRIK_SDL=classic "$launcher" 2>&1 >/dev/null)
status=$?
if [ "$status" != 1 ] || [ "$(printf '%s\n' "$err" | wc -l)" != 1 ] ||
    ! printf '%s\n' "$err" | grep -q '^Couldn'"'"'t choose the SDL 1\.2 library: TUMBRIK_SDL is "classic"'; then
    echo "launcher_library: FAILED: exit status $status, stderr: $err"
    failed="$failed classic"
fi
[ -z "$failed" ] || { echo "launcher_library: rows that failed:$failed (see $out)"; exit 1; }
echo "launcher_library: the launcher chose the library every row says"
