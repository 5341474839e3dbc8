# shellcheck shell=bash disable=SC2034,SC2154
# (variables pass both ways between this file and the script that sources it)
#
# Sourced by play_through.sh and screenshots.sh: a private X server, the
# real game in it, keys typed into its window, and its screenshots read
# back as colours, as boards of cells and as piece shapes.
#
# The caller sets `bin` (the game, an absolute path), `root` (the
# repository, the game's working folder), `art` (a folder for the
# screenshots and logs) and `session`, then calls start_x, start_game and
# find_window.
#
# session x11: the game is a client of the X server.
# session wayland: the game is a client of a Weston compositor that runs
# as a window of the X server, and has no DISPLAY; keys go into Weston's
# window and the screenshots are of it (start_weston).
# session xwayland: the game is an X client of the XWayland that Weston
# started (start_weston with --xwayland), and has no WAYLAND_DISPLAY.
# session wine: `bin` is the Windows game, tumbrik.exe, run by Wine on the
# prefix WINEPREFIX names (win/tests/wine.sh); `root` is its folder.
#
# x_screen is the X server's screen (1024x768x24 unless the caller sets
# it), and scale the whole factor the game's window is expected to be
# scaled by (1 unless the caller sets it): its screenshots must then be
# its 580 x 400 frame scaled by point sampling, and are read as that frame.
session=${session:-x11}
x_screen=${x_screen:-1024x768x24}
scale=${scale:-1}

# shellcheck source=../sdllib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../sdllib.sh"
# shellcheck source=../procs.sh
. "$(dirname "${BASH_SOURCE[0]}")/../procs.sh"

# ==== Tools ====

# shellcheck source=../im6.sh
. "$(dirname "${BASH_SOURCE[0]}")/../im6.sh"

