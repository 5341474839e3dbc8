#!/bin/bash
# Which SDL 1.2 the packaged game runs on, started through the launcher
# of the package that deb_check.sh unpacked: sdl12-compat where its
# private folder has it (Debian 12 with libsdl1.2-compat), the system's
# SDL 1.2 where it has not, or when the player sets TUMBRIK_SDL=system.
# Each row starts the game in a private X server and a private mount
# namespace (private_folder.sh) in which the folder holds sdl12-compat
# as Debian ships it (unpacked by tests/compat/fetch.sh) or nothing; the
# title screen must be drawn, the game must have loaded the row's library
# (its /proc/PID/maps), and Esc must end it with status 0. A TUMBRIK_SDL
# of another value must stop the launcher with one line.
#
#   launcher_library.sh <repository root> <unpacked package root> <sdl12-compat folder> <scratch folder>
#
# The sdl12-compat folder is fetch.sh's: its lib/ holds libSDL-1.2.so.0.
# Exit status 77 (skipped) where no private mount namespace can be made.
set -u
[ $# -eq 4 ] ||
    { echo "usage: $0 <repository root> <unpacked package root> <sdl12-compat folder> <scratch folder>" >&2; exit 2; }
src=$(cd "$1" && pwd)
unpacked=$(cd "$2" && pwd)
fetched=$(cd "$3/lib" && pwd)
mkdir -p "$4" && out=$(cd "$4" && pwd)
here=$src/tests/package
launcher=$unpacked/usr/games/tumbrik
[ -x "$launcher" ] || { echo "$0: no launcher $launcher (the test deb_package unpacks it)" >&2; exit 1; }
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

# name             folder  TUMBRIK_SDL  the game runs on
rows='
compat             there   -            compat
compat_system      there   system       real
no_compat          absent  -            real
no_compat_system   absent  system       real
'

# The row's start: the launcher in the namespace, its folder as the row says.
cat >"$out/start.sh" <<EOF
#!/bin/sh
exec "$here/private_folder.sh" "\$FOLDER" "$private" "$fetched" "$out/layer" "$launcher"
EOF
chmod +x "$out/start.sh"

# One row, in a subshell of its own that ends its processes.
run_row() {
    local name=$1 folder=$2 choice=$3 library=$4 loaded
    art=$out/$name
    mkdir -p "$art" && rm -f "$art"/*.png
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
}

failed=""
while read -r name folder choice library; do
    [ -n "$name" ] || continue
    (run_row "$name" "$folder" "$choice" "$library") || failed="$failed $name"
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
