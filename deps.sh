#!/bin/sh
# Install the Debian packages the game needs that are missing.
#   ./deps.sh play   to build and play
#   ./deps.sh deb    to build the Debian package as well (dist/deb.sh)
#   ./deps.sh web    to build the game for the browser (web/build.sh)
#   ./deps.sh win    to build the game for Windows (win/build.sh)
#   ./deps.sh test   to build and run every test as well
set -eu
mode=${1:-play}
want="g++ cmake make pkg-config libsdl1.2-dev libsdl-mixer1.2-dev"
# The game is built against the classic SDL 1.2 and plays best on
# sdl12-compat (SDL 1.2 on SDL 2), which Debian keeps beside it in a
# folder of its own that ./play.sh and the launcher take.
play="libsdl1.2-compat libsdl2-2.0-0"
deb="build-essential debhelper"   # dpkg-buildpackage needs build-essential
web="emscripten python3"
# mingw-w64 for 64-bit Windows, apt's source tools and autotools for the
# libraries' source packages, NSIS for the installer.
win="g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 cmake make pkg-config
     dpkg-dev autoconf automake libtool nsis zip"
case $mode in
    play) want="$want $play" ;;
    deb) want="$want $deb" ;;
    web) want="$web" ;;
    win) want="$win" ;;
    test) want="$want $play $deb $web $win wine wine64 unzip libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
          libfreetype-dev libpng-dev libvorbis-dev libogg-dev fonts-dejavu-core
          xvfb xauth xdotool imagemagick x11-utils openbox sox valgrind time
          lintian appstream desktop-file-utils man-db groff-base chromium
          weston xwayland openbox xserver-xorg-video-dummy"
        # The browser test runs puppeteer-core under node; a node from
        # elsewhere that brings its own npm is kept.
        command -v npm >/dev/null 2>&1 || want="$want nodejs npm" ;;
    *) echo "usage: $0 [play|deb|web|win|test]" >&2; exit 2 ;;
esac
missing=""
for p in $want; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
