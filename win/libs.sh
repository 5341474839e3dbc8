#!/bin/sh
# The libraries the Windows build needs, cross-built with Debian's
# mingw-w64 from Debian's own source packages into a cache folder:
#
#   SDL 1.2      libsdl1.2     SDL.dll (LGPL-2.1), and SDL's entry wrapper
#                              libSDLmain.a (public domain)
#   SDL_mixer    sdl-mixer1.2  static, WAV and Ogg Vorbis only (zlib)
#   Ogg Vorbis   libogg, libvorbis  static (BSD)
#
#   win/libs.sh CACHE
#
# CACHE/prefix then holds the headers, libraries and pkg-config files, and
# in share/licences the licence of each; CACHE/sources the source packages
# as fetched (the SDL source bundle beside the zip is made from them).
# A later run reuses the build while the packages' versions and this
# script are unchanged.
#
# The packages come from the machine's own apt sources, read through a
# private apt configuration in CACHE/apt that turns each of their entries
# into a source (deb-src) entry; nothing on the machine is changed.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 CACHE" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
cache=$(cd "$1" && pwd)
host=x86_64-w64-mingw32
packages="libogg libvorbis libsdl1.2 sdl-mixer1.2"
prefix=$cache/prefix
fail() { echo "win/libs.sh: $*" >&2; exit 1; }

for tool in $host-gcc autoreconf make dpkg-source apt-get apt-config; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (./deps.sh win installs it)"
done

# ==== Debian's source packages ====

# The machine's apt entries of type deb, as deb-src entries: the deb822
# stanzas of sources.list.d/*.sources and the one-line entries of
# sources.list and sources.list.d/*.list, where apt's own configuration
# puts those.
source_entries() {
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
    for f in "$parts"/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb([ \t\n]|$)/ {
                 if ($0 ~ /(^|\n)Enabled: *no/) next
                 sub(/Types:[^\n]*/, "Types: deb-src"); print
             }' "$f" >>"$apt/etc/sources.list.d/machine.sources"
    done
    for f in "$list" "$parts"/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$f" >>"$apt/etc/sources.list"
    done
}

apt=$cache/apt
rm -rf "$apt/etc"
mkdir -p "$apt/etc/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
: >"$apt/etc/sources.list"
source_entries
[ -s "$apt/etc/sources.list" ] || [ -s "$apt/etc/sources.list.d/machine.sources" ] ||
    fail "the machine's apt configuration has no entries to derive source entries from"
# As root, apt would hand the downloads to its user _apt, who may not
# reach the cache folder.
apt_private() {
    "$@" -o Dir::Etc::SourceList="$apt/etc/sources.list" \
        -o Dir::Etc::SourceParts="$apt/etc/sources.list.d" \
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" \
        -o APT::Sandbox::User="$(id -un)"
}

# The versions wanted: the source packages apt would fetch now, and this
# script, whose options make the build.
if apt_private apt-get update -qq >"$cache/apt-update.log" 2>&1; then
    apt_private apt-get source --print-uris $packages >"$cache/uris" 2>"$cache/apt-source.log" ||
        fail "apt-get source can't find the packages: $(cat "$cache/apt-source.log")"
    want="$(sed -n "s/^'[^']*' \([^ ]*\.dsc\) .*/\1/p" "$cache/uris" | sort | tr '\n' ' ')"
    want="$want$(sha256sum <"$here/libs.sh" | cut -c1-16)"
elif [ -f "$prefix/versions" ]; then
    echo "win/libs.sh: apt-get update failed (see $cache/apt-update.log); keeping the libraries built before"
    exit 0
else
    fail "apt-get update failed: $(tail -n 5 "$cache/apt-update.log")"
fi
if [ -f "$prefix/versions" ] && [ "$(cat "$prefix/versions")" = "$want" ]; then
    echo "win/libs.sh: reusing $prefix ($want)"
    exit 0
fi

echo "win/libs.sh: fetching $packages"
licences=$prefix/share/licences
rm -rf "$cache/sources" "$cache/build" "$prefix"
mkdir -p "$cache/sources" "$cache/build" "$licences"
(cd "$cache/sources" && apt_private apt-get source --download-only -qq $packages) \
    >"$cache/fetch.log" 2>&1 || fail "apt-get source failed: $(grep -v NOTICE "$cache/fetch.log" | tail -n 5)"

# Unpack package $1 (its patches applied, as dpkg-source does) into
# CACHE/build, and go there.
unpack() {
    dsc=$(ls "$cache/sources/$1"_*.dsc)
    dpkg-source -x "$dsc" "$cache/build/$1" >"$cache/build/$1.log" 2>&1 ||
        fail "dpkg-source could not unpack $dsc: $(tail -n 5 "$cache/build/$1.log")"
    cd "$cache/build/$1"
}

