#!/bin/sh
# Install what is missing, build, and play. The game reads pix/ and sound/
# from the folder it starts in, so it starts here, on the SDL 1.2 that the
# installed launcher would choose (the build's sdl12.sh).
set -eu
cd "$(dirname "$0")"
./deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTUMBRIK_SANITIZE=OFF -DTUMBRIK_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
. build/sdl12.sh
if [ "$sdl" = compat ]; then
    echo "Playing on sdl12-compat from $compat; TUMBRIK_SDL=system ./play.sh plays on the system's SDL 1.2"
elif [ -n "${TUMBRIK_SDL:-}" ]; then
    echo "Playing on the system's SDL 1.2, as TUMBRIK_SDL=system asks; without it ./play.sh plays on sdl12-compat where $compat has it"
else
    echo "Playing on the system's SDL 1.2, as there is no sdl12-compat in $compat (Debian's libsdl1.2-compat puts it there)"
fi
exec build/tumbrik
