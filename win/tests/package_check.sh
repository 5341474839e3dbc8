#!/bin/sh
# What win/build.sh made, read without running it: the sizes of the zip and
# the installer against their budgets, the zip's folder, and the Windows
# program's PE file (objdump -p): a 64-bit GUI program that imports no DLL
# but Windows' own and the SDL.dll beside it, with the icon of
# dist/icons/tumbrik.ico and its version as resources; the installer's
# version; and the SDL source bundle that the LGPL asks for, complete.
#   package_check.sh <windows build folder> <repository root> <version>
set -eu
[ $# -eq 3 ] || { echo "usage: $0 <windows build folder> <repository root> <version>" >&2; exit 2; }
build=$1
root=$2
version=$3
fail() { echo "win_package: $*" >&2; exit 1; }
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null 2>&1 || fail "$objdump is missing (./deps.sh test installs it)"
name=tumbrik-$version
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# ==== Sizes ====

for f in "$name-win64.zip" "$name-setup.exe"; do
    [ -f "$build/$f" ] || fail "no $f in $build"
    size=$(wc -c <"$build/$f")
    [ "$size" -le 4000000 ] || fail "$f is $size bytes, over the 4 MB budget"
    echo "win_package: $f is $size bytes (at most 4000000)"
done

# ==== The zip ====

unzip -q "$build/$name-win64.zip" -d "$scratch" || fail "unzip could not unpack $name-win64.zip"
[ "$(ls "$scratch")" = "$name" ] || fail "the zip holds $(ls "$scratch"), not the one folder $name"
game=$scratch/$name
for f in tumbrik.exe SDL.dll README.txt licences/Tumbrik.txt licences/SDL-COPYING.txt \
    licences/SDL_mixer-COPYING.txt licences/libogg-COPYING.txt licences/libvorbis-COPYING.txt; do
    [ -s "$game/$f" ] || fail "the zip has no $f"
done
for f in "$root"/pix/* "$root"/sound/*; do
    rel=${f#"$root"/}
    cmp -s "$f" "$game/$rel" || fail "the zip's $rel is not the game's own"
done
grep -q "Tumbrik $version" "$game/README.txt" || fail "README.txt does not name Tumbrik $version"

# ==== The program's PE file ====

"$objdump" -p "$game/tumbrik.exe" >"$scratch/pe.txt" || fail "objdump could not read tumbrik.exe"
grep -q '^Magic.*(PE32+)' "$scratch/pe.txt" || fail "tumbrik.exe is not a 64-bit (PE32+) program"
grep -q '^Subsystem.*(Windows GUI)' "$scratch/pe.txt" || fail "tumbrik.exe is not a GUI program"

# Each DLL named in an import table of $1 is Windows' own or one in the zip.
imports_only() {
    "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | while read -r dll; do
        case $(echo "$dll" | tr 'A-Z' 'a-z') in
        kernel32.dll | user32.dll | gdi32.dll | winmm.dll | advapi32.dll | msvcrt.dll) ;;
        *) [ -f "$game/$dll" ] || { echo "$dll"; return 1; } ;;
        esac
    done
}
dll=$(imports_only "$game/tumbrik.exe") || fail "tumbrik.exe imports $dll, neither Windows' nor in the zip"
grep -q 'DLL Name: SDL.dll' "$scratch/pe.txt" || fail "tumbrik.exe does not import SDL.dll"
dll=$(imports_only "$game/SDL.dll") || fail "SDL.dll imports $dll, neither Windows' nor in the zip"

# The icon: the group SDL_APP (the name SDL gives its window class) and one
# icon resource for each image of dist/icons/tumbrik.ico, of its size in
# the file's directory (resource type 3 is an icon, 14 a group, 16 the
# version).
sed -n '/The .rsrc Resource Directory section/,$p' "$scratch/pe.txt" >"$scratch/rsrc.txt"
grep -q 'name: .*SDL_APP' "$scratch/rsrc.txt" || fail "tumbrik.exe has no icon group SDL_APP"
for type in 0x000003 0x00000e 0x000010; do
    grep -q "^[0-9a-f]*   Entry: ID: $type," "$scratch/rsrc.txt" || fail "tumbrik.exe has no resource of type $type"
done
ico=$root/dist/icons/tumbrik.ico
count=$(od -An -tu2 -j4 -N2 "$ico" | tr -d ' ')
want=""
i=0
while [ $i -lt "$count" ]; do
    want="$want $(od -An -tu4 -j$((6 + 16 * i + 8)) -N4 "$ico" | tr -d ' ')"
    i=$((i + 1))
done
# The leaves under the icon type (3), in order; each type's entry stands
# at the top level of the directory, three spaces in.
got=$(awk '/^[0-9a-f]+   Entry: ID: 0x000003,/ { on = 1; next }
           /^[0-9a-f]+   Entry:/ { on = 0 }
           on && /Leaf:/' "$scratch/rsrc.txt" |
    sed 's/.*Size: 0x\([0-9a-f]*\),.*/\1/' | while read -r h; do printf ' %d' "0x$h"; done)
[ "$got" = "$want" ] || fail "the icon images are of$got bytes, tumbrik.ico's of$want"

# The version, as UTF-16 strings in the version resource.
strings -el -n 3 "$game/tumbrik.exe" >"$scratch/strings.txt"
for pair in "ProductName Tumbrik" "ProductVersion $version" "FileVersion $version"; do
    grep -A1 -x "${pair%% *}" "$scratch/strings.txt" | grep -q -x "${pair#* }" ||
        fail "tumbrik.exe's version resource has no ${pair%% *} ${pair#* }"
done
grep -A1 -x LegalCopyright "$scratch/strings.txt" | grep -q 'zlib licence$' ||
    fail "tumbrik.exe's copyright line does not name the zlib licence"

# ==== The installer ====

"$objdump" -p "$build/$name-setup.exe" | grep -q '^Subsystem.*(Windows GUI)' ||
    fail "$name-setup.exe is not a Windows GUI program"
strings -el -n 3 "$build/$name-setup.exe" | grep -A1 -x ProductVersion | grep -q -x "$version" ||
    fail "$name-setup.exe's version resource is not $version"

# ==== SDL's source ====

mkdir "$scratch/source"
unzip -q "$build/$name-sdl-source.zip" -d "$scratch/source" || fail "unzip could not unpack $name-sdl-source.zip"
dsc=$(ls "$scratch"/source/libsdl1.2_*.dsc 2>/dev/null) || fail "the SDL source bundle has no .dsc"
[ -f "$scratch/source/libs.sh" ] || fail "the SDL source bundle lacks the script that built it"
(cd "$scratch/source" && dpkg-source -x "$dsc" sdl >/dev/null 2>&1) ||
    fail "dpkg-source could not unpack $(basename "$dsc"): the bundle is not complete"
echo "win_package: passed"
