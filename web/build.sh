#!/bin/sh
# Build the game for the browser into one static folder (default
# build-web/site): index.html with its style and script, the game's
# script, the WebAssembly and the preloaded pix/ and sound/, the web app's
# manifest and icons, and the service worker that keeps them all for play
# with no network. Uses Debian's emscripten; downloads nothing.
#   web/build.sh [outdir]
set -eu
web=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$web")
out=${1:-$root/build-web/site}
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$root/deps.sh" web ||
    { echo "web/build.sh: could not install Debian's emscripten (./deps.sh web)" >&2; exit 1; }

# Debian's emscripten finds its JavaScript tools (the optimiser's
# acorn and the like) among Debian's node packages.
NODE_PATH=/usr/share/nodejs
export NODE_PATH

# The page's style and script go into the page itself: nothing to wait
# for before the first paint, which the script lays out.
sed -e "\\#^/\\* page.css \\*/\$#{r $web/page.css" -e 'd}' \
    -e "\\#^// page.js\$#{r $web/page.js" -e 'd}' "$web/shell.html" >"$scratch/shell.html"

# The game reads pix/ and sound/ from its working folder; in the page
# that is /tumbrik (web/entry.cpp), where the data is preloaded.
cd "$root"
emcc -std=c++17 -O2 -Wall -Wextra \
    -include web/sdl12.h -Isrc \
    src/main.cpp src/pkfont.cpp src/start_unix.cpp web/entry.cpp \
    --js-library web/library.js \
    --shell-file "$scratch/shell.html" \
    --preload-file pix@/tumbrik/pix --preload-file sound@/tumbrik/sound --use-preload-plugins \
    -sMINIFY_HTML=0 -sENVIRONMENT=web \
    -sEXPORTED_FUNCTIONS=_main,_fileno,_fclose \
    -o "$out/index.html" ||
    { echo "web/build.sh: emcc failed" >&2; exit 1; }
cp web/manifest.webmanifest web/icons/tumbrik-192.png web/icons/tumbrik-512.png \
    web/icons/tumbrik-maskable.png "$out/" ||
    { echo "web/build.sh: couldn't copy the manifest and the icons" >&2; exit 1; }

# The service worker's cache is named by a digest of every other file,
# so that each build has a cache of its own.
files="index.html index.js index.wasm index.data manifest.webmanifest tumbrik-192.png
       tumbrik-512.png tumbrik-maskable.png"
digest=$(cd "$out" && sha256sum $files | sha256sum | cut -c1-16) ||
    { echo "web/build.sh: couldn't take the digest of the site" >&2; exit 1; }
list="'./'"
for f in $files; do list="$list, '$f'"; done
sed -e "s|@CACHE@|tumbrik-$digest|" -e "s|@FILES@|$list|" web/sw.js >"$out/sw.js"
echo "web/build.sh: the site is in $out"