need_tools() {
    local t missing=""
    for t in Xvfb xdotool xwininfo import "$IM" "$CMP" sox timeout \
        $([ "$session" = wayland ] && echo weston) $([ "$session" = wine ] && echo wine wineserver); do
        command -v "$t" >/dev/null 2>&1 || missing="$missing $t"
    done
    [ -z "$missing" ] || die "missing tools:$missing (./deps.sh test installs them)"
    [ "$session" != wine ] || [ -n "${WINEPREFIX:-}" ] || die "WINEPREFIX names no Wine prefix"
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# ==== Failure and clean-up ====

# Every failure names the step it happened in, shows what the game said
# and leaves the screenshots where they were taken.
tag=$(basename "$0" .sh)
step_name="start-up"
step() {
    step_name=$1
    echo "$tag: $1"
}

die() {
    echo "$tag: FAILED in step '$step_name': $*" >&2
    if [ -s "$art/game.stderr" ]; then
        echo "$tag: --- the game's stderr ---" >&2
        cat "$art/game.stderr" >&2
    fi
    echo "$tag: screenshots and logs are in $art" >&2
    exit 1
}

game_pid=""
weston_pid=""
wl_runtime=""
wm_pid=""

# Whatever happens, neither the game, its window manager nor the X server
# outlives the script.
cleanup() {
    [ -n "$game_pid" ] && stop_process "$game_pid" 5
    [ "$session" = wine ] && wineserver -k 2>/dev/null
    [ -n "$weston_pid" ] && stop_process "$weston_pid" 5
    [ -n "$wm_pid" ] && stop_process "$wm_pid" 5
    stop_xvfb
    [ -n "$wl_runtime" ] && rm -rf "$wl_runtime"
}
trap cleanup EXIT
trap 'exit 2' HUP INT TERM

# ==== The X server and the game ====

# The X server, with room for Weston's window, or the test fails.
start_x() {
    start_xvfb "$art" "$x_screen" || die "Xvfb did not start"
}

# start_wm [OPTIONS]: the window manager openbox on the X server, with
# its settings and cache in the artefacts folder and any options of its
# own, ready once it names its check window on the root window. An
# openbox that could not open a display just started is started again, up
# to three times.
start_wm() {
    local end tries=0
    mkdir -p "$art/wm" || die "no folder for openbox in $art"
    while :; do
        HOME=$art/wm XDG_CONFIG_HOME=$art/wm XDG_CACHE_HOME=$art/wm openbox --sm-disable "$@" \
            >"$art/openbox.log" 2>&1 &
        wm_pid=$!
        end=$(( $(now_ms) + 15000 ))
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
            kill -0 "$wm_pid" 2>/dev/null || break
            [ "$(now_ms)" -lt "$end" ] || die "openbox was not ready within 15 s"
            sleep 0.05
        done
        kill -0 "$wm_pid" 2>/dev/null && return 0
        wm_pid=""
        tries=$((tries + 1))
        [ $tries -lt 3 ] || die "openbox stopped (see openbox.log)"
        sleep 0.2
    done
}

# Weston in a window of the X server. Without arguments, one output of
# the game's size in its kiosk shell, which shows its one client over the
# whole output: Weston's window then shows the game's frame pixel for
# pixel (the pixman renderer copies without scaling). Arguments are Weston
# options in place of those of the shell, the output and the config. Its
# socket has a name of its own in a private runtime folder. Sets
# wl_socket, wl_runtime and weston_win, and xw_display when it started
# XWayland.
start_weston() {
    local end
    [ $# -gt 0 ] || set -- --no-config --idle-time=0 --shell=kiosk-shell.so --width=580 --height=400
    wl_runtime=$(mktemp -d) && chmod 700 "$wl_runtime" || die "no runtime folder for Weston"
    wl_socket=tumbrik-e2e-$$
    XDG_RUNTIME_DIR=$wl_runtime weston --backend=x11-backend.so --use-pixman "$@" \
        --socket="$wl_socket" >"$art/weston.log" 2>&1 &
    weston_pid=$!
    end=$(( $(now_ms) + 15000 ))
    weston_win=""
    until [ -S "$wl_runtime/$wl_socket" ] && [ -n "$weston_win" ]; do
        kill -0 "$weston_pid" 2>/dev/null || { weston_pid=""; die "Weston stopped (see weston.log)"; }
        [ "$(now_ms)" -lt "$end" ] || die "Weston showed no window and no socket within 15 s"
        sleep 0.05
        weston_win=$(xdotool search --classname '^weston' 2>/dev/null | head -n 1)
    done
    xw_display=$(sed -n 's/.*xserver listening on display \(:[0-9][0-9]*\).*/\1/p' "$art/weston.log")
}

# The game from the repository root, its sound going to a file, on the
# session's display, with the caller's game_env (VAR=value words) if it
# sets any. Leaks are another test's business; any other
# sanitizer report fails this one. The caches that SDL 2's OpenGL renderer
# keeps (sdl12-compat) go into the artefacts folder, not the user's home.
start_game() {
    local run display_env=(-u WAYLAND_DISPLAY)
    [ "$session" = wayland ] &&
        display_env=(-u DISPLAY WAYLAND_DISPLAY="$wl_socket" XDG_RUNTIME_DIR="$wl_runtime")
    [ "$session" = xwayland ] && display_env=(-u WAYLAND_DISPLAY DISPLAY="$xw_display")
    run=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$art/audio.raw" SDL_DISKAUDIODELAY=46 "$bin")
    if [ "$session" = wine ]; then
        wine_sound
        display_env+=(-u SDL_AUDIODRIVER)
        run=(HOME="$art/home" WINEDEBUG=-all,+loaddll wine "$bin")
    fi
    rm -f "$art/audio.raw"
    mkdir -p "$art/cache" || die "no cache folder in $art"
    (
        cd "$root" || exit 1
        exec env -u SDL_VIDEODRIVER "${display_env[@]}" XDG_CACHE_HOME="$art/cache" \
            ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
            UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1" \
            "${game_env[@]}" "${run[@]}"
    ) >"$art/game.stdout" 2>"$art/game.stderr" &
    game_pid=$!
}

# Under Wine the game plays through Wine's own sound, which goes to ALSA's
# default device; in the home the game gets, that device writes what it
# is given to audio.raw as the disk driver does on Linux: 16-bit stereo at
# 44100 Hz.
wine_sound() {
    mkdir -p "$art/home" || die "no home folder in $art"
    cat >"$art/home/.asoundrc" <<EOF || die "couldn't write $art/home/.asoundrc"
pcm.!default {
    type plug
    slave { pcm "tofile"; format S16_LE; rate 44100; channels 2 }
}
pcm.tofile {
    type file
    slave.pcm "null"
    file "$art/audio.raw"
    format "raw"
}
EOF
}

# Stop with the game's own exit status if it is gone.
expect_alive() {
    kill -0 "$game_pid" 2>/dev/null && return 0
    wait "$game_pid"
    status=$?
    game_pid=""
    die "the game exited by itself (status $status)"
}

# Wait up to $1 seconds for the game to end; its status in $status.
wait_exit() {
    local end
    end=$(( $(now_ms) + $1 * 1000 ))
    while kill -0 "$game_pid" 2>/dev/null; do
        [ "$(now_ms)" -lt "$end" ] || return 1
        sleep 0.05
    done
    wait "$game_pid"
    status=$?
    game_pid=""
    return 0
}

# The game's window, by its name, printed once it is there; false when
# the game ended or 30 s passed first. An X server that has just started
# resets itself whenever its last client leaves, and a search that falls
# into such a reset (while the game opens and closes its first
# connections) fails at once: it is made again.
search_window() {
    local end found
    end=$(( $(now_ms) + 30000 ))
    while [ "$(now_ms)" -lt "$end" ]; do
        found=$(timeout $(( (end - $(now_ms)) / 1000 + 1 )) \
            xdotool search --sync --limit 1 --name '^Tumbrik$' 2>/dev/null | head -n 1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        kill -0 "$game_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The game's window: `win`, 580 x 400 times the scale and with the
# keyboard's focus, on the game's own library. A loaded machine now and then resets a new X
# connection; the game then stops at once saying the display does not
# answer. Start it again then, up to three times; any other early end
# fails the test.
find_window() {
    local size tries=1
    if [ "$session" = wayland ]; then
        find_wayland_window
        return
    fi
    while :; do
        win=$(search_window) && break
        if [ "$tries" -lt 3 ] && ! kill -0 "$game_pid" 2>/dev/null &&
            grep -q "does not answer" "$art/game.stderr"; then
            wait "$game_pid"
            tries=$((tries + 1))
            start_game
            continue
        fi
        expect_alive
        die "no window named Tumbrik within 30 s"
    done
    size=$(xwininfo -id "$win" | awk '/ Width:/ { w = $2 } / Height:/ { h = $2 } END { print w "x" h }')
    [ "$size" = "$((580 * scale))x$((400 * scale))" ] ||
        die "the window is $size, not $((580 * scale))x$((400 * scale))"
    timeout 10 xdotool windowfocus --sync "$win" || die "the window would not take the focus"
    if [ "$session" = wine ]; then
        expect_sdl_dll || die "the game runs on the wrong SDL.dll"
    else
        expect_sdl "$(sdl_in_maps "$game_pid")" || die "the game runs on the wrong libSDL-1.2"
    fi
}

# Under Wine the game must run on the SDL.dll beside it, as a Windows DLL
# (native), not on one Wine brings: Wine's loader names every DLL it loads
# on the game's stderr, the Unix path /a/b as Z:\\a\\b.
expect_sdl_dll() {
    local want
    want="Z:$(printf '%s' "$root/SDL.dll" | sed 's|/|\\\\|g')"
    if ! grep -F "Loaded L\"$want\" at " "$art/game.stderr" | grep -q ': native$'; then
        echo "FAIL: Wine did not load $root/SDL.dll as a native DLL; of SDL it loaded:"
        grep 'loaddll.*SDL' "$art/game.stderr"
        return 1
    fi
    echo "SDL.dll loaded: $root/SDL.dll (native), as meant"
}

# On Wayland, Weston's window is the game's once the game's grey shows in
# it. Weston gives the keyboard to the game on a click; it is made at the
# right edge, where the pointer Weston draws stays out of every check.
find_wayland_window() {
    local end
    win=$weston_win
    end=$(( $(now_ms) + 30000 ))
    until [ "$(import -window "$win" -crop 1x1+2+2 -depth 8 -format '%[hex:p{0,0}]' info: 2>/dev/null | cut -c1-6)" = AAAAAA ]; do
        expect_alive
        [ "$(now_ms)" -lt "$end" ] || die "the game showed nothing in Weston within 30 s"
        sleep 0.1
    done
    timeout 10 xdotool windowfocus --sync "$win" || die "Weston's window would not take the focus"
    xdotool mousemove --window "$win" 577 200 click 1 || die "xdotool could not click into Weston"
    expect_sdl "$(sdl_in_maps "$game_pid")" || die "the game runs on the wrong libSDL-1.2"
}

# ==== Keys ====

key() { xdotool key "$@" || die "xdotool could not type $*"; }

# Hold a key for $2 seconds.
hold() {
    xdotool keydown "$1" || die "xdotool could not press $1"
    sleep "$2"
    xdotool keyup "$1" || die "xdotool could not release $1"
}

# ==== Screenshots ====

# shot NAME: the window into $art as NNN-NAME.png, its path in $SHOT.
# A scaled window's screenshot stays beside it as NNN-NAME.scaled.png.
shot_no=0
shot() {
    shot_no=$((shot_no + 1))
    SHOT=$(printf '%s/%03d-%s.png' "$art" "$shot_no" "$1")
    import -window "$win" "$SHOT" 2>>"$art/import.log" ||
        import -window "$win" "$SHOT" 2>>"$art/import.log" ||
        { expect_alive; die "import could not take a screenshot"; }
    [ "$scale" = 1 ] || unscale
}

# The frame in $SHOT's scaled screenshot: every square of scale x scale
# pixels one colour, which makes the screenshot the frame scaled by point
# sampling (ImageMagick's -sample both ways gives it back unchanged). One
# ImageMagick run, so that a shot is not much slower than unscaled ones.
unscale() {
    local big=${SHOT%.png}.scaled.png
    mv "$SHOT" "$big"
    [ "$("$IM" "$big" \( +clone -sample 580x400! -write "$SHOT" \
        -sample "$((580 * scale))x$((400 * scale))!" \) \
        -compose difference -composite -format '%[fx:maxima]' info:)" = 0 ] ||
        die "$big is not a 580x400 frame scaled $scale times by point sampling"
}

# until_shot SECONDS NAME PREDICATE [ARGS]: take screenshots until
# PREDICATE [ARGS] holds for $SHOT, for at most SECONDS. On a timeout it
# returns 1, the last screenshot in $SHOT and the predicate's $why. The
# screenshots are the window's, or those of the function $shooter names.
until_shot() {
    local end name
    end=$(( $(now_ms) + $1 * 1000 ))
    name=$2
    shift 2
    while :; do
        expect_alive
        "${shooter:-shot}" "$name"
        why=""
        "$@" && return 0
        [ "$(now_ms)" -lt "$end" ] || return 1
        sleep 0.05
    done
}

# ==== Reading pixels ====

# pixel FILE X Y: the colour as RRGGBB.
pixel() {
    "$IM" "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

# hist FILE GEOM: "COUNT RRGGBB" for each colour in the region WxH+X+Y.
hist() {
    "$IM" "$1" -crop "$2" +repage -depth 8 -format %c histogram:info:- |
        awk '{ sub(":", "", $1); sub("#", "", $3); print $1, substr($3, 1, 6) }'
}

# count FILE GEOM RRGGBB...: pixels of the region in any of the colours.
# others FILE GEOM RRGGBB...: pixels of the region in none of them.
count() {
    local f=$1 g=$2
    shift 2
    hist "$f" "$g" | awk -v want=" $* " 'index(want, " " $2 " ") { n += $1 } END { print n + 0 }'
}
others() {
    local f=$1 g=$2
    shift 2
    hist "$f" "$g" | awk -v want=" $* " '!index(want, " " $2 " ") { n += $1 } END { print n + 0 }'
}

# differ A GEOM_A B GEOM_B: how many pixels of two equal-sized regions differ.
differ() {
    "$IM" "$1" -crop "$2" +repage "$art/differ-a.png"
    "$IM" "$3" -crop "$4" +repage "$art/differ-b.png"
    "$CMP" -metric AE "$art/differ-a.png" "$art/differ-b.png" null: 2>&1 | cut -d' ' -f1
}

# keyed PICTURE OUT: what the game shows when it draws the picture, keyed
# on magenta, over the well's colour.
keyed() {
    "$IM" "$1" -transparent '#FF00FF' -background '#111111' -flatten "$2"
}

# cells FILE GEOM COLSxROWS: the colour at the middle of each cell of a
# grid laid over the region, a line a row: '.' the well or the window
# grey, G green, B blue, W white, ? anything else.
cells() {
    "$IM" "$1" -crop "$2" +repage -sample "$3!" -depth 8 txt:- | awk '
        NR > 1 {
            split($1, p, /[,:]/)
            c = $3
            m = "?"
            if (c == "#111111" || c == "#AAAAAA") m = "."
            if (c == "#00FF00") m = "G"
            if (c == "#0000FF") m = "B"
            if (c == "#FFFFFF") m = "W"
            row[p[2]] = row[p[2]] m
            if (p[2] > last) last = p[2]
        }
        END { for (r = 0; r <= last; r++) print row[r] }'
}

# The well's 20 x 19 cells, and the 4 x 2 cells of the preview.
board() { cells "$1" 400x380+8+10 20x19; }
preview() { cells "$1" 80x40+430+180 4x2; }

# shape WHAT CHAR: about the cells marked CHAR in the grid on stdin:
#   n      how many there are
#   cols   the leftmost and the rightmost column
#   norm   their pattern moved into the top left corner, "rr,cc ..." sorted
#   canon  the least norm of the pattern's four quarter turns, the same
#          for a piece in any orientation
shape() {
    awk -v what="$1" -v ch="$2" '
        {
            for (c = 1; c <= length($0); c++)
                if (substr($0, c, 1) == ch) { n++; R[n] = NR - 1; C[n] = c - 1 }
        }
        function norm(   i, j, t, mr, mc, a, s) {
            mr = mc = 1e9
            for (i = 1; i <= n; i++) { if (R[i] < mr) mr = R[i]; if (C[i] < mc) mc = C[i] }
            for (i = 1; i <= n; i++) a[i] = sprintf("%02d,%02d", R[i] - mr, C[i] - mc)
            for (i = 2; i <= n; i++) {
                t = a[i]
                for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]
                a[j + 1] = t
            }
            for (i = 1; i <= n; i++) s = s (i > 1 ? " " : "") a[i]
            return s
        }
        END {
            if (what == "n") print n + 0
            if (what == "cols") {
                lo = 99; hi = -1
                for (i = 1; i <= n; i++) { if (C[i] < lo) lo = C[i]; if (C[i] > hi) hi = C[i] }
                print lo, hi
            }
            if (what == "norm") print norm()
            if (what == "canon") {
                best = norm()
                for (k = 1; k < 4; k++) {
                    for (i = 1; i <= n; i++) { t = R[i]; R[i] = C[i]; C[i] = -t }
                    s = norm()
                    if (s < best) best = s
                }
                print best
            }
        }'
}

# The four cells of the square, in any orientation.
SQUARE="00,00 00,01 01,00 01,01"

# ==== The game's screens ====

# The title's still pile, rows 14..18 of the well: a hole in row 16 and
# the last column empty.
PILE=".G..................
GGGGGGGG......GGGG..
GGGG.GGGGGGGGGGGGGG.
GGGGGGGGGGGGGGGGGGG.
GGGGGGGGGGGGGGGGGGG."

WELL=400x382+8+8            # the whole well, the frame's dark rectangle
PREVIEW=80x40+430+180       # where the next piece is shown
SCORE=100x20+430+240        # the score line beside the well
OVER=276x66+70+100          # the game-over picture
PAUSE=216x110+100+100       # the pause picture

is_title() {
    local b
    b=$(board "$SHOT")
    [ "$(pixel "$SHOT" 20 380)" = 00FF00 ] || { why="no pile at (20, 380)"; return 1; }
    [ "$(pixel "$SHOT" 200 340)" = 00FF00 ] || { why="no pile at (200, 340)"; return 1; }
    [ "$(count "$SHOT" 20x20+88+330 111111)" = 400 ] || { why="the hole at (88, 330) is not open"; return 1; }
    [ "$(count "$SHOT" 20x1+388+370 111111)" = 20 ] || { why="the last column is not empty at y 370"; return 1; }
    [ "$(pixel "$SHOT" 415 395)" = AAAAAA ] || { why="the window is not grey at (415, 395)"; return 1; }
    [ "$(count "$SHOT" 400x42+8+8 111111)" = 16800 ] || { why="the top of the well is not 111111"; return 1; }
    [ "$(echo "$b" | sed -n '15,19p')" = "$PILE" ] || { why="the pile is not the title's: $(printf '\n%s' "$b")"; return 1; }
    [ "$(count "$SHOT" 60x60+208+50 0000FF)" = 1600 ] &&
        [ "$(others "$SHOT" 60x60+208+50 0000FF 111111)" = 0 ] ||
        { why="the demo piece is not four blue cells in (208..267, 50..109)"; return 1; }
}

# The title's demo piece as a 3 x 3 grid of cells.
demo() { cells "$1" 60x60+208+50 3x3; }

# A game in progress before anything has landed: the well dark but for
# one to four blue cells, four white cells in the preview, a score drawn.
is_fresh_game() {
    local blue
    blue=$(count "$SHOT" $WELL 0000FF)
    [ "$(count "$SHOT" $WELL 00FF00)" = 0 ] || { why="green in the well"; return 1; }
    [ "$(others "$SHOT" $WELL 0000FF 111111)" = 0 ] || { why="the well has colours other than 111111 and the blue piece"; return 1; }
    [ "$blue" -ge 400 ] && [ "$blue" -le 1600 ] && [ $((blue % 400)) = 0 ] ||
        { why="$blue blue pixels in the well, not one to four cells"; return 1; }
    [ "$(count "$SHOT" $PREVIEW FFFFFF)" = 1600 ] && [ "$(others "$SHOT" $PREVIEW FFFFFF AAAAAA)" = 0 ] ||
        { why="the preview is not four white cells"; return 1; }
    [ "$(others "$SHOT" $SCORE AAAAAA)" -gt 30 ] || { why="no score text at (430, 240)"; return 1; }
    [ "$(pixel "$SHOT" 415 395)" = AAAAAA ] || { why="the window is not grey at (415, 395)"; return 1; }
}

# The game-over and pause pictures as the game draws them over the well,
# and the pause picture alone, see-through where it is keyed.
expect_pictures() {
    keyed "$root/pix/over.bmp" "$art/expect-over.png"
    keyed "$root/pix/paus.bmp" "$art/expect-pause.png"
    "$IM" "$root/pix/paus.bmp" -transparent '#FF00FF' "$art/expect-pause-own.png"
}
picture_at() { [ "$(differ "$SHOT" "$2" "$1" "${2%%+*}+0+0")" = 0 ]; }
is_game_over() { picture_at "$art/expect-over.png" $OVER; }
is_paused() { picture_at "$art/expect-pause.png" $PAUSE; }
# The pause picture by its own pixels, whatever shows through where it is
# keyed: a piece that has slid behind its corners does not hide it.
pause_shown() {
    "$IM" "$SHOT" -crop $PAUSE +repage "$art/differ-a.png"
    "$IM" "$art/differ-a.png" "$art/expect-pause-own.png" -composite "$art/differ-b.png"
    [ "$("$CMP" -metric AE "$art/differ-a.png" "$art/differ-b.png" null: 2>&1 | cut -d' ' -f1)" = 0 ]
}

# Exactly $1 blue cells on the board.
blue_cells() {
    local n
    n=$(board "$SHOT" | shape n B)
    [ "$n" = "$1" ] || { why="$n blue cells, not $1"; return 1; }
}

# The board of the latest screenshot, for failure messages.
show_board() { printf '\n%s' "$(board "$SHOT")"; }

# Predicates on the board of the latest screenshot.
leftmost_below() { blue_cells 4 && [ "$(board "$SHOT" | shape cols B | cut -d' ' -f1)" -lt "$1" ]; }
rightmost_above() { blue_cells 4 && [ "$(board "$SHOT" | shape cols B | cut -d' ' -f2)" -gt "$1" ]; }
pattern_not() { blue_cells 4 && [ "$(board "$SHOT" | shape norm B)" != "$1" ]; }
board_not() { [ "$(board "$SHOT")" != "$1" ]; }
landed() { [ "$(board "$SHOT" | sed -n 19p | grep -c G)" = 1 ] && [ "$(board "$SHOT" | shape n G)" = 4 ]; }
# After a hard drop: the game-over picture (then $over is set), or more
# than $1 green cells and the next piece fully in view.
after_drop() {
    is_game_over && { over=yes; return 0; }
    [ "$(board "$SHOT" | shape n G)" -gt "$1" ] && blue_cells 4
}
pause_gone() { [ "$(others "$SHOT" $PAUSE 111111 0000FF)" = 0 ]; }
