#!/bin/bash
# The Windows installer under Wine, as a player or an administrator's
# script uses it: a silent install (/S) puts the game's folder into
# Program Files, a shortcut into the Start menu and an uninstall entry
# with the icon, version and size into the registry; the game starts from
# the shortcut in a private X server, in its own folder, and exits 0 on
# Esc; a silent uninstall then leaves the prefix as it was before.
#
#   installer.sh <setup.exe> <stage folder> <wine prefix> <artefacts folder>
#
# The stage folder is what the installer must install (win/build.sh lays
# it out for the zip and the installer alike).
set -u
[ $# -eq 4 ] || { echo "usage: $0 <setup.exe> <stage folder> <wine prefix> <artefacts folder>" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
stage=$(cd "$2" && pwd)
mkdir -p "$4" && art=$(cd "$4" && pwd)
. "$here/wine.sh"
wine_env "$(cd "$3" && pwd)"
session=wine
# xplay.sh: the X server, screenshots, the title screen, keys, clean-up.
. "$here/../../tests/e2e/xplay.sh"
tag=win_installer
need_tools
rm -f "$art"/*.png

key_path='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tumbrik'
installed="$WINEPREFIX/drive_c/Program Files/Tumbrik"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tumbrik.lnk"
version=$(basename "$stage" | sed 's/^tumbrik-//')
# Every file and folder of the prefix's drive C:.
drive_c() { (cd "$WINEPREFIX/drive_c" && find . | sort); }
# The registry values of the uninstall entry, "NAME TYPE VALUE" a line.
entry() { wine reg query "$key_path" 2>/dev/null | tr -d '\r' | sed -n 's/^    //p'; }
value() { entry | sed -n "s/^$1    REG_[A-Z_]*    //p"; }
mkdir -p "$art/home"
echo 'pcm.!default { type null }' >"$art/home/.asoundrc"
export HOME="$art/home"

step "a silent install"
drive_c >"$art/drive_c-before.txt"
started=$(now_ms)
wine "$setup" /S >"$art/setup.log" 2>&1 || die "the installer exited with status $?"
wineserver -w
echo "$tag: installed in $(( $(now_ms) - started )) ms"

step "the game's folder in Program Files, as staged, with the uninstaller"
[ -d "$installed" ] || die "nothing in $installed"
want=$( (cd "$stage" && find . -type f; echo ./uninstall.exe) | sort)
got=$(cd "$installed" && find . -type f | sort)
[ "$got" = "$want" ] || die "the installed files differ from the staged ones: $(diff <(echo "$want") <(echo "$got"))"
(cd "$stage" && find . -type f) | while read -r f; do
    cmp -s "$stage/$f" "$installed/$f" || die "$f differs from the staged file"
done || exit 1

step "the Start-menu shortcut and the uninstall entry"
[ -f "$shortcut" ] || die "no shortcut $shortcut"
entry >"$art/uninstall-entry.txt"
[ "$(value DisplayName)" = Tumbrik ] || die "DisplayName is '$(value DisplayName)'"
[ "$(value DisplayVersion)" = "$version" ] || die "DisplayVersion is '$(value DisplayVersion)', not $version"
[ "$(value DisplayIcon)" = 'C:\Program Files\Tumbrik\tumbrik.exe,0' ] || die "DisplayIcon is '$(value DisplayIcon)'"
[ "$(value QuietUninstallString)" = '"C:\Program Files\Tumbrik\uninstall.exe" /S' ] ||
    die "QuietUninstallString is '$(value QuietUninstallString)'"
size=$(value EstimatedSize)
[ $((size)) -gt 1000 ] || die "EstimatedSize is '$size' KB"

step "the game started from the shortcut"
start_x
started=$(now_ms)
# start.exe opens the shortcut as Explorer would, in the folder it names,
# through a process of its own that does not wait for the game. Wine's
# traces name the process the shortcut started (+process) and the exit
# status it ends with (+msvcrt: exit).
WINEDEBUG=-all,+process,+msvcrt wine start 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Tumbrik.lnk' \
    >"$art/shortcut.log" 2>&1 || die "start.exe could not open the shortcut (see shortcut.log)"
win=$(timeout 30 xdotool search --sync --limit 1 --name '^Tumbrik$' 2>/dev/null | head -n 1)
[ -n "$win" ] || die "no window named Tumbrik within 30 s"
echo "$tag: a window $(( $(now_ms) - started )) ms after the shortcut was opened"
game_pid=$(xdotool getwindowpid "$win") || die "the window names no process"
timeout 10 xdotool windowfocus --sync "$win" || die "the window would not take the focus"
until_shot 15 title is_title || die "$why"
key Escape
timeout 30 wineserver -w || die "the game was still running 30 s after Esc"
game_pid=""
# The game's main thread, the one that calls exit, from the line that
# created its process: ... tumbrik.exe" pid 0110 tid 0114 ...
thread=$(tr -d '\r' <"$art/shortcut.log" |
    sed -n 's/.*NtCreateUserProcess .*Tumbrik\\\\tumbrik\.exe".* pid [0-9a-f]* tid \([0-9a-f]*\).*/\1/p' | head -n 1)
[ -n "$thread" ] || die "Wine's trace shows no process started for the shortcut (see shortcut.log)"
status=$(sed -n "s/^$thread:trace:msvcrt:exit (\(-*[0-9]*\))/\1/p" "$art/shortcut.log" | head -n 1)
[ "$status" = 0 ] || die "the game exited with status '$status'"
stop_xvfb

step "a silent uninstall leaves the prefix as it was"
started=$(now_ms)
wine 'C:\Program Files\Tumbrik\uninstall.exe' /S >"$art/uninstall.log" 2>&1 ||
    die "the uninstaller exited with status $?"
wineserver -w
echo "$tag: uninstalled in $(( $(now_ms) - started )) ms"
[ ! -e "$installed" ] || die "$installed is still there: $(cd "$installed" && find .)"
[ ! -e "$shortcut" ] || die "the shortcut is still there"
[ -z "$(entry)" ] || die "the uninstall entry is still there"
# The uninstaller ran as a copy of itself under Temp, which Windows
# deletes at the next restart; Wine's restart is wineboot -r.
wineboot -r >"$art/restart.log" 2>&1 || die "wineboot -r failed"
wineserver -w
drive_c >"$art/drive_c-after.txt"
diff "$art/drive_c-before.txt" "$art/drive_c-after.txt" >"$art/drive_c.diff" ||
    die "drive C: differs from before the install: $(cat "$art/drive_c.diff")"
if grep -i -l tumbrik "$WINEPREFIX"/*.reg; then
    die "the registry still names Tumbrik"
fi
echo "$tag: passed"