# Run a build step of package $1, its output in CACHE/build/$1.log.
run() {
    pkg=$1
    shift
    "$@" >>"$cache/build/$pkg.log" 2>&1 || fail "$pkg: '$*' failed: $(tail -n 20 "$cache/build/$pkg.log")"
}

export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
unset PKG_CONFIG_PATH
export CFLAGS="-O2"
export CPPFLAGS="-I$prefix/include"
export LDFLAGS="-L$prefix/lib"
configure_host() { ./configure --host="$host" --prefix="$prefix" "$@"; }

# ==== The libraries ====

started=$(date +%s)
# SDL and SDL_mixer keep old copies of libtool's macros in acinclude/;
# the system's come first, as in Debian's build of SDL.
aclocal="aclocal --force --install -I $(aclocal --print-ac-dir) -I acinclude"

unpack libogg
run libogg autoreconf -fi
run libogg configure_host --disable-shared --enable-static
run libogg make -j2 -C src install
run libogg make -C include install
run libogg make install-pkgconfigDATA
cp COPYING "$licences/libogg-COPYING.txt"

unpack libvorbis
run libvorbis autoreconf -i -f -I m4
run libvorbis configure_host --disable-shared --enable-static --disable-docs --disable-examples
run libvorbis make -j2 -C lib install
run libvorbis make -C include install
run libvorbis make install-pkgconfigDATA
cp COPYING "$licences/libvorbis-COPYING.txt"

# SDL as a DLL, so that a player can put another build of it in its place
# (the LGPL's condition for handing it on). Only what the game uses: the
# windib video driver, the waveout audio driver and the joystick through
# Windows' multimedia joystick API (gamepads), besides the dummy and disk
# drivers; its entry wrapper leaves stdout and stderr where they are.
unpack libsdl1.2
run libsdl1.2 env AUTOHEADER=true ACLOCAL="$aclocal" LIBTOOLIZE="libtoolize -fi" autoreconf -fi
run libsdl1.2 configure_host --enable-shared --disable-static --disable-rpath \
    --disable-stdio-redirect --disable-directx --disable-cdrom \
    --disable-video-opengl --disable-assembly
# libtool would name the DLL libSDL-1-2-0.dll; Windows programs and every
# other build of SDL 1.2 call it SDL.dll, so it is linked without a version
# in its name and its import library made anew for that name.
run libsdl1.2 make -j2 \
    LT_LDFLAGS="-no-undefined -rpath $prefix/lib -avoid-version -Wl,--output-def,$PWD/SDL.def"
run libsdl1.2 make install-bin install-hdrs install-lib install-data
mv "$prefix/bin/libSDL.dll" "$prefix/bin/SDL.dll"
run libsdl1.2 $host-dlltool --dllname SDL.dll --input-def SDL.def --output-lib "$prefix/lib/libSDL.dll.a"
cp COPYING "$licences/SDL-COPYING.txt"

# SDL_mixer's configure links its Ogg test against the static libraries,
# which need libvorbis and libogg named too; its version resource belongs
# to a DLL, not to this static library.
unpack sdl-mixer1.2
run sdl-mixer1.2 env ACLOCAL="$aclocal" AUTOMAKE="automake --foreign" autoreconf -fi
run sdl-mixer1.2 configure_host --disable-shared --enable-static --disable-dependency-tracking \
    --with-sdl-prefix="$prefix" --disable-sdltest --disable-smpegtest \
    --enable-music-wave --enable-music-ogg --disable-music-ogg-shared \
    --disable-music-cmd --disable-music-mod --disable-music-midi --disable-music-mp3 \
    --disable-music-flac LIBS="-lvorbis -logg"
run sdl-mixer1.2 make -j2 install-hdrs install-lib VERSION_OBJECTS=
# Linked statically, it brings Ogg Vorbis along; pkg-config --static then
# names them for the game's link.
sed -i 's/^Requires:.*/&\nRequires.private: vorbisfile/' "$prefix/lib/pkgconfig/SDL_mixer.pc"
cp COPYING "$licences/SDL_mixer-COPYING.txt"

# SDL.dll goes to players as it is; its debugging symbols stay here.
$host-strip --strip-unneeded "$prefix/bin/SDL.dll"
# What the exe holds besides: the runtimes of mingw-w64 and of GCC.
cp /usr/share/doc/mingw-w64-common/copyright "$licences/mingw-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licences/GCC-runtime.txt"

echo "$want" >"$prefix/versions"
echo "win/libs.sh: built $packages in $(( $(date +%s) - started )) s into $prefix"
