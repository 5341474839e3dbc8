#!/bin/sh
# Build Tumbrik for 64-bit Windows on Debian, with Debian's mingw-w64 and
# Debian's source packages of its libraries, and make what a player
# downloads:
#
#   BUILD/tumbrik-VERSION-win64.zip       the game's folder, unzip and play
#   BUILD/tumbrik-VERSION-setup.exe       the installer (NSIS)
#   BUILD/tumbrik-VERSION-sdl-source.zip  the source of SDL.dll as built,
#                                         which its licence (LGPL) asks to
#                                         be offered beside the game
#
#   win/build.sh [BUILD]    (default build-win)
#
# The libraries are built once into BUILD/deps (win/libs.sh) and reused
# while their versions are unchanged; the game builds in BUILD/game and
# its folder is laid out in BUILD/stage.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-win}
mkdir -p "$build"
build=$(cd "$build" && pwd)
fail() { echo "win/build.sh: $*" >&2; exit 1; }

"$root/deps.sh" win || fail "could not install the tools it needs (./deps.sh win)"
"$here/libs.sh" "$build/deps"

cmake -S "$root" -B "$build/game" -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
    -DTUMBRIK_WIN_PREFIX="$build/deps/prefix" -DCMAKE_BUILD_TYPE=Release \
    >"$build/configure.log" 2>&1 || fail "cmake failed: $(tail -n 20 "$build/configure.log")"
cmake --build "$build/game" -j2 || fail "the game did not build"

version=$(sed -n 's/^project(tumbrik VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")
name=tumbrik-$version
stage=$build/stage/$name
rm -rf "$build/stage"
cmake --install "$build/game" --prefix "$stage" --strip >"$build/install.log" ||
    fail "cmake --install failed: $(tail -n 20 "$build/install.log")"

# ==== The zip ====

rm -f "$build/$name-win64.zip"
(cd "$build/stage" && zip -q -r -X -9 "$build/$name-win64.zip" "$name") || fail "zip failed"

# ==== The installer ====

# The uninstaller removes exactly what was installed: each file, then each
# folder once it is empty, the deepest first.
(
    cd "$stage"
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
) >"$build/stage/uninstall.nsh"
size_kb=$(du -sk "$stage" | cut -f1)
# Windows wants four numbers in a version.
version4=$(echo "$version.0.0.0" | cut -d. -f1-4)
makensis -V2 -NOCD -DVERSION="$version" -DVERSION4="$version4" -DSTAGE="$stage" \
    -DFILES="$build/stage/uninstall.nsh" -DSIZE_KB="$size_kb" \
    -DICON="$root/dist/icons/tumbrik.ico" -DOUTFILE="$build/$name-setup.exe" \
    "$here/tumbrik.nsi" >"$build/makensis.log" 2>&1 ||
    fail "makensis failed: $(tail -n 20 "$build/makensis.log")"

# ==== SDL's source ====

# The Debian source package of SDL 1.2 as fetched, and the script that
# built it, which says how.
rm -f "$build/$name-sdl-source.zip"
(cd "$build/deps/sources" && zip -q -X "$build/$name-sdl-source.zip" libsdl1.2_*) &&
    (cd "$here" && zip -q -X "$build/$name-sdl-source.zip" libs.sh) || fail "zip failed"

for f in "$name-win64.zip" "$name-setup.exe" "$name-sdl-source.zip"; do
    echo "win/build.sh: $build/$f, $(wc -c <"$build/$f") bytes"
done
