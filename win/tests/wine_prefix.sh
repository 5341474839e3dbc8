#!/bin/sh
# A fresh Wine prefix for the Windows tests, made anew on every run so that
# no earlier run's install is found in it. Wine keeps its home and its
# caches beside it; no display is needed.
#   wine_prefix.sh PREFIX
set -eu
[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
. "$(dirname "$0")/wine.sh"
command -v wineboot >/dev/null 2>&1 || { echo "wine_prefix: wine is missing (./deps.sh test installs it)" >&2; exit 1; }
mkdir -p "$(dirname "$1")"
prefix=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
WINEPREFIX=$prefix wineserver -k 2>/dev/null || :
rm -rf "$prefix" "$prefix.home"
mkdir -p "$prefix.home"
wine_env "$prefix"
started=$(date +%s)
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$prefix.home" XDG_CACHE_HOME="$prefix.home/.cache" \
    wineboot --init >"$prefix.log" 2>&1 ||
    { cat "$prefix.log" >&2; echo "wine_prefix: wineboot failed" >&2; exit 1; }
wineserver -w
[ -f "$prefix/system.reg" ] && [ -d "$prefix/drive_c/windows/system32" ] ||
    { cat "$prefix.log" >&2; echo "wine_prefix: wineboot made no prefix in $prefix" >&2; exit 1; }
echo "wine_prefix: $prefix made in $(( $(date +%s) - started )) s"
