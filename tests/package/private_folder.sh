#!/bin/sh
# Run a command in a private mount namespace in which sdl12-compat's
# private folder (Debian's /usr/lib/<triplet>/sdl12-compat, from
# libsdl1.2-compat) holds the sdl12-compat of another folder, or holds no
# library at all, whatever this machine has. Nothing outside the
# namespace changes: a folder the machine lacks is made in a scratch
# layer over its parent that only the namespace sees.
#
#   private_folder.sh there|absent <private folder> <sdl12-compat folder> <scratch folder> <command> [argument...]
#
# It runs as root, or else in a user namespace of its own; the command
# keeps the process of this script.
set -eu
[ $# -ge 5 ] || { echo "usage: $0 there|absent <private folder> <sdl12-compat folder> <scratch folder> <command> [argument...]" >&2; exit 2; }
if [ "${PRIVATE_FOLDER_INSIDE:-}" != 1 ]; then
    userns=--map-root-user
    [ "$(id -u)" -ne 0 ] || userns=
    PRIVATE_FOLDER_INSIDE=1 exec unshare $userns --mount --propagation private "$0" "$@"
fi
unset PRIVATE_FOLDER_INSIDE
want=$1 private=$2 compat=$3 scratch=$4
shift 4
case $want in
there)
    if [ ! -d "$private" ]; then
        parent=$(dirname "$private")
        mount -t tmpfs tmpfs "$scratch"
        mkdir "$scratch/upper" "$scratch/work"
        mount -t overlay overlay \
            -o "lowerdir=$parent,upperdir=$scratch/upper,workdir=$scratch/work" "$parent"
        mkdir "$private"
    fi
    mount --bind "$compat" "$private" ;;
absent)
    if [ -d "$private" ]; then
        mount -t tmpfs tmpfs "$private"
    fi ;;
*) echo "$0: $want is neither there nor absent" >&2; exit 2 ;;
esac
exec "$@"
